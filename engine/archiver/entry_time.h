// When an entry was last written, from the best record the archive holds of it.
#pragma once

#include <cstdint>

namespace arkwell {

struct TDirItem;

// Extra block ids of the time records.
constexpr uint16_t NtfsExtraBlockID = 0x000A;
constexpr uint16_t ExtendedTimestampBlockID = 0x5455;

// The entry's last-write time as a FILETIME (100 ns steps since 1601, UTC), from the first
// record that has one: the NTFS block (attribute 1, exact to 100 ns), the extended timestamp
// block (flag bit 0: UTC seconds, unsigned 32 bits), the DOS date and time (local time, two
// seconds). The first two are the same instant wherever the archive is opened; the DOS time
// is read in today's time zone. False when no record holds a valid time.
bool EntryWriteTime(const TDirItem& Item, int64_t& FileTime);

}  // namespace arkwell
