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

}  // namespace arkwell::test
