// Code page conversions: OEM <-> ANSI in place, UTF-16 <-> ANSI and OEM with Windows' best
// fits, choosing the pages on POSIX, and (on Windows) the built-in tables against the system.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/codepage_tables.h"

namespace arkwell {
namespace {

using namespace std::string_literals;

std::string Hex(std::string_view Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string Out;
  for (unsigned char C : Bytes) {
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
    Out += ' ';
  }
  return Out;
}

std::string Hex(std::u16string_view Text) {
  std::string Out;
  char Buf[8];
  for (char16_t C : Text) {
    std::snprintf(Buf, sizeof Buf, "%04X ", static_cast<unsigned>(C));
    Out += Buf;
  }
  return Out;
}

// On POSIX chooses the pair; on Windows the system must already use it (cases for other
// pairs are left out there).
bool UsePair(unsigned Ansi, unsigned Oem) {
  return SetSystemCodePages(Ansi, Oem) || (AnsiCodePage() == Ansi && OemCodePage() == Oem);
}

// Puts back the pair in use before the test.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FAnsi = AnsiCodePage();
    FOem = OemCodePage();
  }
  void TearDown() override { SetSystemCodePages(FAnsi, FOem); }

 private:
  unsigned FAnsi = 0;
  unsigned FOem = 0;
};

enum class TDirection { OemToAnsi, AnsiToOem };

struct TInPlaceCase {
  unsigned Ansi;
  unsigned Oem;
  TDirection Direction;
  std::string In;
  std::string Out;
};

TEST_F(CodePageTest, InPlaceConversionKeepsLengthAndStopsAtZero) {
  const TInPlaceCase Cases[] = {
      // 1252/437: the DOS letters and their Windows forms.
      {1252, 437, TDirection::OemToAnsi, "\x81", "\xFC"},  // u umlaut
      {1252, 437, TDirection::OemToAnsi, "Caf\x82.txt", "Caf\xE9.txt"},
      // Characters 1252 lacks take Windows' best fit: box drawing, Greek alpha.
      {1252, 437, TDirection::OemToAnsi, "\xB3\xC4\xDA", "\xA6-+"},
      {1252, 437, TDirection::OemToAnsi, "\xE0", "a"},
      // DOS glyph bytes below 0x20 are control characters here, not pictures.
      {1252, 437, TDirection::OemToAnsi, "\x01\x15", "\x01\x15"},
      {1252, 437, TDirection::OemToAnsi, "A\x81\0\x81\xB3"s, "A\xFC\0\x81\xB3"s},
      {1252, 437, TDirection::OemToAnsi, "\0\x81"s, "\0\x81"s},
      {1252, 437, TDirection::OemToAnsi, "", ""},
      {1252, 437, TDirection::AnsiToOem, "\xFC", "\x81"},
      {1252, 437, TDirection::AnsiToOem, "Caf\xE9.txt", "Caf\x82.txt"},
      // Not a round trip: 1252's broken bar goes to a half block, the euro has no form.
      {1252, 437, TDirection::AnsiToOem, "\xA6\x80\xC0\x8A", "\xDD?AS"},
      {1252, 437, TDirection::AnsiToOem, "\xA7\xB6", "\x15\x14"},
      {1252, 437, TDirection::AnsiToOem, "x\0\xFC"s, "x\0\xFC"s},
      // Other locales' pairs.
      {1251, 866, TDirection::OemToAnsi, "\x80\x9F\xF0\xB3", "\xC0\xDF\xA8\xA6"},
      {1251, 866, TDirection::AnsiToOem, "\xC0\xDF\xA8\x80", "\x80\x9F\xF0?"},
      {1250, 852, TDirection::OemToAnsi, "\xA5\x88\xB3", "\xB9\xB3-"},
      {1250, 852, TDirection::AnsiToOem, "\xB9\xB3", "\xA5\x88"},
  };
  int Run = 0;
  for (const auto& C : Cases) {
    if (!UsePair(C.Ansi, C.Oem)) continue;
    ++Run;
    std::string Bytes = C.In;
    if (C.Direction == TDirection::OemToAnsi)
      OemToAnsiInPlace(Bytes);
    else
      AnsiToOemInPlace(Bytes);
    EXPECT_EQ(Hex(Bytes), Hex(C.Out)) << C.Ansi << "/" << C.Oem << " from " << Hex(C.In);
  }
  if (Run == 0) GTEST_SKIP() << "no case for the system's code pages";
}

struct TTextCase {
  unsigned Ansi;
  unsigned Oem;
  std::u16string Text;
  std::string Ansi16;  // Utf16ToAnsi(Text)
  std::string Oem16;   // Utf16ToOem(Text)
};

