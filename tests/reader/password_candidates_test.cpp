// One password, several byte strings: PasswordEncodings, the reader trying each of them (the
// one that worked first on the next entry), header checks that let a wrong encoding through,
// typed answers from the prompts, and IsFilePasswordValid.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/archiver/password_candidates.h"
#include "engine/codecs/classic_cipher.h"
#include "platform/codepage.h"
#include "tests/reader/reader_support.h"
#include "tests/support/encrypted_payload.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

// The ANSI/OEM pair a case needs. POSIX switches to it and back; Windows has its own pair, so
// a case that needs another one cannot run there.
class TCodePages {
 public:
  // Remembers the pages in effect before switching, so the destructor can put them back.
  // FAvailable is set from the pages actually in effect afterwards, not from the call's result,
  // because the switch may leave them unchanged.
  TCodePages(unsigned Ansi, unsigned Oem) : FAnsi(AnsiCodePage()), FOem(OemCodePage()) {
    FChanged = SetSystemCodePages(Ansi, Oem);
    FAvailable = AnsiCodePage() == Ansi && OemCodePage() == Oem;
  }
  // Restores only after a switch that reported success, so a case that could not run leaves the
  // system's pages untouched.
  ~TCodePages() {
    if (FChanged) SetSystemCodePages(FAnsi, FOem);
  }
  bool Available() const { return FAvailable; }

 private:
  unsigned FAnsi, FOem;
  bool FChanged = false, FAvailable = false;
};

// ---- PasswordEncodings ----

TEST(PasswordEncodings, EachPageThatHoldsTheTextOnce) {
  struct Case {
    const char* Name;
    std::string Password;
    unsigned Ansi, Oem;
    std::vector<std::string> Expected;
  };
  // Expected lists run UTF-8 first, then the ANSI bytes, then the OEM bytes. A page lacking any
  // character of the text drops out, and a page giving bytes already listed is not repeated, so
  // 1258/1258 yields two entries. Input that is not UTF-8 comes back alone, as given.
  const Case Cases[] = {
      {"ascii: one", "secret-42", 1252, 437, {"secret-42"}},
      {"empty: one", "", 1252, 437, {""}},
      {"latin-1 in 1252/437: three", "p\xC3\xA4ssw\xC3\xB6rd", 1252, 437,
       {"p\xC3\xA4ssw\xC3\xB6rd", "p\xE4ssw\xF6rd", "p\x84ssw\x94rd"}},
      {"latin-1 in 1251/866: pages lack it", "p\xC3\xA4ssw\xC3\xB6rd", 1251, 866, {"p\xC3\xA4ssw\xC3\xB6rd"}},
      {"cyrillic in 1252/437: utf-8 only", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", 1252, 437,
       {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"}},
      {"cyrillic in 1251/866: three", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", 1251, 866,
       {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "\xEF\xE0\xF0\xEE\xEB\xFC", "\xAF\xA0\xE0\xAE\xAB\xEC"}},
      {"cjk: utf-8 only", "\xE5\xAF\x86\xE7\xA0\x81", 1252, 437, {"\xE5\xAF\x86\xE7\xA0\x81"}},
      {"beyond the BMP: utf-8 only", "\xF0\x9F\x94\x91key", 1252, 437, {"\xF0\x9F\x94\x91key"}},
      // 1252 and 437 turn U+0100 into "A": that would be another password.
      {"best fit is no match", "\xC4\x80nna", 1252, 437, {"\xC4\x80nna"}},
      {"same bytes in both pages: once", "voil\xC3\xA0", 1258, 1258, {"voil\xC3\xA0", "voil\xE0"}},
      {"not utf-8: as it is", "p\xE4ss", 1252, 437, {"p\xE4ss"}},
  };
  // Ran counts the cases whose pages could be set, so the test reports a skip only when none of
  // them ran.
  int Ran = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCodePages Pages(C.Ansi, C.Oem);
    if (!Pages.Available()) continue;
    ++Ran;
    EXPECT_EQ(PasswordEncodings(C.Password), C.Expected);
  }
  if (Ran == 0) GTEST_SKIP() << "the system's code pages are none of the cases'";
}

TEST(PasswordEncodings, CandidatesRememberThePreferredOne) {
  TCodePages Pages(1252, 437);
  if (!Pages.Available()) GTEST_SKIP() << "needs code pages 1252/437";
  const std::string Text = "p\xC3\xA4ss";
  TAWPasswordCandidates C;
  EXPECT_EQ(C.For(Text), (std::vector<std::string>{Text, "p\xE4ss", "p\x84ss"}));
  // Prefer(2) moves the third candidate to the front and keeps the others in order: {Text,
  // "p\xE4ss", "p\x84ss"} becomes {"p\x84ss", Text, "p\xE4ss"}.
  C.Prefer(2);
  EXPECT_EQ(C.For(Text), (std::vector<std::string>{"p\x84ss", Text, "p\xE4ss"}));
  // Another password starts over in the plain order.
  EXPECT_EQ(C.For("other"), std::vector<std::string>{"other"});
  // Coming back to the first text after another one gives the plain order again, so the preference
  // does not survive a change of password.
  EXPECT_EQ(C.For(Text).front(), Text);
}

// ---- The reader ----

// reader_support.h and zip_writer.h both define a Crc32Of; mingw's linker refuses the pair
// once a test calls it out of line.
uint32_t CrcOf(const std::string& Data) {
  // Presets the register to all ones and complements the result, giving the CRC-32 that a zip
  // header records for Data.
  return ~UpdateCrc32(0xFFFFFFFF, Data.data(), static_cast<int32_t>(Data.size()));
}

enum class TEncoding { Utf8, Ansi, Oem };
enum class TCipher { Classic, Aes };

// Reaches the ANSI and OEM bytes through UTF-16, using whichever pages TCodePages has put in
// effect. The return after the switch only covers compilers that see a path out of it.
std::string Encoded(const std::string& Utf8, TEncoding E) {
  switch (E) {
    case TEncoding::Utf8: return Utf8;
    case TEncoding::Ansi: return Utf16ToAnsi(Utf8ToUtf16(Utf8));
    case TEncoding::Oem: return Utf16ToOem(Utf8ToUtf16(Utf8));
  }
  return Utf8;
}

// Bit 0 of the general purpose flags marks the entry encrypted. The AES branch sets method 99 and
// extract version 51, and writes the same extra block to both the local and the central header.
TZipEntry EncryptedEntry(const std::string& Name, const std::string& Data, const std::string& Password,
                         TCipher Cipher) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Flags = 1;
  if (Cipher == TCipher::Classic) {
    E.Payload = ClassicPayload(Password, Data, CrcOf(Data));
  } else {
    E.Method = 99;
    E.ExtractVersion = 51;
    E.CentralExtra = E.LocalExtra = AesBlock(2, 3, 0);
    E.Central.Crc = E.Local.Crc = 0;  // AE-2 leaves the CRC out
    E.Payload = AESPayload(Password, Data);
  }
  return E;
}

