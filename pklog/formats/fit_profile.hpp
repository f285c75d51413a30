// What the FIT reader takes from the format's published profile, as tables: the base types with
// their sizes and invalid-value markers, the fields an activity's sessions are read from with
// their scales, and the sports' numbers and names. Nothing else of the profile is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pklog/formats/activity.hpp"

namespace pk::pklog::fit {

inline constexpr std::int64_t kEpoch = 631065600;  // 1989-12-31T00:00:00Z in Unix seconds
// A date_time below this counts seconds from the device's power-up, not from the epoch.
inline constexpr std::uint32_t kFirstAbsoluteTime = 0x10000000;

struct BaseType {
  std::uint8_t size;
  bool numeric;  // strings and byte arrays are not read as numbers
  bool isSigned;
  bool isFloat;
  std::uint64_t invalid;  // the marker of a value not given, as raw bits
};

// Indexed by a base type byte's low five bits, its number (bit 7 says only that it has a byte
// order, which its size tells as well).
inline constexpr BaseType kBaseTypes[] = {
    {1, true, false, false, 0xFF},                   // 0x00 enum
    {1, true, true, false, 0x7F},                    // 0x01 sint8
    {1, true, false, false, 0xFF},                   // 0x02 uint8
    {2, true, true, false, 0x7FFF},                  // 0x83 sint16
    {2, true, false, false, 0xFFFF},                 // 0x84 uint16
    {4, true, true, false, 0x7FFFFFFF},              // 0x85 sint32
    {4, true, false, false, 0xFFFFFFFF},             // 0x86 uint32
    {1, false, false, false, 0x00},                  // 0x07 string
    {4, true, false, true, 0xFFFFFFFF},              // 0x88 float32
    {8, true, false, true, ~0ULL},                   // 0x89 float64
    {1, true, false, false, 0x00},                   // 0x0A uint8z
    {2, true, false, false, 0x0000},                 // 0x8B uint16z
    {4, true, false, false, 0x00000000},             // 0x8C uint32z
    {1, false, false, false, 0xFF},                  // 0x0D byte
    {8, true, true, false, 0x7FFFFFFFFFFFFFFFULL},   // 0x8E sint64
    {8, true, false, false, 0xFFFFFFFFFFFFFFFFULL},  // 0x8F uint64
    {8, true, false, false, 0x0000000000000000ULL},  // 0x90 uint64z
};
inline constexpr std::size_t kBaseTypeCount = std::size(kBaseTypes);

// The values a data message is read for.
enum class Slot : std::uint8_t { Timestamp, StartTime, Sport, SubSport, Elapsed, Timer, Distance };
inline constexpr std::size_t kSlotCount = 7;

inline constexpr std::uint16_t kAnyMessage = 0xFFFF;
inline constexpr std::uint16_t kSessionMessage = 18;

struct ProfileField {
  std::uint16_t message;  // a global message number, or any message
  std::uint8_t field;     // its field definition number
  Slot slot;
  double scale;  // the stored value is the value times this
};

inline constexpr ProfileField kFields[] = {
    // Every message's timestamp: compressed timestamps count on from the last one.
    {kAnyMessage, 253, Slot::Timestamp, 1},
    {kSessionMessage, 2, Slot::StartTime, 1},   // date_time
    {kSessionMessage, 5, Slot::Sport, 1},       // sport
    {kSessionMessage, 6, Slot::SubSport, 1},    // sub_sport
    {kSessionMessage, 7, Slot::Elapsed, 1000},  // total_elapsed_time, s
    {kSessionMessage, 8, Slot::Timer, 1000},    // total_timer_time, s
    {kSessionMessage, 9, Slot::Distance, 100},  // total_distance, m
};
inline constexpr std::size_t kFieldCount = std::size(kFields);

// The diary's sport for a FIT sport number.
Sport sportOf(std::uint32_t sport);
// The profile's names, "running (trail)", or the numbers where the table has no name.
std::string sportText(std::uint32_t sport, std::optional<std::uint32_t> subSport);

}  // namespace pk::pklog::fit
