// Whether a loaded archive already carries a stub, for archives written by the shared test
// writer (Zip64 blocks in the central headers).
#include <gtest/gtest.h>

#include "engine/container/dir_manager.h"
#include "platform/stream.h"
#include "test_host.h"
#include "tests/support/zip_writer.h"

namespace arkwell {
namespace {

// A first entry whose offset lives in its Zip64 block (the 4-byte field holds the marker)
// starts at 0: the archive has no stub.
TEST(DirManager, IsSFXArchiveReadsTheZip64Offset) {
  for (bool WithStub : {false, true}) {
    test::TZipBuilder B;
    B.Add({.Name = "a.txt", .Data = "hello", .Zip64Central = true});
    if (WithStub) B.SetPrefix(std::string(64, 'S'));
    const std::string Bytes = B.Build();
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    test::TTestDirHost Host;
    TAWDirManager Dir(&Stream, false, &Host);
    Dir.LoadDir();
    ASSERT_EQ(Dir.CDir.GetItem(0).CentralDir.relOffsetLH, 0xFFFFFFFFu);
    EXPECT_EQ(Dir.IsSFXArchive(), WithStub) << WithStub;
  }
}

}  // namespace
}  // namespace arkwell
