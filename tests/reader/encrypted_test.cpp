// Encrypted entries in the reader: classic and AES fixtures from peer tools, the password loop
// through prompts and OnPassword, integrity failures, and IsFilePasswordValid.
#include <string>
#include <vector>

#include "engine/codecs/classic_cipher.h"
#include "tests/reader/reader_support.h"
#include "tests/support/encrypted_payload.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

struct TCryptoFixture {
  const char* File;
  const char* Password;
  bool Empty;
};

const TCryptoFixture CryptoFixtures[] = {
    {"infozip-classic-stored.zip", "zc-stored", false},
    {"infozip-classic-deflated.zip", "zc-deflated", false},
    {"infozip-classic-empty.zip", "zc-empty", true},
    {"infozip-classic-streamed.zip", "zc-streamed", false},
    {"7z-zipcrypto-stored.zip", "z7-zipcrypto", false},
    {"7z-aes128-stored.zip", "z7-aes128", false},
    {"7z-aes192-stored.zip", "z7-aes192", false},
    {"7z-aes256-stored.zip", "z7-aes256", false},
    {"7z-aes128-deflated.zip", "z7-aes128", false},
    {"7z-aes192-deflated.zip", "z7-aes192", false},
    {"7z-aes256-deflated.zip", "z7-aes256", false},
    {"7z-aes256-empty.zip", "z7-aes256", true},
    {"bsdtar-traditional.zip", "bt-traditional", false},
    {"bsdtar-aes128.zip", "bt-aes128", false},
    {"bsdtar-aes256.zip", "bt-aes256", false},
};

std::string CryptoPath(const char* File) { return DataPath(std::string("crypto/") + File); }

std::string FileBytes(const std::string& Utf8Path) { return ReadFileBytes(Utf8ToUtf16(Utf8Path)); }

std::string PlainText() { return FileBytes(CryptoPath("plain.txt")); }

uint16_t U16At(const std::string& B, size_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(B[At]) | (static_cast<uint8_t>(B[At + 1]) << 8));
}

// Where the first entry's data area starts (behind its local header, name and extra field).
size_t DataStart(const std::string& B) { return 30 + U16At(B, 26) + U16At(B, 28); }

size_t CentralStart(const std::string& B) { return B.find(std::string("PK\x01\x02", 4)); }

// One stored entry under the traditional cipher, as a writer with a known password makes it.
TZipEntry ClassicEntry(const std::string& Name, const std::string& Data, const std::string& Password) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Flags = 1;
  E.Payload = ClassicPayload(Password, Data, Crc32Of(Data));
  return E;
}

TEST(EncryptedFixtures, OpenWithTheRightPasswordWithoutAsking) {
  const std::string Plain = PlainText();
  for (const TCryptoFixture& F : CryptoFixtures) {
    SCOPED_TRACE(F.File);
    TReaderArchiver A;
    A.OpenFile(CryptoPath(F.File));
    A.SetPassword(F.Password);
    EXPECT_TRUE(A.ReadOk(0) == (F.Empty ? std::string() : Plain));
    EXPECT_TRUE(A.Prompts.Questions().empty());
  }
}

