// UTF-8 <-> UTF-16: surrogate pairs both ways, the well-formedness test that decides whether
// an entry name is UTF-8, replacement of broken input, and the ASCII case folding.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace arkwell {
namespace {

using namespace std::string_literals;

// Writes each UTF-16 code unit as four hex digits and a space, so a failed comparison prints the
// units that differ. Buf holds those five characters plus the terminator, and a char16_t never
// needs more than four digits.
std::string Hex(std::u16string_view Text) {
  std::string Out;
  char Buf[8];
  for (char16_t C : Text) {
    std::snprintf(Buf, sizeof Buf, "%04X ", static_cast<unsigned>(C));
    Out += Buf;
  }
  return Out;
}

// The byte form of the same: two digits, a space and the terminator fill Buf exactly. The unsigned
// char loop variable keeps bytes above 0x7F from being sign-extended before the cast.
std::string Hex(std::string_view Bytes) {
  std::string Out;
  char Buf[4];
  for (unsigned char C : Bytes) {
    std::snprintf(Buf, sizeof Buf, "%02X ", static_cast<unsigned>(C));
    Out += Buf;
  }
  return Out;
}

struct TRoundTripCase {
  std::string Utf8;
  std::u16string Utf16;
};

TEST(Text, Utf8AndUtf16RoundTrip) {
  // Each pair must convert both ways, and its UTF-8 side must count as well-formed. The s suffixes
  // keep the embedded NUL, so the conversions must go by length rather than stop at a terminator.
  const TRoundTripCase Cases[] = {
      {"", u""},
      {"plain/name.txt", u"plain/name.txt"},
      {"a\0b"s, u"a\0b"s},
      {"\xC2\x80\xDF\xBF", u"\u0080\u07FF"},                // two-byte limits
      {"\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},        // three-byte limits
      {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},        // either side of the surrogates
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},                  // surrogate pair D83D DE00
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"x\xF0\x9F\x93\x81y/\xC3\xBC", u"x\U0001F4C1y/\u00FC"},
  };
  for (const auto& C : Cases) {
    EXPECT_TRUE(IsValidUtf8(C.Utf8)) << Hex(C.Utf8);
    EXPECT_EQ(Hex(Utf8ToUtf16(C.Utf8)), Hex(C.Utf16)) << Hex(C.Utf8);
    EXPECT_EQ(Hex(Utf16ToUtf8(C.Utf16)), Hex(C.Utf8)) << Hex(C.Utf16);
  }
}

struct TBrokenCase {
  const char* What;
  std::string Bytes;
  std::u16string Decoded;  // one U+FFFD per broken sequence, as Python's "replace" gives
};

TEST(Text, BrokenUtf8IsInvalidAndReplaced) {
  constexpr char16_t R = 0xFFFD;
  // Replacement goes by the longest valid prefix. In "a\xE2\x82z", E2 82 begins a valid three-byte
  // sequence that z cuts off, so the two bytes become one U+FFFD. E0 9F 80 gives three, because 9F
  // can never follow E0 and each byte is then replaced alone.
  const TBrokenCase Cases[] = {
      {"lone continuation bytes", "\x80\xBF", {R, R}},
      {"bytes never used", "\xFF\xFE", {R, R}},
      {"overlong two-byte", "\xC0\xAF", {R, R}},
      {"overlong three-byte", "\xE0\x9F\x80", {R, R, R}},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"lead byte above F4", "\xF5\x80", {R, R}},
      {"cut off inside", "a\xE2\x82z", {u'a', R, u'z'}},
      {"cut off at the end", "\xE2\x82\xAC\xE2", {0x20AC, R}},
      {"four-byte cut off", "\xF0\x9F\x98x", {R, u'x'}},
      {"Latin-1 name", "Caf\xE9.txt", {u'C', u'a', u'f', R, u'.', u't', u'x', u't'}},
      {"CP437 name", "\x81" "ber", {R, u'b', u'e', u'r'}},
  };
  for (const auto& C : Cases) {
    EXPECT_FALSE(IsValidUtf8(C.Bytes)) << C.What;
    EXPECT_EQ(Hex(Utf8ToUtf16(C.Bytes)), Hex(C.Decoded)) << C.What;
  }
}

TEST(Text, LoneSurrogatesEncodeAsReplacement) {
  const std::string R = "\xEF\xBF\xBD";
  // Each lone surrogate becomes the three UTF-8 bytes of U+FFFD held in R. The literals are split
  // as u"a\xD800" u"b" so that b is not read as one more hex digit of the escape. In the last case
  // D83D DE00 form a pair, and only the third unit is lone.
  const TRoundTripCase Cases[] = {
      {"a" + R + "b", u"a\xD800" u"b"},           // high without low
      {"a" + R, u"a\xDBFF"},                       // high at the end
      {R + "b", u"\xDC00" u"b"},                   // low without high
      {R + R, u"\xDE00\xD83D"},                    // a pair in the wrong order
      {"\xF0\x9F\x98\x80" + R, u"\xD83D\xDE00\xDE00"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Hex(Utf16ToUtf8(C.Utf16)), Hex(C.Utf8)) << Hex(C.Utf16);
}

TEST(Text, AsciiLowerCaseFoldsOnlyAscii) {
  EXPECT_EQ(Hex(AsciiLowerCase(u"DIR/Readme.TXT")), Hex(std::u16string(u"dir/readme.txt")));
  // The characters just outside each letter range must stay as they are: @ and [ beside A-Z, ` and
  // { beside a-z. So must U+00C4, which lies outside ASCII.
  EXPECT_EQ(Hex(AsciiLowerCase(u"\u00C4@[`{Z")), Hex(std::u16string(u"\u00C4@[`{z")));
}

}  // namespace
}  // namespace arkwell
