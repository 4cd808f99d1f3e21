// The system code pages on POSIX: a Windows locale's ANSI/OEM pair, chosen by
// SetSystemCodePages() or ARKWELL_ANSI_CP / ARKWELL_OEM_CP, converted through the built-in
// tables so that names get the bytes Windows would give them. Other pages by number: the
// tables, UTF-8, and the double-byte pages through glibc's iconv.
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/codepage_tables.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// A bad setting falls back to the default with a warning, rather than converting wrongly
// without a word.
const TCodePagePair* PairFromEnvironment() {
  const TCodePagePair* Pair =
      ChooseCodePagePair(std::getenv("ARKWELL_ANSI_CP"), std::getenv("ARKWELL_OEM_CP"));
  if (Pair != nullptr) return Pair;
  std::fprintf(stderr,
               "arkwell: ARKWELL_ANSI_CP/ARKWELL_OEM_CP name no known code page pair; "
               "using ANSI 1252 and OEM 437\n");
  return &DefaultCodePagePair();
}

std::atomic<const TCodePagePair*>& CurrentPairSlot() {
  static std::atomic<const TCodePagePair*> Slot{PairFromEnvironment()};
  return Slot;
}

const TCodePagePair& CurrentPair() { return *CurrentPairSlot().load(std::memory_order_acquire); }

const TCodePageTable& AnsiTable() { return *FindCodePageTable(CurrentPair().Ansi); }
const TCodePageTable& OemTable() { return *FindCodePageTable(CurrentPair().Oem); }

// The double-byte pages by their glibc names; the C library knows them, so no large tables are
// built in.
const char* IconvName(unsigned CodePage) {
  switch (CodePage) {
    case 932: return "CP932";  // Windows' Shift-JIS, with its extensions
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
  }
  return nullptr;
}

// One open conversion per direction, page and thread: an iconv_t keeps state, and opening one
// costs more than converting a name.
class TIconv {
 public:
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  ~TIconv() {
    if (FHandle != Invalid()) iconv_close(FHandle);
  }

  // The handle for CodePage in this direction; Invalid() when iconv lacks the page.
  static iconv_t For(unsigned CodePage, bool ToUnicode) {
    thread_local TIconv Decoder, Encoder;
    TIconv& Slot = ToUnicode ? Decoder : Encoder;
    if (Slot.FCodePage != CodePage) {
      if (Slot.FHandle != Invalid()) iconv_close(Slot.FHandle);
      const char* Name = IconvName(CodePage);
      Slot.FHandle = Name == nullptr ? Invalid()
                     : ToUnicode     ? iconv_open("UTF-16LE", Name)
                                     : iconv_open(Name, "UTF-16LE");
      Slot.FCodePage = CodePage;
    }
    if (Slot.FHandle != Invalid()) iconv(Slot.FHandle, nullptr, nullptr, nullptr, nullptr);
    return Slot.FHandle;
  }
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

 private:
  TIconv() = default;
  unsigned FCodePage = 0;
  iconv_t FHandle = Invalid();
};

// Runs In through Handle; where iconv stops at a sequence it cannot convert, Replacement is
// written and Skip(bytes left) input bytes are passed over.
template <typename TSkip>
std::string RunIconv(iconv_t Handle, std::string_view In, std::string_view Replacement, TSkip Skip) {
  std::string Out;
  char Buffer[1024];
  char* Src = const_cast<char*>(In.data());
  size_t Left = In.size();
  while (Left > 0) {
    char* Dst = Buffer;
    size_t Room = sizeof Buffer;
    const size_t R = iconv(Handle, &Src, &Left, &Dst, &Room);
    Out.append(Buffer, static_cast<size_t>(Dst - Buffer));
    if (R != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ (not in the page) or EINVAL (cut off at the end).
    Out += Replacement;
    const size_t N = std::min(Skip(Src, Left), Left);
    Src += N;
    Left -= N;
    iconv(Handle, nullptr, nullptr, nullptr, nullptr);
  }
  return Out;
}

AWString FromIconv(iconv_t Handle, std::string_view Bytes) {
  const std::string Le = RunIconv(Handle, Bytes, std::string_view("\xFD\xFF", 2),
                                  [](const char*, size_t) { return size_t{1}; });
  AWString Out(Le.size() / 2, u'\0');
  for (size_t I = 0; I < Out.size(); ++I)
    Out[I] = static_cast<char16_t>(static_cast<unsigned char>(Le[2 * I]) |
                                   static_cast<unsigned char>(Le[2 * I + 1]) << 8);
  return Out;
}

std::string ToIconv(iconv_t Handle, std::u16string_view Text) {
  std::string Le(Text.size() * 2, '\0');
  for (size_t I = 0; I < Text.size(); ++I) {
    Le[2 * I] = static_cast<char>(Text[I] & 0xFF);
    Le[2 * I + 1] = static_cast<char>(Text[I] >> 8);
  }
  // A character beyond the BMP is one surrogate pair: skipped whole, as one '?'.
  return RunIconv(Handle, Le, "?", [](const char* At, size_t Left) {
    const unsigned char High = static_cast<unsigned char>(At[1]);
    return Left >= 4 && High >= 0xD8 && High <= 0xDB ? size_t{4} : size_t{2};
  });
}

}  // namespace

bool CodePageAvailable(unsigned CodePage) {
  if (CodePage == Utf8CodePage || FindCodePageTable(CodePage) != nullptr) return true;
  return TIconv::For(CodePage, true) != TIconv::Invalid();
}

AWString CodePageToUtf16(unsigned CodePage, std::string_view Bytes) {
  if (CodePage == Utf8CodePage) return Utf8ToUtf16(Bytes);
  if (const TCodePageTable* Table = FindCodePageTable(CodePage)) return TableToUtf16(*Table, Bytes);
  if (iconv_t Handle = TIconv::For(CodePage, true); Handle != TIconv::Invalid())
    return FromIconv(Handle, Bytes);
  return OemToUtf16(Bytes);
}

std::string Utf16ToCodePage(unsigned CodePage, std::u16string_view Text) {
  if (CodePage == Utf8CodePage) return Utf16ToUtf8(Text);
  if (const TCodePageTable* Table = FindCodePageTable(CodePage)) return TableFromUtf16(*Table, Text);
  if (iconv_t Handle = TIconv::For(CodePage, false); Handle != TIconv::Invalid())
    return ToIconv(Handle, Text);
  return Utf16ToOem(Text);
}

void OemToAnsiInPlace(std::string& Bytes) { MapBytesInPlace(CurrentPair().OemToAnsi, Bytes); }

void AnsiToOemInPlace(std::string& Bytes) { MapBytesInPlace(CurrentPair().AnsiToOem, Bytes); }

AWString AnsiToUtf16(std::string_view Ansi) { return TableToUtf16(AnsiTable(), Ansi); }

std::string Utf16ToAnsi(std::u16string_view Text) { return TableFromUtf16(AnsiTable(), Text); }

AWString OemToUtf16(std::string_view Oem) { return TableToUtf16(OemTable(), Oem); }

std::string Utf16ToOem(std::u16string_view Text) { return TableFromUtf16(OemTable(), Text); }

unsigned AnsiCodePage() { return CurrentPair().Ansi; }

unsigned OemCodePage() { return CurrentPair().Oem; }

bool SetSystemCodePages(unsigned Ansi, unsigned Oem) {
  const TCodePagePair* Pair = FindCodePagePair(Ansi, Oem);
  if (Pair == nullptr) return false;
  CurrentPairSlot().store(Pair, std::memory_order_release);
  return true;
}

}  // namespace arkwell
