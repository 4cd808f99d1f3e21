// RunReportJson: a small hand-written JSON writer; names are escaped as JSON requires.
#include "stub/run_report.h"

#include "platform/text.h"
#include "stub/run_tally.h"

namespace arkwell {

namespace {

std::string JsonString(const AWString& Text) {
  std::string Out = "\"";
  for (unsigned char C : Utf16ToUtf8(Text)) {
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C < 0x20 || C == 0x7F) {
      static const char Hex[] = "0123456789abcdef";
      Out += "\\u00";
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out + "\"";
}

std::string Entries(const std::vector<TTalliedEntry>& List) {
  std::string Out = "[";
  // A separator goes in only once Out holds more than the opening bracket, so an empty list gives
  // [] and two entries give [{...}, {...}].
  for (const TTalliedEntry& E : List)
    Out += (Out.size() > 1 ? ", " : "") + std::string("{\"name\": ") + JsonString(E.Name) +
           ", \"why\": " + JsonString(E.Why) + "}";
  return Out + "]";
}

}  // namespace

std::string RunReportJson(const TRunTally& Tally, const TRunReport& R) {
  std::string Out = "{\n";
  Out += "  \"exit_code\": " + std::to_string(R.ExitCode) + ",\n";
  Out += "  \"destination\": " + JsonString(R.Destination) + ",\n";
  Out += "  \"extracted\": " + std::to_string(Tally.Extracted()) + ",\n";
  Out += "  \"skipped\": " + Entries(Tally.Skipped()) + ",\n";
  Out += "  \"failed\": " + Entries(Tally.Failed()) + ",\n";
  Out += std::string("  \"cancelled\": ") + (Tally.Cancelled() ? "true" : "false") + ",\n";
  // A program that did not run to its end is written as null, not 0, so a script can tell it from
  // one that returned 0.
  Out += std::string("  \"program\": {\"ran\": ") + (R.ProgramRan ? "true" : "false") + ", \"exit_code\": " +
         (R.ProgramExitCode ? std::to_string(*R.ProgramExitCode) : "null") + "},\n";
  // The last member has no trailing comma, which JSON forbids before the closing brace.
  Out += std::string("  \"folder_removed\": ") + (R.FolderRemoved ? "true" : "false") + "\n";
  return Out + "}\n";
}

}  // namespace arkwell
