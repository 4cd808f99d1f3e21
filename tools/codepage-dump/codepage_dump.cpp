// Dumps Windows' single-byte code page conversions as the C++ table file
// platform/codepage_tables.inc, so that the POSIX build converts to exactly the bytes Windows
// gives. Built with mingw-w64 and run on Windows or under Wine by
// scripts/gen-codepage-tables.sh.
//
// Per code page:
//   CpNToUnicode   the 256 results of MultiByteToWideChar (default flags) for each byte;
//   CpNBestFit     every BMP code unit whose WideCharToMultiByte result (default flags, so
//                  best fit on) differs from the plain reverse lookup "lowest byte whose
//                  CpNToUnicode value is that unit, else the default character", packed as
//                  unit << 8 | byte. With the reverse lookup it gives every unit's byte.
// Per ANSI/OEM pair of a Windows locale, the two in-place maps: OemToCharBuffA and
// CharToOemBuffA of each byte. These functions convert to UTF-16 with one page and back with
// the other, so the maps are computed that way for every pair; for the pair the running
// system uses, the functions themselves are called and must agree, or the dump fails.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ANSI pages of the Windows locales with a single-byte ANSI page, then their OEM partners
// and the other OEM pages of European locales.
constexpr unsigned CodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
                                  437, 720,  737,  775,  850,  852,  855,  857,  862,  866};

struct TPair {
  unsigned Ansi;
  unsigned Oem;
};

// The (ANSI, OEM) pairs of Windows' locales; the first is the POSIX default.
constexpr TPair Pairs[] = {{1252, 437},  {1252, 850}, {1250, 852}, {1251, 866},
                           {1251, 855},  {1253, 737}, {1254, 857}, {1255, 862},
                           {1256, 720},  {1257, 775}, {1258, 1258}, {874, 874}};

[[noreturn]] void Fail(const char* What, unsigned CodePage) {
  std::fprintf(stderr, "codepage-dump: %s failed for code page %u\n", What, CodePage);
  std::exit(1);
}

wchar_t ByteToUnit(unsigned Cp, unsigned char B) {
  const char In = static_cast<char>(B);
  wchar_t Out = 0;
  if (MultiByteToWideChar(Cp, 0, &In, 1, &Out, 1) != 1) Fail("MultiByteToWideChar", Cp);
  return Out;
}

unsigned char UnitToByte(unsigned Cp, wchar_t U) {
  char Out[4];
  if (WideCharToMultiByte(Cp, 0, &U, 1, Out, sizeof Out, nullptr, nullptr) != 1)
    Fail("WideCharToMultiByte", Cp);
  return static_cast<unsigned char>(Out[0]);
}

void PrintBytes(const unsigned char (&Map)[256]) {
  for (unsigned B = 0; B < 256; ++B)
    std::printf("%s0x%02X,", B % 12 == 0 ? "\n      " : " ", static_cast<unsigned>(Map[B]));
}

void DumpPage(unsigned Cp) {
  CPINFO Info;
  if (!GetCPInfo(Cp, &Info)) Fail("GetCPInfo", Cp);
  if (Info.MaxCharSize != 1) Fail("single-byte check", Cp);
  const auto Default = static_cast<unsigned char>(Info.DefaultChar[0]);

  wchar_t ToUnicode[256];
  std::printf("constexpr char16_t Cp%uToUnicode[256] = {", Cp);
  for (unsigned B = 0; B < 256; ++B) {
    ToUnicode[B] = ByteToUnit(Cp, static_cast<unsigned char>(B));
    std::printf("%s0x%04X,", B % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(ToUnicode[B]));
  }
  std::printf("\n};\n");

  std::vector<unsigned> Reverse(0x10000, Default);
  for (unsigned B = 256; B-- > 0;) Reverse[ToUnicode[B]] = B;  // the lowest byte wins

  std::vector<std::uint32_t> BestFit;
  for (unsigned U = 0; U < 0x10000; ++U) {
    const unsigned char Got = UnitToByte(Cp, static_cast<wchar_t>(U));
    if (Got != Reverse[U]) BestFit.push_back(U << 8 | Got);
  }
  if (BestFit.empty()) {
    std::printf("constexpr const std::uint32_t* Cp%uBestFit = nullptr;\n", Cp);
  } else {
    std::printf("constexpr std::uint32_t Cp%uBestFit[] = {", Cp);
    for (size_t I = 0; I < BestFit.size(); ++I)
      std::printf("%s0x%06X,", I % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(BestFit[I]));
    std::printf("\n};\n");
  }
  std::printf("constexpr std::size_t Cp%uBestFitCount = %zu;\n\n", Cp, BestFit.size());
  std::fprintf(stderr, "code page %u: %zu best-fit units\n", Cp, BestFit.size());
}

