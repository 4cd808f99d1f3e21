// Opening and closing archives: the mode-word decisions of the three OpenArchive forms, what
// closing writes, the update bracket, the checks, Comment, InMemory, FileCount and
// IsValidArchiveFile.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace arkwell {
namespace {

// An end-of-central-directory record with no entries and no comment, 22 bytes in all: the PK\5\6
// signature followed by 18 zero bytes. Closing an empty archive writes exactly this.
const std::string EmptyEndRecord = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// Fixture paths are rooted at the build-supplied ARKWELL_TEST_DATA directory and converted to
// UTF-16 for the archiver's setters.
AWString DataFile(const char* Name) {
  return Utf8ToUtf16(std::string(ARKWELL_TEST_DATA) + "/" + Name);
}

// Exposes the mode word the archive was opened with.
class TProbeArchiver : public TArkwell {
 public:
  // Exposes the protected FileOpenMode so tests can check which mode word each OpenArchive form
  // settled on.
  uint16_t OpenMode() const { return FileOpenMode; }
  // Stands in for a multi-volume archive, which cannot be opened yet.
  void ForceSpanningMode(TAWSpanningMode Mode) { FSpanningMode = Mode; }
};

// Runs Action and returns the native error it raised, or -1 when it raised none.
int32_t NativeErrorOf(const std::function<void()>& Action) {
  // Only EAWException is caught. Any other exception propagates and fails the test. The -1
  // returned for "no error" is never one of the numbers the callers expect.
  try {
    Action();
  } catch (const EAWException& E) {
    return E.NativeError;
  }
  return -1;
}

// Builds five central-directory entries, three files and two folders, so FileCount (3) differs
// from the entry count (5). One file is empty and one is deflated. Tests compare file bytes with a
// second call, which relies on the builder producing the same bytes each time.
std::string ThreeFilesTwoFolders() {
  test::TZipBuilder B;
  B.AddFolder("docs/");
  B.AddStored("docs/a.txt", "alpha");
  B.AddFolder("docs/sub/");
  B.AddDeflated("docs/sub/b.txt", std::string(1000, 'b'));
  B.AddStored("c.txt", "");
  return B.Build();
}

// OpenArchive without a mode creates a missing file with fmCreate. Closing releases both the
// directory manager and the stream and leaves only the 22-byte empty end record.
TEST(Lifecycle, MissingFileIsCreatedAndClosingWritesAnEmptyDirectory) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"new.zip");
  {
    TProbeArchiver A;
    A.SetFileName(Name);
    A.OpenArchive();
    EXPECT_TRUE(A.Active());
    EXPECT_EQ(A.OpenMode(), fmCreate);
    EXPECT_EQ(A.FileCount(), 0);
    A.CloseArchive();
    EXPECT_FALSE(A.Active());
    EXPECT_EQ(A.DirManager(), nullptr);
    EXPECT_EQ(A.CompressedStream(), nullptr);
  }
  EXPECT_EQ(test::ReadFileBytes(Name), EmptyEndRecord);

  // The same when the archiver is destroyed while open.
  const AWString Other = Dir.File(u"other.zip");
  {
    // SetActive(true) opens the archive, and the destructor closes it, producing the same 22
    // bytes.
    TArkwell A;
    A.SetFileName(Other);
    A.SetActive(true);
  }
  EXPECT_EQ(test::ReadFileBytes(Other), EmptyEndRecord);
}