TEST_F(CodePageTest, Utf16ToCodePageUsesBestFitThenDefault) {
  const TTextCase Cases[] = {
      {1252, 437, u"Caf\u00E9", "Caf\xE9", "Caf\x82"},
      {1252, 437, u"\u20AC", "\x80", "?"},                 // euro: only 1252 has it
      {1252, 437, u"\u2502", "\xA6", "\xB3"},              // box drawing: only 437 has it
      {1252, 437, u"\u0100\u0142\u0141", "AlL", "AlL"},    // Latin Extended: best fit
      {1252, 437, u"\u4E2D", "?", "?"},                    // no form, no best fit
      {1252, 437, u"\U0001F600", "??", "??"},              // beyond the BMP: one '?' per unit
      {1252, 437, u"a\xD800" u"b", "a?b", "a?b"},          // lone surrogate
      {1252, 437, u"\xFF21\xFF42", "Ab", "Ab"},            // full-width forms
      {1252, 437, u"a\0b"s, "a\0b"s, "a\0b"s},             // zero passes through
      {1251, 866, u"\u042F\u0451", "\xDF\xB8", "\x9F\xF1"},
      {1251, 866, u"\u00E9", "e", "e"},
      {1250, 852, u"\u0105\u00E9\u20AC", "\xB9\xE9\x80", "\xA5\x82?"},
  };
  int Run = 0;
  for (const auto& C : Cases) {
    if (!UsePair(C.Ansi, C.Oem)) continue;
    ++Run;
    EXPECT_EQ(Hex(Utf16ToAnsi(C.Text)), Hex(C.Ansi16)) << C.Ansi << ": " << Hex(C.Text);
    EXPECT_EQ(Hex(Utf16ToOem(C.Text)), Hex(C.Oem16)) << C.Oem << ": " << Hex(C.Text);
  }
  if (Run == 0) GTEST_SKIP() << "no case for the system's code pages";
}

struct TDecodeCase {
  unsigned Ansi;
  unsigned Oem;
  std::string Bytes;
  std::u16string FromAnsi;
  std::u16string FromOem;
};

TEST_F(CodePageTest, CodePageToUtf16) {
  const TDecodeCase Cases[] = {
      {1252, 437, "\x81", u"\u0081", u"\u00FC"},  // 1252 leaves 0x81 undefined: Windows passes it
      {1252, 437, "\x80\xB3", u"\u20AC\u00B3", u"\u00C7\u2502"},
      {1252, 437, "\x01\x7F", u"\x01\x7F", u"\x01\x7F"},
      {1252, 437, "a\0b"s, u"a\0b"s, u"a\0b"s},
      {1252, 437, "", u"", u""},
      {1251, 866, "\xC0\x80", u"\u0410\u0402", u"\u2514\u0410"},
  };
  int Run = 0;
  for (const auto& C : Cases) {
    if (!UsePair(C.Ansi, C.Oem)) continue;
    ++Run;
    EXPECT_EQ(Hex(AnsiToUtf16(C.Bytes)), Hex(C.FromAnsi)) << C.Ansi << ": " << Hex(C.Bytes);
    EXPECT_EQ(Hex(OemToUtf16(C.Bytes)), Hex(C.FromOem)) << C.Oem << ": " << Hex(C.Bytes);
  }
  if (Run == 0) GTEST_SKIP() << "no case for the system's code pages";
}

// Any page by number, straight to UTF-16 and back, whichever pair the system uses: the
// single-byte pages, the double-byte ones (a 0x5C trail byte is no backslash) and UTF-8.
TEST(CodePageByNumber, StraightToUtf16AndBack) {
  struct TCase {
    unsigned CodePage;
    std::string Bytes;
    std::u16string Text;
  };
  const TCase Cases[] = {
      {437, "\xB0\x80\xE0", u"\u2591\u00C7\u03B1"},
      {850, "\xD0\x9B", u"\u00F0\u00F8"},
      {852, "\xA6\x85", u"\u017D\u016F"},
      {866, "\xF0\xF1\x8F", u"\u0401\u0451\u041F"},
      {1250, "\x8E\xF9", u"\u017D\u016F"},
      {1251, "\xCF\xA8", u"\u041F\u0401"},
      {1252, "\x80\xE9", u"\u20AC\u00E9"},
      {932, "\xB1\xB2\x95\x5C\x5C", u"\uFF71\uFF72\u8868\\"},
      {936, "\xD6\xD0\x80", u"\u4E2D\u20AC"},
      {949, "\xC7\xD1" "a", u"\uD55Ca"},
      {950, "\xC5\xE9", u"\u9AD4"},
      {65001, "\xC3\xB1\xF0\x9F\x98\x80", u"\u00F1\U0001F600"},
      {932, "", u""},
  };
  for (const auto& C : Cases) {
    ASSERT_TRUE(CodePageAvailable(C.CodePage)) << C.CodePage;
    EXPECT_EQ(Hex(CodePageToUtf16(C.CodePage, C.Bytes)), Hex(C.Text)) << C.CodePage;
    EXPECT_EQ(Hex(Utf16ToCodePage(C.CodePage, C.Text)), Hex(C.Bytes)) << C.CodePage;
  }
  // A character the page lacks does not come back as itself.
  EXPECT_NE(CodePageToUtf16(932, Utf16ToCodePage(932, u"\u00D1")), u"\u00D1");
  EXPECT_NE(CodePageToUtf16(866, Utf16ToCodePage(866, u"\u00D1")), u"\u00D1");
  EXPECT_FALSE(CodePageAvailable(9999));
  EXPECT_FALSE(CodePageAvailable(0));
  EXPECT_FALSE(CodePageAvailable(1200));  // UTF-16: no page of name bytes
}

