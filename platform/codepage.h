// The system code pages: OEM (names written by DOS-era tools) and ANSI (names written by
// Windows tools). On Windows these are the system's own; elsewhere they are Windows code
// pages chosen by SetSystemCodePages() or the ARKWELL_ANSI_CP / ARKWELL_OEM_CP environment
// variables (default ANSI 1252, OEM 437), converting to the same bytes Windows gives.
#pragma once

#include <string>

#include "aw_types.h"

namespace arkwell {

// OEM bytes to ANSI bytes in place: the byte count is unchanged and the conversion stops at
// the first zero byte. A character the target lacks becomes Windows' best fit, else '?'.
void OemToAnsiInPlace(std::string& Bytes);
// ANSI bytes to OEM bytes in place, same rules.
void AnsiToOemInPlace(std::string& Bytes);

AWString AnsiToUtf16(std::string_view Ansi);
std::string Utf16ToAnsi(std::u16string_view Text);
AWString OemToUtf16(std::string_view Oem);
std::string Utf16ToOem(std::u16string_view Text);

// The code pages in use (Windows numbering: 1252, 437, ...).
unsigned AnsiCodePage();
unsigned OemCodePage();
// Chooses the code pages on POSIX; returns false (and changes nothing) for a pair it does not
// know. On Windows the system's code pages always apply and this returns false.
bool SetSystemCodePages(unsigned Ansi, unsigned Oem);

}  // namespace arkwell
