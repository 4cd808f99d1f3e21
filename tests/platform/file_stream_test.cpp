// TFileStream: mode words, sharing, the read-only attribute, 64-bit positions and the
// platform errors that name the file and the system's reason.
#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arkwell {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// Converts the library's UTF-16 text to UTF-8 so `std::string::find` and gtest's failure output
// can work on messages and names.
std::string Utf8(const AWString& S) { return Utf16ToUtf8(S); }

// `fmCreate` on an existing file must empty it when it opens, not when it is first written. That
// is why `Size` is 0 before any write, and why the 25 old bytes give way to just "new".
TEST(FileStream, CreateTruncatesAnExistingFile) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"old.bin");
  WriteFileBytes(Name, "a much longer old content");
  {
    TFileStream S(Name, fmCreate);
    EXPECT_EQ(S.Size(), 0);
    S.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadFileBytes(Name), "new");
}

// Each mode is tried for both a read and a write. A refused read may throw `EReadError`, and a
// refused write must throw `EWriteError` whose message names the file.
TEST(FileStream, AccessBitsDecideWhatTheStreamMayDo) {
  struct Case {
    uint16_t Mode;
    bool CanRead;
    bool CanWrite;
  };
  // Sharing bits must not change what the access bits allow: `fmOpenRead` with or without
  // `fmShareDenyNone` reads only, and `fmOpenWrite` writes only.
  const Case Cases[] = {
      {fmOpenRead, true, false},
      {fmOpenRead | fmShareDenyNone, true, false},
      {fmOpenWrite, false, true},
      {fmOpenReadWrite | fmShareDenyWrite, true, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE("mode " + std::to_string(C.Mode));
    // A fresh folder and file for each case, so every mode starts from "0123456789" whatever an
    // earlier case wrote.
    TTempDir Dir;
    const AWString Name = Dir.File(u"f.bin");
    WriteFileBytes(Name, "0123456789");
    {
      TFileStream S(Name, C.Mode);
      char Buf[4] = {};
      bool Read = false;
      try {
        // A read counts only if all four bytes arrive and match. A stream that returns fewer bytes
        // counts as refused, just as one that throws does.
        Read = S.Read(Buf, 4) == 4 && std::memcmp(Buf, "0123", 4) == 0;
      } catch (const EReadError&) {
      }
      EXPECT_EQ(Read, C.CanRead);
      // Rewinds so the write lands at offset 0 whether or not the read moved the position.
      S.SetPosition(0);
      bool Wrote = false;
      try {
        Wrote = S.Write("AB", 2) == 2;
      } catch (const EWriteError& E) {
        EXPECT_NE(Utf8(E.Message()).find("f.bin"), std::string::npos) << E.what();
      }
      EXPECT_EQ(Wrote, C.CanWrite);
    }
    // Checked after the stream closes. A writable mode leaves "AB23456789": the two bytes
    // overwrite in place and nothing is truncated.
    EXPECT_EQ(ReadFileBytes(Name), C.CanWrite ? "AB23456789" : "0123456789");
  }
}

TEST(FileStream, ReadOnlyAttributeRefusesEveryWritingOpen) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"locked.txt");
  WriteFileBytes(Name, "keep me");
  // From here on, every open that could write must be refused before it changes the file.
  ASSERT_TRUE(FileSetAttr(Name, faReadOnly));
  // Every mode with write access is tried, including `fmCreate`, which would otherwise truncate
  // the file before throwing.
  for (const uint16_t Mode : {fmOpenWrite, fmOpenReadWrite, static_cast<uint16_t>(fmOpenReadWrite | fmShareDenyWrite),
                              fmCreate, static_cast<uint16_t>(fmCreate | fmShareExclusive)}) {
    SCOPED_TRACE("mode " + std::to_string(Mode));
    EXPECT_THROW(TFileStream(Name, Mode), EStreamError);
  }
  EXPECT_EQ(ReadFileBytes(Name), "keep me");  // the refused create did not truncate it
  // Reading stays allowed. Its size of 7 is the length of "keep me".
  TFileStream Reader(Name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(Reader.Size(), 7);
}

