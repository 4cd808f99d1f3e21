// The plan an installer checks before writing: the room the files take (whole 4 KiB blocks,
// folders and unsafe names as extraction treats them) and the existing files it would replace.
#include <gtest/gtest.h>

#include "engine/archiver/preflight.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/extract/extract_rig.h"

namespace arkwell::test {
namespace {

TEST(Preflight, CountsBlocksAndFindsWhatWouldBeReplaced) {
  TZipBuilder B;
  B.AddStored("leeme.txt", std::string(10, 'a'));             // one block
  B.AddDeflated("datos/ñandú.bin", std::string(8193, 'b'));   // three blocks
  B.AddStored("datos/", "");                                  // a folder: nothing
  B.AddStored("../../fuera.txt", std::string(4096, 'c'));     // lands inside, one block
  B.AddStored("vacío.txt", "");                               // no block
  for (TZipEntry& E : B.Entries()) E.Flags |= 0x800;
  TExtractRig R;
  R.Open(B);
  ASSERT_TRUE(ForceDirectories(R.Dest + u"datos"));
  // Through the platform layer: a narrow stream would not reach a non-ASCII name on Windows.
  WriteFileBytes(R.DestFile("datos/ñandú.bin"), "old");
  WriteFileBytes(R.DestFile("fuera.txt"), "old");

  const TPreflight P = PlanExtraction(R.A, R.Dest);
  EXPECT_EQ(P.Files, 4);
  EXPECT_EQ(P.Needed, 5 * 4096);
  EXPECT_GT(P.Available, 0);
  EXPECT_TRUE(P.Fits());
  ASSERT_EQ(P.Replaced.size(), 2u);
  EXPECT_EQ(P.Replaced[0], ToSystemPath(R.DestFile("datos/ñandú.bin")));
  EXPECT_EQ(P.Replaced[1], ToSystemPath(R.DestFile("fuera.txt")));

  // A destination that does not exist yet is measured on the disk of its nearest folder.
  const TPreflight New = PlanExtraction(R.A, R.Dest + u"nueva" + PathDelim + u"más");
  EXPECT_GT(New.Available, 0);
  EXPECT_TRUE(New.Replaced.empty());

  TPreflight Short = P;
  Short.Needed = 12345678;
  Short.Available = 1234567;
  EXPECT_FALSE(Short.Fits());
  EXPECT_EQ(SpaceShortText(Short, u"/d"), ToSystemPath(u"/d") + u" needs 12.3 MB for 4 files, 1.2 MB are free");
}

}  // namespace
}  // namespace arkwell::test