// Whether Password passes the header check of E's payload.
bool PassesHeader(const TZipEntry& E, const AWByteString& Password, TCipher Cipher) {
  // For the classic cipher the check receives the entry's CRC, DOS time and flags along with the
  // 12-byte header at the start of the payload.
  const auto* Payload = reinterpret_cast<const uint8_t*>(E.Payload->data());
  if (Cipher == TCipher::Classic) {
    TClassicKeys Keys;
    return CheckClassicHeaderBytes(Payload, Password, Keys, CrcOf(E.Data), E.DosTime, E.Flags);
  }
  // For a 256-bit key the first 18 payload bytes are the 16-byte salt and the 2-byte verifier. The
  // stream is rewound to 0 so the transform loads them from the start, and the key is derived from
  // Password before the check.
  TMemoryStream Start;
  Start.WriteBuffer(Payload, 18);
  Start.SetPosition(0);
  TAESCryptoTransform T(256, 2, 0);
  TDirItem Item;
  T.Initialize(TCryptoTransformMode::Decryption, Item);
  T.GenerateKey(Password);
  T.LoadFileStorageStartBlock(Start, 0);
  return T.CheckPassword(Password, Item);
}

// The same, but with a header that none of Wrong's encodings passes: by chance one would (1 in
// 256 for classic, 65 536 for AES), and the entry would fail on its CRC or code instead of
// being asked about again.
TZipEntry EncryptedEntryRefusing(const std::string& Name, const std::string& Data, const std::string& Password,
                                 TCipher Cipher, const std::string& Wrong) {
  // The encodings are computed once for all draws. Each draw builds the entry again, so its header
  // differs by chance, and 100 draws that all let a wrong encoding pass are practically
  // impossible. If it happens anyway, a failure is recorded and the test still gets an entry.
  const std::vector<AWByteString> Candidates = PasswordEncodings(Wrong);
  for (int Draw = 0; Draw < 100; ++Draw) {
    TZipEntry E = EncryptedEntry(Name, Data, Password, Cipher);
    if (std::none_of(Candidates.begin(), Candidates.end(),
                     [&](const AWByteString& C) { return PassesHeader(E, C, Cipher); }))
      return E;
  }
  ADD_FAILURE() << "every header let a wrong password pass";
  return EncryptedEntry(Name, Data, Password, Cipher);
}

