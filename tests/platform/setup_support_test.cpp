// What a self-extracting installer needs from the system: running a program without a shell
// (its exit code back, every argument arriving whole), a private folder that allows running
// programs, and removing that folder without following links out of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/run_program.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arkwell {
namespace {

// Reads the whole file as raw bytes into a string.
std::string ReadAll(const AWString& Path) {
  std::ifstream F(Utf16ToUtf8(Path), std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

TEST(RunProgram, ExitCodesComeBack) {
#ifdef _WIN32
  const AWString Shell = u"cmd.exe";
  const std::vector<std::vector<AWString>> Runs = {{u"/c", u"exit 0"}, {u"/c", u"exit 7"}, {u"/c", u"exit 200"}};
#else
  const AWString Shell = u"sh";
  const std::vector<std::vector<AWString>> Runs = {{u"-c", u"exit 0"}, {u"-c", u"exit 7"}, {u"-c", u"exit 200"}};
#endif
  // The expected exit codes, in the same order as `Runs`.
  const int Codes[] = {0, 7, 200};
  for (size_t I = 0; I < Runs.size(); ++I) {
    // An empty working folder is passed.
    const TRunResult R = RunProgram(Shell, Runs[I], AWString());
    ASSERT_TRUE(R.Started) << Utf16ToUtf8(R.Error);
    EXPECT_EQ(R.ExitCode, Codes[I]);
  }
  // A program that cannot be found gives `Started` false and a non-empty `Error` instead of an
  // exit code. Its name includes non-ASCII letters.
  const TRunResult Missing = RunProgram(u"no-such-program-ñandú", {}, AWString());
  EXPECT_FALSE(Missing.Started);
  EXPECT_FALSE(Missing.Error.empty());
}

#ifndef _WIN32
TEST(RunProgram, EveryArgumentArrivesWholeAndNoneIsRead) {
  test::TTempDir Dir;
  // Words a shell would split, expand or run, and non-ASCII ones: the program gets them as given.
  const std::vector<AWString> Words = {u"two words", u"say \"hi\"", u"$HOME", u"`id`", u"; rm -rf x", u"ñandú 日本",
                                       u"", u"back\\slash\\"};
  // The "sh" after the script becomes $0, so the words start at $1. The quoted "$@" keeps each
  // word whole, and the brackets make empty words and trailing characters visible.
  std::vector<AWString> Args = {u"-c", u"for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > out.txt", u"sh"};
  Args.insert(Args.end(), Words.begin(), Words.end());
  // `Dir` is the working folder, so `out.txt` is written there.
  const TRunResult R = RunProgram(u"/bin/sh", Args, Dir.Path());
  ASSERT_TRUE(R.Started);
  std::string Expected;
  // One bracketed line per word, in order, byte for byte.
  for (const AWString& W : Words) Expected += "[" + Utf16ToUtf8(W) + "]\n";
  EXPECT_EQ(ReadAll(Dir.File(u"out.txt")), Expected);
}

TEST(PrivateFolder, OnlyTheUserMayEnterItAndItGoesWithoutFollowingLinks) {
  AWString Error;
  // `true` asks for a folder where programs may run.
  const std::optional<AWString> Folder = MakePrivateFolder(u"ñandú-", true, Error);
  ASSERT_TRUE(Folder) << Utf16ToUtf8(Error);
  struct stat S;
  ASSERT_EQ(stat(Utf16ToUtf8(*Folder).c_str(), &S), 0);
  // Only the owner has any access: 0700.
  EXPECT_EQ(S.st_mode & 0777, 0700u);
  // A link inside to a file outside: removing the folder leaves that file alone.
  test::TTempDir Outside;
  const AWString Kept = Outside.File(u"kept.txt");
  std::ofstream(Utf16ToUtf8(Kept)) << "kept";
  ASSERT_TRUE(ForceDirectories(*Folder + u"/sub/deeper"));
  std::ofstream(Utf16ToUtf8(*Folder + u"/sub/deeper/f.txt")) << "x";
  // The link inside the private folder points to the outside folder holding `kept.txt`.
  ASSERT_EQ(symlink(Utf16ToUtf8(Outside.Path()).c_str(), Utf16ToUtf8(*Folder + u"/sub/link").c_str()), 0);
  EXPECT_TRUE(RemoveTree(*Folder));
  EXPECT_FALSE(DirectoryExists(*Folder));
  // The outside file is untouched, so `RemoveTree` removed the link rather than following it.
  EXPECT_EQ(ReadAll(Kept), "kept");
}

TEST(PrivateFolder, ANoexecTemporaryFolderIsPassedOverWhenAProgramMustRun) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a noexec tmpfs needs root";
  test::TTempDir Temp, Cache;
  // A 64k tmpfs mounted over `Temp` with `MS_NOEXEC` cannot run programs.
  if (mount("tmpfs", Utf16ToUtf8(Temp.Path()).c_str(), "tmpfs", MS_NOEXEC, "size=64k") != 0)
    GTEST_SKIP() << "tmpfs could not be mounted here";
  // The old values are saved so they can be restored afterwards.
  const std::string OldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  const std::string OldCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
  // The temporary folder now points at the noexec mount, and the cache folder at an ordinary one.
  setenv("TMPDIR", Utf16ToUtf8(Temp.Path()).c_str(), 1);
  setenv("XDG_CACHE_HOME", Utf16ToUtf8(Cache.Path()).c_str(), 1);
  AWString Error;
  const std::optional<AWString> ForRunning = MakePrivateFolder(u"run-", true, Error);
  const std::optional<AWString> ForFiles = MakePrivateFolder(u"files-", false, Error);
  // Unmounts and restores the environment before any `ASSERT` can leave the test early.
  umount(Utf16ToUtf8(Temp.Path()).c_str());
  OldTmp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", OldTmp.c_str(), 1);
  OldCache.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", OldCache.c_str(), 1);
  ASSERT_TRUE(ForRunning);
  // The folder meant for running programs went to the cache, while the files-only folder stayed in
  // the temporary folder.
  EXPECT_EQ(ForRunning->rfind(Cache.Path(), 0), 0u) << Utf16ToUtf8(*ForRunning);
  ASSERT_TRUE(ForFiles);
  EXPECT_EQ(ForFiles->rfind(Temp.Path(), 0), 0u) << Utf16ToUtf8(*ForFiles);
  RemoveTree(*ForRunning);
}
#endif

TEST(KnownFolders, EveryOneIsAnAbsolutePath) {
  const TKnownFolders F = KnownFolders();
  for (const AWString* P : {&F.Temp, &F.Home, &F.ProgramFiles, &F.AppData}) {
    ASSERT_FALSE(P->empty());
#ifdef _WIN32
    // On Windows an absolute path starts with a drive letter and a colon; elsewhere it starts with
    // a slash.
    EXPECT_TRUE(P->size() > 2 && (*P)[1] == u':') << Utf16ToUtf8(*P);
#else
    EXPECT_EQ((*P)[0], u'/') << Utf16ToUtf8(*P);
#endif
  }
}

}  // namespace
}  // namespace arkwell
