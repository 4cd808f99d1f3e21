// Files and folders: attributes, deletion and renaming, folder trees, DOS and exact times on
// files and folders, temporary files, removable drives and the program's own path.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_mode.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arkwell {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// Packs a DOS date and time into 32 bits: years since 1980 in bits 25–31, month in 21–24, day in
// 16–20, hour in 11–15, minute in 5–10 and seconds/2 in 0–4. For example, 1980-01-01 12:00:00
// gives (1<<21)|(1<<16)|(12<<11) = 0x216000. Odd seconds cannot be stored, and years from 2044 on
// set the top bit, so the `int32_t` is negative.
constexpr int32_t Dos(int Y, int Mo, int D, int H, int Mi, int S) {
  return static_cast<int32_t>((static_cast<uint32_t>(Y - 1980) << 25) | (static_cast<uint32_t>(Mo) << 21) |
                              (static_cast<uint32_t>(D) << 16) | (static_cast<uint32_t>(H) << 11) |
                              (static_cast<uint32_t>(Mi) << 5) | static_cast<uint32_t>(S / 2));
}

// Each test holds only for its own kind: `FileExists` is false for a folder, `DirectoryExists` is
// false for a file, and both are false for a missing name.
TEST(Files, ExistenceTellsFilesFromFolders) {
  TTempDir Dir;
  WriteFileBytes(Dir.File(u"f"), "x");
  EXPECT_TRUE(FileExists(Dir.File(u"f")));
  EXPECT_FALSE(DirectoryExists(Dir.File(u"f")));
  EXPECT_TRUE(DirectoryExists(Dir.Path()));
  // The trailing separator is dropped so the folder is judged by its plain name.
  EXPECT_FALSE(FileExists(ExcludeTrailingPathDelimiter(Dir.Path())));
  EXPECT_FALSE(FileExists(Dir.File(u"none")));
  EXPECT_FALSE(DirectoryExists(Dir.File(u"none")));
  // An empty name is not a file.
  EXPECT_FALSE(FileExists(u""));
}

TEST(Files, AttributesRoundTrip) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"a.txt");
  WriteFileBytes(Name, "x");
  const int32_t Fresh = FileGetAttr(Name);
  // -1 is the failure value, so the bits below are only meaningful when it is not returned.
  ASSERT_NE(Fresh, -1);
  EXPECT_EQ(Fresh & (faReadOnly | faDirectory | faHidden), 0);
  // A newly written file carries `faArchive`.
  EXPECT_NE(Fresh & faArchive, 0);

  ASSERT_TRUE(FileSetAttr(Name, faReadOnly | faArchive));
  EXPECT_NE(FileGetAttr(Name) & faReadOnly, 0);
  ASSERT_TRUE(FileSetAttr(Name, faArchive));
  EXPECT_EQ(FileGetAttr(Name) & faReadOnly, 0);
  // Opening for writing only succeeds once `faReadOnly` is cleared.
  EXPECT_NO_THROW(TFileStream(Name, fmOpenReadWrite));  // writable again

  EXPECT_NE(FileGetAttr(Dir.Path()) & faDirectory, 0);
  // A missing name gives -1 from the getter and false from the setter.
  EXPECT_EQ(FileGetAttr(Dir.File(u"missing")), -1);
  EXPECT_FALSE(FileSetAttr(Dir.File(u"missing"), faReadOnly));
}

