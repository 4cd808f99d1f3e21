// POSIX error texts and local time: errno messages, localtime_r / mktime.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/os_internal.h"
#include "platform/text.h"

namespace arkwell::detail {

AWString SystemErrorText(int Code) {
  std::string Text = std::error_code(Code, std::generic_category()).message();
  while (!Text.empty() && (Text.back() == '.' || static_cast<unsigned char>(Text.back()) <= ' '))
    Text.pop_back();
  return Utf8ToUtf16(Text);
}

int LastSystemError() { return errno; }

namespace {

// The last conversion, with the TZ value it was made under. Entries of an archive mostly share
// a handful of times, and each mktime call checks the zone file again (a stat per call).
struct TLastConversion {
  bool Valid = false;
  TLocalFields Local;
  bool HasZone = false;
  std::string Zone;
  int64_t UnixTime = 0;
};
thread_local TLastConversion Last;

bool SameZone(const TLastConversion& C, const char* Zone) {
  return Zone ? C.HasZone && C.Zone == Zone : !C.HasZone;
}

}  // namespace

bool LocalToUnix(const TLocalFields& Local, int64_t& UnixTime) {
  const char* Zone = std::getenv("TZ");
  if (Last.Valid && Last.Local == Local && SameZone(Last, Zone)) {
    UnixTime = Last.UnixTime;
    return true;
  }
  std::tm Tm{};
  Tm.tm_year = Local.Year - 1900;
  Tm.tm_mon = Local.Month - 1;
  Tm.tm_mday = Local.Day;
  Tm.tm_hour = Local.Hour;
  Tm.tm_min = Local.Minute;
  Tm.tm_sec = Local.Second;
  Tm.tm_isdst = -1;  // let the zone rules decide for that date
  const std::time_t T = std::mktime(&Tm);
  if (T == static_cast<std::time_t>(-1)) return false;
  UnixTime = static_cast<int64_t>(T);
  Last = {true, Local, Zone != nullptr, Zone ? Zone : "", UnixTime};
  return true;
}

bool UnixToLocal(int64_t UnixTime, TLocalFields& Local) {
  const auto T = static_cast<std::time_t>(UnixTime);
  std::tm Tm{};
  if (localtime_r(&T, &Tm) == nullptr) return false;
  Local.Year = Tm.tm_year + 1900;
  Local.Month = Tm.tm_mon + 1;
  Local.Day = Tm.tm_mday;
  Local.Hour = Tm.tm_hour;
  Local.Minute = Tm.tm_min;
  Local.Second = Tm.tm_sec;
  return true;
}

}  // namespace arkwell::detail
