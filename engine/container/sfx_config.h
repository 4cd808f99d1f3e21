// The settings a self-extracting file carries for its stub: UTF-8 text of "key = value" lines
// stored between the stub and the archive, so that the file stays a plain ZIP archive for
// every peer (its offsets count the settings as part of the prefix) and nothing after the
// archive needs to be trusted. The text is followed by a 16-byte trailer that ends right
// where the archive's first record begins:
//   length of the text (4 bytes) | its CRC-32 (4) | version 1 (2) | 0 (2) | "AWCF" (4)
// all little-endian. docs/sfx-config.md describes the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace arkwell {

class TStream;

inline constexpr size_t SFXConfigTrailerSize = 16;
// Settings are a few lines; a larger length is a damaged trailer, not a setting.
inline constexpr uint32_t MaxSFXConfigSize = 64 * 1024;

// The bytes to write between stub and archive for Text (the text and its trailer).
std::vector<uint8_t> SFXConfigBlock(const std::string& Text);

// The settings text that ends at FirstRecord (the archive's first record) in Stream; nothing
// when no trailer is there. A trailer whose length or CRC does not match, or of a later
// version, raises EAWException (native 35, the file is damaged or newer than this stub).
std::optional<std::string> ReadSFXConfig(TStream& Stream, int64_t FirstRecord);

// The "key = value" lines of Text in order; blank lines and lines starting with "#" are
// skipped, spaces around keys and values dropped. A line without "=" or with an empty key
// gives Error (its line number and text) and nothing.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseSFXConfig(const std::string& Text,
                                                                               std::string& Error);

}  // namespace arkwell
