// WipeText: overwrites text that held a secret (a typed password, a password file's line, an
// environment value) before it is cleared, so the characters do not stay behind in freed
// memory. Volatile stores, which the optimiser keeps even for a string about to go away.
// Here, at the bottom, so that the platform, the engine, the prompts and the programs share it.
#pragma once

#include <cstddef>

namespace arkwell {

// Zeroes every element of Text (a string or a vector) and clears it.
template <typename S>
void WipeText(S& Text) {
  volatile auto* P = Text.data();
  for (size_t I = 0; I < Text.size(); ++I) P[I] = 0;
  Text.clear();
}

}  // namespace arkwell
