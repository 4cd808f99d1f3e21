// kelvane's argument parsing and password sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "stub/command_line.h"
#include "stub/kelvane_cli.h"
#include "tests/support/temp_dir.h"

namespace arkwell::test {
namespace {

TEST(KelvaneCommandLine, AcceptedForms) {
  struct Case {
    std::vector<std::string> Args;
    TKelvaneAction Action;
    const char16_t* Dest;
    TAWOverwriteMode Mode;
    const char16_t* Archive;
    bool OemNames;
    bool Quiet;
    // The code page stays 0 unless "utf8"/"utf-8" (65001) or a number is given; "oem" and "ansi"
    // only change OemNames.
    uint32_t NamesCodePage = 0;
  };
  // In "-d -o", "-o" is taken as the destination value. "--" ends the options and takes no value
  // of its own.
  const Case Cases[] = {
      {{"-d", "out"}, TKelvaneAction::Extract, u"out", omPrompt, u"", true, false},
      {{"--dest=out dir", "-o"}, TKelvaneAction::Extract, u"out dir", omAlways, u"", true, false},
      {{"--never-overwrite", "-q"}, TKelvaneAction::Extract, u"", omNever, u"", true, true},
      {{"-a", "x.zip", "-l"}, TKelvaneAction::List, u"", omPrompt, u"x.zip", true, false},
      {{"--archive", "x.zip", "--test", "--names", "ansi"}, TKelvaneAction::Test, u"", omPrompt,
       u"x.zip", false, false},
      {{"--names=oem", "-t"}, TKelvaneAction::Test, u"", omPrompt, u"", true, false},
      {{"--names", "utf8", "-l"}, TKelvaneAction::List, u"", omPrompt, u"", true, false, 65001},
      {{"--names=utf-8"}, TKelvaneAction::Extract, u"", omPrompt, u"", true, false, 65001},
      {{"--names", "866"}, TKelvaneAction::Extract, u"", omPrompt, u"", true, false, 866},
      {{"--names=437", "-q"}, TKelvaneAction::Extract, u"", omPrompt, u"", true, true, 437},
      {{"--names", "932", "-a", "\u65e5\u672c.zip"}, TKelvaneAction::Extract, u"", omPrompt, u"\u65e5\u672c.zip", true,
       false, 932},
      {{"--names", "65001"}, TKelvaneAction::Extract, u"", omPrompt, u"", true, false, 65001},
      // Help and version win over everything else, even conflicting options.
      {{"-l", "-t", "-h"}, TKelvaneAction::Help, u"", omPrompt, u"", true, false},
      {{"--version", "-o", "-n"}, TKelvaneAction::Version, u"", omPrompt, u"", true, false},
      {{"-d", "-o"}, TKelvaneAction::Extract, u"-o", omPrompt, u"", true, false},
      {{"-q", "--"}, TKelvaneAction::Extract, u"", omPrompt, u"", true, true},
  };
  for (const auto& C : Cases) {
    // The argument list is printed with any failure, so a failing case can be identified.
    SCOPED_TRACE(::testing::PrintToString(C.Args));
    const TKelvaneParse P = ParseKelvaneCommandLine(C.Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(P.Options.Action, C.Action);
    EXPECT_EQ(P.Options.DestDir, C.Dest);
    // DestGiven is expected to follow whether the destination text is non-empty.
    EXPECT_EQ(P.Options.DestGiven, *C.Dest != 0);
    // The overwrite mode is compared only for Extract runs; for the other actions it is not
    // checked.
    if (C.Action == TKelvaneAction::Extract) {
      EXPECT_EQ(P.Options.OverwriteMode, C.Mode);
    }
    EXPECT_EQ(P.Options.Archive, C.Archive);
    EXPECT_EQ(P.Options.OemNames, C.OemNames);
    EXPECT_EQ(P.Options.NamesCodePage, C.NamesCodePage);
    EXPECT_EQ(P.Options.Quiet, C.Quiet);
  }
}

TEST(KelvaneCommandLine, BadUsage) {
  struct Case {
    std::vector<std::string> Args;
    const char* ErrorPart;
  };
  // Only a part of each message is checked. "-oq" shows that short options cannot be combined,
  // arguments after "--" are still rejected, 0 and 65536 fall outside the accepted numbers, and
  // 9999 is in range but not an installed code page.
  const Case Cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"--destination", "a"}, "unknown option '--destination'"},
      {{"-d"}, "needs a value"},
      {{"--dest="}, "needs a value"},
      {{"-o", "-n"}, "cannot be used together"},
      {{"-l", "-t"}, "cannot be used together"},
      {{"-l", "-d", "x"}, "do not apply"},
      {{"--names", "utf16"}, "'oem', 'ansi', 'utf8' or a code page number"},
      {{"--names", "cp866"}, "'oem', 'ansi', 'utf8' or a code page number"},
      {{"--names", "\u00f1"}, "'oem', 'ansi', 'utf8' or a code page number"},
      {{"--names", "-866"}, "'oem', 'ansi', 'utf8' or a code page number"},
      {{"--names", "0"}, "'oem', 'ansi', 'utf8' or a code page number"},
      {{"--names", "65536"}, "'oem', 'ansi', 'utf8' or a code page number"},
      {{"--names", "9999"}, "code page 9999 is not available"},
      {{"--names", "oem", "--names", "866"}, "given twice"},
      {{"--quiet=yes"}, "takes no value"},
      {{"archive.zip"}, "unexpected argument 'archive.zip'"},
      {{"--", "archive.zip"}, "unexpected argument 'archive.zip'"},
      {{"-d", "a", "-d", "b"}, "given twice"},
      {{"-oq"}, "unknown option '-oq'"},
      {{"--info", "-l"}, "cannot be used together"},
      {{"--info", "-o"}, "--info writes no files"},
      {{"-t", "--noexec"}, "extracts nothing"},
      {{"-l", "--report", "r.json"}, "extracts nothing"},
      {{"--report"}, "needs a value"},
      {{"--report", "a.json", "--report=b.json"}, "given twice"},
      {{"--keep=yes"}, "takes no value"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Args));
    const TKelvaneParse P = ParseKelvaneCommandLine(C.Args);
    // A failed parse must set Ok to false and give an error containing the expected text.
    EXPECT_FALSE(P.Ok);
    EXPECT_NE(P.Error.find(C.ErrorPart), std::string::npos) << P.Error;
  }
}

