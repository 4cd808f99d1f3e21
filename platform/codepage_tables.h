// Windows' single-byte code pages as built-in tables (platform/codepage_tables.inc, generated
// from Windows' own conversions). The POSIX build converts with them; every build has them,
// so that the Windows tests can hold them against the system's conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "aw_types.h"

namespace arkwell {

struct TCodePageTable {
  unsigned CodePage;
  unsigned char DefaultChar;  // what a unit without a byte or best fit becomes ('?')
  const char16_t* ToUnicode;  // 256 entries: MultiByteToWideChar of each byte
  // Sorted (unit << 8 | byte) where WideCharToMultiByte's best fit differs from the reverse
  // lookup of ToUnicode (lowest byte first, else DefaultChar). BMP units only.
  const std::uint32_t* BestFit;
  std::size_t BestFitCount;
};

// The ANSI and OEM code pages of one Windows locale, with the in-place maps that
// OemToCharBuffA and CharToOemBuffA apply to each byte.
struct TCodePagePair {
  unsigned Ansi;
  unsigned Oem;
  unsigned char OemToAnsi[256];
  unsigned char AnsiToOem[256];
};

// nullptr when no table or pair is built in.
const TCodePageTable* FindCodePageTable(unsigned CodePage);
const TCodePagePair* FindCodePagePair(unsigned Ansi, unsigned Oem);
// The first built-in pair with this ANSI (or OEM) page; nullptr when there is none.
const TCodePagePair* FindPairByAnsi(unsigned Ansi);
const TCodePagePair* FindPairByOem(unsigned Oem);
// The pair the POSIX build starts with: ANSI 1252, OEM 437.
const TCodePagePair& DefaultCodePagePair();
// The pair named by the settings ARKWELL_ANSI_CP and ARKWELL_OEM_CP (decimal numbers; null or
// empty when unset): both unset give the default, one alone its page's locale partner.
// nullptr when a setting is no number or names no built-in pair.
const TCodePagePair* ChooseCodePagePair(const char* AnsiSetting, const char* OemSetting);

// One UTF-16 unit per byte.
AWString TableToUtf16(const TCodePageTable& Table, std::string_view Bytes);
// One byte per UTF-16 unit, as WideCharToMultiByte with default flags gives it: the exact
// byte, else Windows' best fit, else DefaultChar. A surrogate pair (a character beyond the
// BMP) becomes two DefaultChars, as on Windows.
std::string TableFromUtf16(const TCodePageTable& Table, std::u16string_view Text);
// Maps each byte up to the first zero byte through Map; the rest and the length stay.
void MapBytesInPlace(const unsigned char (&Map)[256], std::string& Bytes);

}  // namespace arkwell
