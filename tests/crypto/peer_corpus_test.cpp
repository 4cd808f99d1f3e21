// Encrypted archives from libzip's regression data (../shared/peer-corpus): traditional and
// WinZip AES entries written by another code base, and one whose authentication code is wrong.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "tests/crypto/fixture_entry.h"
#include "tests/crypto/hex.h"

namespace arkwell::test {
namespace {

struct TCorpusCase {
  const char* File;
  const char* Password;  // as libzip's tests use them; unzip and 7zz accept them too
  bool Authentic;        // False: the stored authentication code does not match
};

constexpr TCorpusCase Cases[] = {
    {"libzip/encrypt.zip", "foo", true},
    {"libzip/encrypt-1234.zip", "1234", true},
    {"libzip/encrypt-aes128.zip", "foofoofoo", true},
    {"libzip/encrypt-aes192.zip", "foofoofoo", true},
    {"libzip/encrypt-aes256.zip", "foofoofoo", true},
    {"libzip/hmac-error.zip", "1234", false},
};

uint32_t Crc(const std::string& S) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(S.data()), static_cast<uInt>(S.size())));
}

TEST(PeerCorpus, DecryptsLibzipEntries) {
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    TFixtureEntry E;
    if (!ReadPeerCorpusEntry(C.File, E)) GTEST_SKIP() << "peer corpus not found";
    ASSERT_FALSE(E.Data.empty());
    std::string Data;
    uint16_t Method = E.Method;
    bool Authentic = true;
    if (E.Method != AESCompressionMethod) {
      TClassicKeys Keys;
      ASSERT_TRUE(CheckClassicHeaderBytes(Bytes(E.Data), C.Password, Keys, E.LocalCrc32, E.LocalModTime, E.LocalFlags));
      Data = E.Data.substr(ClassicHeaderSize);
      ClassicDecryptBuffer(Keys, reinterpret_cast<uint8_t*>(Data.data()), Data.size());
    } else {
      TMemoryStream Stream;
      Stream.WriteBuffer(E.Data.data(), static_cast<int64_t>(E.Data.size()));
      Stream.SetPosition(0);
      TAESCryptoTransform T(64 * (E.AesStrength + 1), 2, E.AesMethod);
      T.GenerateKey(C.Password);
      T.LoadFileStorageStartBlock(Stream, 0);
      ASSERT_TRUE(T.CheckPassword(C.Password));
      Data.resize(E.Data.size() - static_cast<size_t>(T.GetFileStorageStartBlockSize() + 10));
      Stream.ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
      T.DecryptBuffer(Bytes(Data), 0, static_cast<int32_t>(Data.size()), reinterpret_cast<uint8_t*>(Data.data()), 0);
      T.LoadFileStorageEndBlock(Stream, 0);
      Authentic = !T.IsAuthenticationFailed();
      Method = E.AesMethod;
    }
    EXPECT_EQ(Authentic, C.Authentic);
    if (!C.Authentic) continue;
    const std::string Content = Method == 8 ? InflateRaw(Data, E.UncompressedSize) : Data;
    EXPECT_EQ(Content.size(), E.UncompressedSize);
    // AE-2 writers may record no CRC; where one is recorded it must match.
    if (E.Crc32 != 0 || E.AesVersion != 2) {
      EXPECT_EQ(Crc(Content), E.Crc32);
    }
  }
}

}  // namespace
}  // namespace arkwell::test