// With Kelvane set, a new archive begins with that file's bytes copied verbatim. The file then
// holds the stub plus 22 bytes, here 308 + 22 = 330, with the end-record signature right after the
// stub.
TEST(Lifecycle, NewArchiveStartsWithTheStub) {
  test::TTempDir Dir;
  const std::string Stub = "MZ stub " + std::string(300, 'x');
  test::WriteFileBytes(Dir.File(u"stub.exe"), Stub);
  const AWString Name = Dir.File(u"new.exe");
  {
    TArkwell A;
    A.SetKelvane(Dir.File(u"stub.exe"));
    A.SetFileName(Name);
    A.OpenArchive();
  }
  const std::string Bytes = test::ReadFileBytes(Name);
  ASSERT_EQ(Bytes.size(), Stub.size() + 22);
  EXPECT_EQ(Bytes.substr(0, Stub.size()), Stub);
  EXPECT_EQ(Bytes.substr(Stub.size(), 4), std::string("PK\x05\x06", 4));

  // Reopened, it is a valid archive without entries.
  TArkwell A;
  A.SetFileName(Name);
  // Reopening for reading finds the end record behind the stub and reports no entries.
  A.OpenArchive(fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(A.FileCount(), 0);
}

// The parameterless form opens an existing, writable file with fmOpenReadWrite | fmShareDenyWrite.
// Size is the whole file length.
TEST(Lifecycle, ExistingFileOpensReadWriteWhenItCan) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"a.zip");
  test::WriteFileBytes(Name, ThreeFilesTwoFolders());
  TProbeArchiver A;
  A.SetFileName(Name);
  A.OpenArchive();
  EXPECT_EQ(A.OpenMode(), fmOpenReadWrite | fmShareDenyWrite);
  EXPECT_EQ(A.FileCount(), 3);
  EXPECT_EQ(A.Size(), static_cast<int64_t>(ThreeFilesTwoFolders().size()));
  // An empty update bracket is allowed here and, as the byte comparison below shows, rewrites
  // nothing.
  A.BeginUpdate();  // writable: allowed
  A.EndUpdate();
  A.CloseArchive();
  // Opening and closing an archive that was not changed leaves its bytes alone.
  EXPECT_EQ(test::ReadFileBytes(Name), ThreeFilesTwoFolders());
}

// On a read-only file the parameterless form falls back to fmOpenRead | fmShareDenyNone, and
// BeginUpdate then fails with 32. The mode and the error are captured before cleanup, so the
// attribute is reset even when the test is skipped.
TEST(Lifecycle, ReadOnlyFileOpensReadOnlyAndRefusesAnUpdate) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"ro.zip");
  test::WriteFileBytes(Name, ThreeFilesTwoFolders());
  ASSERT_TRUE(FileSetAttr(Name, faReadOnly));
  TProbeArchiver A;
  A.SetFileName(Name);
  A.OpenArchive();
  const uint16_t Mode = A.OpenMode();
  const int32_t Native = NativeErrorOf([&] { A.BeginUpdate(); });
  A.CloseArchive();
  // Clearing the read-only attribute lets TTempDir delete the file.
  FileSetAttr(Name, faArchive);  // let the temporary folder go
  // When the account can open the file read-write anyway, no fallback happens and the expectations
  // below do not apply.
  if (Mode == (fmOpenReadWrite | fmShareDenyWrite))
    GTEST_SKIP() << "this account writes to read-only files";
  EXPECT_EQ(Mode, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(Native, 32);
  EXPECT_EQ(test::ReadFileBytes(Name), ThreeFilesTwoFolders());
}

// With an explicit read mode, BeginUpdate fails with 32 and does not raise the update counter.
TEST(Lifecycle, UpdateOnAnArchiveOpenedForReadingIsRefused) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"a.zip");
  test::WriteFileBytes(Name, ThreeFilesTwoFolders());
  TArkwell A;
  A.SetFileName(Name);
  A.OpenArchive(fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(NativeErrorOf([&] { A.BeginUpdate(); }), 32);
  EXPECT_FALSE(A.InUpdate());
}

// An explicit mode word is stored unchanged. Both fixtures must open to a 4096-byte stub and three
// entries. The byte comparison after closing proves that reading left each file untouched.
TEST(Lifecycle, SelfExtractingFilesOpenBehindTheirStub) {
  for (const char* Fixture : {"sfx-fixed.exe", "sfx-unfixed.exe"}) {
    const std::string Before = test::ReadFileBytes(DataFile(Fixture));
    TProbeArchiver A;
    A.SetFileName(DataFile(Fixture));
    A.OpenArchive(0x40);
    EXPECT_EQ(A.OpenMode(), 0x40);
    ASSERT_TRUE(A.Active()) << Fixture;
    EXPECT_EQ(A.DirManager()->StubSize, 4096) << Fixture;
    EXPECT_EQ(A.DirManager()->CDir.Count(), 3) << Fixture;
    EXPECT_EQ(A.FileCount(), 3) << Fixture;
    A.CloseArchive();
    // Opening for reading never writes, not even the offsets it shifted in memory.
    EXPECT_EQ(test::ReadFileBytes(DataFile(Fixture)), Before) << Fixture;
  }
}