#ifdef _WIN32
TEST(Files, HiddenAttributeRoundTrips) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"h.txt");
  WriteFileBytes(Name, "x");
  ASSERT_TRUE(FileSetAttr(Name, faHidden));
  EXPECT_NE(FileGetAttr(Name) & faHidden, 0);
}
#else
TEST(Files, PosixAttributesMapToModeBitsAndNames) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"m.txt");
  WriteFileBytes(Name, "x");
  const std::string Sys = Dir.FileUtf8("m.txt");
  // Starting from 0666 makes it visible which write bits the attribute changes.
  ASSERT_EQ(chmod(Sys.c_str(), 0666), 0);
  ASSERT_TRUE(FileSetAttr(Name, faReadOnly));
  struct stat St{};
  ASSERT_EQ(stat(Sys.c_str(), &St), 0);
  // Setting read-only takes 0666 to 0444.
  EXPECT_EQ(St.st_mode & 0777, 0444u) << "every write bit is cleared";
  ASSERT_TRUE(FileSetAttr(Name, 0));
  ASSERT_EQ(stat(Sys.c_str(), &St), 0);
  // Clearing it restores only the owner's write bit, 0444 to 0644, not the earlier 0666.
  EXPECT_EQ(St.st_mode & 0777, 0644u) << "the owner may write again";

  // Any write bit means "not read-only".
  ASSERT_EQ(chmod(Sys.c_str(), 0464), 0);
  // 0464 has only the group write bit, which is enough for `faReadOnly` to be clear.
  EXPECT_EQ(FileGetAttr(Name) & faReadOnly, 0);

  // A folder's read-only flag must not lock its files in or out.
  ASSERT_TRUE(ForceDirectories(Dir.File(u"sub")));
  // The call reports success, yet the owner keeps write permission on the folder.
  EXPECT_TRUE(FileSetAttr(Dir.File(u"sub"), faDirectory | faReadOnly));
  ASSERT_EQ(stat(Dir.FileUtf8("sub").c_str(), &St), 0);
  EXPECT_NE(St.st_mode & S_IWUSR, 0u);

  // Creating a file under a umask without write bits still succeeds: the new file is ours.
  const mode_t OldMask = umask(0222);
  // A 0222 umask would create the file without write bits. The stream still writes to it, and the
  // stream closes within this line.
  EXPECT_NO_THROW(TFileStream(Dir.File(u"masked.bin"), fmCreate).WriteBuffer("x", 1));
  // Restores the umask so later tests create files normally.
  umask(OldMask);

  // On POSIX a leading dot is what makes `faHidden` appear.
  WriteFileBytes(Dir.File(u".hidden"), "x");
  EXPECT_NE(FileGetAttr(Dir.File(u".hidden")) & faHidden, 0);
  EXPECT_EQ(FileGetAttr(Dir.File(u"m.txt")) & faHidden, 0);
}
#endif

// Read-only must block both deleting the file and a rename that would replace it.
TEST(Files, ReadOnlyFilesAreNeitherDeletedNorReplaced) {
  TTempDir Dir;
  const AWString Locked = Dir.File(u"locked");
  const AWString Other = Dir.File(u"other");
  WriteFileBytes(Locked, "old");
  WriteFileBytes(Other, "new");
  ASSERT_TRUE(FileSetAttr(Locked, faReadOnly));
  EXPECT_FALSE(FileDelete(Locked));
  EXPECT_FALSE(FileRename(Other, Locked));
  EXPECT_EQ(ReadFileBytes(Locked), "old");

  ASSERT_TRUE(FileSetAttr(Locked, 0));
  // Once read-only is cleared, a rename replaces the existing target and the source name
  // disappears.
  EXPECT_TRUE(FileRename(Other, Locked));
  EXPECT_EQ(ReadFileBytes(Locked), "new");
  EXPECT_FALSE(FileExists(Other));
  EXPECT_TRUE(FileDelete(Locked));
  EXPECT_FALSE(FileExists(Locked));
  // Deleting a name that no longer exists returns false.
  EXPECT_FALSE(FileDelete(Locked));
}

TEST(Files, ForceDirectoriesCreatesMissingParents) {
  TTempDir Dir;
  // Both separators, as engine-built paths mix them.
  const AWString Deep = Dir.File(u"a\\b/c\\d");
  // Every missing level is created, whichever separator sits between them.
  EXPECT_TRUE(ForceDirectories(Deep));
  EXPECT_TRUE(DirectoryExists(Dir.File(u"a")));
  EXPECT_TRUE(DirectoryExists(Dir.File(u"a/b/c")));
  EXPECT_TRUE(DirectoryExists(Deep));
  // An existing path, even with a trailing separator, still counts as success.
  EXPECT_TRUE(ForceDirectories(Deep + u"/"));  // already there
  // `RemoveDir` removes only the last level, `d`, leaving its parents.
  EXPECT_TRUE(RemoveDir(Deep));
  EXPECT_FALSE(DirectoryExists(Deep));

  WriteFileBytes(Dir.File(u"file"), "x");
  // A path below a regular file cannot be created. The empty name fails too.
  EXPECT_FALSE(ForceDirectories(Dir.File(u"file/sub")));
  EXPECT_FALSE(ForceDirectories(u""));
}

TEST(Files, DeepFoldersPastTheClassicPathLimit) {
  TTempDir Dir;
  AWString Deep = Dir.Path();
  // Each level adds 26 characters: the 24-character stem, a letter and a separator. Twelve levels
  // add 312, so the path passes 300 characters whatever the temporary folder's length.
  for (int I = 0; I < 12; ++I) Deep += u"folder-with-a-long-name-" + AWString(1, static_cast<char16_t>(u'a' + I)) + u"\\";
  ASSERT_GT(Deep.size(), 300u);
  ASSERT_TRUE(ForceDirectories(Deep));
  const AWString Name = Deep + u"file.txt";
  {
    TFileStream S(Name, fmCreate);
    S.WriteBuffer("deep", 4);
  }
  EXPECT_TRUE(FileExists(Name));
  // The DOS time can be read even this deep.
  EXPECT_NE(FileGetDosTime(Name), -1);
  EXPECT_TRUE(FileRename(Name, Deep + u"renamed.txt"));
  EXPECT_TRUE(FileDelete(Deep + u"renamed.txt"));
  // Removed here: the temporary folder's own clean-up may not reach this deep on Windows.
  for (AWString D = ExcludeTrailingPathDelimiter(Deep); D.size() > Dir.Path().size(); D = ExtractFileDir(D))
    EXPECT_TRUE(RemoveDir(D)) << Utf16ToUtf8(D);
}

