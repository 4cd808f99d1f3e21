// TPBKDF2: RFC 6070 known answers, prefix property and the random salt.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/codecs/pbkdf2.h"
#include "tests/crypto/hex.h"

namespace arkwell::test {
namespace {

struct TCase {
  std::string Password;
  std::string Salt;
  int32_t Iterations;
  const char* Key;
};

// RFC 6070, all but the 16 777 216-iteration case (minutes of run time, nothing new).
const TCase Cases[] = {
    {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
    {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
    {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
};

TEST(PBKDF2, DerivesTheRfc6070Vectors) {
  for (const auto& C : Cases) {
    // Password, salt pointer, salt length and iteration count; the salt is taken from the case.
    TPBKDF2 Generator(C.Password, Bytes(C.Salt), static_cast<int32_t>(C.Salt.size()), C.Iterations);
    // Two hex digits per byte: 40 digits ask for 20 bytes, 50 for 25 and 32 for 16.
    const size_t Length = std::string(C.Key).size() / 2;
    const TSecureBytes Key = Generator.GetKeyBytes(static_cast<int32_t>(Length));
    EXPECT_EQ(Hex(Key.data(), Key.size()), C.Key) << C.Password << " / " << C.Iterations;
    EXPECT_EQ(Generator.IterationCount(), C.Iterations);
    EXPECT_EQ(Generator.GetSaltValue(), std::vector<uint8_t>(C.Salt.begin(), C.Salt.end()));
  }
}

TEST(PBKDF2, ShorterRequestsArePrefixesOfLongerOnes) {
  TPBKDF2 Generator("secret", Bytes("0123456789abcdef"), 16, 1000);
  // 66 bytes are a 32-byte key, a 32-byte MAC key and a 2-byte verifier.
  const TSecureBytes Long = Generator.GetKeyBytes(66);  // AES-256: key, MAC key, verifier
  ASSERT_EQ(Long.size(), 66u);
  // 0 asks for nothing, and 19, 20 and 21 sit around the 20-byte HMAC-SHA1 block. Every shorter
  // result must match the start of the 66-byte one.
  for (int32_t Cb : {0, 1, 19, 20, 21, 34, 50}) {
    const TSecureBytes Short = Generator.GetKeyBytes(Cb);
    ASSERT_EQ(Short.size(), static_cast<size_t>(Cb));
    EXPECT_TRUE(std::equal(Short.begin(), Short.end(), Long.begin())) << Cb;
  }
}

TEST(PBKDF2, RandomSaltsAreFreshAndNeverHoldByte255) {
  // Built from a salt size and an iteration count, so each generator draws its own random salt of
  // that size.
  TPBKDF2 A("pw", 4096, 1), B("pw", 4096, 1);
  const std::vector<uint8_t> SaltA = A.GetSaltValue(), SaltB = B.GetSaltValue();
  ASSERT_EQ(SaltA.size(), 4096u);
  EXPECT_NE(SaltA, SaltB);
  std::set<uint8_t> Seen(SaltA.begin(), SaltA.end());
  EXPECT_EQ(Seen.count(255), 0u);
  // 4096 uniform draws over 255 values leave none out except by a vanishing chance.
  EXPECT_EQ(Seen.size(), 255u);
  // A salt size of zero gives an empty salt and no error.
  EXPECT_TRUE(TPBKDF2("pw", 0, 1).GetSaltValue().empty());
}

// Negative salt sizes, negative key lengths and zero iterations each throw invalid_argument.
TEST(PBKDF2, RefusesNegativeSizesAndZeroIterations) {
  EXPECT_THROW(TPBKDF2("pw", -1, 1000), std::invalid_argument);
  EXPECT_THROW(TPBKDF2("pw", 8, 0), std::invalid_argument);
  EXPECT_THROW(TPBKDF2("pw", Bytes("salt"), -4, 1000), std::invalid_argument);
  EXPECT_THROW(TPBKDF2("pw", 8, 1).GetKeyBytes(-1), std::invalid_argument);
}

}  // namespace
}  // namespace arkwell::test
