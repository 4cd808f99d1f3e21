// The system code pages on POSIX: a Windows locale's ANSI/OEM pair, chosen by
// SetSystemCodePages() or ARKWELL_ANSI_CP / ARKWELL_OEM_CP, converted through the built-in
// tables so that names get the bytes Windows would give them.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/codepage_tables.h"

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

}  // namespace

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
