// The wildcard matcher, the mask rules and the attribute filter of entry search.
#include "engine/archiver/masks.h"

#include <string>
#include <utility>
#include <vector>

namespace arkwell {

namespace {

// Masks and names reach the matcher as zero-terminated texts, so a NUL ends them.
std::u16string_view UpToNul(std::u16string_view S) {
  const size_t P = S.find(u'\0');
  return P == std::u16string_view::npos ? S : S.substr(0, P);
}

char16_t FoldAscii(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C + (u'a' - u'A')) : C; }

}  // namespace

// The rules are those of a recursive matcher: a call starting at name position i and mask
// position j first accepts when the rest of the mask is exactly "*.*", then walks literals
// and "?" until the mask ends, the rest of the mask is exactly "*" (accept), or a "*" at
// position s, where it accepts when some call from (k, s + 1) with i <= k < name length does.
// Recursing on that literally takes exponential time on masks like "*a*a*a*b". Instead, for
// each "*" from the last to the first, Ahead[k] records whether some call from (k', s + 1)
// with k <= k' < name length accepts; a walk that reaches that "*" reads the answer there.
bool WildcardMatch(std::u16string_view Name, std::u16string_view Mask, bool IgnoreCase) {
  uint64_t Steps = 0;
  return WildcardMatch(Name, Mask, IgnoreCase, Steps);
}

// Each pass of Walk's loop is a step. A walk from after a "*" ends at the next "*" or the end
// of the mask, so the walks of one table take at most N x (the distance to the next "*"):
// N x M for all tables, plus M + 1 for the first walk.
bool WildcardMatch(std::u16string_view Name, std::u16string_view Mask, bool IgnoreCase, uint64_t& Steps) {
  Name = UpToNul(Name);
  Mask = UpToNul(Mask);
  if (Mask == u"*.*") return true;
  const size_t N = Name.size();
  const size_t M = Mask.size();

  auto Same = [IgnoreCase](char16_t A, char16_t B) {
    return IgnoreCase ? FoldAscii(A) == FoldAscii(B) : A == B;
  };
  // One call's loop from (I, J); Ahead belongs to the first "*" at or after J.
  auto Walk = [&](size_t I, size_t J, const std::vector<uint8_t>& Ahead) {
    for (;;) {
      ++Steps;
      if (J + 1 == M && Mask[J] == u'*') return true;
      if (I == N) return J == M;
      if (J == M) return false;
      if (Mask[J] == u'*') return Ahead[I] != 0;
      if (Mask[J] != u'?' && !Same(Name[I], Mask[J])) return false;
      ++I;
      ++J;
    }
  };

  std::vector<size_t> Stars;
  for (size_t J = 0; J < M; ++J) {
    if (Mask[J] == u'*') Stars.push_back(J);
  }
  // Ahead holds the table of the "*" after the one being handled (none yet: never read).
  std::vector<uint8_t> Ahead(N + 1, 0);
  std::vector<uint8_t> Here(N + 1, 0);
  for (size_t T = Stars.size(); T-- > 0;) {
    const size_t S = Stars[T];
    const bool RestIsStarDotStar = Mask.substr(S + 1) == u"*.*";
    Here[N] = 0;
    for (size_t K = N; K-- > 0;) {
      Here[K] = (Here[K + 1] != 0 || RestIsStarDotStar || Walk(K, S + 1, Ahead)) ? 1 : 0;
    }
    std::swap(Here, Ahead);
  }
  return Walk(0, 0, Ahead);
}

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
  if (Mask.empty()) return false;
  std::u16string M(Mask);
  // Only the first "*.*" becomes "*" (built by concatenation: GCC 12 misreports replace()).
  if (const size_t At = Mask.find(u"*.*"); At != std::u16string_view::npos) {
    M.assign(Mask.substr(0, At));
    M += u'*';
    M += Mask.substr(At + 3);
  }
  const bool NoExtensionWanted = Mask.back() == u'.';
  if (NoExtensionWanted) M.pop_back();
  std::u16string_view N = Name;
  if (!N.empty() && N.back() == u'.') N.remove_suffix(1);

  bool Result = WildcardMatch(N, M, true);
  if (Result && NoExtensionWanted) {
    // Stored names use "/" between folders, so a dot in a folder name is no extension.
    const size_t Last = Name.find_last_of(u".\\/:");
    const bool HasDot = Last != std::u16string_view::npos && Name[Last] == u'.';
    const size_t ExtLength = HasDot ? Name.size() - Last : 0;
    Result = ExtLength <= 1;
  }
  return Result;
}

bool AttributesAllowed(uint32_t Attr, int32_t SearchAttr) {
  return (Attr & ~static_cast<uint32_t>(SearchAttr) & 0x1Eu) == 0;
}

}  // namespace arkwell
