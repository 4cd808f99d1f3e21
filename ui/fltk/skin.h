// The skin folder beside a program ("Skins/"): a small text file there may change the FLTK
// scheme and the colours of both windows and their dialogs.
#pragma once

#include "platform/aw_types.h"

namespace arkwell::fltk {

// The folder of the running executable followed by "Skins/".
AWString SkinFolder();

// Sets the built-in look (scheme "gtk+", 12-pixel Helvetica), then applies Folder/skin.conf
// when it exists. Lines are "key = value"; a line starting with "#" is a comment; unknown keys and bad values
// are ignored. Keys: scheme (none, gtk+, gleam, plastic), background, foreground, selection
// (colours as #RRGGBB), font_size (8..24). Call before the first window is shown.
void ApplySkin(const AWString& Folder);

}  // namespace arkwell::fltk
