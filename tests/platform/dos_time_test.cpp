// Local DOS date/time: field validation, the 1980..2107 range, even seconds, local time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/files.h"

namespace arkwell {
namespace {

// Packs the fields as year-1980 at bit 25, month at 21, day at 16, hour at 11, minute at 5, and
// seconds/2 at bit 0, with no masking. For example, Dos(1980,1,1,0,0,0) = 0x00210000. Year 2107
// sets bit 31, so the value is negative.
constexpr int32_t Dos(int Y, int Mo, int D, int H, int Mi, int S) {
  return static_cast<int32_t>((static_cast<uint32_t>(Y - 1980) << 25) | (static_cast<uint32_t>(Mo) << 21) |
                              (static_cast<uint32_t>(D) << 16) | (static_cast<uint32_t>(H) << 11) |
                              (static_cast<uint32_t>(Mi) << 5) | static_cast<uint32_t>(S / 2));
}

TEST(DosTime, ValidValuesRoundTrip) {
  const int32_t Cases[] = {
      Dos(1980, 1, 1, 0, 0, 0),    Dos(1980, 2, 29, 12, 0, 0),  Dos(2000, 2, 29, 12, 0, 0),
      Dos(1999, 12, 31, 23, 59, 58), Dos(2038, 1, 19, 12, 0, 0), Dos(2044, 1, 1, 12, 0, 0),
      Dos(2107, 12, 31, 23, 59, 58),
  };
  for (const int32_t D : Cases) {
    SCOPED_TRACE(D);
    int64_t U = 0;
    ASSERT_TRUE(DosToUnixTime(D, U));
    EXPECT_EQ(UnixToDosTime(U), D);
    // 12:00:01 and 12:00:00 share the stored value because only seconds/2 is kept.
    EXPECT_EQ(UnixToDosTime(U + 1), D) << "odd seconds are truncated to even";
  }
}

TEST(DosTime, InvalidFieldsAreRejected) {
  struct Case {
    const char* What;
    int32_t Value;
  };
  const Case Cases[] = {
      {"month 0", Dos(2000, 0, 1, 0, 0, 0)},
      {"month 13", Dos(2000, 13, 1, 0, 0, 0)},
      {"day 0", Dos(2000, 1, 0, 0, 0, 0)},
      {"April 31", Dos(2000, 4, 31, 0, 0, 0)},
      {"February 29 of a common year", Dos(1981, 2, 29, 0, 0, 0)},
      {"February 30 of a leap year", Dos(2000, 2, 30, 0, 0, 0)},
      {"hour 24", Dos(2000, 1, 1, 24, 0, 0)},
      {"minute 60", Dos(2000, 1, 1, 0, 60, 0)},
      {"second 60", Dos(2000, 1, 1, 0, 0, 60)},
      {"all bits set", -1},
      {"zero", 0},
  };
  for (const auto& C : Cases) {
    // Only the false result is checked here; what U holds afterwards is not.
    int64_t U = 12345;
    EXPECT_FALSE(DosToUnixTime(C.Value, U)) << C.What;
  }
}

TEST(DosTime, RangeEndsAt1980And2107) {
  int64_t First = 0;
  ASSERT_TRUE(DosToUnixTime(Dos(1980, 1, 1, 0, 0, 0), First));
  EXPECT_EQ(UnixToDosTime(First), Dos(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(UnixToDosTime(First - 1), -1);
  EXPECT_EQ(UnixToDosTime(0), -1);

  int64_t Last = 0;
  ASSERT_TRUE(DosToUnixTime(Dos(2107, 12, 31, 23, 59, 58), Last));
  // Last+1 is 23:59:59, still in range and truncated to :58. Last+2 falls in 2108 and is rejected.
  EXPECT_EQ(UnixToDosTime(Last + 1), Dos(2107, 12, 31, 23, 59, 58));
  EXPECT_EQ(UnixToDosTime(Last + 2), -1);
  EXPECT_EQ(UnixToDosTime(INT64_MAX), -1);
  EXPECT_EQ(UnixToDosTime(INT64_MIN), -1);
}

#ifndef _WIN32
// Runs Body with the TZ variable set to Zone, restoring the old zone afterwards.
template <typename F>
void WithTimeZone(const char* Zone, F Body) {
  // The old value is copied before setenv because setenv may invalidate the pointer getenv
  // returned.
  const char* Old = std::getenv("TZ");
  const std::optional<std::string> Saved = Old ? std::optional<std::string>(Old) : std::nullopt;
  setenv("TZ", Zone, 1);
  tzset();
  // A failed ASSERT inside Body returns only from the lambda, so the old zone is still restored.
  Body();
  if (Saved)
    setenv("TZ", Saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(DosTime, DosTimesAreLocalTime) {
  // 1970 to 1980 spans 3652 days, counting leap years 1972 and 1976. 3652 × 86400 = 315,532,800.
  constexpr int64_t Midnight1980Utc = 315532800;
  struct Case {
    const char* Zone;
    int64_t OffsetEastSeconds;
  };
  // POSIX TZ signs count west as positive. So "XST-3" is 3 hours east of UTC, and "YST+5:30" is
  // 5.5 hours west.
  const Case Cases[] = {{"UTC0", 0}, {"XST-3", 3 * 3600}, {"YST+5:30", -(5 * 3600 + 1800)}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Zone);
    WithTimeZone(C.Zone, [&] {
      int64_t U = 0;
      ASSERT_TRUE(DosToUnixTime(Dos(1980, 1, 1, 0, 0, 0), U));
      EXPECT_EQ(U, Midnight1980Utc - C.OffsetEastSeconds);
      // 13:01:01 UTC on that day, in the zone's local time, seconds truncated to even.
      const int64_t SinceMidnight = 13 * 3600 + 61;
      // For YST, 46861 - 19800 = 27061 gives 07:31:00 after truncation. For XST, 57661 gives
      // 16:01:00. Every case stays within 1980-01-01, so the date fields stay fixed.
      const int Local = static_cast<int>(SinceMidnight + C.OffsetEastSeconds);
      EXPECT_EQ(UnixToDosTime(Midnight1980Utc + SinceMidnight),
                Dos(1980, 1, 1, Local / 3600, Local / 60 % 60, Local % 60));
    });
  }
}
#endif

}  // namespace
}  // namespace arkwell
