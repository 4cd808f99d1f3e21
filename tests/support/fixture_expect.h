// Reads the .expect listings that describe the peer-tool fixtures in tests/data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arkwell::test {

// One `entry` line. Byte fields are unescaped: RawName and Comment are the stored bytes.
struct TFixtureEntry {
  std::string Name;       // as Python's zipfile decodes it, UTF-8
  uint64_t UncompSize = 0;
  uint64_t CompSize = 0;
  uint32_t Crc = 0;
  uint64_t Offset = 0;    // local header position from the file's first byte
  uint16_t Method = 0;
  uint16_t Flags = 0;
  std::string RawName;    // stored name bytes
  uint32_t ExternalAttr = 0;
  std::string Comment;    // entry comment bytes
};

struct TFixtureExpect {
  std::string Archive;    // path of the archive the listing describes (.expect removed)
  uint64_t Size = 0;      // file size
  uint64_t StubSize = 0;  // position of the first local header
  uint64_t Shift = 0;     // added by a reader to the stored offsets (unfixed stub archives)
  std::string Comment;    // archive comment bytes
  std::vector<TFixtureEntry> Entries;
};

// Parses one .expect file (UTF-8 path). Throws std::runtime_error naming the line on bad input.
TFixtureExpect LoadExpectations(const std::string& ExpectPath);

// Every "*.expect" file directly inside Folder, sorted by name (full UTF-8 paths).
std::vector<std::string> ListExpectations(const std::string& Folder);

}  // namespace arkwell::test
