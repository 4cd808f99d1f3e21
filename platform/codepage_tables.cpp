// Conversions through the built-in tables of Windows' single-byte code pages.
#include "platform/codepage_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

namespace arkwell {

namespace {

#include "platform/codepage_tables.inc"

// One reverse-map slot per table, so a table's position in CodePageTableList is also its map's
// index.
constexpr std::size_t TableCount = std::size(CodePageTableList);

// UTF-16 unit -> byte for every BMP unit, built on first use of a page (64 KiB each).
struct TReverseMap {
  // call_once runs the build once even when several threads ask for a page at the same time; Bytes
  // stays null until then.
  std::once_flag Once;
  std::unique_ptr<unsigned char[]> Bytes;
};

std::array<TReverseMap, TableCount>& ReverseMaps() {
  static std::array<TReverseMap, TableCount> Maps;
  return Maps;
}

const unsigned char* ReverseMap(const TCodePageTable& Table) {
  // The index comes from pointer arithmetic, so Table must be an element of CodePageTableList
  // itself, not a copy.
  const auto Index = static_cast<std::size_t>(&Table - CodePageTableList);
  TReverseMap& Map = ReverseMaps()[Index];
  std::call_once(Map.Once, [&] {
    auto Bytes = std::make_unique<unsigned char[]>(0x10000);
    std::fill_n(Bytes.get(), 0x10000, Table.DefaultChar);
    // Bytes the page does not define keep DefaultChar. B counts down, so when two bytes give the
    // same unit, the lower byte is written last and wins.
    for (unsigned B = 256; B-- > 0;) Bytes[Table.ToUnicode[B]] = static_cast<unsigned char>(B);
    // Best fits are written after the exact mappings and override them. Each entry holds the unit
    // above bit 8 and the byte below it: 0x010041 maps U+0100 to 0x41.
    for (std::size_t I = 0; I < Table.BestFitCount; ++I)
      Bytes[Table.BestFit[I] >> 8] = static_cast<unsigned char>(Table.BestFit[I] & 0xFF);
    Map.Bytes = std::move(Bytes);
  });
  return Map.Bytes.get();
}

// 0 when unset or empty; ~0u when the setting holds anything but a decimal page number.
unsigned ParseCodePageSetting(const char* Setting) {
  if (Setting == nullptr || *Setting == '\0') return 0;
  const char* End = Setting + std::strlen(Setting);
  unsigned Cp = 0;
  const auto [Ptr, Err] = std::from_chars(Setting, End, Cp);
  // The whole text must be a decimal number. "1252x", "-1", "0" and values that overflow unsigned
  // all give ~0u.
  if (Err != std::errc() || Ptr != End || Cp == 0) return ~0u;
  return Cp;
}

}  // namespace

const TCodePageTable* FindCodePageTable(unsigned CodePage) {
  for (const auto& T : CodePageTableList)
    if (T.CodePage == CodePage) return &T;
  return nullptr;
}

const TCodePagePair* FindCodePagePair(unsigned Ansi, unsigned Oem) {
  for (const auto& P : CodePagePairList)
    if (P.Ansi == Ansi && P.Oem == Oem) return &P;
  return nullptr;
}

const TCodePagePair* FindPairByAnsi(unsigned Ansi) {
  for (const auto& P : CodePagePairList)
    if (P.Ansi == Ansi) return &P;
  return nullptr;
}

const TCodePagePair* FindPairByOem(unsigned Oem) {
  for (const auto& P : CodePagePairList)
    if (P.Oem == Oem) return &P;
  return nullptr;
}

const TCodePagePair& DefaultCodePagePair() { return *FindCodePagePair(1252, 437); }

const TCodePagePair* ChooseCodePagePair(const char* AnsiSetting, const char* OemSetting) {
  const unsigned Ansi = ParseCodePageSetting(AnsiSetting);
  const unsigned Oem = ParseCodePageSetting(OemSetting);
  // A malformed setting gives no pair, not the default. A single page picks the first listed pair
  // with it. Two pages must be a listed pair.
  if (Ansi == ~0u || Oem == ~0u) return nullptr;
  if (Ansi == 0 && Oem == 0) return &DefaultCodePagePair();
  if (Oem == 0) return FindPairByAnsi(Ansi);
  if (Ansi == 0) return FindPairByOem(Oem);
  return FindCodePagePair(Ansi, Oem);
}

AWString TableToUtf16(const TCodePageTable& Table, std::string_view Bytes) {
  AWString Out(Bytes.size(), u'\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I)
    Out[I] = Table.ToUnicode[static_cast<unsigned char>(Bytes[I])];
  return Out;
}

std::string TableFromUtf16(const TCodePageTable& Table, std::u16string_view Text) {
  const unsigned char* Map = ReverseMap(Table);
  std::string Out(Text.size(), '\0');
  // Each UTF-16 unit is looked up on its own, so each half of a surrogate pair gives its own byte.
  for (std::size_t I = 0; I < Text.size(); ++I) Out[I] = static_cast<char>(Map[Text[I]]);
  return Out;
}

void MapBytesInPlace(const unsigned char (&Map)[256], std::string& Bytes) {
  for (char& C : Bytes) {
    // Bytes from the first zero onwards stay as they are, and the length never changes.
    if (C == '\0') break;
    C = static_cast<char>(Map[static_cast<unsigned char>(C)]);
  }
}

}  // namespace arkwell
