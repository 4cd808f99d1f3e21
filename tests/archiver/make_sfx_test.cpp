// Self-extractor assembly: the layout and offsets of the result, the progress events per
// 1 MiB block, cancel, the refusals and errors (with the target left as it was), an open
// archive and a pending update, and peer tools reading the results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/archiver/arkwell.h"
#include "engine/archiver/stub_marker.h"
#include "engine/container/archive_layout.h"
#include "engine/container/dir_manager.h"
#include "engine/container/sfx_config.h"
#include "engine/core/aw_exception.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/stub_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arkwell {
namespace {

namespace fs = std::filesystem;

constexpr int64_t MiB = 1048576;

AWString DataFile(const char* Name) { return Utf8ToUtf16(std::string(ARKWELL_TEST_DATA) + "/" + Name); }

// Stub bytes that hold no "PK" anywhere, so no signature can be found inside the stub, and
// end with the stub marker.
std::string StubBytes(size_t Size) {
  std::string S = test::StubImage(Size);
  for (size_t i = 0; i + StubMarkerSize < Size; ++i) S[i] = static_cast<char>('a' + (i * 7) % 26);
  return S;
}

// Bytes that differ from block to block, so a misplaced block shows.
std::string PatternBytes(size_t Size) {
  std::string S(Size, '\0');
  for (size_t i = 0; i < Size; ++i) S[i] = static_cast<char>((i * 2654435761u) >> 13);
  return S;
}

uint32_t U32(const std::string& B, size_t At) {
  return static_cast<uint32_t>(static_cast<uint8_t>(B.at(At))) | static_cast<uint32_t>(static_cast<uint8_t>(B.at(At + 1))) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(B.at(At + 2))) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(B.at(At + 3))) << 24;
}
uint16_t U16(const std::string& B, size_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(B.at(At)) | static_cast<uint8_t>(B.at(At + 1)) << 8);
}

// The directory offset of the end record and every central header's local header offset,
// read straight from the bytes of an archive without an archive comment or Zip64 records.
struct TRawDirectory {
  uint32_t DirOffset = 0;
  std::vector<uint32_t> LocalOffsets;
};
TRawDirectory ReadRawDirectory(const std::string& B) {
  TRawDirectory R;
  const size_t End = B.size() - 22;
  EXPECT_EQ(U32(B, End), 0x06054B50u);
  R.DirOffset = U32(B, End + 16);
  size_t At = R.DirOffset;
  for (uint16_t i = 0; i < U16(B, End + 10); ++i) {
    EXPECT_EQ(U32(B, At), 0x02014B50u);
    R.LocalOffsets.push_back(U32(B, At + 42));
    At += 46 + U16(B, At + 28) + U16(B, At + 30) + U16(B, At + 32);
  }
  return R;
}

// The names in a folder, to see that no temporary file is left behind.
std::set<AWString> FolderContents(const test::TTempDir& Dir) {
  std::set<AWString> Names;
  for (const auto& E : fs::directory_iterator(fs::path(Dir.Path()))) Names.insert(E.path().filename().u16string());
  return Names;
}

// A stored archive of exactly Size bytes.
std::string ArchiveOfSize(size_t Size) {
  test::TZipBuilder Empty;
  Empty.AddStored("big.bin", "");
  const size_t Overhead = Empty.Build().size();
  test::TZipBuilder B;
  B.AddStored("big.bin", PatternBytes(Size - Overhead));
  std::string Bytes = B.Build();
  EXPECT_EQ(Bytes.size(), Size);
  return Bytes;
}

struct TEvent {
  bool File;  // OnFileProgress, else OnOverallProgress
  TAWProgressPhase Phase;
  double Progress;
};

// Records every progress event; Cancel, when set, decides whether an event cancels.
struct TRecorder {
  std::vector<TEvent> Events;
  std::vector<AWString> FileNames;
  std::function<bool(const TEvent&)> Cancel;

  void Attach(TAWBaseArchiver& A) {
    A.OnFileProgress = [this](TAWBaseArchiver&, const AWString& Name, double P, TAWProcessOperation Op,
                              TAWProgressPhase Phase, bool& C) {
      EXPECT_EQ(Op, poMakeSFX);
      FileNames.push_back(Name);
      Record({true, Phase, P}, C);
    };
    A.OnOverallProgress = [this](TAWBaseArchiver&, double P, TAWProcessOperation Op, TAWProgressPhase Phase,
                                 bool& C) {
      EXPECT_EQ(Op, poMakeSFX);
      Record({false, Phase, P}, C);
    };
  }
  void Record(const TEvent& E, bool& C) {
    Events.push_back(E);
    if (Cancel && Cancel(E)) C = true;
  }
  // The progress values of one kind of event in one phase.
  std::vector<double> Of(bool File, TAWProgressPhase Phase) const {
    std::vector<double> R;
    for (const TEvent& E : Events)
      if (E.File == File && E.Phase == Phase) R.push_back(E.Progress);
    return R;
  }
};

