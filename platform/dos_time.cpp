// Local DOS date/time: validation, packing, and the conversions to and from Unix time.
#include "platform/files.h"
#include "platform/os_internal.h"

namespace arkwell {

namespace {

bool IsLeapYear(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

int DaysInMonth(int Y, int M) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return M == 2 && IsLeapYear(Y) ? 29 : Days[M - 1];
}

// Years 1980..2107 lie well inside this range whatever the time zone; anything outside is
// refused before it reaches the system's calendar routines.
constexpr int64_t EarliestCandidate = 315532800 - 2 * 86400;   // 1979-12-30 UTC
constexpr int64_t LatestCandidate = 4354819199 + 2 * 86400;    // 2108-01-02 UTC

}  // namespace

bool DosToUnixTime(int32_t DosDateTime, int64_t& UnixTime) {
  const auto V = static_cast<uint32_t>(DosDateTime);
  detail::TLocalFields L;
  L.Second = static_cast<int>(V & 0x1F) * 2;
  L.Minute = static_cast<int>((V >> 5) & 0x3F);
  L.Hour = static_cast<int>((V >> 11) & 0x1F);
  L.Day = static_cast<int>((V >> 16) & 0x1F);
  L.Month = static_cast<int>((V >> 21) & 0x0F);
  L.Year = static_cast<int>((V >> 25) & 0x7F) + 1980;
  if (L.Second > 58 || L.Minute > 59 || L.Hour > 23) return false;
  if (L.Month < 1 || L.Month > 12) return false;
  if (L.Day < 1 || L.Day > DaysInMonth(L.Year, L.Month)) return false;
  return detail::LocalToUnix(L, UnixTime);
}

int32_t UnixToDosTime(int64_t UnixTime) {
  if (UnixTime < EarliestCandidate || UnixTime > LatestCandidate) return -1;
  detail::TLocalFields L;
  if (!detail::UnixToLocal(UnixTime, L)) return -1;
  if (L.Year < 1980 || L.Year > 2107) return -1;
  const uint32_t Date = (static_cast<uint32_t>(L.Year - 1980) << 9) |
                        (static_cast<uint32_t>(L.Month) << 5) | static_cast<uint32_t>(L.Day);
  // A leap second (60) has no DOS form; it folds into the last even second.
  const int Second = L.Second > 59 ? 59 : L.Second;
  const uint32_t Time = (static_cast<uint32_t>(L.Hour) << 11) |
                        (static_cast<uint32_t>(L.Minute) << 5) |
                        static_cast<uint32_t>(Second / 2);
  return static_cast<int32_t>((Date << 16) | Time);
}

}  // namespace arkwell
