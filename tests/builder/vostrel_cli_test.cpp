// vostrel's command line: usage errors, a build, a failed build, and their exit codes.
#include "builder/vostrel_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "builder/main_unit.h"
#include "engine/archiver/sfx_setup.h"
#include "engine/container/archive_layout.h"
#include "engine/container/sfx_config.h"
#include "engine/core/version.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/stub_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

// Appends Name to the test data folder, which is given as UTF-8 and turned into UTF-16 first.
AWString TestData(const char16_t* Name) { return Utf8ToUtf16(ARKWELL_TEST_DATA "/") + Name; }

// The outcome of one in-process run: the exit code and everything written to standard output and
// standard error.
struct TRun {
  int Code;
  std::string Out, Err;
};

// Runs the command line with string streams in place of the real outputs. Program is the path of
// vostrel itself, and a default stub is looked up beside it. Progress is passed straight through;
// the last test shows that only with it set does a large build print progress, as on a terminal.
TRun RunVostrel(const std::vector<AWString>& Args, const AWString& Program = u"/opt/vostrel",
               bool Progress = false) {
  std::ostringstream Out, Err;
  const int Code = RunVostrelCommandLine(Args, Program, Out, Err, Progress);
  return {Code, Out.str(), Err.str()};
}

TEST(VostrelCommandLine, BadUsageExitsWithTwo) {
  // Each case is either a wrong count of operands, an option that lacks its value, or an unknown
  // option.
  const std::vector<std::vector<AWString>> Cases = {
      {u"only-archive"},
      {u"a.zip", u"out", u"extra"},
      {u"a.zip", u"out", u"--stub"},
      {u"--frobnicate", u"a.zip", u"out"},
  };
  for (const auto& Args : Cases) {
    const TRun R = RunVostrel(Args);
    EXPECT_EQ(R.Code, vxUsage) << Utf16ToUtf8(Args[0]);
    EXPECT_NE(R.Err.find("Usage: vostrel ARCHIVE OUTPUT"), std::string::npos);
    // Usage errors write only to standard error.
    EXPECT_TRUE(R.Out.empty());
  }
}

TEST(VostrelCommandLine, HelpAndVersionExitWithZero) {
  const TRun Help = RunVostrel({u"--help"});
  EXPECT_EQ(Help.Code, vxOk);
  EXPECT_NE(Help.Out.find("Exit codes"), std::string::npos);
  const TRun Version = RunVostrel({u"--version"});
  EXPECT_EQ(Version.Code, vxOk);
  // The expected line is joined at compile time from the version macro.
  EXPECT_EQ(Version.Out, "vostrel " ARKWELL_VERSION "\n");
}

TEST(VostrelCommandLine, BuildsWithTheGivenStubAndPrintsTheResultLine) {
  TTempDir Tmp;
  const std::string Stub = StubImage(300, 'x');
  WriteFileBytes(Tmp.File(u"stub"), Stub);
  // The output name is given as out.run, so the success line must show it unchanged.
  const TRun R = RunVostrel({TestData(u"plain.zip"), Tmp.File(u"out.run"), u"--stub", Tmp.File(u"stub")});
  EXPECT_EQ(R.Code, vxOk) << R.Err;
  EXPECT_EQ(R.Out, "SFX archivo out.run creado exitosamente.\n");
  // The stub's 300 bytes come first in the output, before the archive.
  EXPECT_EQ(ReadFileBytes(Tmp.File(u"out.run")).substr(0, 300), Stub);
}

TEST(VostrelCommandLine, DefaultStubIsKelvaneBesideTheProgram) {
  TTempDir Tmp;
  // "--" lets an output name start with a dash.
  const TRun R = RunVostrel({TestData(u"plain.zip"), u"--", Tmp.File(u"out")}, Tmp.File(u"vostrel"));
  EXPECT_EQ(R.Code, vxFailed);
#ifndef _WIN32
  // The target name in this message is this system's default, so the exact text is checked only
  // off Windows.
  EXPECT_EQ(R.Err, "The stub for --target linux is not installed: \"" + Utf16ToUtf8(Tmp.File(u"kelvane")) +
                       "\" does not exist. Install the stubs that came with this builder, or give one with --stub "
                       "FILE.\n");
#endif
  EXPECT_TRUE(R.Out.empty());
}

