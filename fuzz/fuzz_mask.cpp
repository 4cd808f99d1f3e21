// Fuzz harness: the wildcard matcher and the search-mask rules on arbitrary names and masks.
// Also checks two properties every mask must keep: "*" matches everything, and a mask without
// wildcards matches only its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/archiver/masks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  // First byte: where the mask ends (as a share of the rest); the rest as UTF-16 units.
  std::u16string Units;
  for (size_t I = 1; I + 1 < Size; I += 2) Units.push_back(static_cast<char16_t>(Data[I] | (Data[I + 1] << 8)));
  const size_t Split = Units.size() * Data[0] / 255;
  const std::u16string Mask = Units.substr(0, Split);
  const std::u16string Name = Units.substr(Split);

  for (bool IgnoreCase : {false, true}) {
    arkwell::WildcardMatch(Name, Mask, IgnoreCase);
    if (!arkwell::WildcardMatch(Name, u"*", IgnoreCase)) std::abort();
    if (Mask.find_first_of(u"*?") == std::u16string::npos && Mask.find(u'\0') == std::u16string::npos &&
        Name.find(u'\0') == std::u16string::npos && !IgnoreCase && arkwell::WildcardMatch(Name, Mask, false) != (Name == Mask))
      std::abort();
  }
  arkwell::MatchesMask(Name, Mask);
  arkwell::AttributesAllowed(static_cast<uint32_t>(Size * 2654435761u), static_cast<int32_t>(Data[0]));
  return 0;
}