TEST(EncryptedFixtures, WrongPasswordAsksAgainUntilRightOrSkipped) {
  const std::string Plain = PlainText();
  for (const TCryptoFixture& F : CryptoFixtures) {
    SCOPED_TRACE(F.File);
    {
      // No password yet: asked at once; a wrong answer is asked about again.
      TReaderArchiver A;
      A.OpenFile(CryptoPath(F.File));
      A.Prompts.Push(TPasswordAnswer{AWByteString("not-it")});
      A.Prompts.Push(TPasswordAnswer{AWByteString(F.Password)});
      EXPECT_TRUE(A.ReadOk(0) == (F.Empty ? std::string() : Plain));
      ASSERT_EQ(A.Prompts.Questions().size(), 2u);
      EXPECT_EQ(A.Prompts.Questions()[0].Kind, TPromptKind::Password);
      // The second question says the first answer was wrong, naming the entry as the caption.
      const std::string Caption = Utf16ToUtf8(A.Prompts.Questions()[0].Text);
      ASSERT_EQ(Caption.rfind("Password for \"", 0), 0u);
      const std::string Name = Caption.substr(14, Caption.size() - 15);
      EXPECT_TRUE(A.Prompts.Questions()[0].Notice.empty());
      EXPECT_EQ(Utf16ToUtf8(A.Prompts.Questions()[1].Notice),
                "Wrong password for " + Name + "; try again.");
      EXPECT_EQ(A.Password(), F.Password);
      // The password that worked stays for the next entry: no more questions.
      EXPECT_TRUE(A.ReadOk(0) == (F.Empty ? std::string() : Plain));
      EXPECT_EQ(A.Prompts.Questions().size(), 2u);
    }
    {
      // Cancelled: skipped, nothing written, no error, the password left alone.
      TReaderArchiver A;
      A.OpenFile(CryptoPath(F.File));
      A.SetPassword("wrong");
      A.Prompts.Push(TPasswordAnswer{std::nullopt});
      std::string Out = "x";
      EXPECT_EQ(A.Read(0, Out), 0);
      EXPECT_EQ(Out, "");
      EXPECT_TRUE(A.Context().FSkipFile);
      EXPECT_EQ(A.Password(), "wrong");
      ASSERT_EQ(A.Prompts.Questions().size(), 1u);
      // A password set beforehand that does not fit was not typed wrong by anybody.
      EXPECT_TRUE(A.Prompts.Questions()[0].Notice.empty());
    }
    {
      // Skip all: this entry and every later one that needs a password, unasked.
      TReaderArchiver A;
      A.OpenFile(CryptoPath(F.File));
      A.Prompts.Push(TPasswordAnswer{std::nullopt, true});
      std::string Out = "x";
      EXPECT_EQ(A.Read(0, Out), 0);
      EXPECT_TRUE(A.Context().FSkipFile);
      EXPECT_EQ(A.Read(0, Out), 0);
      EXPECT_TRUE(A.Context().FSkipFile);
      EXPECT_EQ(A.Prompts.Questions().size(), 1u);
    }
  }
}

TEST(EncryptedFixtures, HandlerIsCalledUntilItGivesTheRightPassword) {
  for (const char* File : {"7z-zipcrypto-stored.zip", "7z-aes256-deflated.zip"}) {
    SCOPED_TRACE(File);
    const std::string Right = std::string(File).find("aes") != std::string::npos ? "z7-aes256" : "z7-zipcrypto";
    TReaderArchiver A;
    A.OpenFile(CryptoPath(File));
    int Calls = 0;
    A.OnPassword = [&](TAWBaseArchiver&, const AWString& Name, AWByteString& NewPassword, bool& Skip) {
      EXPECT_EQ(Name, u"plain.txt");
      EXPECT_FALSE(Skip);
      // The same wrong password three times, then the right one.
      if (++Calls == 4) NewPassword = Right;
    };
    A.SetPassword("same-wrong");
    EXPECT_TRUE(A.ReadOk(0) == PlainText());
    EXPECT_EQ(Calls, 4);
    EXPECT_TRUE(A.Prompts.Questions().empty());
  }
}