// --target picks the stub that ships with vostrel and builds only from a stub that names that
// target and this version; --windows is --target windows, and --stub takes a file as it is.
TEST(VostrelCommandLine, TargetChoosesAndChecksTheStub) {
  struct TCase {
    const char* Row;
    std::vector<AWString> Options;
    // A name without a slash goes in the program's folder Bin. A name with one goes below the
    // temporary folder, the parent of Bin, which is how the installed layout is modelled.
    const char16_t* StubFile;  // written beside vostrel; with a slash, below the folder above it
    std::string Target, Version;
    int Code;
    const char* ErrPart;  // in stderr; empty for a build
  };
  // Each row writes a stub stamped with a target and version, then builds with the given options.
  // A mismatch in target or version, an unstamped stub, or a missing file gives exit code 1 with
  // the quoted text.
  const std::vector<TCase> Cases = {
      {"console stub", {u"--target", u"linux-console"}, u"kelvane-console", "linux-console", ARKWELL_VERSION, vxOk, ""},
      {"= form", {u"--target=windows-console"}, u"kelvane-console.exe", "windows-console", ARKWELL_VERSION, vxOk, ""},
      {"--windows alias", {u"--windows"}, u"kelvane.exe", "windows", ARKWELL_VERSION, vxOk, ""},
      {"arm64", {u"--target", u"linux-arm64"}, u"kelvane-console-arm64", "linux-arm64", ARKWELL_VERSION, vxOk, ""},
      {"installed layout", {u"--target", u"linux-console"}, u"lib/arkwell/stubs/kelvane-console", "linux-console",
       ARKWELL_VERSION, vxOk, ""},
      {"another target's stub under the name", {u"--target", u"linux-console"}, u"kelvane-console", "linux",
       ARKWELL_VERSION, vxFailed, "is the stub for --target linux, not for --target linux-console"},
      {"another version", {u"--target", u"windows"}, u"kelvane.exe", "windows", "1.2", vxFailed,
       "is the stub of version 1.2, and this builder is version " ARKWELL_VERSION},
      {"a stub that names nothing", {u"--target", u"linux-console"}, u"kelvane-console", "", "", vxFailed,
       "does not say which machine it is the stub for"},
      {"not installed", {u"--target", u"linux-arm64"}, u"kelvane-console", "linux-console", ARKWELL_VERSION, vxFailed,
       "The stub for --target linux-arm64 is not installed"},
      {"--stub after --target wins", {u"--target", u"windows", u"--stub", u"STUB"}, u"anything", "", "", vxOk, ""},
  };
  for (const TCase& C : Cases) {
    TTempDir Tmp;
    // A non-ASCII folder: the stub is found by a path built from the program's own.
    const AWString Bin = Tmp.File(u"bïn ñ/");
    // Picks where to write this row's stub, following the slash rule in the StubFile field
    // comment.
    const AWString StubPath = AWString(C.StubFile).find(u'/') != AWString::npos ? Tmp.File(C.StubFile) : Bin + C.StubFile;
    std::filesystem::create_directories(std::filesystem::path(Bin));
    std::filesystem::create_directories(std::filesystem::path(StubPath).parent_path());
    // An empty Target writes a plain stub that names no target and no version.
    const std::string Bytes = C.Target.empty() ? StubImage(300) : StubImageFor(C.Target, C.Version);
    WriteFileBytes(StubPath, Bytes);
    std::vector<AWString> Args = {TestData(u"plain.zip"), Tmp.File(u"out")};
    // The STUB placeholder becomes the real stub path. In the last row, --stub after --target then
    // takes that plain file as it is, and the build succeeds.
    for (const AWString& O : C.Options) Args.push_back(O == u"STUB" ? StubPath : O);
    const TRun R = RunVostrel(Args, Bin + u"vostrel");
    EXPECT_EQ(R.Code, C.Code) << C.Row << ": " << R.Err;
    if (C.Code == vxOk) {
      EXPECT_EQ(ReadFileBytes(Tmp.File(u"out")).substr(0, Bytes.size()), Bytes) << C.Row;
    } else {
      EXPECT_NE(R.Err.find(C.ErrPart), std::string::npos) << C.Row << ": " << R.Err;
      // A refused stub leaves no output file behind.
      EXPECT_FALSE(std::filesystem::exists(Tmp.FileUtf8("out"))) << C.Row;
    }
  }
  // An unknown target name is a usage error (code 2), not a failed build.
  const TRun Unknown = RunVostrel({TestData(u"plain.zip"), u"out", u"--target", u"macos"});
  EXPECT_EQ(Unknown.Code, vxUsage);
  EXPECT_NE(Unknown.Err.find("--target: no stub for \"macos\""), std::string::npos);
}