// CDir.Count counts every central-directory record, folders included, while FileCount counts only
// files. For a.zip that gives 5 records but 3 files.
TEST(Lifecycle, FileCountLeavesFoldersOut) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File(u"a.zip"), ThreeFilesTwoFolders());
  struct TCase {
    AWString File;
    int32_t Entries, Files;
  };
  const TCase Cases[] = {{Dir.File(u"a.zip"), 5, 3}, {DataFile("tree.zip"), 13, 7},
                         {DataFile("plain.zip"), 4, 3}};
  for (const auto& C : Cases) {
    TArkwell A;
    A.SetFileName(C.File);
    A.OpenArchive(0x40);
    EXPECT_EQ(A.DirManager()->CDir.Count(), C.Entries) << Utf16ToUtf8(C.File);
    EXPECT_EQ(A.FileCount(), C.Files) << Utf16ToUtf8(C.File);
  }
}

// Text with no zip records fails with 35. The archiver stays closed and its stream is released,
// which the immediate FileDelete confirms.
TEST(Lifecycle, NotAnArchiveFailsAndLeavesTheArchiverClosed) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"text.zip");
  test::WriteFileBytes(Name, "just some text, no zip records at all\n");
  TArkwell A;
  A.SetFileName(Name);
  EXPECT_EQ(NativeErrorOf([&] { A.OpenArchive(0x40); }), 35);
  EXPECT_FALSE(A.Active());
  EXPECT_EQ(A.CompressedStream(), nullptr);
  // The file was let go: it can be replaced at once (on Windows an open handle would stop it).
  EXPECT_TRUE(FileDelete(Name));
}

