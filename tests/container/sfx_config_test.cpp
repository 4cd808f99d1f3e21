// Settings stored with a self-extracting file: the block's writer and reader mirror each other,
// a damaged or newer trailer is refused rather than half-read, bytes that only end like a
// trailer are no settings, and the line format's rules.
#include "engine/container/sfx_config.h"

#include <gtest/gtest.h>

#include "engine/core/aw_exception.h"
#include "platform/stream.h"

namespace arkwell {
namespace {

// Stub bytes, the block, then the archive's first record ("PK\3\4..."); returns where it starts.
int64_t Lay(TMemoryStream& M, const std::string& Stub, const std::vector<uint8_t>& Block) {
  M.WriteBuffer(Stub.data(), static_cast<int64_t>(Stub.size()));
  if (!Block.empty()) M.WriteBuffer(Block.data(), static_cast<int64_t>(Block.size()));
  const int64_t First = M.Position();
  M.WriteBuffer("PK\x03\x04rest", 8);
  return First;
}

TEST(SFXConfig, BlockReadsBackBehindAnyStub) {
  const std::string Texts[] = {
      "names = 866\n",
      "title = Instalación — Установка 安装\n# a comment\n\nnames=932",
      "",
  };
  for (const std::string& Text : Texts) {
    SCOPED_TRACE(Text);
    const std::vector<uint8_t> Block = SFXConfigBlock(Text);
    ASSERT_EQ(Block.size(), Text.size() + SFXConfigTrailerSize);
    TMemoryStream M;
    const int64_t First = Lay(M, std::string(5000, '\x90'), Block);
    EXPECT_EQ(ReadSFXConfig(M, First), std::optional<std::string>(Text));
  }
  // A stub with no settings behind it, also one shorter than a trailer.
  for (const size_t StubSize : {0, 7, 5000}) {
    TMemoryStream M;
    const int64_t First = Lay(M, std::string(StubSize, 'S'), {});
    EXPECT_EQ(ReadSFXConfig(M, First), std::nullopt) << StubSize;
  }
}

TEST(SFXConfig, DamagedOrNewerTrailersAreRefused) {
  const std::string Text = "names = 866\n";
  struct TCase {
    const char* What;
    size_t At;  // offset in the block from its end (1 = the last byte)
    uint8_t Xor;
  };
  const TCase Cases[] = {
      {"a changed byte of the text", SFXConfigTrailerSize + 3, 0x20},
      {"a changed CRC", 12, 0x01},
      {"a length past the start of the file", 16, 0xF0},
      {"a later version", 8, 0x02},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint8_t> Block = SFXConfigBlock(Text);
    Block[Block.size() - C.At] ^= C.Xor;
    TMemoryStream M;
    const int64_t First = Lay(M, "stub", Block);
    EXPECT_THROW(ReadSFXConfig(M, First), EAWException);
  }
  // Without the closing magic the bytes are the stub's own, whatever precedes them.
  std::vector<uint8_t> Block = SFXConfigBlock(Text);
  Block.back() = 'X';
  TMemoryStream M;
  const int64_t First = Lay(M, "stub", Block);
  EXPECT_EQ(ReadSFXConfig(M, First), std::nullopt);
}

TEST(SFXConfig, LinesAreKeyEqualsValue) {
  std::string Error;
  const auto V = ParseSFXConfig(" names = 866 \r\n# comment\n\ntitle=Ñandú = \"x\"\n", Error);
  ASSERT_TRUE(V) << Error;
  const std::vector<std::pair<std::string, std::string>> Expected = {{"names", "866"},
                                                                     {"title", "Ñandú = \"x\""}};
  EXPECT_EQ(*V, Expected);
  for (const char* Bad : {"names 866\n", "= 866\n", "ok = 1\nno equals sign"}) {
    EXPECT_FALSE(ParseSFXConfig(Bad, Error)) << Bad;
    EXPECT_NE(Error.find("line"), std::string::npos) << Error;
  }
}

}  // namespace
}  // namespace arkwell