// Text is what SetPassword or a prompt receives. The archive is encrypted with Encoded(Text,
// MadeWith) under the case's pages, so the reader must find those bytes among its candidates.
struct TPasswordCase {
  const char* Name;
  const char* Text;  // UTF-8, as a user gives it
  unsigned Ansi, Oem;
  TEncoding MadeWith;  // the bytes the archive's maker used
};

// The pages in each case decide which bytes Ansi and Oem stand for. The 850 case checks an OEM
// page other than 437, and the Cyrillic cases use 1251/866, since 1252/437 cannot hold them.
const TPasswordCase PasswordCases[] = {
    {"ascii", "secret-42", 1252, 437, TEncoding::Utf8},
    {"latin-1 as utf-8 (Info-ZIP, bsdtar, 7-Zip AES)", "p\xC3\xA4ssw\xC3\xB6rd", 1252, 437, TEncoding::Utf8},
    {"latin-1 in 1252 (Windows tools)", "p\xC3\xA4ssw\xC3\xB6rd", 1252, 437, TEncoding::Ansi},
    {"latin-1 in 437 (DOS tools)", "p\xC3\xA4ssw\xC3\xB6rd", 1252, 437, TEncoding::Oem},
    {"latin-1 in 850", "p\xC3\xA4ssw\xC3\xB6rd", 1252, 850, TEncoding::Oem},
    {"cyrillic as utf-8", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", 1252, 437, TEncoding::Utf8},
    {"cyrillic in 1251", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", 1251, 866, TEncoding::Ansi},
    {"cyrillic in 866", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", 1251, 866, TEncoding::Oem},
    {"cjk as utf-8", "\xE5\xAF\x86\xE7\xA0\x81", 1252, 437, TEncoding::Utf8},
    {"beyond the BMP as utf-8", "\xF0\x9F\x94\x91key", 1252, 437, TEncoding::Utf8},
};

TEST(PasswordCandidates, TextOpensEntriesMadeInEachEncodingWithoutAsking) {
  const std::string Data = "the plain text of the entry\n";
  int Ran = 0;
  for (const TPasswordCase& C : PasswordCases)
    for (TCipher Cipher : {TCipher::Classic, TCipher::Aes}) {
      SCOPED_TRACE(std::string(C.Name) + (Cipher == TCipher::Aes ? ", AES-256" : ", classic"));
      // Pages is set inside the loop body and restored when it goes out of scope, before the next
      // case sets its own.
      TCodePages Pages(C.Ansi, C.Oem);
      if (!Pages.Available()) continue;
      ++Ran;
      TZipBuilder B;
      B.Add(EncryptedEntry("a.txt", Data, Encoded(C.Text, C.MadeWith), Cipher));
      TReaderArchiver A;
      A.OpenBytes(B.Build());
      A.SetPassword(C.Text);
      EXPECT_EQ(A.ReadOk(0), Data);
      EXPECT_TRUE(A.Prompts.Questions().empty());
      EXPECT_EQ(A.Password(), C.Text);  // the property keeps what was given
    }
  if (Ran == 0) GTEST_SKIP() << "the system's code pages are none of the cases'";
}

TEST(PasswordCandidates, WrongTextIsAskedAgainThenTheEntrySkipped) {
  const std::string Data = "secret";
  for (const TPasswordCase& C : PasswordCases)
    for (TCipher Cipher : {TCipher::Classic, TCipher::Aes}) {
      SCOPED_TRACE(std::string(C.Name) + (Cipher == TCipher::Aes ? ", AES-256" : ", classic"));
      TCodePages Pages(C.Ansi, C.Oem);
      if (!Pages.Available()) continue;
      // Appending x gives a password none of whose encodings is right, and EncryptedEntryRefusing
      // makes sure none passes the header by chance, so the reader must ask. The single pushed
      // answer cancels, which gives result 0, no output and FSkipFile.
      const std::string Wrong = std::string(C.Text) + "x";
      TZipBuilder B;
      B.Add(EncryptedEntryRefusing("a.txt", Data, Encoded(C.Text, C.MadeWith), Cipher, Wrong));
      TReaderArchiver A;
      A.OpenBytes(B.Build());
      A.SetPassword(Wrong);
      A.Prompts.Push(TPasswordAnswer{std::nullopt});
      std::string Out;
      EXPECT_EQ(A.Read(0, Out), 0);
      EXPECT_EQ(Out, "");
      EXPECT_TRUE(A.Context().FSkipFile);
      EXPECT_EQ(A.Prompts.Questions().size(), 1u);
    }
}

// The window's dialog and the terminal hand their text over as TypedPassword makes it.
TEST(PasswordCandidates, TypedAnswersOpenEveryEncoding) {
  const std::string Data = "typed";
  int Ran = 0;
  for (const TPasswordCase& C : PasswordCases) {
    SCOPED_TRACE(C.Name);
    TCodePages Pages(C.Ansi, C.Oem);
    if (!Pages.Available()) continue;
    ++Ran;
    TZipBuilder B;
    // Both entries refuse every encoding of "wrong", so the first typed answer is rejected on
    // entry a and asked about again. The second typed answer then serves entry b too, which is why
    // exactly two questions are asked and no answers remain.
    B.Add(EncryptedEntryRefusing("a.txt", Data, Encoded(C.Text, C.MadeWith), TCipher::Classic, "wrong"));
    B.Add(EncryptedEntryRefusing("b.txt", Data, Encoded(C.Text, C.MadeWith), TCipher::Aes, "wrong"));
    TReaderArchiver A;
    A.OpenBytes(B.Build());
    A.Prompts.Push(TPasswordAnswer::Typed(u"wrong"));
    A.Prompts.Push(TPasswordAnswer::Typed(Utf8ToUtf16(C.Text)));
    EXPECT_EQ(A.ReadOk(0), Data);
    EXPECT_EQ(A.ReadOk(1), Data);  // no question for the second entry
    EXPECT_EQ(A.Prompts.Questions().size(), 2u);
    EXPECT_EQ(A.Prompts.Remaining(), 0u);
  }
  if (Ran == 0) GTEST_SKIP() << "the system's code pages are none of the cases'";
}

// Exposes the candidates, to see which one is tried first.
class TCandidateArchiver : public TReaderArchiver {
 public:
  // The front of the candidate list for the current password is the encoding the reader will try
  // first.
  std::string FirstCandidate() { return FPasswordCandidates.For(Password()).front(); }
};

TEST(PasswordCandidates, TheOneThatWorkedIsTriedFirstOnTheNextEntry) {
  TCodePages Pages(1252, 437);
  if (!Pages.Available()) GTEST_SKIP() << "needs code pages 1252/437";
  const std::string Text = "p\xC3\xA4ssw\xC3\xB6rd";
  TZipBuilder B;
  B.Add(EncryptedEntry("oem.txt", "1", Encoded(Text, TEncoding::Oem), TCipher::Classic));
  B.Add(EncryptedEntry("ansi.txt", "2", Encoded(Text, TEncoding::Ansi), TCipher::Aes));
  B.Add(EncryptedEntry("utf8.txt", "3", Text, TCipher::Classic));
  TCandidateArchiver A;
  A.OpenBytes(B.Build());
  A.SetPassword(Text);
  // Before any read the UTF-8 text leads. Each successful read moves the encoding that opened its
  // entry to the front, across both ciphers, and the last entry, made with the UTF-8 text, puts
  // that text first again.
  EXPECT_EQ(A.FirstCandidate(), Text);
  EXPECT_EQ(A.ReadOk(0), "1");
  EXPECT_EQ(A.FirstCandidate(), Encoded(Text, TEncoding::Oem));
  EXPECT_EQ(A.ReadOk(1), "2");
  EXPECT_EQ(A.FirstCandidate(), Encoded(Text, TEncoding::Ansi));
  EXPECT_EQ(A.ReadOk(2), "3");
  EXPECT_EQ(A.FirstCandidate(), Text);
  EXPECT_TRUE(A.Prompts.Questions().empty());
}

// A classic entry made with RightBytes whose 12-byte header WrongBytes passes too (1 time in
// 256 by chance; drawn until it happens).
TZipEntry EntryThatLetsAnotherPasswordPass(const std::string& Data, const std::string& RightBytes,
                                           const std::string& WrongBytes) {
  // E is built once for its name, time and flags, and only its payload is redrawn. Passing is
  // expected about once in 256 draws; if no draw passes, the failure is recorded and E is returned
  // with its last payload.
  TZipEntry E = EncryptedEntry("a.txt", Data, RightBytes, TCipher::Classic);
  for (int Draw = 0; Draw < 100000; ++Draw) {
    E.Payload = ClassicPayload(RightBytes, Data, CrcOf(Data));
    TClassicKeys Keys;
    if (CheckClassicHeaderBytes(reinterpret_cast<const uint8_t*>(E.Payload->data()), WrongBytes, Keys,
                                CrcOf(Data), E.DosTime, E.Flags))
      return E;
  }
  ADD_FAILURE() << "no header let the other password pass";
  return E;
}

TEST(PasswordCandidates, WhenSeveralPassTheHeaderTheDataDecides) {
  TCodePages Pages(1252, 437);
  if (!Pages.Available()) GTEST_SKIP() << "needs code pages 1252/437";
  const std::string Text = "p\xC3\xA4ssw\xC3\xB6rd";
  std::string Data;
  for (int I = 0; I < 3000; ++I) Data += "line " + std::to_string(I) + "\n";
  struct Case {
    const char* Name;
    TEncoding Right, Wrong;  // the wrong one comes first among the candidates, or later
  };
  // With both Right and Wrong passing the header, only the decrypted data can tell them apart. The
  // first two cases put Wrong before Right in the candidate order (UTF-8, ANSI, OEM); the third
  // puts it after.
  const Case Cases[] = {
      {"utf-8 passes, 1252 is right", TEncoding::Ansi, TEncoding::Utf8},
      {"1252 passes, 437 is right", TEncoding::Oem, TEncoding::Ansi},
      {"437 passes, utf-8 is right", TEncoding::Utf8, TEncoding::Oem},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TZipBuilder B;
    B.Add(EntryThatLetsAnotherPasswordPass(Data, Encoded(Text, C.Right), Encoded(Text, C.Wrong)));
    TCandidateArchiver A;
    A.OpenBytes(B.Build());
    A.SetPassword(Text);
    EXPECT_TRUE(A.ReadOk(0) == Data);
    // The reader ends up preferring Right, not the Wrong bytes that also passed the header, and
    // IsFilePasswordValid reaches the same answer.
    EXPECT_EQ(A.FirstCandidate(), Encoded(Text, C.Right));
    EXPECT_TRUE(A.Prompts.Questions().empty());
    EXPECT_TRUE(A.IsFilePasswordValid(u"a.txt", Text));
  }
}

TEST(PasswordCandidates, PasswordValidTriesEveryEncodingAndChangesNothing) {
  const std::string Data = "checked";
  int Ran = 0;
  for (const TPasswordCase& C : PasswordCases)
    for (TCipher Cipher : {TCipher::Classic, TCipher::Aes}) {
      SCOPED_TRACE(std::string(C.Name) + (Cipher == TCipher::Aes ? ", AES-256" : ", classic"));
      TCodePages Pages(C.Ansi, C.Oem);
      if (!Pages.Available()) continue;
      ++Ran;
      TZipBuilder B;
      B.Add(EncryptedEntry("a.txt", Data, Encoded(C.Text, C.MadeWith), Cipher));
      TCandidateArchiver A;
      A.OpenBytes(B.Build());
      // Setting "kept" beforehand shows that IsFilePasswordValid changes neither the password nor
      // which candidate comes first, whatever encodings it tried.
      A.SetPassword("kept");
      EXPECT_TRUE(A.IsFilePasswordValid(u"a.txt", C.Text));
      EXPECT_FALSE(A.IsFilePasswordValid(u"a.txt", std::string(C.Text) + "x"));
      EXPECT_EQ(A.Password(), "kept");
      EXPECT_EQ(A.FirstCandidate(), "kept");
      EXPECT_TRUE(A.Prompts.Questions().empty());
    }
  if (Ran == 0) GTEST_SKIP() << "the system's code pages are none of the cases'";
}

}  // namespace
}  // namespace arkwell::test