// Each row gets a fresh archiver, runs one setup and one action, and expects a given native error
// with the archiver left closed. The two open forms report different numbers for the same blank
// name: 9 without a mode and 10 with one. With a mode, a missing file fails with 12 instead of
// being created.
TEST(Lifecycle, OpenErrors) {
  test::TTempDir Dir;
  const AWString Archive = Dir.File(u"a.zip");
  test::WriteFileBytes(Archive, ThreeFilesTwoFolders());
  const AWString NoEnd = Dir.File(u"noend.zip");
  {
    test::TZipBuilder B;
    B.AddStored("x.txt", "x");
    B.Options().OmitEndRecord = true;
    B.WriteTo(NoEnd);
  }
  const AWString MultiVolume = Dir.File(u"disk2.zip");
  {
    test::TZipBuilder B;
    B.AddStored("x.txt", "x");
    B.Options().End.DiskNumber = 1;
    B.WriteTo(MultiVolume);
  }
  struct TCase {
    const char* What;
    std::function<void(TArkwell&)> Setup;
    std::function<void(TArkwell&)> Action;
    int32_t Native;
  };
  // Spanning refusals give 51 for a caller's stream and 45 when creating or when the end record
  // names disk 1. Size, FileCount and SetComment on a closed archiver all give 13.
  const TCase Cases[] = {
      {"blank name", [](TArkwell& A) { A.SetFileName(u""); },
       [](TArkwell& A) { A.OpenArchive(); }, 9},
      {"folder only", [&](TArkwell& A) { A.SetFileName(Dir.Path()); },
       [](TArkwell& A) { A.OpenArchive(); }, 9},
      {"blank name with a mode", [](TArkwell& A) { A.SetFileName(u""); },
       [](TArkwell& A) { A.OpenArchive(0x40); }, 10},
      {"missing file", [&](TArkwell& A) { A.SetFileName(Dir.File(u"missing.zip")); },
       [](TArkwell& A) { A.OpenArchive(0x40); }, 12},
      {"in memory, not creating",
       [&](TArkwell& A) {
         A.SetFileName(Archive);
         A.SetInMemory(true);
       },
       [](TArkwell& A) { A.OpenArchive(0x22); }, 28},
      {"no end record, strict",
       [&](TArkwell& A) {
         A.SetFileName(NoEnd);
         A.SetOpenCorruptedArchives(false);
       },
       [](TArkwell& A) { A.OpenArchive(0x40); }, 48},
      {"custom stream while spanning", [](TArkwell& A) { A.SetSpanningMode(smSplitting); },
       [](TArkwell& A) {
         TMemoryStream S;
         A.OpenArchive(S, true);
       },
       51},
      {"creating while spanning",
       [&](TArkwell& A) {
         A.SetFileName(Dir.File(u"span.zip"));
         A.SetSpanningMode(smSplitting);
       },
       [](TArkwell& A) { A.OpenArchive(); }, 45},
      {"multi-volume end record", [&](TArkwell& A) { A.SetFileName(MultiVolume); },
       [](TArkwell& A) { A.OpenArchive(0x40); }, 45},
      {"Size while closed", [](TArkwell&) {}, [](TArkwell& A) { A.Size(); }, 13},
      {"FileCount while closed", [](TArkwell&) {}, [](TArkwell& A) { A.FileCount(); }, 13},
      {"Comment while closed", [](TArkwell&) {},
       [](TArkwell& A) { A.SetComment("x"); }, 13},
  };
  for (const auto& C : Cases) {
    TArkwell A;
    C.Setup(A);
    EXPECT_EQ(NativeErrorOf([&] { C.Action(A); }), C.Native) << C.What;
    EXPECT_FALSE(A.Active()) << C.What;
  }
  // The refused spanning create left no file behind.
  EXPECT_FALSE(FileExists(Dir.File(u"span.zip")));

  // The message names the missing file.
  TArkwell A;
  // The message shows FileName exactly as it was given, relative, after the component's Name
  // prefix.
  A.SetName(u"Archiver");
  A.SetFileName(u"missing.zip");
  try {
    A.OpenArchive(0x40);
    ADD_FAILURE() << "a missing file opened";
  } catch (const EAWException& E) {
    EXPECT_EQ(Utf16ToUtf8(E.Message()),
              "Archiver: File \"missing.zip\" not found - Native error: 00012");
  }
}

// With OpenCorruptedArchives on, an archive missing its end record is rebuilt from its entries,
// and both stored files are found. The flag is on afterwards as well.
TEST(Lifecycle, DamagedArchiveIsRebuiltWhileOpenCorruptedArchivesIsOn) {
  test::TTempDir Dir;
  const AWString NoEnd = Dir.File(u"noend.zip");
  test::TZipBuilder B;
  B.AddStored("x.txt", "x");
  B.AddStored("y.txt", "yy");
  B.Options().OmitEndRecord = true;
  B.WriteTo(NoEnd);
  TArkwell A;
  A.SetFileName(NoEnd);
  A.OpenArchive(0x40);
  EXPECT_EQ(A.FileCount(), 2);
  EXPECT_TRUE(A.OpenCorruptedArchives());  // the strict search put it back
}

// SetActive changes state only on a real transition. A second SetActive(true) keeps the same
// directory manager and fires AfterOpen once, and a second SetActive(false) does nothing. Each
// OpenArchive call closes and reopens, so two calls bring the count from 1 to 3.
TEST(Lifecycle, ActiveOpensOnceAndClosesOnce) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File(u"a.zip"), ThreeFilesTwoFolders());
  TArkwell A;
  int Opened = 0;
  A.AfterOpen = [&](TAWBaseArchiver& Sender) {
    EXPECT_EQ(&Sender, &A);
    EXPECT_TRUE(Sender.Active());
    ++Opened;
  };
  A.SetFileName(Dir.File(u"a.zip"));
  A.SetActive(true);
  TAWDirManager* First = A.DirManager();
  A.SetActive(true);
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(A.DirManager(), First);
  A.SetActive(false);
  A.SetActive(false);
  EXPECT_FALSE(A.Active());
  // OpenArchive itself always reopens.
  A.OpenArchive();
  A.OpenArchive();
  EXPECT_EQ(Opened, 3);
}

