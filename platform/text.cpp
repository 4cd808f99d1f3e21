// UTF-8 <-> UTF-16 conversion, the UTF-8 validity test, and ASCII helpers.
#include "platform/text.h"

namespace arkwell {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one UTF-8 sequence at Pos and advances Pos past it. Well-formed: C2-DF + 1
// continuation byte; E0 A0-BF, E1-EC / EE-EF 80-BF, ED 80-9F (no surrogates), each + 1
// more; F0 90-BF, F1-F3 80-BF, F4 80-8F (<= U+10FFFF), each + 2 more. On an error Ok is
// false and Pos moves past the longest valid start of a sequence (at least one byte), so
// each broken sequence gives one U+FFFD, as Unicode recommends.
char32_t DecodeUtf8(std::string_view S, size_t& Pos, bool& Ok) {
  const auto B0 = static_cast<unsigned char>(S[Pos++]);
  Ok = true;
  if (B0 < 0x80) return B0;
  size_t More;
  char32_t Cp;
  unsigned char Low = 0x80;
  unsigned char High = 0xBF;
  if (B0 >= 0xC2 && B0 <= 0xDF) {
    More = 1, Cp = B0 & 0x1F;
  } else if (B0 >= 0xE0 && B0 <= 0xEF) {
    More = 2, Cp = B0 & 0x0F;
    if (B0 == 0xE0) Low = 0xA0;
    if (B0 == 0xED) High = 0x9F;
  } else if (B0 >= 0xF0 && B0 <= 0xF4) {
    More = 3, Cp = B0 & 0x07;
    if (B0 == 0xF0) Low = 0x90;
    if (B0 == 0xF4) High = 0x8F;
  } else {
    Ok = false;
    return Replacement;
  }
  for (; More > 0; --More) {
    if (Pos >= S.size()) {
      Ok = false;
      return Replacement;
    }
    const auto B = static_cast<unsigned char>(S[Pos]);
    if (B < Low || B > High) {
      Ok = false;
      return Replacement;
    }
    Cp = (Cp << 6) | (B & 0x3F);
    ++Pos;
    Low = 0x80;
    High = 0xBF;
  }
  return Cp;
}

}  // namespace

AWString Utf8ToUtf16(std::string_view Utf8) {
  AWString Out;
  Out.reserve(Utf8.size());
  size_t Pos = 0;
  bool Ok;
  while (Pos < Utf8.size()) {
    const char32_t Cp = DecodeUtf8(Utf8, Pos, Ok);
    if (Cp >= 0x10000) {
      Out.push_back(static_cast<char16_t>(0xD800 + ((Cp - 0x10000) >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + ((Cp - 0x10000) & 0x3FF)));
    } else {
      Out.push_back(static_cast<char16_t>(Cp));
    }
  }
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    char32_t Cp = Text[I];
    if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
        Text[I + 1] <= 0xDFFF) {
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
    } else if (Cp >= 0xD800 && Cp <= 0xDFFF) {
      Cp = Replacement;  // a lone surrogate has no UTF-8 form
    }
    if (Cp < 0x80) {
      Out.push_back(static_cast<char>(Cp));
    } else if (Cp < 0x800) {
      Out.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
      Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else if (Cp < 0x10000) {
      Out.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
      Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else {
      Out.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
      Out.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    }
  }
  return Out;
}

bool IsValidUtf8(std::string_view Bytes) {
  size_t Pos = 0;
  bool Ok = true;
  while (Pos < Bytes.size() && Ok) DecodeUtf8(Bytes, Pos, Ok);
  return Ok;
}

AWString AsciiToAW(std::string_view Ascii) { return AWString(Ascii.begin(), Ascii.end()); }

AWString AsciiLowerCase(std::u16string_view Text) {
  AWString Out(Text);
  for (auto& C : Out)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + (u'a' - u'A'));
  return Out;
}

}  // namespace arkwell
