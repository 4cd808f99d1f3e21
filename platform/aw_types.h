// Basic types shared by the whole engine: its UTF-16 text type and fixed-width integers.
#pragma once

#include <cstdint>
#include <string>

namespace arkwell {

// The engine's text: UTF-16, like the platform it was made for.
using AWString = std::u16string;
// Raw bytes: entry comments, the archive comment, passwords, undecoded names.
using AWByteString = std::string;

}  // namespace arkwell