void ExpectProgress(const std::vector<double>& Got, const std::vector<double>& Want, const char* What) {
  ASSERT_EQ(Got.size(), Want.size()) << What;
  for (size_t i = 0; i < Got.size(); ++i) EXPECT_NEAR(Got[i], Want[i], 1e-9) << What << " #" << i;
}

// An archiver set up for the builder's road: archive file, stub file, target name.
struct TSfxSetup {
  test::TTempDir Dir;
  TArkwell Arc;
  AWString Archive = Dir.File(u"in.zip");
  AWString Stub = Dir.File(u"kelvane.exe");
  AWString Target = Dir.File(u"out.exe");
  std::string StubData;

  TSfxSetup(const std::string& ArchiveBytes, size_t StubSize) : StubData(StubBytes(StubSize)) {
    test::WriteFileBytes(Archive, ArchiveBytes);
    test::WriteFileBytes(Stub, StubData);
    Arc.SetFileName(Archive);
    Arc.SetKelvane(Stub);
  }
};

std::string ThreeEntries() {
  test::TZipBuilder B;
  B.AddDeflated("docs/readme.txt", PatternBytes(3000));
  B.AddFolder("docs/empty/");
  B.AddStored("data.bin", PatternBytes(1500));
  return B.Build();
}

// Stub first, then the archive's entries unchanged; every offset (folders too, or other
// readers call the file damaged) and the directory offset move by the stub's length.
TEST(MakeSFX, StubThenArchiveWithEveryOffsetShifted) {
  const std::string Zip = ThreeEntries();
  TSfxSetup S(Zip, 40000);
  S.Arc.MakeSFX(S.Target);

  const std::string Out = test::ReadFileBytes(S.Target);
  ASSERT_EQ(Out.size(), 40000 + Zip.size());
  EXPECT_EQ(Out.substr(0, 40000), S.StubData);
  const TRawDirectory Before = ReadRawDirectory(Zip);
  const TRawDirectory After = ReadRawDirectory(Out);
  EXPECT_EQ(Out.substr(40000, Before.DirOffset), Zip.substr(0, Before.DirOffset));
  EXPECT_EQ(After.DirOffset, Before.DirOffset + 40000);
  ASSERT_EQ(After.LocalOffsets.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(After.LocalOffsets[i], Before.LocalOffsets[i] + 40000) << i;
    EXPECT_EQ(U32(Out, After.LocalOffsets[i]), 0x04034B50u) << i;
  }

  // Read back as the stub reads itself: the stub is measured and nothing needs shifting.
  TFileStream File(S.Target, fmOpenRead | fmShareDenyNone);
  TAWDirManager D(&File, false, nullptr);
  D.LoadDir();
  EXPECT_EQ(D.StubSize, 40000);
  EXPECT_TRUE(D.IsSFXArchive());
  EXPECT_EQ(D.CDir.GetItem(0).LocalHeaderOffset(), 40000);
  EXPECT_EQ(test::ReadFileBytes(S.Archive), Zip) << "the archive is only read";
}