TEST(Files, DosTimeOfAFileRoundTrips) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"t.txt");
  WriteFileBytes(Name, "x");
  // The cases span the first DOS year, 1980, a date after 2038, and 2090, whose packed value is
  // negative. All use even seconds so they can round-trip exactly.
  const int32_t Cases[] = {Dos(1980, 1, 1, 12, 0, 0), Dos(2001, 7, 15, 13, 14, 16), Dos(2037, 12, 31, 11, 59, 58),
                           Dos(2090, 3, 4, 5, 6, 8)};
  for (const int32_t T : Cases) {
    SCOPED_TRACE(T);
    ASSERT_TRUE(FileSetDosTime(Name, T));
    EXPECT_EQ(FileGetDosTime(Name), T);
  }
  {
    TFileStream S(Name, fmOpenReadWrite);
    S.WriteBuffer("more", 4);
    // The time is set through a stream that has just been written to, and it must still be the
    // time seen after the stream closes.
    ASSERT_TRUE(FileSetDosTime(S, Dos(1999, 12, 31, 12, 30, 20)));
  }
  EXPECT_EQ(FileGetDosTime(Name), Dos(1999, 12, 31, 12, 30, 20));
  // Month 13 cannot be packed into a valid date, so the call fails.
  EXPECT_FALSE(FileSetDosTime(Name, Dos(2000, 13, 1, 0, 0, 0)));
  EXPECT_EQ(FileGetDosTime(Dir.File(u"missing")), -1);
}

// The last-write time of a file or folder as a FILETIME, read the system's own way.
int64_t WriteTimeOf(const AWString& Name) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA D{};
  // The FILETIME comes back split into two 32-bit halves, joined below as high << 32 | low.
  if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(Name.c_str()), GetFileExInfoStandard, &D)) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(D.ftLastWriteTime.dwHighDateTime) << 32) |
                              D.ftLastWriteTime.dwLowDateTime);
#else
  struct stat St{};
  // `lstat` reads a link's own time, not that of the folder it points to.
  if (lstat(Utf16ToUtf8(Name).c_str(), &St) != 0) return -1;
  // `tv_nsec / 100` turns nanoseconds into 100 ns ticks, dropping anything finer.
  return UnixToFileTime(St.st_mtim.tv_sec) + St.st_mtim.tv_nsec / 100;
#endif
}

TEST(Files, ExactWriteTimesOfFilesAndFolders) {
  struct Case {
    const char* Name;
    int64_t Time;  // FILETIME
  };
  // Values before 1970 check negative Unix times down to a single tick. 0x90000000 seconds is
  // beyond the signed 32-bit range of seconds.
  const Case Cases[] = {
      {"the Unix epoch", UnixEpochFileTime},
      {"100 ns before 1970", UnixEpochFileTime - 1},
      {"a second and a bit before 1970", UnixEpochFileTime - FileTimeTicksPerSecond - 3},
      {"to the 100 ns", UnixToFileTime(1688474097) + 1234567},
      {"after 2038", UnixToFileTime(0x90000000LL) + 5},
  };
  TTempDir Dir;
  const AWString File = Dir.File(u"t.txt");
  const AWString Folder = Dir.File(u"folder");
  WriteFileBytes(File, "x");
  ASSERT_TRUE(CreateDir(Folder));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      TFileStream S(File, fmOpenReadWrite);
      // A file's time is set through an open stream and checked after that stream closes. A
      // folder's time is set by name.
      EXPECT_TRUE(FileSetWriteTime(S, C.Time));
    }
    EXPECT_EQ(WriteTimeOf(File), C.Time);
    EXPECT_TRUE(FolderSetWriteTime(Folder, C.Time));
    EXPECT_EQ(WriteTimeOf(Folder), C.Time);
  }
  EXPECT_FALSE(FolderSetWriteTime(Dir.File(u"missing"), UnixEpochFileTime));
}

