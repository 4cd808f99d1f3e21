// How unflagged entry names are decoded, as the programs spell the choice: "oem" (the OEM code
// page, 437 unless the system says otherwise), "ansi" (1252), "utf8", or a code page number.
// kelvane's --names, vostrel's --names and the names setting stored with a self-extracting file
// all take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace arkwell {

class TAWOptions;

struct TNamesChoice {
  bool Oem = true;
  uint32_t CodePage = 0;  // 0: Oem decides
};

// The choice Value names; nothing, with Error saying why (a phrase to follow "--names: "), for
// a word it is not or a code page this system cannot convert.
std::optional<TNamesChoice> ParseNamesChoice(const std::string& Value, std::string& Error);
void ApplyNamesChoice(const TNamesChoice& Choice, TAWOptions& Options);

}  // namespace arkwell