TEST(FileStream, PositionsPastFourGiB) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"sparse.bin");
  // 4 GiB is 4·2^30 = 4294967296, one past the largest 32-bit unsigned value. Every position below
  // only fits in 64 bits.
  constexpr int64_t FourGiB = int64_t{4} << 30;
  constexpr int64_t FiveGiB = int64_t{5} << 30;
  {
    TFileStream S(Name, fmCreate);
    // Extends the new empty file to 5 GiB without writing to it. The gap reads back as zero bytes,
    // as checked below.
    S.SetSize(FiveGiB);
    EXPECT_EQ(S.Size(), FiveGiB);
    EXPECT_EQ(S.Seek(FourGiB + 10, TSeekOrigin::soBeginning), FourGiB + 10);
    S.WriteBuffer("marker", 6);
    // The six bytes of "marker" move the position from 4 GiB + 10 to 4 GiB + 16.
    EXPECT_EQ(S.Position(), FourGiB + 16);
    EXPECT_EQ(S.Seek(-6, TSeekOrigin::soCurrent), FourGiB + 10);
    // A negative offset from the end of a 5 GiB file, exactly as large as the file, lands on 0.
    EXPECT_EQ(S.Seek(-FiveGiB, TSeekOrigin::soEnd), 0);
  }
  TFileStream S(Name, fmOpenRead);
  EXPECT_EQ(S.Size(), FiveGiB);
  S.SetPosition(FourGiB + 8);
  char Buf[10] = {};
  S.ReadBuffer(Buf, 10);
  // The read starts at 4 GiB + 8, and "marker" sits at 4 GiB + 10 to 4 GiB + 15. So the ten bytes
  // are two zero bytes, the marker, then two more zero bytes.
  EXPECT_EQ(std::string(Buf, 10), std::string("\0\0marker\0\0", 10));
}

TEST(FileStream, SetSizeCutsAndExtends) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"cut.bin");
  WriteFileBytes(Name, "0123456789");
  {
    TFileStream S(Name, fmOpenReadWrite);
    // Cutting to 4 keeps "0123". The seek to the end then lands on 4, so "X" is appended to give
    // "0123X".
    S.SetSize(4);
    EXPECT_EQ(S.Size(), 4);
    S.Seek(0, TSeekOrigin::soEnd);
    S.WriteBuffer("X", 1);
  }
  EXPECT_EQ(ReadFileBytes(Name), "0123X");
}

// The text after "Cannot open file "<name>". " is the system's reason, never empty.
void ExpectNamesFileAndReason(const EStreamError& E, const std::string& Prefix, const AWString& Name) {
  const std::string Msg = Utf8(E.Message());
  // For the prefix "Cannot open file" and a file ".../missing.zip", the head is `Cannot open file
  // ".../missing.zip". `, including the closing quote, the full stop and the space.
  const std::string Head = Prefix + " \"" + Utf8(Name) + "\". ";
  // `rfind` with start 0 only matches at the very beginning, so this checks that the head is a
  // prefix. `ASSERT` stops the helper before the length check if it is not.
  ASSERT_EQ(Msg.rfind(Head, 0), 0u) << Msg;
  // Being strictly longer than the head means some reason text follows it.
  EXPECT_GT(Msg.size(), Head.size()) << Msg;
}

TEST(FileStream, FailuresNameTheFileAndTheSystemReason) {
  TTempDir Dir;
  const AWString Missing = Dir.File(u"missing.zip");
  try {
    TFileStream S(Missing, fmOpenRead | fmShareDenyNone);
    ADD_FAILURE() << "a missing file opened";
  } catch (const EFOpenError& E) {
    ExpectNamesFileAndReason(E, "Cannot open file", Missing);
#ifndef _WIN32
    // On POSIX the reason is the system's message for a missing file.
    EXPECT_NE(Utf8(E.Message()).find("No such file or directory"), std::string::npos) << E.what();
#endif
  }

  // The parent folder does not exist, so creating fails with `EFCreateError`, not `EFOpenError`.
  const AWString InMissingFolder = Dir.File(u"no-such-folder/new.zip");
  try {
    TFileStream S(InMissingFolder, fmCreate);
    ADD_FAILURE() << "a file was created in a missing folder";
  } catch (const EFCreateError& E) {
    ExpectNamesFileAndReason(E, "Cannot create file", InMissingFolder);
  }

  // A folder is not a file, even though POSIX open(2) accepts it for reading.
  ASSERT_TRUE(ForceDirectories(Dir.File(u"folder")));
  // Both a read-only and a read-write open of a folder must raise `EFOpenError` naming the folder.
  for (const uint16_t Mode : {fmOpenRead, fmOpenReadWrite}) {
    try {
      TFileStream S(Dir.File(u"folder"), Mode);
      ADD_FAILURE() << "a folder opened as a file, mode " << Mode;
    } catch (const EFOpenError& E) {
      ExpectNamesFileAndReason(E, "Cannot open file", Dir.File(u"folder"));
    }
  }
}

