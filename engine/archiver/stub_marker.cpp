// HasStubMarker. The engine keeps the marker complemented, so that the builder, which links
// the engine, does not carry the marker itself.
#include "engine/archiver/stub_marker.h"

#include <algorithm>
#include <array>

namespace arkwell {

namespace {

constexpr std::array<uint8_t, StubMarkerSize> ComplementedMarker = {
    0x80, 0xBE, 0xAD, 0xB4, 0xA8, 0xBA, 0xB3, 0xB3, 0xD2, 0xAC, 0xB9, 0xA7, 0xD2, 0xAC, 0xAB, 0xAA,
    0xBD, 0xFE, 0x63, 0xC1, 0xAE, 0x2D, 0xF8, 0x57, 0x94, 0x0B, 0xE2, 0x3F, 0x7C, 0xD5, 0xA1, 0x48};

}  // namespace

bool HasStubMarker(const uint8_t* Data, size_t Size) {
  const uint8_t* End = Data + Size;
  return std::search(Data, End, ComplementedMarker.begin(), ComplementedMarker.end(),
                     [](uint8_t Byte, uint8_t Complemented) { return static_cast<uint8_t>(~Byte) == Complemented; }) !=
         End;
}

}  // namespace arkwell
