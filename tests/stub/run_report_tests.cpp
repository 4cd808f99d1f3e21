// The JSON summary of a run: counts, the names and causes of skipped and failed entries
// (escaped as JSON requires, non-ASCII kept as UTF-8), and the program's exit code apart from
// kelvane's.
#include <gtest/gtest.h>

#include "stub/run_report.h"
#include "stub/run_tally.h"
#include "ui/scripted_prompts.h"

namespace arkwell {
namespace {

TEST(RunReport, CountsNamesAndBothExitCodes) {
  TScriptedPrompts Inner;
  TRunTally Tally(Inner);
  Tally.EntryStarted(u"datos\\ñandú.txt");
  Tally.EntryEnded();
  Tally.EntryStarted(u"日本\\\"quoted\"\x01.bin");
  Tally.EntryFailed(u"日本\\\"quoted\"\x01.bin", u"CRC mismatch");
  Tally.EntryEnded();
  TRunReport R;
  R.ExitCode = Tally.ExitCode();
  R.Destination = u"/tmp/sfx-ñ";
  R.ProgramRan = true;
  R.ProgramExitCode = 3;
  R.FolderRemoved = true;
  EXPECT_EQ(RunReportJson(Tally, R),
            "{\n"
            "  \"exit_code\": 1,\n"
            "  \"destination\": \"/tmp/sfx-ñ\",\n"
            "  \"extracted\": 1,\n"
            "  \"skipped\": [],\n"
            "  \"failed\": [{\"name\": \"日本\\\\\\\"quoted\\\"\\u0001.bin\", \"why\": \"CRC mismatch\"}],\n"
            "  \"cancelled\": false,\n"
            "  \"program\": {\"ran\": true, \"exit_code\": 3},\n"
            "  \"folder_removed\": true\n"
            "}\n");
  R.ProgramRan = false;
  R.ProgramExitCode.reset();
  EXPECT_NE(RunReportJson(Tally, R).find("\"program\": {\"ran\": false, \"exit_code\": null}"), std::string::npos);
}

}  // namespace
}  // namespace arkwell
