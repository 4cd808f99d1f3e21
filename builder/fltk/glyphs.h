// The button glyphs (check mark, cross) and the window icon, as XPM data.
#pragma once

namespace arkwell {

extern const char* const CheckGlyphXpm[];
extern const char* const CrossGlyphXpm[];
extern const char* const VostrelIconXpm[];

}  // namespace arkwell
