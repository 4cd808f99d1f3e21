// The hostile-archive tests' common run: open bytes as an archive, extract everything into a
// temporary folder (fixed password, overwrite all, failures ignored), test every entry, read
// every entry into memory, and collect what came out and where.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell::test {

// The password every run offers, first as the archiver's Password, then at each question.
inline const AWByteString HostilePassword = "hostile-pw";

struct TRunOutcome {
  bool Opened = false;
  int32_t Entries = 0;
  // Files written under the destination ("/"-separated, relative) with their bytes.
  std::map<std::string, std::string> Extracted;
  // Files that appeared anywhere else in the temporary folder.
  std::vector<std::string> Escaped;
  // Entries that ReadEntryData returned without an error, with their bytes.
  std::map<int32_t, std::string> ReadBack;
};

struct TRunOptions {
  bool Extract = true;     // ExtractFiles into the temporary folder
  bool Test = true;        // TestFiles
  bool ReadEach = true;    // ReadEntryData of every entry into a capped memory stream
};

// Runs everything on Bytes. Engine errors (Exception and its kin) are expected outcomes and
// are caught; anything else escapes and fails the test.
TRunOutcome RunHostile(const std::string& Bytes, const TRunOptions& Options = {});

// Empty when every extracted or read-back content is one of Contents and nothing escaped;
// else a description of the first offence.
std::string OnlyKnownContents(const TRunOutcome& Outcome, const std::set<std::string>& Contents);

// Peak resident set of this process so far, in KiB (0 where the system does not say).
int64_t PeakRssKiB();

}  // namespace arkwell::test
