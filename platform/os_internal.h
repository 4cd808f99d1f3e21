// Helpers shared inside platform/ only: system error texts, local calendar conversions, and
// the DOS date/time packing. Nothing outside platform/ includes this header.
#pragma once

#include <cstdint>

#include "platform/aw_types.h"

namespace arkwell::detail {

// The system's text for an error number (errno on POSIX, GetLastError() on Windows), without
// trailing blanks or periods, so that it can follow "Cannot open file "x". ".
AWString SystemErrorText(int Code);
// The calling thread's last error number (errno / GetLastError()).
int LastSystemError();

// A calendar date and time of day in the local time zone.
struct TLocalFields {
  int Year = 0;
  int Month = 0;   // 1..12
  int Day = 0;     // 1..31
  int Hour = 0;    // 0..23
  int Minute = 0;  // 0..59
  int Second = 0;  // 0..59
  bool operator==(const TLocalFields&) const = default;
};

// Local calendar time to Unix time and back, with the daylight-saving rule of that date.
// Implemented once per operating system.
bool LocalToUnix(const TLocalFields& Local, int64_t& UnixTime);
bool UnixToLocal(int64_t UnixTime, TLocalFields& Local);

// Sixteen hex digits from the secure generator, for temporary file names.
AWString RandomSuffix();

// The system's own answer for the drive or device that holds Path (the drive letters "A:"
// and "B:" are handled before this is asked).
bool SystemReportsRemovable(const AWString& Path);

}  // namespace arkwell::detail