// One changed byte in each part of an AES entry.
TEST(EncryptedDamage, AesDataAndCodeAreAuthenticated) {
  const std::string Good = FileBytes(CryptoPath("7z-aes256-deflated.zip"));
  const size_t Start = DataStart(Good);
  const size_t CodeEnd = CentralStart(Good);
  struct Case {
    const char* What;
    size_t At;
    int32_t Native;
    const char* Cause;  // nullptr: whichever check sees it first
  };
  const Case Cases[] = {
      {"salt", Start + 3, -1, nullptr},  // the right password no longer passes: asked, cancelled
      {"verifier", Start + 16, -1, nullptr},
      {"first data byte", Start + 18, 8, nullptr},
      {"middle of the data", Start + 18 + (CodeEnd - 10 - Start - 18) / 2, 8, nullptr},
      {"authentication code", CodeEnd - 1, 8, "authentication code mismatch"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    std::string Bytes = Good;
    Bytes[C.At] = static_cast<char>(Bytes[C.At] ^ 0x01);
    TReaderArchiver A;
    A.OpenBytes(Bytes);
    A.SetPassword("z7-aes256");
    if (C.Native < 0) A.Prompts.Push(TPasswordAnswer{std::nullopt});
    std::string Out;
    EXPECT_EQ(A.Read(0, Out), C.Native < 0 ? 0 : C.Native);
    if (C.Cause) {
      EXPECT_EQ(A.Message, CorruptMessage(C.Cause));
    }
    EXPECT_EQ(A.Prompts.Questions().size(), C.Native < 0 ? 1u : 0u);
  }
}

// AE-1 entries record the real CRC-32 and have it checked; AE-2 entries leave it out.
TEST(EncryptedDamage, CrcIsCheckedForAe1AndClassicOnly) {
  struct Case {
    const char* File;
    const char* Password;
    int32_t Native;
  };
  const Case Cases[] = {
      {"bsdtar-aes128.zip", "bt-aes128", 8},
      {"7z-aes128-deflated.zip", "z7-aes128", 0},
      {"7z-zipcrypto-stored.zip", "z7-zipcrypto", 8},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    std::string Bytes = FileBytes(CryptoPath(C.File));
    const size_t CrcAt = CentralStart(Bytes) + 16;
    Bytes[CrcAt] = static_cast<char>(Bytes[CrcAt] ^ 0x40);
    TReaderArchiver A;
    A.OpenBytes(Bytes);
    A.SetPassword(C.Password);
    std::string Out;
    EXPECT_EQ(A.Read(0, Out), C.Native);
    EXPECT_EQ(A.Message, C.Native == 0 ? "" : CorruptMessage("CRC mismatch"));
    EXPECT_TRUE(Out == PlainText());
  }
}

TEST(EncryptedLayouts, ClassicHeaderLongerThanTheEntryFails) {
  TZipBuilder B;
  TZipEntry E = ClassicEntry("short", "", "pw");
  E.Payload = E.Payload->substr(0, 8);
  B.Add(E);
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  A.SetPassword("pw");
  std::string Out;
  EXPECT_EQ(A.Read(0, Out), 8);
  EXPECT_EQ(A.Message, CorruptMessage("the data ends early"));
}

TEST(PasswordValid, AnswersForEveryFixtureWithoutAskingOrChangingThePassword) {
  for (const TCryptoFixture& F : CryptoFixtures) {
    SCOPED_TRACE(F.File);
    TReaderArchiver A;
    A.OpenFile(CryptoPath(F.File));
    A.SetPassword("kept");
    EXPECT_TRUE(A.IsFilePasswordValid(u"*", F.Password));
    EXPECT_FALSE(A.IsFilePasswordValid(u"*", "not-it"));
    EXPECT_FALSE(A.IsFilePasswordValid(u"*", ""));
    EXPECT_EQ(A.Password(), "kept");
    EXPECT_TRUE(A.Prompts.Questions().empty());
  }
}

TEST(PasswordValid, UnencryptedFirstMatchAndErrors) {
  const std::string Data = "secret content";
  TZipBuilder B;
  B.AddStored("plain.txt", "anything");
  B.Add(ClassicEntry("x1.txt", Data, "pw1"));
  B.Add(ClassicEntry("x2.txt", Data, "pw2"));
  TZipEntry Bzip = ClassicEntry("x3.bin", Data, "pw3");
  Bzip.Method = 12;
  B.Add(Bzip);
  TReaderArchiver A;

  try {
    A.IsFilePasswordValid(u"plain.txt", "");
    ADD_FAILURE();
  } catch (const EAWException& E) {
    EXPECT_EQ(E.NativeError, 13);
  }
  A.OpenBytes(B.Build());
  EXPECT_TRUE(A.IsFilePasswordValid(u"plain.txt", ""));
  EXPECT_TRUE(A.IsFilePasswordValid(u"plain.txt", "whatever"));
  // A mask matching several entries tests the first one.
  EXPECT_TRUE(A.IsFilePasswordValid(u"x*.txt", "pw1"));
  EXPECT_FALSE(A.IsFilePasswordValid(u"x*.txt", "pw2"));
  EXPECT_TRUE(A.IsFilePasswordValid(u"x2.txt", "pw2"));
  // Neither stored nor deflated: no password can be confirmed.
  EXPECT_FALSE(A.IsFilePasswordValid(u"x3.bin", "pw3"));
  try {
    A.IsFilePasswordValid(u"missing.txt", "pw1");
    ADD_FAILURE();
  } catch (const EAWException& E) {
    EXPECT_EQ(E.NativeError, 15);
  }
  EXPECT_TRUE(A.Prompts.Questions().empty());
  EXPECT_FALSE(A.Context().FSuppressPasswordEvent);
  EXPECT_EQ(A.Password(), "");
}

}  // namespace
}  // namespace arkwell::test