// Archives whose first local header lies at offset 0 for every reason a producer has: each
// builds, and the result is the stub followed by the archive with only the offset fields
// moved by the stub's length (compared field by field against the input's layout).
TEST(MakeSFX, EveryArchiveStartingAtZeroBuildsWithOnlyOffsetsMoved) {
  struct Case {
    const char* Name;
    std::function<std::string()> Make;
  };
  const Case Cases[] = {
      {"folders only",
       [] {
         test::TZipBuilder B;
         B.AddFolder("a/").AddFolder("a/ñ/").AddFolder("b/");
         return B.Build();
       }},
      {"empty files only",
       [] {
         test::TZipBuilder B;
         B.AddStored("vacío.txt", "").AddStored("b", "");
         return B.Build();
       }},
      {"first entry a folder whose local header gives another version",
       [] {
         test::TZipBuilder B;
         B.AddFolder("dir/").AddStored("dir/x.txt", "x");
         B.Entries()[0].Local.ExtractVersion = 45;
         B.Entries()[0].Central.ExtractVersion = 10;
         return B.Build();
       }},
      {"listed out of file order",
       [] {
         // The two central headers swapped: the directory's first entry is the file's second.
         test::TZipBuilder B;
         B.AddStored("first.txt", "1").AddStored("second.txt", "2");
         std::string Z = B.Build();
         const size_t A = B.Layout().CentralHeaderOffsets[0], C = B.Layout().CentralHeaderOffsets[1];
         const size_t End = B.Layout().CentralDirOffset + B.Layout().CentralDirSize;
         return Z.substr(0, A) + Z.substr(C, End - C) + Z.substr(A, C - A) + Z.substr(End);
       }},
      {"names in UTF-8 with and without the flag, and in CP850",
       [] {
         test::TZipBuilder B;
         B.AddStored("café.txt", "a").Entries().back().Flags = 0x0800;
         B.AddStored("Ñandú.txt", "b");
         B.AddStored("\xA5" "and\xA3.txt", "c");  // "Ñandú" in CP850
         return B.Build();
       }},
      {"comment holding the end signature",
       [] {
         test::TZipBuilder B;
         B.AddStored("a.txt", "a");
         B.SetComment("PK\x05\x06" + std::string(18, '\0') + " end");
         return B.Build();
       }},
      {"empty archive", [] { return test::TZipBuilder().Build(); }},
      {"a one-part archive that starts with a spanning marker",
       [] {
         test::TZipBuilder B;
         B.AddStored("a.txt", "a");
         B.SetPrefix("PK00", true);
         return B.Build();
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Zip = C.Make();
    TSfxSetup S(Zip, 7000);
    S.Arc.MakeSFX(S.Target);
    const std::string Out = test::ReadFileBytes(S.Target);
    ASSERT_EQ(Out.size(), 7000 + Zip.size());
    EXPECT_EQ(Out.substr(0, 7000), S.StubData);

    TMemoryStream InStream, OutStream;
    InStream.WriteBuffer(Zip.data(), static_cast<int64_t>(Zip.size()));
    OutStream.WriteBuffer(Out.data(), static_cast<int64_t>(Out.size()));
    const TArchiveLayout In = ReadArchiveLayout(InStream, nullptr);
    const TArchiveLayout Got = ReadArchiveLayout(OutStream, nullptr);
    EXPECT_EQ(Got.Prefix(), 0);
    ASSERT_EQ(Got.Entries.size(), In.Entries.size());
    std::string Restored = Out.substr(7000);
    auto Unmove = [&](int64_t At, int Bytes) {
      uint64_t V = 0;
      for (int K = Bytes - 1; K >= 0; --K) V = V << 8 | static_cast<uint8_t>(Restored[At + K]);
      if (Bytes == 4 && V == 0xFFFFFFFF) return;
      V -= 7000;
      for (int K = 0; K < Bytes; ++K) Restored[At + K] = static_cast<char>(V >> (8 * K));
    };
    for (size_t I = 0; I < In.Entries.size(); ++I) {
      EXPECT_EQ(Got.Entries[I].LocalOffset, In.Entries[I].LocalOffset + 7000) << I;
      Unmove(In.DirAt + In.Entries[I].OffsetFieldAt, In.Entries[I].Zip64Offset ? 8 : 4);
    }
    Unmove(In.EndAt + 16, 4);
    EXPECT_TRUE(Restored == Zip) << "bytes other than offsets changed";
  }
}

// FastFileAppend alone: one ppProcess event per 1 MiB block, reporting the share copied
// before that block; 100 only with ppEnd. Both the in-system copy between two files and the
// plain copy through memory streams must append exactly the input.
TEST(MakeSFX, FastFileAppendEventsPerBlock) {
  struct Case {
    int64_t Size;
    std::vector<double> Process;
  };
  const Case Cases[] = {
      {0, {0}},
      {1, {0}},
      {MiB, {0}},
      {MiB + 1, {0, 100.0 * MiB / (MiB + 1)}},
      {2 * MiB, {0, 50}},
      {3 * MiB, {0, 100.0 / 3, 200.0 / 3}},
  };
  const std::string Prefix = "existing bytes";
  for (const Case& C : Cases) {
    const std::string Input = PatternBytes(static_cast<size_t>(C.Size));
    for (const bool Files : {true, false}) {
      SCOPED_TRACE(testing::Message() << "size " << C.Size << (Files ? " files" : " memory"));
      test::TTempDir Dir;
      test::WriteFileBytes(Dir.File(u"out"), Prefix);
      test::WriteFileBytes(Dir.File(u"in"), Input);
      TFileStream OutFile(Dir.File(u"out"), fmOpenReadWrite | fmShareDenyNone);
      TFileStream InFile(Dir.File(u"in"), fmOpenRead | fmShareDenyNone);
      TMemoryStream OutMem, InMem;
      OutMem.WriteBuffer(Prefix.data(), static_cast<int64_t>(Prefix.size()));
      InMem.WriteBuffer(Input.data(), static_cast<int64_t>(Input.size()));
      OutFile.SetPosition(3);  // the append goes to the end wherever the position is
      OutMem.SetPosition(3);
      InFile.SetPosition(C.Size / 2);  // and reads the input from its start
      InMem.SetPosition(C.Size / 2);
      TStream& Out = Files ? static_cast<TStream&>(OutFile) : OutMem;
      TStream& In = Files ? static_cast<TStream&>(InFile) : InMem;

      TArkwell A;
      TRecorder R;
      R.Attach(A);
      A.Context().FProgressEnabled = true;
      EXPECT_TRUE(A.FastFileAppend(Out, In, u"dir/in.zip"));
      ExpectProgress(R.Of(true, ppProcess), C.Process, "file");
      ExpectProgress(R.Of(false, ppProcess), C.Process, "overall");
      ExpectProgress(R.Of(true, ppStart), {0}, "file start");
      ExpectProgress(R.Of(false, ppEnd), {100}, "overall end");
      ASSERT_FALSE(R.Events.empty());
      EXPECT_TRUE(R.Events.front().File && R.Events.front().Phase == ppStart);
      EXPECT_TRUE(!R.Events.back().File && R.Events.back().Phase == ppEnd);
      EXPECT_EQ(R.FileNames.front(), u"dir\\in.zip") << "handlers see backslashes";
      EXPECT_EQ(A.Context().FProgressMax, C.Size);

      std::string Got;
      if (Files) {
        Got = test::ReadFileBytes(Dir.File(u"out"));
      } else {
        Got.assign(reinterpret_cast<const char*>(OutMem.Memory()), static_cast<size_t>(OutMem.Size()));
      }
      EXPECT_TRUE(Got == Prefix + Input) << "appended bytes differ";
    }
  }
}

TEST(MakeSFX, FastFileAppendWithoutProgressRaisesNoEvents) {
  TArkwell A;
  TRecorder R;
  R.Attach(A);
  A.Context().FProgressEnabled = false;
  TMemoryStream Out, In;
  const std::string Input = PatternBytes(MiB + 10);
  In.WriteBuffer(Input.data(), static_cast<int64_t>(Input.size()));
  EXPECT_TRUE(A.FastFileAppend(Out, In, u"x.zip"));
  EXPECT_TRUE(R.Events.empty());
  EXPECT_EQ(Out.Size(), static_cast<int64_t>(Input.size()));
}

// A cancel in the middle: the copy stops after the block in hand, the result is true and
// the end events still come.
TEST(MakeSFX, FastFileAppendCancelStopsAtABlockBoundary) {
  TArkwell A;
  TRecorder R;
  R.Cancel = [](const TEvent& E) { return !E.File && E.Phase == ppProcess && E.Progress > 0; };
  R.Attach(A);
  A.Context().FProgressEnabled = true;
  TMemoryStream Out, In;
  const std::string Input = PatternBytes(3 * MiB);
  In.WriteBuffer(Input.data(), static_cast<int64_t>(Input.size()));
  EXPECT_TRUE(A.FastFileAppend(Out, In, u"x.zip"));
  EXPECT_EQ(Out.Size(), MiB);
  ExpectProgress(R.Of(true, ppProcess), {0, 100.0 / 3}, "file");
  ExpectProgress(R.Of(false, ppEnd), {100}, "overall end");
}

// The builder's progress: a 2 MiB archive goes in two blocks, 0 and 50, then 100.
TEST(MakeSFX, TwoMiBArchiveReportsZeroFiftyHundred) {
  TSfxSetup S(ArchiveOfSize(2 * MiB), 4096);
  TRecorder R;
  R.Attach(S.Arc);
  S.Arc.MakeSFX(S.Target);
  for (const bool File : {true, false}) {
    ExpectProgress(R.Of(File, ppStart), {0}, "start");
    ExpectProgress(R.Of(File, ppProcess), {0, 50}, "process");
    ExpectProgress(R.Of(File, ppEnd), {100}, "end");
  }
  AWString Shown = S.Archive;
  for (char16_t& C : Shown)
    if (C == u'/') C = u'\\';
  EXPECT_EQ(R.FileNames.front(), Shown) << "the archive's name is reported";
  EXPECT_EQ(fs::file_size(fs::path(S.Target)), 4096 + 2 * MiB);
}

// A cancel ends MakeSFX without an exception and without a result: an existing target keeps
// its content and no temporary file is left.
TEST(MakeSFX, CancelLeavesTheTargetAsItWas) {
  for (const bool TargetExists : {false, true}) {
    SCOPED_TRACE(TargetExists ? "existing target" : "no target");
    TSfxSetup S(ArchiveOfSize(2 * MiB + 100), 1000);
    if (TargetExists) test::WriteFileBytes(S.Target, "old content");
    const std::set<AWString> Before = FolderContents(S.Dir);
    TRecorder R;
    R.Cancel = [](const TEvent& E) { return E.File && E.Phase == ppProcess && E.Progress > 0; };
    R.Attach(S.Arc);
    S.Arc.MakeSFX(S.Target);
    EXPECT_EQ(R.Of(true, ppProcess).size(), 2u);
    EXPECT_EQ(FolderContents(S.Dir), Before);
    if (TargetExists) {
      EXPECT_EQ(test::ReadFileBytes(S.Target), "old content");
    }
  }
}

// A cancel left over from an earlier operation does not stop the next MakeSFX, even with a
// handler that never touches Cancel.
TEST(MakeSFX, StaleCancelFlagDoesNotStopTheNextRun) {
  TSfxSetup S(ThreeEntries(), 1000);
  TRecorder R;
  R.Attach(S.Arc);
  S.Arc.Context().FProgressCancel = true;
  S.Arc.MakeSFX(S.Target);
  EXPECT_EQ(fs::file_size(fs::path(S.Target)), 1000 + ThreeEntries().size());
}

// Every refusal and failure, each tried with and without a file already at the target: no
// file appears, an existing one keeps its content, no temporary file is left, and the
// inputs are untouched.
TEST(MakeSFX, FailuresLeaveTheTargetAsItWas) {
  enum TExpect { NativeErr, CreateError, OpenError };
  struct Case {
    const char* Name;
    std::function<void(TSfxSetup&)> Prepare;
    TExpect Expect;
    int32_t Native;
    bool TargetIsInput;  // the target is one of the inputs (it exists either way)
    const char16_t* Says = nullptr;  // a part of the message that gives the reason
  };
  const Case Cases[] = {
      {"Kelvane empty", [](TSfxSetup& S) { S.Arc.SetKelvane(u""); }, NativeErr, 17, false},
      {"Kelvane missing", [](TSfxSetup& S) { S.Arc.SetKelvane(S.Dir.File(u"none.exe")); }, NativeErr, 18, false},
      {"spanned", [](TSfxSetup& S) { S.Arc.SetSpanningMode(smSpanning); }, NativeErr, 49, false},
      {"archive already made self-extracting",
       [](TSfxSetup& S) {
         S.Arc.MakeSFX(S.Dir.File(u"first.exe"));
         S.Arc.SetFileName(S.Dir.File(u"first.exe"));
       },
       NativeErr, 50, false},
      {"first entry not at offset 0",
       [](TSfxSetup& S) {
         test::TZipBuilder B;
         B.AddStored("a.txt", "alpha").SetPrefix("leading bytes", true);
         test::WriteFileBytes(S.Archive, B.Build());
       },
       NativeErr, 50, false},
      {"archive shrinks during the copy",
       [](TSfxSetup& S) {
         S.Arc.OnFileProgress = [Archive = S.Archive](TAWBaseArchiver&, const AWString&, double,
                                                      TAWProcessOperation, TAWProgressPhase Phase, bool&) {
           if (Phase == ppProcess) fs::resize_file(fs::path(Archive), 100);
         };
       },
       NativeErr, 56, false},
      {"archive cut in half (no end record)",
       [](TSfxSetup& S) { test::WriteFileBytes(S.Archive, ThreeEntries().substr(0, ThreeEntries().size() / 2)); },
       NativeErr, 35, false, u"in.zip\": there is no end of central directory record"},
      {"archive whose end record counts fewer entries",
       [](TSfxSetup& S) {
         test::TZipBuilder B;
         B.AddStored("a.txt", "alpha").AddStored("b.txt", "beta").AddStored("c.txt", "gamma");
         B.Options().End.EntriesCentralDir = B.Options().End.EntriesOnDisk = 1;
         test::WriteFileBytes(S.Archive, B.Build());
       },
       NativeErr, 57, false, u"counts 1 entries but the directory holds 3"},
      {"archive whose local header holds another name",
       [](TSfxSetup& S) {
         test::TZipBuilder B;
         B.AddStored("café.txt", "alpha").Entries()[0].LocalName = "cafe.txt";
         test::WriteFileBytes(S.Archive, B.Build());
       },
       NativeErr, 57, false, u"entry 1 (\"café.txt\") at byte 0 holds another name"},
      {"archive is a bare stub", [](TSfxSetup& S) { test::WriteFileBytes(S.Archive, StubBytes(5000)); }, NativeErr,
       35, false, u"is a stub program with no complete archive behind it"},
      {"archive is a stub followed by half an archive",
       [](TSfxSetup& S) {
         test::WriteFileBytes(S.Archive, StubBytes(5000) + ThreeEntries().substr(0, ThreeEntries().size() / 2));
       },
       NativeErr, 35, false, u"is a stub program with no complete archive behind it"},
      {"stub is a text file",
       [](TSfxSetup& S) { test::WriteFileBytes(S.Stub, S.StubData = "#!/bin/sh\necho hi\n"); }, NativeErr, 56,
       false, u"is not a stub program: it carries no stub marker"},
      {"stub is empty", [](TSfxSetup& S) { test::WriteFileBytes(S.Stub, S.StubData = ""); }, NativeErr, 56, false,
       u"is not a stub program: it is empty"},
      {"stub is a self-extracting file",
       [](TSfxSetup& S) {
         S.Arc.MakeSFX(S.Dir.File(u"first.exe"));
         S.Arc.SetKelvane(S.Dir.File(u"first.exe"));
       },
       NativeErr, 56, false, u"is not a stub program: it is a self-extracting file"},
#ifndef _WIN32
      {"stub is a device", [](TSfxSetup& S) { S.Arc.SetKelvane(u"/dev/zero"); }, NativeErr, 56, false,
       u"\"/dev/zero\" is not a stub program: it is not a regular file"},
      // Opening a pipe for reading waits for a writer: it must be refused before it is opened.
      {"stub is a pipe",
       [](TSfxSetup& S) {
         ASSERT_EQ(mkfifo(S.Dir.FileUtf8("pipe").c_str(), 0600), 0);
         S.Arc.SetKelvane(S.Dir.File(u"pipe"));
       },
       NativeErr, 56, false, u"is not a stub program: it is not a regular file"},
      {"archive is a pipe",
       [](TSfxSetup& S) {
         ASSERT_EQ(mkfifo(S.Dir.FileUtf8("apipe").c_str(), 0600), 0);
         S.Arc.SetFileName(S.Dir.File(u"apipe"));
       },
       NativeErr, 56, false, u"apipe\" is not a regular file"},
#endif
      {"archive changes during the copy: the result does not read back",
       [](TSfxSetup& S) {
         // A local header's name byte changes before its block is copied: the copy no longer
         // matches the directory that was read first.
         S.Arc.OnFileProgress = [Archive = S.Archive](TAWBaseArchiver&, const AWString&, double,
                                                      TAWProcessOperation, TAWProgressPhase Phase, bool&) {
           if (Phase != ppProcess) return;
           std::string Bytes = test::ReadFileBytes(Archive);
           Bytes[30] = 'X';
           TFileStream F(Archive, fmOpenReadWrite);
           F.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
         };
       },
       NativeErr, 56, false, u"the new file does not read back as the archive"},
      {"archive missing", [](TSfxSetup& S) { S.Arc.SetFileName(S.Dir.File(u"none.zip")); }, OpenError, 0, false},
      {"target is the archive",
       [](TSfxSetup& S) { S.Target = S.Dir.Path() + u"." + AWString(1, PathDelim) + u"in.zip"; }, CreateError,
       0, true},
      {"target is the stub", [](TSfxSetup& S) { S.Target = S.Stub; }, CreateError, 0, true},
      {"target names a folder", [](TSfxSetup& S) { S.Target = S.Dir.Path(); }, CreateError, 0, true},
  };
  for (const Case& C : Cases) {
    for (const bool TargetExists : {false, true}) {
      if (C.TargetIsInput && !TargetExists) continue;
      SCOPED_TRACE(testing::Message() << C.Name << (TargetExists ? ", existing target" : ", no target"));
      TSfxSetup S(ThreeEntries(), 2000);
      C.Prepare(S);
      if (TargetExists && !C.TargetIsInput) test::WriteFileBytes(S.Target, "old content");
      const std::string ArchiveBefore = IsRegularFile(S.Arc.FileName()) ? test::ReadFileBytes(S.Arc.FileName()) : "";
      const std::set<AWString> Before = FolderContents(S.Dir);
      try {
        S.Arc.MakeSFX(S.Target);
        ADD_FAILURE() << "no exception";
      } catch (const EAWException& E) {
        EXPECT_EQ(C.Expect, NativeErr) << Utf16ToUtf8(E.Message());
        EXPECT_EQ(E.NativeError, C.Native);
        if (C.Says) {
          EXPECT_NE(E.Message().find(C.Says), AWString::npos) << Utf16ToUtf8(E.Message());
        }
      } catch (const EFCreateError& E) {
        EXPECT_EQ(C.Expect, CreateError) << Utf16ToUtf8(E.Message());
      } catch (const EFOpenError& E) {
        EXPECT_EQ(C.Expect, OpenError) << Utf16ToUtf8(E.Message());
      }
      EXPECT_EQ(FolderContents(S.Dir), Before);
      if (TargetExists && !C.TargetIsInput) {
        EXPECT_EQ(test::ReadFileBytes(S.Target), "old content");
      }
      if (C.Native != 56 && !ArchiveBefore.empty()) {
        EXPECT_EQ(test::ReadFileBytes(S.Arc.FileName()), ArchiveBefore);
      }
      EXPECT_EQ(test::ReadFileBytes(S.Stub), S.StubData);
    }
  }
}

// Native 18 names the stub that was not found.
TEST(MakeSFX, MissingStubIsNamed) {
  TSfxSetup S(ThreeEntries(), 100);
  S.Arc.SetKelvane(S.Dir.File(u"gone.exe"));
  try {
    S.Arc.MakeSFX(S.Target);
    FAIL() << "no exception";
  } catch (const EAWException& E) {
    EXPECT_NE(E.Message().find(u"gone.exe"), AWString::npos) << Utf16ToUtf8(E.Message());
  }
}

// An existing target is replaced by the whole result.
TEST(MakeSFX, ReplacesAnExistingTarget) {
  const std::string Zip = ThreeEntries();
  TSfxSetup S(Zip, 3000);
  test::WriteFileBytes(S.Target, std::string(100000, 'x'));
  S.Arc.MakeSFX(S.Target);
  EXPECT_EQ(fs::file_size(fs::path(S.Target)), 3000 + Zip.size());
  EXPECT_EQ(test::ReadFileBytes(S.Target).substr(0, 3000), S.StubData);
}

// An open archive is read through its own stream and stays open; a pending update is
// committed first, so the result carries the changed comment.
TEST(MakeSFX, OpenArchiveWithPendingUpdate) {
  TSfxSetup S(ThreeEntries(), 3000);
  S.Arc.OpenArchive();
  S.Arc.BeginUpdate();
  S.Arc.SetComment("new comment");
  S.Arc.MakeSFX(S.Target);
  EXPECT_FALSE(S.Arc.InUpdate());
  EXPECT_TRUE(S.Arc.Active());
  EXPECT_EQ(S.Arc.FileCount(), 2);
  EXPECT_EQ(S.Arc.Comment(), "new comment");
  S.Arc.CloseArchive();

  TFileStream File(S.Target, fmOpenRead | fmShareDenyNone);
  TAWDirManager D(&File, false, nullptr);
  D.LoadDir();
  EXPECT_EQ(D.ArchiveComment, "new comment");
  EXPECT_EQ(D.StubSize, 3000);
  EXPECT_EQ(D.CDir.Count(), 3);
}

#ifndef _WIN32
// POSIX: a hard link to the archive is the archive, whatever its name; a replaced target
// keeps its permission bits, as a file rewritten in place would; a new target can run when
// the stub can.
TEST(MakeSFX, PosixIdentityAndPermissions) {
  TSfxSetup S(ThreeEntries(), 500);
  const std::string Link = S.Dir.FileUtf8("link.exe");
  ASSERT_EQ(link(S.Dir.FileUtf8("in.zip").c_str(), Link.c_str()), 0);
  EXPECT_THROW(S.Arc.MakeSFX(S.Dir.File(u"link.exe")), EFCreateError);
  EXPECT_EQ(test::ReadFileBytes(S.Archive), ThreeEntries());

  test::WriteFileBytes(S.Target, "old");
  ASSERT_EQ(chmod(S.Dir.FileUtf8("out.exe").c_str(), 0750), 0);
  S.Arc.MakeSFX(S.Target);
  struct stat St{};
  ASSERT_EQ(stat(S.Dir.FileUtf8("out.exe").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0750u);

  for (const mode_t StubMode : {0755, 0644}) {
    ASSERT_EQ(chmod(S.Dir.FileUtf8("kelvane.exe").c_str(), StubMode), 0);
    const std::string New = S.Dir.FileUtf8("new" + std::to_string(StubMode) + ".run");
    S.Arc.MakeSFX(Utf8ToUtf16(New));
    ASSERT_EQ(stat(New.c_str(), &St), 0);
    EXPECT_EQ((St.st_mode & S_IXUSR) != 0, StubMode == 0755) << std::oct << St.st_mode;
    EXPECT_NE(St.st_mode & S_IRUSR, 0u);
  }
}

bool HaveTool(const std::string& Tool) {
  return std::system(("command -v " + Tool + " >/dev/null 2>&1").c_str()) == 0;
}
#endif

// Results that other readers must accept: an Info-ZIP archive, a Zip64 one (zip -fz) and one
// with more entries than the 16-bit counts hold. Our own reader checks them on every
// system; unzip, 7-Zip and bsdtar where they are installed.
TEST(MakeSFX, PeerToolsAcceptTheResults) {
  test::TZipBuilder Many;
  Many.Reserve(70000);
  for (int i = 0; i < 70000; ++i) Many.AddStored("f/" + std::to_string(i) + ".txt", i % 3 ? "" : "x");
  struct Case {
    const char* Name;
    std::string Bytes;
    int32_t Entries;
  };
  const Case Cases[] = {
      {"plain.zip", test::ReadFileBytes(DataFile("plain.zip")), 4},
      {"zip64.zip", test::ReadFileBytes(DataFile("zip64.zip")), 2},
      {"70000 entries", Many.Build(), 70000},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSfxSetup S(C.Bytes, 12345);
    S.Arc.MakeSFX(S.Target);
    {
      TFileStream File(S.Target, fmOpenRead | fmShareDenyNone);
      TAWDirManager D(&File, false, nullptr);
      D.LoadDir();
      EXPECT_EQ(D.StubSize, 12345);
      ASSERT_EQ(D.CDir.Count(), C.Entries);
      const int32_t Last = C.Entries - 1;
      for (const int32_t i : {0, Last}) {
        const std::string Header = test::ReadFileBytes(S.Target).substr(
            static_cast<size_t>(D.CDir.GetItem(i).LocalHeaderOffset()), 4);
        EXPECT_EQ(Header, std::string("PK\x03\x04", 4)) << "entry " << i;
      }
    }
#ifndef _WIN32
    const std::string Path = S.Dir.FileUtf8("out.exe");
    const std::pair<const char*, std::string> Peers[] = {
        {"unzip", "unzip -tqq"}, {"7zz", "7zz t"}, {"bsdtar", "bsdtar -tf"}};
    for (const auto& [Tool, Command] : Peers) {
      if (!HaveTool(Tool)) {
        std::printf("[  NOTE    ] %s missing, not checked\n", Tool);
        continue;
      }
      EXPECT_EQ(std::system((Command + " '" + Path + "' >/dev/null 2>&1").c_str()), 0) << Tool << " rejects it";
    }
#endif
  }
}

// Settings for the stub sit between it and the archive: the offsets count them as part of the
// prefix, so the result stays a plain archive for every reader, and the stub finds them right
// before the first record. Settings that are not lines of "key = value" are refused before
// anything is written.
TEST(MakeSFX, SettingsForTheStubSitBeforeTheArchive) {
  const std::string Zip = ThreeEntries();
  const std::string Settings = "names = 866\n# Установка\n";
  TSfxSetup S(Zip, 3000);
  S.Arc.SetSFXConfig(Settings);
  S.Arc.MakeSFX(S.Target);

  const std::string Out = test::ReadFileBytes(S.Target);
  const std::vector<uint8_t> Block = SFXConfigBlock(Settings);
  const int64_t Prefix = 3000 + static_cast<int64_t>(Block.size());
  ASSERT_EQ(Out.size(), Prefix + Zip.size());
  EXPECT_EQ(Out.substr(3000, Block.size()), std::string(Block.begin(), Block.end()));
  const TRawDirectory Before = ReadRawDirectory(Zip);
  const TRawDirectory After = ReadRawDirectory(Out);
  ASSERT_EQ(After.LocalOffsets.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(After.LocalOffsets[i], Before.LocalOffsets[i] + Prefix) << i;
  {
    TFileStream File(S.Target, fmOpenRead | fmShareDenyNone);
    const TArchiveLayout Layout = ReadArchiveLayout(File, nullptr);
    EXPECT_EQ(Layout.FirstRecordAt(), Prefix);
    EXPECT_EQ(ReadSFXConfig(File, Layout.FirstRecordAt()), std::optional<std::string>(Settings));
  }
#ifndef _WIN32
  const std::string Path = S.Dir.FileUtf8("out.exe");
  for (const char* Command : {"unzip -tqq", "7zz t", "bsdtar -tf"}) {
    const std::string Tool = std::string(Command).substr(0, std::string(Command).find(' '));
    if (!HaveTool(Tool)) continue;
    EXPECT_EQ(std::system((std::string(Command) + " '" + Path + "' >/dev/null 2>&1").c_str()), 0) << Command;
  }
#endif

  TSfxSetup Bad(Zip, 3000);
  Bad.Arc.SetSFXConfig("names 866\n");
  try {
    Bad.Arc.MakeSFX(Bad.Target);
    ADD_FAILURE() << "settings without \"=\" were stored";
  } catch (const EAWException& E) {
    EXPECT_NE(E.Message().find(u"line 1"), AWString::npos) << Utf16ToUtf8(E.Message());
  }
  EXPECT_FALSE(FileExists(Bad.Target));
}

}  // namespace
}  // namespace arkwell

namespace arkwell {
namespace {

// A stub that names the methods it decodes refuses an archive with entries in others, naming
// them; an older stub, which names none, decodes stored and deflate.
TEST(MakeSFX, AStubThatCannotDecodeTheArchiveIsRefused) {
  test::TZipBuilder B;
  B.AddStored("leeme.txt", "plain");
  B.AddDeflated("datos/ñandú.txt", std::string(3000, 'n'));
  for (const char* Name : {"bz/uno.bin", "bz/dos.bin"}) {
    test::TZipEntry E;
    E.Name = Name;
    E.Data = "any bytes";
    E.Method = 12;
    B.Add(E);
  }
  for (test::TZipEntry& E : B.Entries()) E.Flags |= 0x800;
  struct TCase {
    const char* Row;
    std::string Methods;  // after the marker, target and version; empty: an older stub
    bool Builds;
  };
  const TCase Cases[] = {
      {"a stub with bzip2", "0,8,12,14", true},
      {"a stub without bzip2", "0,8,14,93", false},
      {"an older stub", "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Row);
    TSfxSetup S(B.Build(), 100);
    std::string Stub = StubBytes(3000) + "windows" + std::string(1, '\0') + "6.93" + std::string(1, '\0');
    if (!C.Methods.empty()) Stub += C.Methods + std::string(1, '\0');
    test::WriteFileBytes(S.Stub, Stub);
    if (C.Builds) {
      S.Arc.MakeSFX(S.Target);
      EXPECT_TRUE(FileExists(S.Target));
      continue;
    }
    try {
      S.Arc.MakeSFX(S.Target);
      ADD_FAILURE() << "built";
    } catch (const EAWException& E) {
      EXPECT_EQ(E.NativeError, 56);
      const std::string Message = Utf16ToUtf8(E.Message());
      EXPECT_NE(Message.find("the stub cannot decode 2 entries of this archive: bz/uno.bin (method 12, bzip2), "
                             "bz/dos.bin (method 12, bzip2)"),
                std::string::npos)
          << Message;
    }
    EXPECT_FALSE(FileExists(S.Target));
  }
}

}  // namespace
}  // namespace arkwell