// OpenArchive on a stream with true creates a new archive. The old 12 bytes are replaced, and the
// stream ends exactly 22 bytes long after the archiver is destroyed.
TEST(Lifecycle, CallersStreamIsUsedButNotOwned) {
  TMemoryStream S;
  S.WriteBuffer("old contents", 12);
  {
    TArkwell A;
    A.OpenArchive(S, true);
    EXPECT_TRUE(A.Active());
    EXPECT_EQ(A.CompressedStream(), &S);
    EXPECT_EQ(A.FileCount(), 0);
  }
  ASSERT_EQ(S.Size(), 22);  // the stream outlived the archiver and holds an empty archive
  EXPECT_EQ(std::string(reinterpret_cast<char*>(S.Memory()), 22), EmptyEndRecord);

  // With false, the stream's contents are read as an existing archive. Closing without a change
  // leaves its size alone.
  const std::string Zip = ThreeFilesTwoFolders();
  TMemoryStream Existing;
  Existing.WriteBuffer(Zip.data(), static_cast<int64_t>(Zip.size()));
  TArkwell A;
  A.OpenArchive(Existing, false);
  EXPECT_EQ(A.FileCount(), 3);
  A.CloseArchive();
  EXPECT_EQ(Existing.Size(), static_cast<int64_t>(Zip.size()));
}

// Comment is empty while closed. Outside an update, SetComment is written to the file at once. The
// 0xE9 byte round-trips unchanged because the comment is a byte string.
TEST(Lifecycle, CommentIsWrittenAtOnceOutsideAnUpdate) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"a.zip");
  test::WriteFileBytes(Name, ThreeFilesTwoFolders());
  {
    TArkwell A;
    EXPECT_EQ(A.Comment(), "");
    A.SetFileName(Name);
    A.OpenArchive();
    A.SetComment("first \xE9 comment");
  }
  {
    TArkwell A;
    A.SetFileName(Name);
    A.OpenArchive(0x40);
    EXPECT_EQ(A.Comment(), "first \xE9 comment");
    EXPECT_EQ(A.FileCount(), 3);
    // Opened for reading: the change fails and the old comment stays.
    EXPECT_THROW(A.SetComment("second"), Exception);
    EXPECT_EQ(A.Comment(), "first \xE9 comment");
    A.CloseArchive();
    EXPECT_EQ(A.Comment(), "");
  }
}

// BeginUpdate opens a closed archive and counts nesting. CheckNotInUpdate fails with 26 while any
// level is open. Changes are written only at the outermost EndUpdate, and an extra EndUpdate is
// ignored.
TEST(Lifecycle, UpdateBracket) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"a.zip");
  const std::string Original = ThreeFilesTwoFolders();
  test::WriteFileBytes(Name, Original);
  TArkwell A;
  A.SetFileName(Name);

  // BeginUpdate opens a closed archive; nesting counts.
  A.BeginUpdate();
  EXPECT_TRUE(A.Active());
  A.BeginUpdate();
  EXPECT_TRUE(A.InUpdate());
  EXPECT_EQ(NativeErrorOf([&] { A.CheckNotInUpdate(); }), 26);
  A.SetComment("pending");
  A.EndUpdate();
  EXPECT_TRUE(A.InUpdate());
  EXPECT_EQ(test::ReadFileBytes(Name), Original);  // nothing written before the last EndUpdate
  A.EndUpdate();
  EXPECT_FALSE(A.InUpdate());
  A.EndUpdate();  // unbalanced: nothing happens
  A.CloseArchive();
  A.OpenArchive(0x40);
  EXPECT_EQ(A.Comment(), "pending");
  A.CloseArchive();

  // A cancelled update writes nothing.
  const std::string Committed = test::ReadFileBytes(Name);
  A.BeginUpdate();
  A.SetComment("cancelled");
  A.CancelUpdate();
  EXPECT_FALSE(A.InUpdate());
  A.CloseArchive();
  EXPECT_EQ(test::ReadFileBytes(Name), Committed);

  // Closing commits a running update.
  A.BeginUpdate();
  A.SetComment("on close");
  A.CloseArchive();
  A.OpenArchive(0x40);
  EXPECT_EQ(A.Comment(), "on close");
}

