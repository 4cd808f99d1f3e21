// Self-extracting files rewritten by SaveDir, checked by other readers: the result must equal
// what Info-ZIP's zip -A makes, pass unzip -t and 7-Zip's test, and a Zip64 archive behind a
// stub must come out readable by every reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/container/dir_manager.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "test_host.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

std::string DataFile(const char* Name) {
  return test::ReadFileBytes(Utf8ToUtf16(std::string(ARKWELL_TEST_DATA) + "/" + Name));
}

struct TOffsets {
  std::vector<int64_t> Offsets;
  int64_t StubSize;
};

// Loads Path, records the offsets, rewrites the directory in place.
TOffsets LoadAndSave(const AWString& Path, bool Save) {
  TFileStream File(Path, fmOpenReadWrite | fmShareExclusive);
  TAWDirManager D(&File, false, nullptr);
  D.LoadDir();
  TOffsets R{{}, D.StubSize};
  for (int32_t i = 0; i < D.CDir.Count(); ++i) R.Offsets.push_back(D.CDir.GetItem(i).LocalHeaderOffset());
  if (Save) D.SaveDir(false, nullptr);
  return R;
}

#ifndef _WIN32
bool HaveTool(const std::string& Tool) {
  return std::system(("command -v " + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a peer tool on Path quietly; its exit status.
int Run(const std::string& Command, const std::string& Path) {
  return std::system((Command + " '" + Path + "' >/dev/null 2>&1").c_str());
}

void ExpectPeersAccept(const std::string& Path) {
  struct Peer {
    const char* Tool;
    std::string Command;
  };
  const Peer Peers[] = {
      {"unzip", "unzip -tqq"},
      {"7zz", "7zz t"},
      {"bsdtar", "bsdtar -tf"},
      {"python3", "python3 -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); sys.exit(z.testzip() is not None)'"},
  };
  for (const Peer& P : Peers) {
    if (!HaveTool(P.Tool)) continue;
    EXPECT_EQ(Run(P.Command, Path), 0) << P.Tool << " rejects " << Path;
  }
}
#endif

// The builder's road on a real file: stub + zip with archive-relative offsets. Before and
// after SaveDir it loads with the same absolute offsets, and the bytes equal zip -A's.
TEST(PeerTools, StubbedArchiveRewrittenLikeZipA) {
  test::TTempDir Dir;
  const AWString Path = Dir.File(u"sfx.exe");
  test::WriteFileBytes(Path, DataFile("sfx-unfixed.exe"));
  const TOffsets Before = LoadAndSave(Path, true);
  const TOffsets After = LoadAndSave(Path, false);
  EXPECT_EQ(Before.Offsets, After.Offsets);
  EXPECT_EQ(Before.StubSize, 4096);
  EXPECT_EQ(After.StubSize, 4096);
  EXPECT_EQ(test::ReadFileBytes(Path), DataFile("sfx-fixed.exe"));
#ifndef _WIN32
  ExpectPeersAccept(Dir.FileUtf8("sfx.exe"));
#endif
}

// Zip64 records behind a stub, their offsets counting from the archive: loads, and after
// SaveDir every reader accepts the file.
TEST(PeerTools, Zip64ArchiveBehindAStub) {
  test::TTempDir Dir;
  const AWString Path = Dir.File(u"sfx64.exe");
  const std::string Stub = "MZ stub for a Zip64 archive" + std::string(3000, '\0');
  test::WriteFileBytes(Path, Stub + DataFile("zip64.zip"));
  const TOffsets Before = LoadAndSave(Path, true);
  EXPECT_EQ(Before.StubSize, static_cast<int64_t>(Stub.size()));
  EXPECT_EQ(Before.Offsets, (std::vector<int64_t>{3027, 3027 + 98}));
  const TOffsets After = LoadAndSave(Path, false);
  EXPECT_EQ(After.Offsets, Before.Offsets);
#ifndef _WIN32
  ExpectPeersAccept(Dir.FileUtf8("sfx64.exe"));
#endif
}

// A freshly made Zip64 archive from zip -fz behind a stub, made at test time.
TEST(PeerTools, ZipFzArchiveBehindAStub) {
#ifdef _WIN32
  GTEST_SKIP() << "needs Info-ZIP zip";
#else
  if (!HaveTool("zip")) GTEST_SKIP() << "zip missing";
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File(u"a.txt"), std::string(5000, 'a'));
  test::WriteFileBytes(Dir.File(u"b.txt"), "bbb");
  const std::string Zip = Dir.FileUtf8("in.zip");
  ASSERT_EQ(std::system(("cd '" + Dir.FileUtf8("") + "' && zip -qX -fz in.zip a.txt b.txt").c_str()), 0);
  const AWString Path = Dir.File(u"out.exe");
  test::WriteFileBytes(Path, std::string(1234, 'S') + test::ReadFileBytes(Dir.File(u"in.zip")));
  const TOffsets Before = LoadAndSave(Path, true);
  EXPECT_EQ(Before.StubSize, 1234);
  EXPECT_EQ(LoadAndSave(Path, false).Offsets, Before.Offsets);
  ExpectPeersAccept(Dir.FileUtf8("out.exe"));
#endif
}

}  // namespace
}  // namespace arkwell
