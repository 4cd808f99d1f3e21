// TAESCryptoTransform against AE-2 entries of 7-Zip and AE-1 entries of bsdtar, and its own
// round trip: verifier, WinZip counter mode, authentication code, blocks, extra block.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/codecs/aes_transform.h"
#include "tests/crypto/fixture_entry.h"
#include "tests/crypto/hex.h"

namespace arkwell::test {
namespace {

// Strength is in bits, Version is the AE version (1 or 2), Method is the real method inside the
// encryption (0 stored, 8 deflated), and Empty marks the zero-length entry.
struct TAESFixture {
  const char* File;
  const char* Password;
  int32_t Strength;
  uint16_t Version;
  uint16_t Method;
  bool Empty;
};

// How each was made: tests/data/crypto/README.md.
constexpr TAESFixture Fixtures[] = {
    {"7z-aes128-stored.zip", "z7-aes128", 128, 2, 0, false},
    {"7z-aes192-stored.zip", "z7-aes192", 192, 2, 0, false},
    {"7z-aes256-stored.zip", "z7-aes256", 256, 2, 0, false},
    {"7z-aes128-deflated.zip", "z7-aes128", 128, 2, 8, false},
    {"7z-aes192-deflated.zip", "z7-aes192", 192, 2, 8, false},
    {"7z-aes256-deflated.zip", "z7-aes256", 256, 2, 8, false},
    {"7z-aes256-empty.zip", "z7-aes256", 256, 2, 0, true},
    {"bsdtar-aes128.zip", "bt-aes128", 128, 1, 8, false},
    {"bsdtar-aes256.zip", "bt-aes256", 256, 1, 8, false},
};

// Builds a directory item from the central header's flags, method and CRC. CompressionMethod is
// set to the real method from the AES extra block, not the AES marker method.
TDirItem ItemOf(const TFixtureEntry& E) {
  TDirItem Item;
  Item.CentralDir.genPurposeFlag = E.Flags;
  Item.CentralDir.compMethod = E.Method;
  Item.CentralDir.crc32 = E.Crc32;
  Item.CompressionMethod = E.AesMethod;
  return Item;
}

// The entry reader's sequence up to the first data byte; the stream then stands on it.
std::unique_ptr<TAESCryptoTransform> OpenEntry(const TAESFixture& F, const TDirItem& Item, TMemoryStream& Stream,
                                               const std::string& Data, const AWByteString& Password) {
  // Clearing first makes a reused stream hold only this entry's bytes. Rewinding puts the
  // start-block read on the first salt byte.
  Stream.Clear();
  Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  Stream.SetPosition(0);
  auto T = std::make_unique<TAESCryptoTransform>(F.Strength, 2, F.Method);
  T->Initialize(TCryptoTransformMode::Decryption, Item);
  T->GenerateKey(Password);
  T->LoadFileStorageStartBlock(Stream, 0);
  return T;
}

struct TDecryptResult {
  std::string Content;  // decrypted and, for method 8, inflated
  bool Corrupted = true;
};

// Decrypts the data part in chunks of Chunk bytes, then reads the end block.
TDecryptResult ReadEntry(TAESCryptoTransform& T, const TDirItem& Item, TMemoryStream& Stream, size_t DataSize,
                         size_t Chunk, uint16_t Method, uint32_t UncompressedSize) {
  // The whole data part is read at once, then decrypted in place, with Pos as both source and
  // destination offset. The counter must therefore carry over between calls. For example, 2 080
  // bytes in chunks of 4 096 make one call, and in chunks of 15 make 139 calls.
  std::string Data(DataSize, '\0');
  Stream.ReadBuffer(Data.data(), static_cast<int64_t>(DataSize));
  for (size_t Pos = 0; Pos < DataSize; Pos += Chunk) {
    const int32_t N = static_cast<int32_t>(std::min(Chunk, DataSize - Pos));
    uint8_t* P = reinterpret_cast<uint8_t*>(Data.data());
    EXPECT_EQ(T.DecryptBuffer(P, static_cast<int32_t>(Pos), N, P, static_cast<int32_t>(Pos)), N);
  }
  // Read only after every data byte, so the stream stands on the 10-byte authentication code.
  // Corruption is asked about only after this.
  T.LoadFileStorageEndBlock(Stream, 0);
  TDecryptResult R;
  R.Content = Method == 8 ? InflateRaw(Data, UncompressedSize) : Data;
  // The CRC argument is 0 here; only the AE-1 test passes a real one.
  R.Corrupted = T.IsDirItemCorrupted(Item, 0);
  return R;
}

TEST(AESTransform, DecryptsAndAuthenticatesPeerEntries) {
  const std::string Plain = FixturePlainText();
  for (const auto& F : Fixtures) {
    SCOPED_TRACE(F.File);
    const TFixtureEntry E = ReadFixtureEntry(F.File);
    ASSERT_EQ(E.Method, AESCompressionMethod);
    // The extra block's strength byte is Strength / 64 - 1, so 128 gives 1, 192 gives 2 and 256
    // gives 3.
    ASSERT_EQ(E.AesStrength, F.Strength / 64 - 1);
    ASSERT_EQ(E.AesVersion, F.Version);
    ASSERT_EQ(E.AesMethod, F.Method);
    const TDirItem Item = ItemOf(E);

    TMemoryStream Stream;
    auto T = OpenEntry(F, Item, Stream, E.Data, F.Password);
    // The bytes around the data. For AES-256 that is an 18-byte start block plus a 10-byte end
    // block, 28 in all.
    const size_t Overhead = static_cast<size_t>(T->GetFileStorageStartBlockSize() + T->GetFileStorageEndBlockSize());
    // A salt of Strength / 16 bytes plus a 2-byte verifier: 128 gives 10, 192 gives 14, 256 gives
    // 18.
    EXPECT_EQ(T->GetFileStorageStartBlockSize(), F.Strength / 16 + 2);
    ASSERT_GE(E.Data.size(), Overhead);
    EXPECT_TRUE(T->CheckPassword(F.Password, Item));
    // The wrong password is refused through the stored verifier, even though the key was derived
    // from the right one.
    EXPECT_FALSE(T->CheckPassword("wrong", Item));
    EXPECT_EQ(T->GetPassword(), F.Password);

    // 4 096 is larger than any body here, so each entry is decrypted in one call.
    const TDecryptResult R = ReadEntry(*T, Item, Stream, E.Data.size() - Overhead, 4096, F.Method, E.UncompressedSize);
    EXPECT_EQ(R.Content, F.Empty ? std::string() : Plain);
    EXPECT_FALSE(R.Corrupted);
  }
}

TEST(AESTransform, ChunkSizesDoNotMatter) {
  const auto& F = Fixtures[2];  // stored AES-256: 2 080 data bytes, 130 counter blocks
  const TFixtureEntry E = ReadFixtureEntry(F.File);
  const TDirItem Item = ItemOf(E);
  for (size_t Chunk : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{1000000}}) {
    TMemoryStream Stream;
    auto T = OpenEntry(F, Item, Stream, E.Data, F.Password);
    // 28 is the 16-byte salt, the 2-byte verifier and the 10-byte code. Chunks of 15 and 17 end
    // inside 16-byte counter blocks, 1 byte at a time tests the smallest step, and 1 000 000
    // covers the body in one call.
    const TDecryptResult R = ReadEntry(*T, Item, Stream, E.Data.size() - 28, Chunk, 0, E.UncompressedSize);
    EXPECT_EQ(R.Content, FixturePlainText()) << "chunk " << Chunk;
    EXPECT_FALSE(R.Corrupted) << "chunk " << Chunk;
  }
}

TEST(AESTransform, DamageIsCaught) {
  struct TCase {
    const char* What;
    std::function<void(std::string&)> Damage;
    bool PasswordAccepted;
  };
  const auto& F = Fixtures[5];  // deflated AES-256: salt 16, verifier 2, data, code 10
  // With a 16-byte salt at 0 to 15 and the verifier at 16 to 17, offset 18 is the first data byte
  // and offset 17 a verifier byte. Damage after the verifier still lets the password through, and
  // only the authentication code may catch it.
  const TCase Cases[] = {
      {"one data bit", [](std::string& D) { D[40] ^= 0x04; }, true},
      {"first data bit", [](std::string& D) { D[18] ^= 0x01; }, true},
      {"one code bit", [](std::string& D) { D[D.size() - 1] ^= 0x80; }, true},
      {"end block cut short", [](std::string& D) { D.resize(D.size() - 3); }, true},
      {"one verifier bit", [](std::string& D) { D[17] ^= 0x10; }, false},
      {"one salt bit", [](std::string& D) { D[0] ^= 0x01; }, false},
      {"start block cut short", [](std::string& D) { D.resize(10); }, false},
  };
  const TFixtureEntry E = ReadFixtureEntry(F.File);
  const TDirItem Item = ItemOf(E);
  for (const auto& C : Cases) {
    std::string Data = E.Data;
    C.Damage(Data);
    TMemoryStream Stream;
    auto T = OpenEntry(F, Item, Stream, Data, F.Password);
    EXPECT_EQ(T->CheckPassword(F.Password, Item), C.PasswordAccepted) << C.What;
    // A refused password ends the case before any decryption.
    if (!C.PasswordAccepted) continue;
    // The size comes from the undamaged entry, so every case decrypts the same span.
    const size_t DataSize = E.Data.size() - 28;
    std::string Body(DataSize, '\0');
    Stream.ReadBuffer(Body.data(), static_cast<int64_t>(DataSize));
    T->DecryptBuffer(Bytes(Body), 0, static_cast<int32_t>(DataSize), reinterpret_cast<uint8_t*>(Body.data()), 0);
    T->LoadFileStorageEndBlock(Stream, 0);
    EXPECT_TRUE(T->IsDirItemCorrupted(Item, 0)) << C.What;
  }
}

TEST(AESTransform, AE1AlsoComparesTheCrc) {
  const auto& F = Fixtures[7];  // bsdtar AES-128, AE-1: the central CRC is the real one
  const TFixtureEntry E = ReadFixtureEntry(F.File);
  const TDirItem Item = ItemOf(E);
  // The true CRC and the same CRC with its low bit flipped. For AE-1 only the flipped one must
  // mark the item corrupted.
  for (uint32_t Crc : {E.Crc32, E.Crc32 ^ 1u}) {
    TMemoryStream Stream;
    Stream.WriteBuffer(E.Data.data(), static_cast<int64_t>(E.Data.size()));
    Stream.SetPosition(0);
    // Version 1 and no Initialize call, unlike OpenEntry.
    TAESCryptoTransform T(F.Strength, 1, F.Method);
    T.GenerateKey(F.Password);
    T.LoadFileStorageStartBlock(Stream, 0);
    ASSERT_TRUE(T.CheckPassword(F.Password));
    // 20 is the AES-128 start block (8 salt bytes plus 2 verifier bytes) plus the 10-byte code.
    std::string Body(E.Data.size() - 20, '\0');
    Stream.ReadBuffer(Body.data(), static_cast<int64_t>(Body.size()));
    T.DecryptBuffer(Bytes(Body), 0, static_cast<int32_t>(Body.size()), reinterpret_cast<uint8_t*>(Body.data()), 0);
    T.LoadFileStorageEndBlock(Stream, 0);
    EXPECT_EQ(T.IsDirItemCorrupted(Item, Crc), Crc != E.Crc32);
  }
}

TEST(AESTransform, WritesWhatItReadsWithTheWinZipCounter) {
  const TDirItem Item;
  for (int32_t Strength : {128, 192, 256}) {
    SCOPED_TRACE(Strength);
    TAESCryptoTransform Writer(Strength, 2, 0);
    Writer.Initialize(TCryptoTransformMode::Encryption, Item);
    Writer.GenerateKey("pässword");
    const std::vector<uint8_t> Start = Writer.GetFileStorageStartBlock();
    ASSERT_EQ(Start.size(), static_cast<size_t>(Writer.GetFileStorageStartBlockSize()));
    // The last two bytes are the verifier and are left out. Each salt byte must differ from 0xFF.
    for (size_t I = 0; I + 2 < Start.size(); ++I) EXPECT_NE(Start[I], 0xFF) << "salt byte " << I;

    // 40 zero bytes, encrypted from a buffer offset into another: the output is the key
    // stream, which must be AES(key, counter) with a little-endian counter starting at 1.
    const std::string Zeros(40, '\0');
    std::string Cipher(45, '\0');
    // Reads from offset 2 of the input and writes at offset 5 of a 45-byte output, so both offsets
    // are honoured. The call returns the 40 bytes handled.
    EXPECT_EQ(Writer.EncryptBuffer(Bytes("xx" + Zeros), 2, 40, reinterpret_cast<uint8_t*>(Cipher.data()), 5), 40);
    const std::vector<uint8_t> End = Writer.GetFileStorageEndBlock();
    ASSERT_EQ(End.size(), 10u);
    // Keyed with the first Strength / 8 bytes of the writer's key: 16, 24 or 32.
    TAESBlockCipher Reference(Writer.GetKey(), static_cast<size_t>(Strength / 8));
    std::string Counters(48, '\0');
    // One 16-byte block per counter, low byte first. 40 bytes use blocks 1 and 2 fully and 8 bytes
    // of block 3, so only 40 of the 48 expected bytes are compared.
    Counters[0] = 1, Counters[16] = 2, Counters[32] = 3;
    std::string Expected(48, '\0');
    Reference.EncryptBlocks(Bytes(Counters), reinterpret_cast<uint8_t*>(Expected.data()), 3);
    EXPECT_EQ(Hex(Cipher.data() + 5, 40), Hex(Expected.data(), 40));

    // Read it back as an entry: start block, data, end block.
    std::string Entry(Start.begin(), Start.end());
    // substr(5) drops the five untouched leading bytes of the output buffer.
    Entry += Cipher.substr(5) + std::string(End.begin(), End.end());
    TMemoryStream Stream;
    Stream.WriteBuffer(Entry.data(), static_cast<int64_t>(Entry.size()));
    Stream.SetPosition(0);
    TAESCryptoTransform Reader(Strength, 2, 0);
    Reader.Initialize(TCryptoTransformMode::Decryption, Item);
    Reader.GenerateKey("other");
    Reader.LoadFileStorageStartBlock(Stream, 0);
    // CheckPassword tests the password it is given, not the one last passed to GenerateKey.
    EXPECT_FALSE(Reader.CheckPassword("other", Item));
    ASSERT_TRUE(Reader.CheckPassword("pässword", Item));
    Reader.GenerateKey("pässword");  // the password loop's second try
    std::string Data(40, '\0');
    Stream.ReadBuffer(Data.data(), 40);
    Reader.DecryptBuffer(Bytes(Data), 0, 40, reinterpret_cast<uint8_t*>(Data.data()), 0);
    EXPECT_EQ(Data, Zeros);
    Reader.LoadFileStorageEndBlock(Stream, 0);
    EXPECT_FALSE(Reader.IsDirItemCorrupted(Item, 0));
  }
}

// The same password and strength still give different start blocks, because each encryption draws
// its own salt.
TEST(AESTransform, FreshSaltForEveryEncryption) {
  const TDirItem Item;
  TAESCryptoTransform A(256, 2, 8), B(256, 2, 8);
  A.Initialize(TCryptoTransformMode::Encryption, Item);
  B.Initialize(TCryptoTransformMode::Encryption, Item);
  A.GenerateKey("same");
  B.GenerateKey("same");
  EXPECT_NE(A.GetFileStorageStartBlock(), B.GetFileStorageStartBlock());
}

TEST(AESTransform, ExtraBlockRecordsVersionStrengthAndMethod) {
  struct TCase {
    int32_t Strength;
    uint16_t Version;
    uint16_t Method;
    const char* Block;  // header ID, size, data
  };
  constexpr TCase Cases[] = {
      {256, 2, 8, "0199070002004145030800"},
      {128, 2, 0, "0199070002004145010000"},
      {192, 1, 8, "0199070001004145020800"},
  };
  for (const auto& C : Cases) {
    TAESCryptoTransform T(C.Strength, C.Version, C.Method);
    const TAWExtraFieldDataBlock Block = T.GetExtraFieldData();
    // Header ID and size are written low byte first to match the expected hex. For example, ID
    // 0x9901 and size 7 become 01990700.
    const uint8_t Head[4] = {static_cast<uint8_t>(Block.headerID), static_cast<uint8_t>(Block.headerID >> 8),
                             static_cast<uint8_t>(Block.dataSize), static_cast<uint8_t>(Block.dataSize >> 8)};
    ASSERT_NE(Block.pData, nullptr);
    EXPECT_EQ(Hex(Head, 4) + Hex(Block.pData.get(), Block.dataSize), C.Block);
  }
}

TEST(AESTransform, ResetDropsPasswordAndKeys) {
  const auto& F = Fixtures[0];
  const TFixtureEntry E = ReadFixtureEntry(F.File);
  const TDirItem Item = ItemOf(E);
  TMemoryStream Stream;
  auto T = OpenEntry(F, Item, Stream, E.Data, F.Password);
  ASSERT_TRUE(T->CheckPassword(F.Password));
  ASSERT_NE(T->GetKey(), nullptr);
  T->Reset();
  EXPECT_EQ(T->GetPassword(), "");
  EXPECT_EQ(T->GetKey(), nullptr);
  EXPECT_FALSE(T->CheckPassword(F.Password));
  EXPECT_TRUE(T->IsAuthenticationFailed());
  // The strength is kept, so the transform can be keyed again for the same entry.
  EXPECT_EQ(T->GetFileStorageStartBlockSize(), 10);
  // Rewinds so the same start block is read again after the new key is derived.
  Stream.SetPosition(0);
  T->GenerateKey(F.Password);
  T->LoadFileStorageStartBlock(Stream, 0);
  EXPECT_TRUE(T->CheckPassword(F.Password));
}

TEST(AESTransform, RefusesOtherStrengthsAndUnkeyedUse) {
  // Only 128, 192 and 256 bits are accepted; each other size throws.
  for (int32_t Strength : {0, 64, 127, 512}) EXPECT_THROW(TAESCryptoTransform(Strength, 2, 0), std::invalid_argument);
  TAESCryptoTransform T(128, 2, 0);
  uint8_t Buffer[4] = {};
  EXPECT_THROW(T.DecryptBuffer(Buffer, 0, 4, Buffer, 0), std::logic_error);
  EXPECT_FALSE(T.CheckPassword(""));      // no start block read
  // With no end block loaded, authentication counts as failed.
  EXPECT_TRUE(T.IsAuthenticationFailed());  // no end block read
}

}  // namespace
}  // namespace arkwell::test