// Outside an update, a spanning archive that has entries fails CheckModifiable with 52, and
// SetComment fails the same way. Inside an update, or on an empty archive, it passes. The spanning
// mode is reset before the archivers close.
TEST(Lifecycle, CheckModifiableRefusesMultiVolumeOutsideAnUpdate) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File(u"a.zip"), ThreeFilesTwoFolders());
  TProbeArchiver A;
  A.SetFileName(Dir.File(u"a.zip"));
  A.OpenArchive();
  EXPECT_NO_THROW(A.CheckModifiable());  // single volume
  A.ForceSpanningMode(smSplitting);
  EXPECT_EQ(NativeErrorOf([&] { A.CheckModifiable(); }), 52);
  EXPECT_EQ(NativeErrorOf([&] { A.SetComment("x"); }), 52);
  A.BeginUpdate();
  EXPECT_NO_THROW(A.CheckModifiable());  // inside an update it may change
  A.CancelUpdate();
  A.ForceSpanningMode(smNone);
  // An empty multi-volume archive may change too.
  TProbeArchiver B;
  B.SetFileName(Dir.File(u"new.zip"));
  B.OpenArchive();
  B.ForceSpanningMode(smSplitting);
  EXPECT_NO_THROW(B.CheckModifiable());
  B.ForceSpanningMode(smNone);
}

// An in-memory archive creates no file. Switching InMemory off writes to FileName and reopens
// read-write. The result is 36 bytes: the 22-byte end record plus the 14-byte comment "made in
// memory".
TEST(Lifecycle, InMemoryArchives) {
  test::TTempDir Dir;
  const AWString Name = Dir.File(u"mem.zip");
  TProbeArchiver A;
  A.SetFileName(Name);
  A.SetInMemory(true);
  A.OpenArchive();
  EXPECT_TRUE(A.Active());
  EXPECT_FALSE(FileExists(Name));  // it lives in memory only
  A.SetComment("made in memory");

  // Switching off writes a complete archive to FileName and reopens it from there.
  A.SetInMemory(false);
  EXPECT_FALSE(A.InMemory());
  EXPECT_TRUE(A.Active());
  EXPECT_EQ(A.OpenMode(), fmOpenReadWrite | fmShareDenyWrite);
  EXPECT_EQ(A.Comment(), "made in memory");
  A.CloseArchive();
  EXPECT_EQ(test::ReadFileBytes(Name).size(), 22u + 14u);

  // Switching on while open starts an empty in-memory archive; the file stays as it was.
  A.OpenArchive();
  A.SetInMemory(true);
  EXPECT_TRUE(A.Active());
  EXPECT_EQ(A.Comment(), "");
  A.CloseArchive();
  EXPECT_EQ(test::ReadFileBytes(Name).size(), 22u + 14u);

  // Without a file name there is nowhere to put it.
  TArkwell B;
  B.SetInMemory(true);
  B.OpenArchive();
  EXPECT_EQ(NativeErrorOf([&] { B.SetInMemory(false); }), 29);
  EXPECT_TRUE(B.InMemory());
}

