// The bytes every stub program carries, so that the builder can tell a stub from any other
// file (a text file, the builder itself, a device) before it turns an archive into a program
// that cannot run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arkwell {

inline constexpr size_t StubMarkerSize = 32;
// No stub program comes near this size; a larger file is not read whole to look for the marker.
inline constexpr int64_t MaxStubSize = 256 * 0x100000;

// True when Data holds the marker anywhere.
bool HasStubMarker(const uint8_t* Data, size_t Size);

// What a stub says of itself right after its marker: the machine it runs on (a builder
// target name such as "linux-console") and the Arkwell version it was built as. Both are empty
// for a stub that says neither in the expected form (built before stubs said so, or damaged).
struct TStubInfo {
  std::string Target;
  std::string Version;
  // The compression methods it decodes, in increasing order; a stub that does not say (built
  // before stubs said so) decodes stored and deflate.
  std::vector<uint16_t> Methods{0, 8};
};

// The info after the first marker in Data; nothing when Data holds no marker.
std::optional<TStubInfo> ReadStubInfo(const uint8_t* Data, size_t Size);

}  // namespace arkwell