// The options for a file built with settings: each sets its own field, and -o or -n is known
// to have been given (it then wins over the stored overwrite setting).
TEST(KelvaneCommandLine, InstallerOptions) {
  TKelvaneParse P = ParseKelvaneCommandLine({"--noexec", "--keep", "--accept-license", "--report", "informe ñ.json"});
  ASSERT_TRUE(P.Ok) << P.Error;
  EXPECT_EQ(P.Options.Action, TKelvaneAction::Extract);
  EXPECT_TRUE(P.Options.NoExec && P.Options.Keep && P.Options.AcceptLicense);
  EXPECT_EQ(P.Options.ReportFile, u"informe ñ.json");
  // OverwriteGiven is false when neither "-o" nor "-n" appears.
  EXPECT_FALSE(P.Options.OverwriteGiven);
  // "--info" accepts a destination even though it refuses "-o".
  P = ParseKelvaneCommandLine({"--info", "-d", "x"});
  ASSERT_TRUE(P.Ok) << P.Error;
  EXPECT_EQ(P.Options.Action, TKelvaneAction::Info);
  for (const char* Flag : {"-o", "-n"}) {
    P = ParseKelvaneCommandLine({Flag});
    EXPECT_TRUE(P.Ok && P.Options.OverwriteGiven) << Flag;
  }
}

// Sets or removes an environment variable for one test.
class TEnvVar {
 public:
  // A null Value removes the variable. On Windows, _putenv_s with an empty value removes it as
  // well.
  TEnvVar(const char* Name, const char* Value) : FName(Name) {
#ifdef _WIN32
    _putenv_s(Name, Value ? Value : "");
#else
    if (Value) setenv(Name, Value, 1);
    else unsetenv(Name);
#endif
  }
  // The variable is always removed afterwards; any value it had before the test is not restored.
  ~TEnvVar() {
#ifdef _WIN32
    _putenv_s(FName, "");
#else
    unsetenv(FName);
#endif
  }

 private:
  // Only the pointer is kept, so Name must outlive the object. The tests pass string literals.
  const char* FName;
};

// The file wins over the environment and only its first line counts, without the CR LF. A file
// holding just a newline gives an empty password, not the environment's. With neither source the
// result is nullopt.
TEST(KelvanePassword, FileFirstLineThenEnvironment) {
  TTempDir Dir;
  struct Case {
    const char* FileBytes;  // nullptr: no -p
    const char* Env;        // nullptr: unset
    std::optional<std::string> Expected;
  };
  const Case Cases[] = {
      {"s3cret\r\nsecond line\n", "from-env", std::string("s3cret")},
      {"only", nullptr, std::string("only")},
      {"\n", nullptr, std::string("")},
      {nullptr, "from-env", std::string("from-env")},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& C : Cases) {
    // The variable is set or removed anew for each case and cleared when the iteration ends.
    TEnvVar Env("KELVANE_PASSWORD", C.Env);
    TKelvaneOptions O;
    if (C.FileBytes) {
      // PasswordFile is set only when the case has file bytes, which stands for giving -p.
      O.PasswordFile = Dir.File(u"pw.txt");
      WriteFileBytes(O.PasswordFile, C.FileBytes);
    }
    std::string Error;
    const std::optional<AWByteString> P = ReadKelvanePassword(O, Error);
    EXPECT_TRUE(Error.empty()) << Error;
    EXPECT_EQ(P, C.Expected);
  }
}

TEST(KelvanePassword, UnreadableOrTooLongIsAnError) {
  TTempDir Dir;
  // With the variable removed, a failed file read cannot fall back to the environment.
  TEnvVar Env("KELVANE_PASSWORD", nullptr);
  TKelvaneOptions O;
  std::string Error;
  O.PasswordFile = Dir.File(u"missing.txt");
  EXPECT_FALSE(ReadKelvanePassword(O, Error));
  EXPECT_FALSE(Error.empty());

  O.PasswordFile = Dir.File(u"long.txt");
  // 40000 bytes exceed the limit, and the error names 32768.
  WriteFileBytes(O.PasswordFile, std::string(40000, 'x'));
  EXPECT_FALSE(ReadKelvanePassword(O, Error));
  EXPECT_NE(Error.find("32768"), std::string::npos);
}

}  // namespace
}  // namespace arkwell::test
