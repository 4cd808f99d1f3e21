// A small builder of ZIP bytes for the container tests: stored entries with any name bytes,
// flags, extra blocks and attributes, an optional stub, offsets that count from the stub or
// from the archive, and forced Zip64 end records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/container/zip_records.h"

namespace arkwell::test {

struct TCraftEntry {
  std::string Name;
  std::string Data;
  uint16_t Flags = 0;
  uint32_t ExternalAttr = 0x20;
  std::string CentralExtra;  // raw extra bytes of the central header
  std::string Comment;
  uint16_t ExtractVersion = 20;
  uint16_t Method = 0;
  uint32_t Crc = 0x12345678;  // not checked by the directory code
  bool DataDescriptor = false;  // zero sizes in the local header, descriptor after the data
};

struct TCraftZip {
  std::vector<TCraftEntry> Entries;
  std::string Stub;
  bool OffsetsCountStub = true;  // false: offsets count from the archive's first byte
  bool Zip64 = false;            // Zip64 end record + locator, 0xFFFF / 0xFFFFFFFF in the end record
  bool Zip64LocatorCountsStub = true;
  std::string Comment;

  std::string Build() const;
};

// Little-endian helpers for hand-made extra blocks.
std::string Le16(uint16_t V);
std::string Le32(uint32_t V);
std::string Le64(uint64_t V);
std::string ExtraBlock(uint16_t ID, const std::string& Data);

}  // namespace arkwell::test
