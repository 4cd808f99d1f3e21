// Known answers for the crypto wrappers (AES block, SHA-1, HMAC-SHA1) and the secret helpers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/crypto/aes_block.h"
#include "engine/crypto/secure_memory.h"
#include "engine/crypto/sha1.h"
#include "tests/crypto/hex.h"

namespace arkwell::test {
namespace {

struct TAESCase {
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// FIPS 197, Appendices B and C.1-C.3.
constexpr TAESCase AESCases[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(AESBlockCipher, EncryptsTheFips197Vectors) {
  for (const auto& C : AESCases) {
    const std::string Key = Unhex(C.Key), Plain = Unhex(C.Plain);
    TAESBlockCipher Cipher(Bytes(Key), Key.size());
    uint8_t Out[16];
    Cipher.EncryptBlocks(Bytes(Plain), Out, 1);
    EXPECT_EQ(Hex(Out, 16), C.Cipher) << "key " << C.Key;
    // In place, and as one block of a batch: each block is encrypted on its own.
    std::string Batch = Plain + Unhex("000102030405060708090a0b0c0d0e0f") + Plain;
    uint8_t* B = reinterpret_cast<uint8_t*>(Batch.data());
    Cipher.EncryptBlocks(B, B, 3);
    EXPECT_EQ(Hex(B, 16), C.Cipher);
    EXPECT_EQ(Hex(B + 32, 16), C.Cipher);
  }
}

TEST(AESBlockCipher, RefusesOtherKeyLengths) {
  const uint8_t Key[33] = {};
  for (size_t Length : {0, 8, 15, 17, 31, 33}) EXPECT_THROW(TAESBlockCipher(Key, Length), std::invalid_argument);
}

TEST(SHA1, HashesTheFips180Vectors) {
  struct TCase {
    std::string Message;
    const char* Digest;
  };
  const TCase Cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  TSHA1 Hash;
  for (const auto& C : Cases) {
    // Fed in uneven pieces, and twice on the same object: Final starts a new message.
    for (int Round = 0; Round < 2; ++Round) {
      size_t Pos = 0, Piece = 1;
      while (Pos < C.Message.size()) {
        const size_t N = std::min(Piece, C.Message.size() - Pos);
        Hash.Update(C.Message.data() + Pos, N);
        Pos += N;
        Piece = Piece * 3 + 1;
      }
      uint8_t Digest[SHA1DigestSize];
      Hash.Final(Digest);
      EXPECT_EQ(Hex(Digest, sizeof(Digest)), C.Digest) << "length " << C.Message.size() << " round " << Round;
    }
  }
}

TEST(HMACSHA1, ComputesTheRfc2202VectorsAndTheEmptyKey) {
  struct TCase {
    std::string Key;
    std::string Data;
    const char* Mac;
  };
  const TCase Cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {Unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      // An empty password keys the HMAC with nothing; it must still be HMAC, not plain SHA-1.
      {"", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
  };
  for (const auto& C : Cases) {
    THMACSHA1 Mac(C.Key.data(), C.Key.size());
    // Twice with the same object: Final leaves it keyed for the next message.
    for (int Round = 0; Round < 2; ++Round) {
      const size_t Half = C.Data.size() / 2;
      Mac.Update(C.Data.data(), Half);
      Mac.Update(C.Data.data() + Half, C.Data.size() - Half);
      uint8_t Digest[SHA1DigestSize];
      Mac.Final(Digest);
      EXPECT_EQ(Hex(Digest, sizeof(Digest)), C.Mac) << "key length " << C.Key.size() << " round " << Round;
    }
  }
}

TEST(SecureMemory, ComparesEveryByteAndWipes) {
  const std::string A = "0123456789", B = "0123456789";
  EXPECT_TRUE(ConstantTimeEqual(A.data(), B.data(), A.size()));
  for (size_t I = 0; I < A.size(); ++I) {
    std::string C = B;
    C[I] ^= 0x01;
    EXPECT_FALSE(ConstantTimeEqual(A.data(), C.data(), A.size())) << "difference at " << I;
  }
  EXPECT_TRUE(ConstantTimeEqual(A.data(), "x", 0));

  uint8_t Secret[7] = {1, 2, 3, 4, 5, 6, 7};
  SecureZero(Secret, sizeof(Secret));
  for (uint8_t V : Secret) EXPECT_EQ(V, 0);
}

// What a buffer still holds from its start to its capacity: what freeing it would leave behind.
std::string Held(const AWByteString& S) { return std::string(S.data(), S.capacity()); }

TEST(SecureMemory, SecureStringLeavesNoOldBytesBehind) {
  struct TCase {
    const char* Old;
    const char* New;
  };
  // Heap and inline buffers, a shorter and a longer successor, UTF-8 beyond ASCII.
  const TCase Cases[] = {
      {"a password longer than the inline buffer", "short"},
      {"pw", ""},
      {"\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-\xD0\xBA\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0", "\xC3\xA4"},
      {"\xE5\xAF\x86\xE7\xA0\x81", "\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89 longer than inline"},
  };
  for (const TCase& C : Cases) {
    TSecureString S;
    S.Assign(C.Old);
    const AWByteString New = C.New;
    const bool SameBuffer = New.size() <= S.Bytes().capacity();
    S.Assign(New);
    EXPECT_EQ(S.Bytes(), New) << C.Old;
    if (SameBuffer) {
      // The new value, then zeros only: a plain assignment keeps the old tail.
      const std::string After = Held(S.Bytes());
      EXPECT_EQ(After.substr(0, New.size()), New) << C.Old;
      EXPECT_EQ(After.find_first_not_of('\0', New.size()), std::string::npos) << C.Old;
    }
    S.Wipe();
    EXPECT_TRUE(S.Empty());
    EXPECT_EQ(Held(S.Bytes()).find_first_not_of('\0'), std::string::npos) << C.Old;
  }

  TSecureString A, B;
  A.Assign("\xC3\xA4one");
  B.Assign("two");
  A.Swap(B);
  EXPECT_EQ(A.Bytes(), "two");
  EXPECT_EQ(B.Bytes(), "\xC3\xA4one");
}

}  // namespace
}  // namespace arkwell::test
