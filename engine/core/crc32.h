// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320), carried across blocks by the
// caller: start with 0xFFFFFFFF, feed every byte, and the entry's CRC is the final value
// inverted.
#pragma once

#include <array>
#include <cstdint>

namespace arkwell {

namespace detail {
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> Table{};
  for (uint32_t N = 0; N < 256; ++N) {
    uint32_t C = N;
    for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    Table[N] = C;
  }
  return Table;
}
}  // namespace detail

// Entry n is the CRC of the single byte n without conditioning.
inline constexpr std::array<uint32_t, 256> Crc32Table = detail::MakeCrc32Table();

// Advances Crc over Count bytes (none when Count <= 0) and inverts nothing itself. Gives the
// same values as one table step per byte, at memory speed.
uint32_t UpdateCrc32(uint32_t Crc, const void* Buffer, int32_t Count);

}  // namespace arkwell
