// A stand-in for a stub program: filler bytes that hold no "PK" (so no ZIP signature can be
// found inside), ending with the marker every stub program carries.
#pragma once

#include <cstddef>
#include <string>

#include "engine/archiver/stub_marker_bytes.h"

namespace arkwell::test {

inline std::string StubImage(size_t Size, char Fill = 'S') {
  const std::string Marker(ARKWELL_STUB_MARKER, sizeof(ARKWELL_STUB_MARKER) - 1);
  std::string S(Size > Marker.size() ? Size - Marker.size() : 0, Fill);
  return S + Marker;
}

// A stand-in for a stub that names its target and version after the marker, as a built stub
// does; filler follows, as the rest of a program would.
inline std::string StubImageFor(const std::string& Target, const std::string& Version, char Fill = 'S') {
  return StubImage(200, Fill) + Target + std::string(1, '\0') + Version + std::string(1, '\0') +
         std::string(100, Fill);
}

}  // namespace arkwell::test