TEST(VostrelCommandLine, EngineFailurePrintsItsMessageAndExitsWithOne) {
  TTempDir Tmp;
  WriteFileBytes(Tmp.File(u"stub"), StubImage(100));
  // sfx-fixed.exe already carries a stub. The engine's message, with the archiver's name in front
  // and a newline after it, is all that reaches standard error.
  const TRun R = RunVostrel({TestData(u"sfx-fixed.exe"), Tmp.File(u"out"), u"--stub=" + Tmp.File(u"stub")});
  EXPECT_EQ(R.Code, vxFailed);
  EXPECT_EQ(R.Err, "Archiver: Archive already has SFX stub - Native error: 00050\n");
}

// On a terminal a large archive's copy and the check are shown on one line that is rewritten,
// and wiped before the result; a small archive, or no terminal, shows nothing.
// The settings an SFX carries, read back as a stub reads them.
TSFXSetup StoredSetup(const AWString& Sfx) {
  // Opens the built file read-only and reads its archive layout. The settings text is then read by
  // passing the layout's first-record offset to ReadSFXConfig.
  TFileStream File(Sfx, fmOpenRead);
  const TLayoutResult L = TryReadArchiveLayout(File, true);
  EXPECT_TRUE(L.Layout);
  const std::optional<std::string> Text = L.Layout ? ReadSFXConfig(File, L.Layout->FirstRecordAt()) : std::nullopt;
  EXPECT_TRUE(Text);
  std::string Error;
  // Each failed EXPECT is recorded but does not stop the function. A missing layout or text parses
  // as an empty string, and a failed parse yields a default TSFXSetup, so the caller's checks fail
  // instead of the test crashing.
  const std::optional<TSFXSetup> S = ParseSFXSetup(Text.value_or(""), Error);
  EXPECT_TRUE(S) << Error;
  return S.value_or(TSFXSetup());
}

// Settings from a file and from flags (which replace the file's keys); a license file that is
// not in the archive goes with the settings as text, one that is stays an entry name.
TEST(VostrelCommandLine, StoresSettingsFromAFileAndFlags) {
  TTempDir Tmp;
  WriteFileBytes(Tmp.File(u"stub"), StubImage(300, 'x'));
  TZipBuilder Zip;
  Zip.AddStored("bin/instalar.sh", "#!/bin/sh\n").AddStored("docs/LÉAME.txt", "Licencia incluida\n");
  Zip.WriteTo(Tmp.File(u"a.zip"));
  WriteFileBytes(Tmp.File(u"licencia ñ.txt"), "Licencia de fuera\nlínea 2\n");
  // The settings file starts with a UTF-8 byte order mark. Its title is replaced by --title. Its
  // license names a file outside the archive, so the file's contents are stored as text. Its
  // overwrite and run settings are kept.
  WriteFileBytes(Tmp.File(u"ajustes.cfg"), "\xEF\xBB\xBFtitle = del archivo\nlicense = licencia ñ.txt\n"
                                           "overwrite = never\nrun = bin/instalar.sh --ruta=%DEST%\n");
  const AWString Out = Tmp.File(u"out.run");
  TRun R = RunVostrel({Tmp.File(u"a.zip"), Out, u"--stub", Tmp.File(u"stub"), u"--config", Tmp.File(u"ajustes.cfg"),
                       u"--title", u"Instalar Ñandú", u"--dest", u"%APPDATA%/Ñandú", u"--silent"});
  ASSERT_EQ(R.Code, vxOk) << R.Err;
  TSFXSetup S = StoredSetup(Out);
  EXPECT_EQ(S.Title, "Instalar Ñandú");
  EXPECT_EQ(S.LicenseText, "Licencia de fuera\nlínea 2\n");
  EXPECT_EQ(S.Destination, "%APPDATA%/Ñandú");
  EXPECT_EQ(S.Overwrite, TSetupOverwrite::soNever);
  EXPECT_TRUE(S.Silent);
  // The run line is stored split at the space into the program and its argument.
  EXPECT_EQ(S.Run, (std::vector<std::string>{"bin/instalar.sh", "--ruta=%DEST%"}));

  // The second build writes to the same output. --license now names an archive entry, so only the
  // entry name is stored and no text. The run program sh is a bare name that is not an entry.
  R = RunVostrel({Tmp.File(u"a.zip"), Out, u"--stub", Tmp.File(u"stub"), u"--license", u"docs/LÉAME.txt", u"--temp",
                  u"--run", u"sh -c true"});
  ASSERT_EQ(R.Code, vxOk) << R.Err;
  S = StoredSetup(Out);
  EXPECT_EQ(S.LicenseEntry, "docs/LÉAME.txt");
  EXPECT_TRUE(S.LicenseText.empty());
  EXPECT_TRUE(S.TempDestination);
  // A bare name that is not in the archive is the system's program: said, not refused.
  EXPECT_NE(R.Err.find("note: run: sh is not in a.zip"), std::string::npos) << R.Err;
}

