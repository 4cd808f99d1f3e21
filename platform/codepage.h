// The system code pages: OEM (names written by DOS-era tools) and ANSI (names written by
// Windows tools). On Windows these are the system's own; elsewhere they are the ANSI/OEM pair
// of a Windows locale, chosen by SetSystemCodePages() or the ARKWELL_ANSI_CP /
// ARKWELL_OEM_CP environment variables (default ANSI 1252, OEM 437; naming one page picks
// its locale partner), converting to the same bytes Windows gives, best fits included.
#pragma once

#include <string>
#include <string_view>

#include "aw_types.h"

namespace arkwell {

// OEM bytes to ANSI bytes in place: the byte count is unchanged and the conversion stops at
// the first zero byte. A character the target lacks becomes Windows' best fit, else '?'.
void OemToAnsiInPlace(std::string& Bytes);
// ANSI bytes to OEM bytes in place, same rules.
void AnsiToOemInPlace(std::string& Bytes);

// Between UTF-16 and the ANSI (OEM) page. Towards the page a character it lacks becomes
// Windows' best fit (U+0100 -> 'A' in 1252), else '?'; on a single-byte page each UTF-16
// unit gives one byte, so a character beyond the BMP gives "??".
AWString AnsiToUtf16(std::string_view Ansi);
std::string Utf16ToAnsi(std::u16string_view Text);
AWString OemToUtf16(std::string_view Oem);
std::string Utf16ToOem(std::u16string_view Text);

// Any code page by its Windows number, straight to and from UTF-16 (no detour through another
// page): the single-byte pages through the built-in tables on POSIX, the double-byte ones
// (932, 936, 949, 950) through the C library's iconv; on Windows the system's conversions.
// 65001 is UTF-8. Bytes a page does not define become U+FFFD on POSIX and the page's own
// default character on Windows; towards a page, a character it lacks becomes its best fit or
// '?'. A page that is not available converts as the OEM page.
constexpr unsigned Utf8CodePage = 65001;
bool CodePageAvailable(unsigned CodePage);
AWString CodePageToUtf16(unsigned CodePage, std::string_view Bytes);
std::string Utf16ToCodePage(unsigned CodePage, std::u16string_view Text);

// The code pages in use (Windows numbering: 1252, 437, ...).
unsigned AnsiCodePage();
unsigned OemCodePage();
// Chooses the code pages on POSIX, process-wide; returns false (and changes nothing) for a
// pair no Windows locale uses: (1252, 437), (1252, 850), (1250, 852), (1251, 866),
// (1251, 855), (1253, 737), (1254, 857), (1255, 862), (1256, 720), (1257, 775),
// (1258, 1258), (874, 874). On Windows the system's code pages always apply and this
// returns false.
bool SetSystemCodePages(unsigned Ansi, unsigned Oem);

}  // namespace arkwell
