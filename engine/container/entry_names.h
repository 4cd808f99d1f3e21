// Entry names: how the name bytes of a header become text. One rule serves the directory, the
// rebuild from local headers and so everything that lists, extracts or shows an entry:
//   1. the UTF-8 flag (bit 11) on well-formed UTF-8: UTF-8;
//   2. else an Info-ZIP Unicode Path block (0x7075, version 1) whose CRC-32 is that of the
//      name bytes: the UTF-8 name it holds (a block whose CRC differs was written for other
//      name bytes, by a tool that renamed the entry without updating it);
//   3. else name bytes that are well-formed UTF-8 with a byte of 0x80 or more: UTF-8 (Info-ZIP
//      on Linux and the macOS tools write UTF-8 without the flag; legacy bytes almost never
//      form valid UTF-8);
//   4. else the names' code page, each byte or sequence straight to its character.
// The Unicode name block (0x554E) is applied afterwards by the loader and wins over all four.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/aw_types.h"

namespace arkwell {

// The UTF-8 name of the first version-1 Unicode Path block in Extra (a header's whole extra
// field) that was written for NameBytes and holds well-formed UTF-8; none otherwise.
std::optional<std::string_view> UnicodePathName(std::string_view NameBytes, const uint8_t* Extra, size_t Length);

// The rule above. Flags: the header's general purpose flags; CodePage: Windows numbering, 65001
// for UTF-8.
AWString DecodeNameBytes(std::string_view Bytes, uint16_t Flags, const uint8_t* Extra, size_t ExtraLength,
                         unsigned CodePage);

}  // namespace arkwell