#ifndef _WIN32
// A link in a folder's place is changed itself, never what it points to.
TEST(Files, FolderTimesAndBitsNeverGoThroughALink) {
  TTempDir Dir;
  const AWString Target = Dir.File(u"target");
  ASSERT_TRUE(CreateDir(Target));
  ASSERT_EQ(chmod(Dir.FileUtf8("target").c_str(), 0755), 0);
  // The target's time is taken before the link is made. Making a link changes only the parent
  // folder.
  const int64_t Before = WriteTimeOf(Target);
  ASSERT_EQ(symlink(Dir.FileUtf8("target").c_str(), Dir.FileUtf8("link").c_str()), 0);
  EXPECT_TRUE(FolderSetWriteTime(Dir.File(u"link"), UnixToFileTime(1000000000)));
  EXPECT_EQ(WriteTimeOf(Dir.File(u"link")), UnixToFileTime(1000000000));
  // Only the link's own time moved.
  EXPECT_EQ(WriteTimeOf(Target), Before);
  // Changing mode bits through a link is refused, and the target keeps 0755.
  EXPECT_FALSE(FileSetUnixMode(Dir.File(u"link"), 0700));
  struct stat St{};
  ASSERT_EQ(stat(Dir.FileUtf8("target").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0755u);
  // The same call on the folder itself succeeds.
  EXPECT_TRUE(FileSetUnixMode(Target, 0700));
  ASSERT_EQ(stat(Dir.FileUtf8("target").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
}

TEST(Files, SettingTheDosTimeKeepsTheAccessTime) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"atime.txt");
  WriteFileBytes(Name, "x");
  // Both the access time and the modification time are set to 1000000000 seconds.
  const struct timespec Old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Dir.FileUtf8("atime.txt").c_str(), Old, 0), 0);
  // The DOS time is set once by name and once through a stream. Both paths must leave the access
  // time alone.
  ASSERT_TRUE(FileSetDosTime(Name, Dos(2010, 6, 1, 12, 0, 0)));
  {
    TFileStream S(Name, fmOpenReadWrite);
    ASSERT_TRUE(FileSetDosTime(S, Dos(2011, 6, 1, 12, 0, 0)));
  }
  struct stat St{};
  ASSERT_EQ(stat(Dir.FileUtf8("atime.txt").c_str(), &St), 0);
  EXPECT_EQ(St.st_atime, 1000000000);
  EXPECT_EQ(FileGetDosTime(Name), Dos(2011, 6, 1, 12, 0, 0));
}
#endif

TEST(Files, TempFilesAreNewAndUnique) {
  TTempDir Dir;
  std::set<AWString> Names;
  for (int I = 0; I < 20; ++I) {
    const AWString Name = CreateTempFileIn(Dir.Path(), u"awx");
    // `insert` returns false as its second value for a name already seen, so this catches repeats.
    EXPECT_TRUE(Names.insert(Name).second) << Utf16ToUtf8(Name);
    EXPECT_TRUE(FileExists(Name));
    EXPECT_EQ(ExtractFileName(Name).rfind(u"awx", 0), 0u);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(ExtractFilePath(Name)), ExcludeTrailingPathDelimiter(Dir.Path()));
    // Each temporary file is created empty, inside the given folder and with the given prefix.
    EXPECT_EQ(ReadFileBytes(Name), "");
  }
  // A missing folder makes creation throw `EFCreateError`.
  EXPECT_THROW(CreateTempFileIn(Dir.File(u"no-such-folder"), u"awx"), EFCreateError);
}

TEST(Files, RemovableDrives) {
  // Drive letters A: and B: are floppy drives by convention, on every system.
  for (const AWString& P : {AWString(u"A:\\x.zip"), AWString(u"b:"), AWString(u"a:/dir/f")})
    EXPECT_TRUE(IsRemovableDrive(P)) << Utf16ToUtf8(P);
  TTempDir Dir;
  // The test machine's temporary folder is on a fixed disk; a file that does not exist yet
  // is judged by its folder.
  EXPECT_FALSE(IsRemovableDrive(Dir.File(u"not-yet.zip")));
  // Missing folders between the temporary folder and the file do not make the drive removable.
  EXPECT_FALSE(IsRemovableDrive(Dir.File(u"missing/deeper/not-yet.zip")));
}

TEST(Files, ExecutableAndCurrentFolder) {
  const AWString Exe = ExecutablePath();
  EXPECT_TRUE(FileExists(Exe)) << Utf16ToUtf8(Exe);
  // This relies on the test binary's name starting with `platform_tests`.
  EXPECT_EQ(ExtractFileName(Exe).rfind(u"platform_tests", 0), 0u) << Utf16ToUtf8(Exe);
  const AWString Cwd = GetCurrentDir();
  EXPECT_TRUE(DirectoryExists(Cwd)) << Utf16ToUtf8(Cwd);
  // The current folder is already absolute and normalized, so expanding it changes nothing.
  EXPECT_EQ(ExpandFileName(Cwd), Cwd);
}

}  // namespace
}  // namespace arkwell
