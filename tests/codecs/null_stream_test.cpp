// TNullStream: every write swallowed, every read answered in full, position and size 0.
#include <gtest/gtest.h>

#include <vector>

#include "engine/codecs/null_stream.h"

namespace arkwell {
namespace {

TEST(NullStream, SwallowsWritesAndAnswersReads) {
  TNullStream S;
  std::vector<uint8_t> Block(100000, 0xAB);
  EXPECT_EQ(S.Write(Block.data(), 100000), 100000);
  EXPECT_EQ(S.Write(Block.data(), 1), 1);
  S.WriteBuffer(Block.data(), 5000);  // the exact-size form must not see a short write
  EXPECT_EQ(S.Position(), 0);
  EXPECT_EQ(S.Size(), 0);

  std::vector<uint8_t> Buffer(64, 0x5A);
  EXPECT_EQ(S.Read(Buffer.data(), 64), 64);
  EXPECT_EQ(Buffer, std::vector<uint8_t>(64, 0x5A));
  S.ReadBuffer(Buffer.data(), 64);
  EXPECT_EQ(Buffer, std::vector<uint8_t>(64, 0x5A));

  EXPECT_EQ(S.Seek(1000, TSeekOrigin::soBeginning), 0);
  EXPECT_EQ(S.Seek(-5, TSeekOrigin::soEnd), 0);
  S.SetSize(12345);
  EXPECT_EQ(S.Size(), 0);
  EXPECT_EQ(S.Position(), 0);
  EXPECT_EQ(S.Write(Block.data(), 0), 0);
}

TEST(NullStream, CopyFromDrainsTheSource) {
  TMemoryStream Source;
  std::vector<uint8_t> Data(3 << 20, 1);
  Source.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  TNullStream Sink;
  EXPECT_EQ(Sink.CopyFrom(Source, 0), static_cast<int64_t>(Data.size()));
  EXPECT_EQ(Sink.Size(), 0);
}

}  // namespace
}  // namespace arkwell