void DumpPair(const TPair& P) {
  unsigned char OemToAnsi[256];
  unsigned char AnsiToOem[256];
  for (unsigned B = 0; B < 256; ++B) {
    OemToAnsi[B] = UnitToByte(P.Ansi, ByteToUnit(P.Oem, static_cast<unsigned char>(B)));
    AnsiToOem[B] = UnitToByte(P.Oem, ByteToUnit(P.Ansi, static_cast<unsigned char>(B)));
  }
  if (GetACP() == P.Ansi && GetOEMCP() == P.Oem) {
    for (unsigned B = 0; B < 256; ++B) {
      char In = static_cast<char>(B);
      char Out = 0;
      OemToCharBuffA(&In, &Out, 1);
      if (static_cast<unsigned char>(Out) != OemToAnsi[B]) Fail("OemToCharBuffA check", P.Oem);
      CharToOemBuffA(&In, &Out, 1);
      if (static_cast<unsigned char>(Out) != AnsiToOem[B]) Fail("CharToOemBuffA check", P.Ansi);
    }
    std::fprintf(stderr, "pair %u/%u: checked against OemToCharBuffA/CharToOemBuffA\n", P.Ansi,
                 P.Oem);
  }
  std::printf("    {%u, %u,\n     {", P.Ansi, P.Oem);
  PrintBytes(OemToAnsi);
  std::printf("\n     },\n     {");
  PrintBytes(AnsiToOem);
  std::printf("\n     }},\n");
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  std::printf(
      "// Windows' single-byte code pages as data: byte -> UTF-16, the best-fit exceptions of\n"
      "// UTF-16 -> byte, and the in-place OEM <-> ANSI maps of each locale's pair.\n"
      "// Generated by tools/codepage-dump under Wine (system pair %u/%u); do not edit.\n"
      "// Regenerate with: scripts/gen-codepage-tables.sh\n\n",
      GetACP(), GetOEMCP());
  for (unsigned Cp : CodePages) DumpPage(Cp);

  std::printf("constexpr TCodePageTable CodePageTableList[] = {\n");
  for (unsigned Cp : CodePages) {
    CPINFO Info;
    GetCPInfo(Cp, &Info);
    std::printf("    {%u, 0x%02X, Cp%uToUnicode, Cp%uBestFit, Cp%uBestFitCount},\n", Cp,
                static_cast<unsigned>(static_cast<unsigned char>(Info.DefaultChar[0])), Cp, Cp,
                Cp);
  }
  std::printf("};\n\n");

  std::printf("constexpr TCodePagePair CodePagePairList[] = {\n");
  bool SystemPairListed = false;
  for (const TPair& P : Pairs) {
    DumpPair(P);
    SystemPairListed |= GetACP() == P.Ansi && GetOEMCP() == P.Oem;
  }
  std::printf("};\n");
  if (!SystemPairListed)
    std::fprintf(stderr, "system pair %u/%u is not among the pairs dumped\n", GetACP(), GetOEMCP());
  return 0;
}
