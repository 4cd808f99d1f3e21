// Free space: a real folder reports some, a folder that does not exist or no folder reports 0.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

TEST(DiskFreeSpace, RealMissingAndEmptyFolders) {
  test::TTempDir Dir;
  EXPECT_GT(DiskFreeSpace(Dir.Path()), 0);
  EXPECT_EQ(DiskFreeSpace(Dir.File(u"no-such-folder")), 0);
  EXPECT_EQ(DiskFreeSpace(u""), 0);
}

}  // namespace
}  // namespace arkwell