// Every wrong setting is refused, by name, before the output is written.
TEST(VostrelCommandLine, WrongSettingsAreRefusedBeforeWriting) {
  TTempDir Tmp;
  WriteFileBytes(Tmp.File(u"stub"), StubImage(300, 'x'));
  TZipBuilder Zip;
  Zip.AddStored("bin/instalar.sh", "#!/bin/sh\n");
  Zip.WriteTo(Tmp.File(u"a.zip"));
  WriteFileBytes(Tmp.File(u"unknown.cfg"), "title = x\ncolour = red\n");
  // Each case adds its flags after a base command that builds on its own, then looks for the error
  // fragment in standard error.
  const struct {
    std::vector<AWString> Flags;
    const char* Error;
  } Cases[] = {
      {{u"--run", u"bin/falta.sh"}, "run: bin/falta.sh is not an entry of a.zip"},
      {{u"--license", u"no-está.txt"}, "license: no-está.txt is neither an entry of a.zip nor a readable file"},
      {{u"--silent"}, "\"silent\": nobody is there to ask"},
      {{u"--dest", u"%WINDIR%/x"}, "unknown variable %WINDIR%"},
      {{u"--overwrite", u"sometimes"}, "is not ask, always or never"},
      {{u"--config", Tmp.File(u"unknown.cfg")}, "\"colour\": is not a known setting"},
      {{u"--config", Tmp.File(u"missing.cfg")}, "missing.cfg"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Error);
    std::vector<AWString> Args = {Tmp.File(u"a.zip"), Tmp.File(u"out.run"), u"--stub", Tmp.File(u"stub")};
    Args.insert(Args.end(), C.Flags.begin(), C.Flags.end());
    const TRun R = RunVostrel(Args);
    EXPECT_EQ(R.Code, vxFailed);
    EXPECT_NE(R.Err.find(C.Error), std::string::npos) << R.Err;
    // A refused setting leaves no output, so any checks of settings come before the output is
    // written.
    EXPECT_FALSE(FileExists(Tmp.File(u"out.run")));
  }
}

TEST(VostrelCommandLine, LargeBuildsShowProgressOnATerminal) {
  TTempDir Tmp;
  WriteFileBytes(Tmp.File(u"stub"), StubImage(300));
  TZipBuilder Big;
  // One byte over the threshold is enough to make the build count as large.
  Big.AddStored("big.bin", std::string(BuildProgressThreshold + 1, 'b'));
  Big.WriteTo(Tmp.File(u"big.zip"));
  const AWString Stub = u"--stub=" + Tmp.File(u"stub");

  const TRun R = RunVostrel({Tmp.File(u"big.zip"), Tmp.File(u"out"), Stub}, u"/opt/vostrel", true);
  EXPECT_EQ(R.Code, vxOk) << R.Err;
  // Each progress update starts with a carriage return, so it rewrites the same terminal line.
  EXPECT_NE(R.Err.find("\rvostrel: copying big.zip: 0%"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("\rvostrel: copying big.zip: 99%"), std::string::npos);
  const size_t Check = R.Err.find("\rvostrel: checking the result: 100%");
  ASSERT_NE(Check, std::string::npos);
  // The last 81 characters are a carriage return, 79 spaces and a carriage return. This wipes the
  // progress line before the result goes to standard output.
  EXPECT_EQ(R.Err.substr(R.Err.size() - 81), "\r" + std::string(79, ' ') + "\r");
  EXPECT_EQ(R.Out, "SFX archivo out creado exitosamente.\n");

  // With Progress false, the same large build writes nothing at all to standard error.
  EXPECT_EQ(RunVostrel({Tmp.File(u"big.zip"), Tmp.File(u"out2"), Stub}).Err, "") << "not a terminal";
  // plain.zip is under the threshold, so even with Progress set nothing is shown.
  EXPECT_EQ(RunVostrel({TestData(u"plain.zip"), Tmp.File(u"out3"), Stub}, u"/opt/vostrel", true).Err, "")
      << "small archive";
}

}  // namespace
}  // namespace arkwell::test
