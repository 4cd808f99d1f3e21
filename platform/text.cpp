#include "platform/text.h"

namespace arkwell {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one UTF-8 sequence at Pos; advances Pos past it (one byte on an error).
char32_t DecodeUtf8(std::string_view S, size_t& Pos, bool& Ok) {
  const auto B0 = static_cast<unsigned char>(S[Pos]);
  Ok = true;
  if (B0 < 0x80) {
    ++Pos;
    return B0;
  }
  size_t Len;
  char32_t Cp;
  char32_t Min;
  if ((B0 & 0xE0) == 0xC0) {
    Len = 2, Cp = B0 & 0x1F, Min = 0x80;
  } else if ((B0 & 0xF0) == 0xE0) {
    Len = 3, Cp = B0 & 0x0F, Min = 0x800;
  } else if ((B0 & 0xF8) == 0xF0) {
    Len = 4, Cp = B0 & 0x07, Min = 0x10000;
  } else {
    Ok = false;
    ++Pos;
    return Replacement;
  }
  if (S.size() - Pos < Len) {
    Ok = false;
    ++Pos;
    return Replacement;
  }
  for (size_t K = 1; K < Len; ++K) {
    const auto B = static_cast<unsigned char>(S[Pos + K]);
    if ((B & 0xC0) != 0x80) {
      Ok = false;
      ++Pos;
      return Replacement;
    }
    Cp = (Cp << 6) | (B & 0x3F);
  }
  if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) {
    Ok = false;
    ++Pos;
    return Replacement;
  }
  Pos += Len;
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
