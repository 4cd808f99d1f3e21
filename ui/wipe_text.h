// WipeText: overwrites a typed password (or any text that held one) before it is cleared, so
// the characters do not stay behind in freed memory. Volatile stores, which the optimiser
// keeps even for a string about to go away.
#pragma once

#include <cstddef>

namespace arkwell {

template <typename S>
void WipeText(S& Text) {
  volatile auto* P = Text.data();
  for (size_t I = 0; I < Text.size(); ++I) P[I] = 0;
  Text.clear();
}

}  // namespace arkwell
