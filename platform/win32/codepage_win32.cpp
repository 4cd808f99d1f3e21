// The system code pages on Windows: the system's own conversions (CP_ACP and CP_OEMCP), and
// any other installed page by its number.
#include <windows.h>

#include <climits>
#include <stdexcept>

#include "platform/codepage.h"

namespace arkwell {

namespace {

int CheckedLength(std::size_t Size) {
  if (Size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(Size);
}

// Bytes up to the first zero byte: what the in-place conversions touch.
DWORD LengthToZero(const std::string& Bytes) {
  const std::size_t Zero = Bytes.find('\0');
  const std::size_t Length = Zero == std::string::npos ? Bytes.size() : Zero;
  return static_cast<DWORD>(CheckedLength(Length));
}

AWString ToUtf16(UINT CodePage, std::string_view Bytes) {
  if (Bytes.empty()) return {};
  const int InLength = CheckedLength(Bytes.size());
  const int Units = MultiByteToWideChar(CodePage, 0, Bytes.data(), InLength, nullptr, 0);
  if (Units <= 0) return {};
  AWString Out(static_cast<std::size_t>(Units), u'\0');
  MultiByteToWideChar(CodePage, 0, Bytes.data(), InLength, reinterpret_cast<wchar_t*>(Out.data()),
                      Units);
  return Out;
}

std::string FromUtf16(UINT CodePage, std::u16string_view Text) {
  if (Text.empty()) return {};
  const auto* In = reinterpret_cast<const wchar_t*>(Text.data());
  const int InLength = CheckedLength(Text.size());
  const int Size = WideCharToMultiByte(CodePage, 0, In, InLength, nullptr, 0, nullptr, nullptr);
  if (Size <= 0) return {};
  std::string Out(static_cast<std::size_t>(Size), '\0');
  WideCharToMultiByte(CodePage, 0, In, InLength, Out.data(), Size, nullptr, nullptr);
  return Out;
}

}  // namespace

void OemToAnsiInPlace(std::string& Bytes) {
  const DWORD Length = LengthToZero(Bytes);
  if (Length > 0) OemToCharBuffA(Bytes.data(), Bytes.data(), Length);
}

void AnsiToOemInPlace(std::string& Bytes) {
  const DWORD Length = LengthToZero(Bytes);
  if (Length > 0) CharToOemBuffA(Bytes.data(), Bytes.data(), Length);
}

AWString AnsiToUtf16(std::string_view Ansi) { return ToUtf16(CP_ACP, Ansi); }

std::string Utf16ToAnsi(std::u16string_view Text) { return FromUtf16(CP_ACP, Text); }

AWString OemToUtf16(std::string_view Oem) { return ToUtf16(CP_OEMCP, Oem); }

std::string Utf16ToOem(std::u16string_view Text) { return FromUtf16(CP_OEMCP, Text); }

// UTF-8, or an installed page of one- or two-byte characters: the pages names are written in
// (UTF-16 and the stateful pages cannot hold a name's bytes).
bool CodePageAvailable(unsigned CodePage) {
  if (CodePage == CP_UTF8) return true;
  CPINFO Info;
  return IsValidCodePage(CodePage) != 0 && GetCPInfo(CodePage, &Info) != 0 && Info.MaxCharSize <= 2;
}

AWString CodePageToUtf16(unsigned CodePage, std::string_view Bytes) {
  return ToUtf16(CodePageAvailable(CodePage) ? CodePage : CP_OEMCP, Bytes);
}

std::string Utf16ToCodePage(unsigned CodePage, std::u16string_view Text) {
  return FromUtf16(CodePageAvailable(CodePage) ? CodePage : CP_OEMCP, Text);
}

unsigned AnsiCodePage() { return GetACP(); }

unsigned OemCodePage() { return GetOEMCP(); }

bool SetSystemCodePages(unsigned, unsigned) { return false; }

}  // namespace arkwell