// IsValidArchiveFile leaves the archiver closed and OpenCorruptedArchives on. An archive missing
// only its end record still counts as valid. Empty, text and missing files return false rather
// than throwing.
TEST(Lifecycle, IsValidArchiveFile) {
  test::TTempDir Dir;
  const AWString Good = Dir.File(u"good.zip");
  test::WriteFileBytes(Good, ThreeFilesTwoFolders());
  const AWString NoEnd = Dir.File(u"noend.zip");
  {
    test::TZipBuilder B;
    B.AddStored("x.txt", "x");
    B.Options().OmitEndRecord = true;
    B.WriteTo(NoEnd);
  }
  const AWString Text = Dir.File(u"text.zip");
  test::WriteFileBytes(Text, "no records here");
  const AWString Empty = Dir.File(u"empty.zip");
  test::WriteFileBytes(Empty, "");
  struct TCase {
    AWString File;
    bool Valid;
  };
  const TCase Cases[] = {{Good, true},
                         {DataFile("sfx-fixed.exe"), true},
                         {NoEnd, true},
                         {Text, false},
                         {Empty, false},
                         {Dir.File(u"missing.zip"), false}};
  for (const auto& C : Cases) {
    TArkwell A;
    A.SetFileName(C.File);
    EXPECT_EQ(A.IsValidArchiveFile(), C.Valid) << Utf16ToUtf8(C.File);
    EXPECT_FALSE(A.Active());
    EXPECT_TRUE(A.OpenCorruptedArchives());
  }
  // An open archive is valid whatever FileName says now.
  TArkwell A;
  A.SetFileName(Good);
  A.OpenArchive();
  A.SetFileName(Text);
  EXPECT_TRUE(A.IsValidArchiveFile());
}

}  // namespace
}  // namespace arkwell

namespace arkwell {
namespace {

// An end record whose every field holds the Zip64 marker, disk numbers included, means "see
// the Zip64 end record"; only the Zip64 records say whether other disks exist.
TEST(Lifecycle, EndRecordOfMarkersIsReadThroughZip64) {
  // The end record carries 0xFFFF in both disk fields, so the Zip64 end record and the locator
  // decide. Only one disk with the Zip64 record on disk 0 opens. Either other case fails with 45,
  // the same as a plain multi-volume end record.
  struct TCase {
    const char* What;
    uint32_t Zip64Disk;    // the Zip64 end record's disk number
    uint32_t TotalDisks;   // the locator's count of disks
    int Native;            // 0: opens, both entries read back
  };
  const TCase Cases[] = {
      {"one disk", 0, 1, 0},
      {"Zip64 end record on disk 2", 1, 2, 45},
      {"locator counts three disks", 0, 3, 45},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    test::TTempDir Dir;
    const AWString Path = Dir.File(u"markers.zip");
    test::TZipBuilder B;
    B.AddStored("stored.txt", "stored text");
    B.AddDeflated("folder/deflated.txt", std::string(5000, 'z'));
    B.Options().Zip64End = test::TZip64EndMode::zeAlways;
    B.Options().Zip64EndMarkers = true;
    B.Options().End.DiskNumber = 0xFFFF;
    B.Options().End.StartDiskNumber = 0xFFFF;
    B.Options().Zip64.DiskNumber = C.Zip64Disk;
    B.Options().Zip64.StartDiskNumber = C.Zip64Disk;
    B.Options().Locator.TotalNumberOfDisks = C.TotalDisks;
    B.WriteTo(Path);
    TArkwell A;
    A.SetFileName(Path);
    // Failing rows check only the error number and that the archiver stayed closed.
    if (C.Native != 0) {
      EXPECT_EQ(NativeErrorOf([&] { A.OpenArchive(0x40); }), C.Native);
      EXPECT_FALSE(A.Active());
      continue;
    }
    A.OpenArchive(0x40);
    ASSERT_EQ(A.FileCount(), 2);
    // The second extraction must replace Text completely, since it is compared with exactly 5000
    // 'z' characters. The deflated entry proves that data is reached through the Zip64 records.
    AWString Text;
    A.ExtractToString(u"stored.txt", Text);
    EXPECT_EQ(Utf16ToUtf8(Text), "stored text");
    A.ExtractToString(u"folder/deflated.txt", Text);
    EXPECT_EQ(Utf16ToUtf8(Text), std::string(5000, 'z'));
  }
}

}  // namespace
}  // namespace arkwell