#ifndef _WIN32
TEST(FileStream, UnreadableFileNamesTheReason) {
  // Root ignores permission bits, so the open below would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TTempDir Dir;
  const AWString Name = Dir.File(u"secret.bin");
  WriteFileBytes(Name, "x");
  // Mode 0 clears every permission bit, including the owner's read bit.
  ASSERT_EQ(chmod(Dir.FileUtf8("secret.bin").c_str(), 0), 0);
  try {
    TFileStream S(Name, fmOpenRead);
    ADD_FAILURE() << "an unreadable file opened";
  } catch (const EFOpenError& E) {
    EXPECT_NE(Utf8(E.Message()).find("Permission denied"), std::string::npos) << E.what();
  }
}

TEST(FileStream, FullDiskIsReportedAsSuch) {
  // Writes to `/dev/full` fail as if the disk were full, so this checks the `DiskFull` flag on a
  // real system error.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFileStream S(u"/dev/full", fmOpenWrite);
  try {
    S.WriteBuffer("data", 4);
    ADD_FAILURE() << "a write to a full disk succeeded";
  } catch (const EWriteError& E) {
    // `DiskFull` lets callers tell a full disk apart from other write failures.
    EXPECT_TRUE(E.DiskFull) << E.what();
    EXPECT_NE(Utf8(E.Message()).find("/dev/full"), std::string::npos) << E.what();
  }
}
#endif

// `ReadBuffer` insists on every requested byte. Asking for 8 from a 3-byte file throws
// `EReadError` naming the file, rather than returning a short count.
TEST(FileStream, ShortReadNamesTheFile) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"short.bin");
  WriteFileBytes(Name, "abc");
  TFileStream S(Name, fmOpenRead);
  char Buf[8];
  try {
    S.ReadBuffer(Buf, 8);
    ADD_FAILURE() << "read 8 bytes from a 3-byte file";
  } catch (const EReadError& E) {
    EXPECT_NE(Utf8(E.Message()).find("short.bin"), std::string::npos) << E.what();
  }
}

