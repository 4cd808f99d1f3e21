// EntryWriteTime: the NTFS block, the extended timestamp block, the DOS date and time.
#include "engine/archiver/entry_time.h"

#include <cstddef>
#include <cstdint>

#include "engine/container/dir_item.h"
#include "platform/files.h"

namespace arkwell {

namespace {

constexpr uint16_t NtfsTimesTag = 0x0001;
constexpr uint16_t NtfsTimesSize = 24;  // last write, last access, creation
constexpr uint8_t ModificationTimePresent = 0x01;

uint16_t U16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

uint32_t U32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
         (static_cast<uint32_t>(P[3]) << 24);
}

// Four reserved bytes, then attributes of tag, size and data; the times are attribute 1.
bool NtfsWriteTime(const TAWExtraBlockView& Block, int64_t& FileTime) {
  const uint8_t* P = Block.pData;
  size_t At = 4;
  while (At + 4 <= Block.dataSize) {
    const uint16_t Tag = U16(P + At);
    const uint16_t Size = U16(P + At + 2);
    At += 4;
    if (Size > Block.dataSize - At) return false;
    if (Tag == NtfsTimesTag && Size >= NtfsTimesSize) {
      const uint64_t V = static_cast<uint64_t>(U32(P + At)) | (static_cast<uint64_t>(U32(P + At + 4)) << 32);
      // Zero is "not recorded"; beyond the signed range no system can set it.
      if (V == 0 || V > static_cast<uint64_t>(INT64_MAX)) return false;
      FileTime = static_cast<int64_t>(V);
      return true;
    }
    At += Size;
  }
  return false;
}

// A flag byte, then the times its bits name, modification time first. The central
// directory's copy holds the modification time only, whatever its flags say of the others.
bool ExtendedWriteTime(const TAWExtraBlockView& Block, int64_t& FileTime) {
  const uint8_t* P = Block.pData;
  if (Block.dataSize < 5 || (P[0] & ModificationTimePresent) == 0) return false;
  // Unsigned, as 7-Zip reads it: the years after 2038 rather than those before 1970.
  FileTime = UnixToFileTime(static_cast<int64_t>(U32(P + 1)));
  return true;
}

}  // namespace

bool EntryWriteTime(const TDirItem& Item, int64_t& FileTime) {
  for (const TAWExtraBlockView Block : Item.ExtraFields())
    if (Block.headerID == NtfsExtraBlockID && Block.pData && NtfsWriteTime(Block, FileTime)) return true;
  for (const TAWExtraBlockView Block : Item.ExtraFields())
    if (Block.headerID == ExtendedTimestampBlockID && Block.pData && ExtendedWriteTime(Block, FileTime)) return true;
  const auto Dos = static_cast<int32_t>((static_cast<uint32_t>(Item.CentralDir.lastModDate) << 16) |
                                        Item.CentralDir.lastModTime);
  int64_t UnixTime;
  if (!DosToUnixTime(Dos, UnixTime)) return false;
  FileTime = UnixToFileTime(UnixTime);
  return true;
}

}  // namespace arkwell