#ifndef _WIN32
// On POSIX bytes a page does not define, and sequences cut off, become U+FFFD, one per byte
// passed over; what follows them still converts. (Windows gives the page's default character.)
TEST(CodePageByNumber, UndefinedBytesBecomeReplacementCharacters) {
  struct TCase {
    unsigned CodePage;
    std::string Bytes;
    std::u16string Text;
  };
  const TCase Cases[] = {
      {932, "a\x82", u"a\uFFFD"},
      {932, "\xA0\x82\xCC", u"\uFFFD\u306E"},
      {949, "\xC7", u"\uFFFD"},
      {65001, "\xA5" "and", u"\uFFFDand"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Hex(CodePageToUtf16(C.CodePage, C.Bytes)), Hex(C.Text)) << C.CodePage << ": " << Hex(C.Bytes);
  // Towards a double-byte page a missing character becomes '?', a pair beyond the BMP one '?'.
  EXPECT_EQ(Utf16ToCodePage(932, u"a\u00D1\U0001F600b"), "a??b");
}
#endif

// The tables and the conversion by number agree on every byte of every built-in page: on
// Windows this holds the tables against the system's conversions of pages beyond its own pair.
TEST(CodePageByNumber, BuiltInPagesMatchTheirTables) {
  std::string All(255, '\0');
  for (unsigned B = 1; B < 256; ++B) All[B - 1] = static_cast<char>(B);
  for (unsigned Cp : {437u, 850u, 852u, 866u, 1250u, 1251u, 1252u}) {
    const TCodePageTable* Table = FindCodePageTable(Cp);
    ASSERT_NE(Table, nullptr) << Cp;
    EXPECT_EQ(Hex(CodePageToUtf16(Cp, All)), Hex(TableToUtf16(*Table, All))) << Cp;
  }
}

TEST_F(CodePageTest, SetSystemCodePagesSwitchesPairOrRefuses) {
#ifdef _WIN32
  const unsigned Ansi = AnsiCodePage();
  const unsigned Oem = OemCodePage();
  EXPECT_FALSE(SetSystemCodePages(1251, 866));
  EXPECT_EQ(AnsiCodePage(), Ansi);
  EXPECT_EQ(OemCodePage(), Oem);
#else
  ASSERT_TRUE(SetSystemCodePages(1252, 437));
  EXPECT_EQ(AnsiToUtf16("\xC0"), u"\u00C0");
  ASSERT_TRUE(SetSystemCodePages(1251, 866));
  EXPECT_EQ(AnsiCodePage(), 1251u);
  EXPECT_EQ(OemCodePage(), 866u);
  EXPECT_EQ(AnsiToUtf16("\xC0"), u"\u0410");
  std::string Name = "\x8F\xE0\xA8\xA2\xA5\xE2";  // "Privet" in 866
  OemToAnsiInPlace(Name);
  EXPECT_EQ(Hex(Name), Hex("\xCF\xF0\xE8\xE2\xE5\xF2"));

  // Pairs no Windows locale uses are refused and leave the pair in use alone.
  const std::pair<unsigned, unsigned> Refused[] = {
      {1252, 866}, {866, 1251}, {1251, 437}, {9999, 437}, {1252, 0}, {0, 0}, {65001, 437}};
  for (const auto& [A, O] : Refused) {
    EXPECT_FALSE(SetSystemCodePages(A, O)) << A << "/" << O;
    EXPECT_EQ(AnsiCodePage(), 1251u);
    EXPECT_EQ(OemCodePage(), 866u);
  }
  EXPECT_EQ(AnsiToUtf16("\xC0"), u"\u0410");
#endif
}

struct TSettingCase {
  const char* Ansi;
  const char* Oem;
  unsigned WantAnsi;  // 0: refused
  unsigned WantOem;
};

TEST(CodePageSettings, ChooseCodePagePair) {
  const TSettingCase Cases[] = {
      {nullptr, nullptr, 1252, 437},
      {"", "", 1252, 437},
      {"1251", nullptr, 1251, 866},  // one page alone takes its locale partner
      {nullptr, "850", 1252, 850},
      {"1250", "852", 1250, 852},
      {"1252", "850", 1252, 850},
      {"1252", "866", 0, 0},  // no locale uses that pair
      {"437", nullptr, 0, 0},
      {"1251x", nullptr, 0, 0},
      {" 1251", nullptr, 0, 0},
      {"-1", nullptr, 0, 0},
      {"0", nullptr, 0, 0},
      {"99999999999999", nullptr, 0, 0},
      {"1252", "cp437", 0, 0},
  };
  for (const auto& C : Cases) {
    const TCodePagePair* Pair = ChooseCodePagePair(C.Ansi, C.Oem);
    const std::string What = std::string(C.Ansi ? C.Ansi : "(unset)") + " / " +
                             (C.Oem ? C.Oem : "(unset)");
    if (C.WantAnsi == 0) {
      EXPECT_EQ(Pair, nullptr) << What;
    } else {
      ASSERT_NE(Pair, nullptr) << What;
      EXPECT_EQ(Pair->Ansi, C.WantAnsi) << What;
      EXPECT_EQ(Pair->Oem, C.WantOem) << What;
    }
  }
}

// Every byte of every built-in page comes back from UTF-16 as itself, and every pair's pages
// are built in: the reverse lookup and the best-fit data must not override an exact form.
TEST(CodePageTables, EveryByteRoundTripsOnEveryPage) {
  const unsigned Pages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
                            437, 720,  737,  775,  850,  852,  855,  857,  862,  866};
  std::string All(256, '\0');
  for (unsigned B = 0; B < 256; ++B) All[B] = static_cast<char>(B);
  for (unsigned Cp : Pages) {
    const TCodePageTable* Table = FindCodePageTable(Cp);
    ASSERT_NE(Table, nullptr) << Cp;
    EXPECT_EQ(Hex(TableFromUtf16(*Table, TableToUtf16(*Table, All))), Hex(All)) << Cp;
    EXPECT_EQ(TableFromUtf16(*Table, u"\uFFFF\U0001F600"), "???") << Cp;
  }
  EXPECT_EQ(FindCodePageTable(65001), nullptr);
}

