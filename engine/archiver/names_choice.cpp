// ParseNamesChoice and ApplyNamesChoice.
#include "engine/archiver/names_choice.h"

#include <charconv>

#include "engine/archiver/archiver_options.h"
#include "platform/codepage.h"

namespace arkwell {

namespace {

// A code page number: decimal digits only, 1 to 65535.
uint32_t ParseCodePage(const std::string& Value) {
  uint32_t Cp = 0;
  const char* End = Value.data() + Value.size();
  const auto [Ptr, Err] = std::from_chars(Value.data(), End, Cp);
  // from_chars takes digits only and Ptr != End rejects anything after them, so "1252x", "-5", "
  // 437" and "65536" all give 0, the failure value, since no code page is 0.
  if (Err != std::errc() || Ptr != End || Cp == 0 || Cp > 65535) return 0;
  return Cp;
}

}  // namespace

std::optional<TNamesChoice> ParseNamesChoice(const std::string& Value, std::string& Error) {
  TNamesChoice C;
  // Words compare exactly, so "OEM" fails. A default TNamesChoice already means "oem": Oem true,
  // CodePage 0.
  if (Value == "oem") return C;
  if (Value == "ansi") {
    C.Oem = false;
    return C;
  }
  if (Value == "utf8" || Value == "utf-8") {
    C.CodePage = Utf8CodePage;
    return C;
  }
  // Oem stays true here; a nonzero CodePage overrides it.
  if (const uint32_t Cp = ParseCodePage(Value); Cp != 0) {
    if (!CodePageAvailable(Cp)) {
      Error = "code page " + Value + " is not available on this system";
      return std::nullopt;
    }
    C.CodePage = Cp;
    return C;
  }
  Error = "'" + Value + "' is not 'oem', 'ansi', 'utf8' or a code page number";
  return std::nullopt;
}

void ApplyNamesChoice(const TNamesChoice& Choice, TAWOptions& Options) {
  // Both fields are set, so choosing "oem" after a code page resets the page to 0.
  Options.SetOEMFileNames(Choice.Oem);
  Options.SetFileNameCodePage(Choice.CodePage);
}

}  // namespace arkwell
