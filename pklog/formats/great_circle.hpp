// The distance between two points given by latitude and longitude, along the sphere.
#pragma once

namespace pk::pklog {

// The mean Earth radius (IUGG), in metres: a sphere's distances differ from the ellipsoid's by
// up to about 0.5 %, well within what a GPS track's own noise adds.
inline constexpr double kEarthRadiusMetres = 6371008.8;

// By the haversine formula, which stays exact for points a metre apart; degrees in, metres out.
double greatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2);

}  // namespace pk::pklog
