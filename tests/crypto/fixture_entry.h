// Test-only: the first entry of a committed fixture archive, found through the end record and
// the first central header, with its raw data area (encryption header or start block, data,
// end block). Deliberately tiny and independent of the engine's own directory loader.
#pragma once

#include <cstdint>
#include <string>

namespace arkwell::test {

struct TFixtureEntry {
  // Local header: what the entry reader takes from it for the classic check.
  uint16_t LocalFlags = 0;
  uint16_t LocalModTime = 0;
  uint32_t LocalCrc32 = 0;
  // Central header.
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t Crc32 = 0;
  uint32_t UncompressedSize = 0;
  // The AES extra block's vendor version, strength byte and real method (0 when absent).
  uint16_t AesVersion = 0;
  uint8_t AesStrength = 0;
  uint16_t AesMethod = 0;
  std::string Data;  // the compressed size's worth of bytes after the local header
};

// Reads tests/data/crypto/<Name>; fails the calling test (ADD_FAILURE) and returns an entry
// with empty Data when the file is missing or malformed.
TFixtureEntry ReadFixtureEntry(const std::string& Name);

// The first encrypted entry of ../shared/peer-corpus/<RelativePath>; False when the corpus
// is not there (the caller skips), a test failure when the archive cannot be parsed.
bool ReadPeerCorpusEntry(const std::string& RelativePath, TFixtureEntry& Entry);

// The fixtures' common plaintext (tests/data/crypto/plain.txt).
std::string FixturePlainText();

// Raw inflate (no zlib header), as method 8 stores it; empty on error.
std::string InflateRaw(const std::string& Deflated, size_t ExpectedSize);

}  // namespace arkwell::test
