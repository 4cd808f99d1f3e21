// UpdateCrc32 against the byte-at-a-time table loop it replaces, and the block-splitting rule.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/crc32.h"

namespace arkwell {
namespace {

// The reference: one table step per byte.
uint32_t ReferenceCrc(uint32_t Crc, const uint8_t* Data, size_t Count) {
  // One reflected table step per byte: the low byte of Crc xor the data byte picks the entry, and
  // the rest of Crc shifts down 8 bits. There is no inversion here either.
  for (size_t I = 0; I < Count; ++I) Crc = Crc32Table[(Crc ^ Data[I]) & 0xFF] ^ (Crc >> 8);
  return Crc;
}

// A fixed seed gives the same bytes on every run, so a failing length can be reproduced; each
// 32-bit draw keeps only its low byte.
std::vector<uint8_t> RandomBytes(size_t Count, uint32_t Seed) {
  std::mt19937 Gen(Seed);
  std::vector<uint8_t> Data(Count);
  for (auto& B : Data) B = static_cast<uint8_t>(Gen());
  return Data;
}

uint32_t CrcOf(const std::vector<uint8_t>& Data) {
  // Starts from all ones and inverts the result at the end; UpdateCrc32 does neither itself, which
  // is what lets the block test below carry its raw value from one call to the next.
  return ~UpdateCrc32(0xFFFFFFFF, Data.data(), static_cast<int32_t>(Data.size()));
}

TEST(Crc32, TableIsTheStandardOne) {
  EXPECT_EQ(Crc32Table[0], 0x00000000u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

TEST(Crc32, KnownValues) {
  struct TCase {
    std::string Text;
    uint32_t Crc;
  };
  const TCase Cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(1, '\0'), 0xD202EF8Du},
  };
  for (const auto& C : Cases) {
    std::vector<uint8_t> Data(C.Text.begin(), C.Text.end());
    // The text is streamed after the check, so a failure names its case.
    EXPECT_EQ(CrcOf(Data), C.Crc) << '"' << C.Text << '"';
  }
}

TEST(Crc32, CountZeroOrNegativeLeavesTheValue) {
  const uint8_t Byte = 0x55;
  for (uint32_t Crc : {0u, 0xFFFFFFFFu, 0x12345678u}) {
    // Count is signed: zero and -1 must both return Crc unchanged, and with zero the null pointer
    // below is never read.
    EXPECT_EQ(UpdateCrc32(Crc, &Byte, 0), Crc);
    EXPECT_EQ(UpdateCrc32(Crc, nullptr, 0), Crc);
    EXPECT_EQ(UpdateCrc32(Crc, &Byte, -1), Crc);
  }
}

TEST(Crc32, MatchesTheReferenceFromAnyStartValue) {
  // Lengths around the sizes a sliced implementation handles differently.
  for (size_t Count : {1u, 3u, 7u, 8u, 15u, 16u, 31u, 33u, 255u, 1000u, 4099u, 65537u}) {
    // Seeding by the length gives each length different bytes.
    const auto Data = RandomBytes(Count, static_cast<uint32_t>(Count));
    // Besides the framed start, zero and an arbitrary mid-stream value show the fast path agrees
    // with the byte loop from any state.
    for (uint32_t Start : {0xFFFFFFFFu, 0u, 0xDEADBEEFu}) {
      EXPECT_EQ(UpdateCrc32(Start, Data.data(), static_cast<int32_t>(Count)),
                ReferenceCrc(Start, Data.data(), Count))
          << Count << " bytes from " << std::hex << Start;
    }
  }
  // Unaligned starts.
  const auto Data = RandomBytes(4096, 7);
  // Offsets 1 to 7 start off an 8-byte boundary; offset 7 plus 4000 bytes still fits in the 4096.
  for (size_t Offset = 1; Offset < 8; ++Offset)
    EXPECT_EQ(UpdateCrc32(0xFFFFFFFF, Data.data() + Offset, 4000),
              ReferenceCrc(0xFFFFFFFF, Data.data() + Offset, 4000));
}

TEST(Crc32, BlocksOfAnySizeGiveTheSameCrc) {
  const auto Data = RandomBytes((3u << 20) + 12345, 42);  // a bit over 3 MiB
  const uint32_t Whole = CrcOf(Data);
  EXPECT_EQ(Whole, ~ReferenceCrc(0xFFFFFFFF, Data.data(), Data.size()));
  for (size_t Block : {size_t(1), size_t(7), size_t(4093), size_t(1) << 20}) {
    uint32_t Crc = 0xFFFFFFFF;
    for (size_t I = 0; I < Data.size(); I += Block) {
      // min trims the last block: with 7-byte blocks, 3,158,073 bytes end in a 2-byte block.
      const size_t N = std::min(Block, Data.size() - I);
      Crc = UpdateCrc32(Crc, &Data[I], static_cast<int32_t>(N));
    }
    EXPECT_EQ(~Crc, Whole) << Block << "-byte blocks";
  }
}

}  // namespace
}  // namespace arkwell
