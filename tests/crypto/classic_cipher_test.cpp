// Traditional PKWARE encryption against entries written by Info-ZIP zip, 7-Zip and bsdtar,
// and the header this engine writes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "engine/codecs/classic_cipher.h"
#include "platform/exceptions.h"
#include "tests/crypto/fixture_entry.h"
#include "tests/crypto/hex.h"

namespace arkwell::test {
namespace {

struct TClassicFixture {
  const char* File;
  const char* Password;
  bool CheckByteFromTime;  // flag bit 3: the writer did not know the CRC yet
  bool Empty;
};

// How each was made: tests/data/crypto/README.md.
constexpr TClassicFixture Fixtures[] = {
    {"infozip-classic-stored.zip", "zc-stored", true, false},
    {"infozip-classic-deflated.zip", "zc-deflated", true, false},
    {"infozip-classic-streamed.zip", "zc-streamed", true, false},
    {"infozip-classic-empty.zip", "zc-empty", true, true},
    {"7z-zipcrypto-stored.zip", "z7-zipcrypto", false, false},
    {"bsdtar-traditional.zip", "bt-traditional", true, false},
};

std::string Decoded(const TFixtureEntry& E, std::string Data) {
  return E.Method == 8 ? InflateRaw(Data, E.UncompressedSize) : Data;
}

uint32_t Crc(const std::string& S) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(S.data()), static_cast<uInt>(S.size())));
}

TEST(ClassicCipher, DecryptsPeerEntriesWithTheirPassword) {
  const std::string Plain = FixturePlainText();
  ASSERT_EQ(Plain.size(), 2080u);
  for (const auto& F : Fixtures) {
    SCOPED_TRACE(F.File);
    const TFixtureEntry E = ReadFixtureEntry(F.File);
    ASSERT_EQ(E.Flags & 1, 1) << "not encrypted";
    ASSERT_EQ((E.LocalFlags & 8) != 0, F.CheckByteFromTime);
    ASSERT_GE(E.Data.size(), ClassicHeaderSize);

    TMemoryStream Stream;
    Stream.WriteBuffer(E.Data.data(), static_cast<int64_t>(E.Data.size()));
    Stream.SetPosition(0);
    TClassicKeys Keys;
    ASSERT_TRUE(CheckClassicHeader(Stream, F.Password, Keys, E.LocalCrc32, E.LocalModTime, E.LocalFlags));
    EXPECT_EQ(Stream.Position(), static_cast<int64_t>(ClassicHeaderSize));

    std::string Data = E.Data.substr(ClassicHeaderSize);
    ClassicDecryptBuffer(Keys, reinterpret_cast<uint8_t*>(Data.data()), Data.size());
    const std::string Content = Decoded(E, Data);
    EXPECT_EQ(Content, F.Empty ? std::string() : Plain);
    EXPECT_EQ(Crc(Content), E.Crc32);
  }
}

TEST(ClassicCipher, WrongPasswordsFailTheCheckByte) {
  // A wrong password passes 1 time in 256; these were checked against these fixtures.
  const char* Wrong[] = {"", "zc-Stored", "wrong", "z7-zipcrypto "};
  for (const auto& F : Fixtures) {
    const TFixtureEntry E = ReadFixtureEntry(F.File);
    for (const char* Password : Wrong) {
      TClassicKeys Keys;
      EXPECT_FALSE(CheckClassicHeaderBytes(Bytes(E.Data), Password, Keys, E.LocalCrc32, E.LocalModTime, E.LocalFlags))
          << F.File << " / \"" << Password << "\"";
    }
  }
}

TEST(ClassicCipher, CheckByteComesFromTimeOnlyWithFlagBit3) {
  // Swapping the flag's meaning must make the right password fail: the time's and the CRC's
  // high bytes differ in every fixture.
  for (const auto& F : Fixtures) {
    if (F.Empty) continue;
    const TFixtureEntry E = ReadFixtureEntry(F.File);
    ASSERT_NE(E.LocalModTime >> 8, E.Crc32 >> 24) << F.File;
    TClassicKeys Keys;
    const uint16_t Swapped = static_cast<uint16_t>(E.LocalFlags ^ 8);
    EXPECT_FALSE(CheckClassicHeaderBytes(Bytes(E.Data), F.Password, Keys, E.Crc32, E.LocalModTime, Swapped))
        << F.File;
  }
}

TEST(ClassicCipher, ShortHeaderRaisesTheStreamReadError) {
  const TFixtureEntry E = ReadFixtureEntry("7z-zipcrypto-stored.zip");
  TMemoryStream Stream;
  Stream.WriteBuffer(E.Data.data(), 11);
  Stream.SetPosition(0);
  TClassicKeys Keys;
  EXPECT_THROW(CheckClassicHeader(Stream, "z7-zipcrypto", Keys, E.Crc32, E.LocalModTime, E.LocalFlags), EReadError);
}

TEST(ClassicCipher, EmptyPasswordLeavesTheInitialKeys) {
  TClassicKeys Keys;
  ClassicInitKeys("", Keys);
  EXPECT_EQ(Keys.Key0, 0x12345678u);
  EXPECT_EQ(Keys.Key1, 0x23456789u);
  EXPECT_EQ(Keys.Key2, 0x34567890u);
}

TEST(ClassicCipher, WrittenHeaderAndDataReadBackInAnyChunking) {
  const std::string Plain = FixturePlainText();
  const uint32_t PlainCrc = Crc(Plain);
  TClassicKeys Writer;
  uint8_t Header[ClassicHeaderSize];
  ClassicMakeHeader("s3cret", Writer, PlainCrc, Header);
  // The data, encrypted in place from index 5 of a larger buffer; the bytes around it stay.
  std::string Buffer = "-----" + Plain + "+++";
  ClassicEncryptBuffer(Writer, reinterpret_cast<uint8_t*>(Buffer.data()), 5, Plain.size());
  EXPECT_EQ(Buffer.substr(0, 5), "-----");
  EXPECT_EQ(Buffer.substr(5 + Plain.size()), "+++");
  const std::string Cipher = Buffer.substr(5, Plain.size());
  EXPECT_NE(Cipher, Plain);

  // The writer leaves flag bit 3 clear, so the check byte is the CRC's.
  TClassicKeys Reader;
  ASSERT_TRUE(CheckClassicHeaderBytes(Header, "s3cret", Reader, PlainCrc, 0x74ab, 0));
  for (size_t Chunk : {size_t{1}, size_t{7}, size_t{64}, Plain.size()}) {
    TClassicKeys Keys = Reader;
    std::string Data = Cipher;
    for (size_t Pos = 0; Pos < Data.size(); Pos += Chunk)
      ClassicDecryptBuffer(Keys, reinterpret_cast<uint8_t*>(Data.data()) + Pos, std::min(Chunk, Data.size() - Pos));
    EXPECT_EQ(Data, Plain) << "chunk " << Chunk;
  }
  // Byte routines agree with the buffer routines.
  TClassicKeys Keys = Reader;
  std::string ByByte;
  for (char C : Cipher) ByByte.push_back(static_cast<char>(ClassicDecryptByte(Keys, static_cast<uint8_t>(C))));
  EXPECT_EQ(ByByte, Plain);

  // Ten random bytes per header: two headers for the same entry differ.
  TClassicKeys Other;
  uint8_t Header2[ClassicHeaderSize];
  ClassicMakeHeader("s3cret", Other, PlainCrc, Header2);
  EXPECT_NE(Hex(Header, 10), Hex(Header2, 10));
}

}  // namespace
}  // namespace arkwell::test
