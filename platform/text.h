// Conversions between the engine's UTF-16 text and UTF-8, and small text helpers.
#pragma once

#include <string>
#include <string_view>

#include "aw_types.h"

namespace arkwell {

// Characters beyond the BMP become surrogate pairs and back. Decoding replaces each broken
// sequence (its longest valid start, else one byte) with one U+FFFD; encoding replaces a
// lone surrogate with U+FFFD.
AWString Utf8ToUtf16(std::string_view Utf8);
std::string Utf16ToUtf8(std::u16string_view Text);
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF, no
// sequence cut off at the end). True for empty and pure ASCII input.
bool IsValidUtf8(std::string_view Bytes);

// Plain ASCII text to AWString (for literals built at run time).
AWString AsciiToAW(std::string_view Ascii);
// ASCII-only case folding, as the name index uses it.
AWString AsciiLowerCase(std::u16string_view Text);

}  // namespace arkwell
