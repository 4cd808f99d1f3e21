// The summary of a run as JSON (kelvane --report FILE), so that a script can tell an
// extraction that failed from a program that ran and returned its own exit code.
#pragma once

#include <optional>
#include <string>

#include "platform/aw_types.h"

namespace arkwell {

class TRunTally;

struct TRunReport {
  int ExitCode = 0;                   // kelvane's own
  AWString Destination;               // where the files went (empty: nothing was extracted)
  bool ProgramRan = false;
  std::optional<int> ProgramExitCode;  // the run program's, when it ran to its end
  bool FolderRemoved = false;          // a temporary destination was removed afterwards
};

// {"exit_code":..., "destination":..., "extracted":N, "skipped":[{"name":..,"why":..}], "failed":[...],
//  "cancelled":..., "program":{"ran":..,"exit_code":..}, "folder_removed":..}; names in UTF-8.
std::string RunReportJson(const TRunTally& Tally, const TRunReport& Report);

}  // namespace arkwell
