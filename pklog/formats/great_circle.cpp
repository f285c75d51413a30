// The haversine formula: 2r asin(sqrt(sin²(Δφ/2) + cos φ1 cos φ2 sin²(Δλ/2))).
#include "pklog/formats/great_circle.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pk::pklog {

// Works from the sines of half the differences in latitude and longitude, and scales the resulting
// angle to metres.
double greatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
  constexpr double kRadians = std::numbers::pi / 180;
  const double phi1 = latitude1 * kRadians;
  const double phi2 = latitude2 * kRadians;
  const double halfPhi = std::sin((phi2 - phi1) / 2);
  // Crossing the 180th meridian needs no special case: from 179 to -179 the squared sine equals
  // that of a 2 degree step.
  const double halfLambda = std::sin((longitude2 - longitude1) * kRadians / 2);
  const double h = halfPhi * halfPhi + std::cos(phi1) * std::cos(phi2) * halfLambda * halfLambda;
  // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
  return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace pk::pklog