// Windows only: the built-in tables must give what the system gives for its own pair, so
// that POSIX builds write the same names. Fails when the tables are stale or mis-generated.
TEST(CodePageTables, MatchTheSystemsConversions) {
#ifndef _WIN32
  GTEST_SKIP() << "needs Windows' own conversions";
#else
  const TCodePagePair* Pair = FindCodePagePair(AnsiCodePage(), OemCodePage());
  if (Pair == nullptr)
    GTEST_SKIP() << "no built-in pair for " << AnsiCodePage() << "/" << OemCodePage();
  const TCodePageTable& Ansi = *FindCodePageTable(Pair->Ansi);
  const TCodePageTable& Oem = *FindCodePageTable(Pair->Oem);

  std::string Bytes(255, '\0');
  for (unsigned B = 1; B < 256; ++B) Bytes[B - 1] = static_cast<char>(B);
  EXPECT_EQ(Hex(TableToUtf16(Ansi, Bytes)), Hex(AnsiToUtf16(Bytes)));
  EXPECT_EQ(Hex(TableToUtf16(Oem, Bytes)), Hex(OemToUtf16(Bytes)));

  std::string Mapped = Bytes;
  OemToAnsiInPlace(Mapped);
  std::string Expected = Bytes;
  MapBytesInPlace(Pair->OemToAnsi, Expected);
  EXPECT_EQ(Hex(Mapped), Hex(Expected));
  Mapped = Bytes;
  AnsiToOemInPlace(Mapped);
  Expected = Bytes;
  MapBytesInPlace(Pair->AnsiToOem, Expected);
  EXPECT_EQ(Hex(Mapped), Hex(Expected));

  // Every BMP unit except the surrogates, in blocks so that a difference names its place.
  for (unsigned Start = 0; Start < 0x10000; Start += 0x100) {
    if (Start >= 0xD800 && Start < 0xE000) continue;
    std::u16string Units(0x100, u'\0');
    for (unsigned I = 0; I < 0x100; ++I) Units[I] = static_cast<char16_t>(Start + I);
    ASSERT_EQ(Hex(TableFromUtf16(Ansi, Units)), Hex(Utf16ToAnsi(Units)))
        << "ANSI " << Pair->Ansi << " block U+" << std::hex << Start;
    ASSERT_EQ(Hex(TableFromUtf16(Oem, Units)), Hex(Utf16ToOem(Units)))
        << "OEM " << Pair->Oem << " block U+" << std::hex << Start;
  }
#endif
}

}  // namespace
}  // namespace arkwell