TEST(FileStream, SharingBitsKeepOtherOpensOut) {
  struct Case {
    const char* What;
    uint16_t First;
    uint16_t Second;
    bool SecondOpens;
  };
  // In each case the first stream stays open while the second open is tried. `SecondOpens` says
  // whether the two sharing modes can coexist.
  const Case Cases[] = {
      {"exclusive blocks exclusive", fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareExclusive, false},
      {"deny-read blocks deny-write", fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyWrite, false},
      {"deny-write blocks exclusive", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareExclusive, false},
      {"two deny-write readers", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {"two deny-none readers", fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true},
      {"exclusive blocks create", fmOpenRead | fmShareExclusive, fmCreate | fmShareExclusive, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir Dir;
    const AWString Name = Dir.File(u"shared.bin");
    WriteFileBytes(Name, "content");
    {
      // Held open until the end of the block, so its sharing bits apply to the second open.
      TFileStream First(Name, C.First);
      bool Opened = false;
      try {
        TFileStream Second(Name, C.Second);
        Opened = true;
      } catch (const EStreamError& E) {
        // A refused second open must still name the file in its message.
        EXPECT_NE(Utf8(E.Message()).find("shared.bin"), std::string::npos) << E.what();
      }
      EXPECT_EQ(Opened, C.SecondOpens);
    }
    // A refused open changed nothing, and closing the first stream lifts its sharing.
    EXPECT_EQ(ReadFileBytes(Name), "content");
    // The first stream is closed by now, so the same second mode must open. The temporary stream
    // closes again at once.
    EXPECT_NO_THROW(TFileStream(Name, C.Second));
  }
}

// `CreateNew` reports failure by returning `nullptr` rather than throwing, and it only ever makes
// a file that did not exist.
TEST(FileStream, CreateNewNeverTouchesWhatIsThere) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"new.bin");
  {
    std::unique_ptr<TFileStream> S = TFileStream::CreateNew(Name, fmShareExclusive);
    ASSERT_NE(S, nullptr);
    S->WriteBuffer("fresh", 5);
    // Writing five bytes to the new empty file leaves the position at 5.
    EXPECT_EQ(S->Position(), 5);
    // Its sharing holds like a created stream's.
    EXPECT_THROW(TFileStream(Name, fmOpenRead | fmShareExclusive), EStreamError);
  }
  // The exclusive stream has closed, so the file can be read back.
  EXPECT_EQ(ReadFileBytes(Name), "fresh");
  // An existing file or a folder of that name: no stream, nothing changed.
  EXPECT_EQ(TFileStream::CreateNew(Name, fmShareExclusive), nullptr);
  // The content is unchanged, so the refused `CreateNew` neither truncated nor rewrote the file.
  EXPECT_EQ(ReadFileBytes(Name), "fresh");
  const AWString Folder = Dir.File(u"folder");
  ASSERT_TRUE(ForceDirectories(Folder));
  // A folder of the same name also yields `nullptr`, and the check below confirms the folder is
  // still there.
  EXPECT_EQ(TFileStream::CreateNew(Folder, fmShareExclusive), nullptr);
  EXPECT_TRUE(DirectoryExists(Folder));
  // A folder that does not exist cannot hold it.
  EXPECT_EQ(TFileStream::CreateNew(Dir.File(u"missing/x.bin"), fmShareExclusive), nullptr);
}

// Streams keep their own position: reads and writes go where it says, also after seeks past
// the end, and two streams on one file do not move each other.
TEST(FileStream, PositionIsTheStreamsOwn) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"p.bin");
  WriteFileBytes(Name, "0123456789");
  // `A` and `B` are separate streams on one file, so each keeps its own position from 0.
  TFileStream A(Name, fmOpenReadWrite);
  TFileStream B(Name, fmOpenRead);
  char Buf[4] = {};
  A.SetPosition(6);
  // `B` reads "012" from the start, because `A`'s `SetPosition(6)` does not move `B`. `B` now
  // stands at 3.
  B.ReadBuffer(Buf, 3);
  EXPECT_EQ(std::string(Buf, 3), "012");
  A.ReadBuffer(Buf, 2);
  EXPECT_EQ(std::string(Buf, 2), "67");
  // After "67" is read, `A` stands at 8. On a 10-byte file, -4 from the end is 6.
  EXPECT_EQ(A.Seek(-4, TSeekOrigin::soEnd), 6);
  A.WriteBuffer("xy", 2);
  // `A`'s write of "xy" at 6 and 7 leaves `B` at 3.
  EXPECT_EQ(B.Position(), 3);
  // +4 from the end of the 10-byte file is 14, past the end. The write of "!" there makes the size
  // 15 and leaves bytes 10 to 13 as zeros.
  EXPECT_EQ(A.Seek(4, TSeekOrigin::soEnd), 14);
  A.WriteBuffer("!", 1);
  EXPECT_EQ(A.Size(), 15);
  EXPECT_EQ(ReadFileBytes(Name), std::string("012345xy89\0\0\0\0!", 15));
}

TEST(FileStream, SeekBeforeTheStartFails) {
  TTempDir Dir;
  const AWString Name = Dir.File(u"s.bin");
  WriteFileBytes(Name, "abc");
  TFileStream S(Name, fmOpenRead);
  // A seek before the start throws `EOSError` and leaves the position where it was.
  EXPECT_THROW(S.Seek(-1, TSeekOrigin::soBeginning), EOSError);
  EXPECT_EQ(S.Position(), 0);
}

}  // namespace
}  // namespace arkwell
