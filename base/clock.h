// The plug-in's one steady clock and its one reading of the local time.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// Milliseconds of the process's steady clock: for elapsed times and
// deadlines, never for the time of day. Every thread reads the same clock, so
// a reading taken on one may be compared with one taken on another.
int64_t SteadyNowMs() noexcept;

// The local time now, to the second: "2027-01-03 14:05:09".
std::string LocalDateTime();
// Its time of day alone: "14:05:09".
std::string LocalTimeOfDay();

}  // namespace vx
