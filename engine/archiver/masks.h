// The engine's own file-mask rules: the wildcard matcher, the mask rules built on it, and the
// attribute filter that entry search applies to every candidate.
#pragma once

#include <cstdint>
#include <string_view>

namespace arkwell {

// "*" matches any run of characters and "?" any one character; other characters compare
// exactly or, with IgnoreCase, after folding A-Z to a-z (no other letter folds). The texts end
// at their first NUL, if any. These rules differ from the operating system's and callers
// rely on them:
//   - a mask that is exactly "*.*" matches everything, also names without a dot and "";
//     the test is made on the whole mask and after each "*", never elsewhere;
//   - a mask that is (or ends in) a single "*" matches the empty rest of a name, but a "*"
//     followed by more mask never lets that rest begin at the end of the name: a trailing
//     run of two or more "*" therefore needs at least one more character ("ab**" rejects "ab").
// Runs in O(name length x mask length) time and O(name length) memory, so hostile masks
// such as "*a*a*a*a*b" against long names cannot stall a search.
bool WildcardMatch(std::u16string_view Name, std::u16string_view Mask, bool IgnoreCase);
// The same, adding to Steps the mask positions it visited: at most (N + 1) x (M + 1) for a
// name of N and a mask of M characters, which the tests hold it to.
bool WildcardMatch(std::u16string_view Name, std::u16string_view Mask, bool IgnoreCase, uint64_t& Steps);

// The rules of a search mask, always without regard to ASCII case:
//   - an empty mask matches nothing;
//   - the first "*.*" in the mask stands for "*", so "*.*" selects names without a dot too;
//   - a mask ending in "." selects only names without an extension ("*." takes "readme" and
//     "readme." but not "readme.txt"); the extension is what follows the last "." after the
//     last "\", "/" or ":" of the name.
bool MatchesMask(std::u16string_view Name, std::u16string_view Mask);

// The attribute filter: an entry carrying the hidden (0x02), system (0x04), volume-label
// (0x08) or directory (0x10) bit passes only when SearchAttr holds that bit too. Read-only
// (0x01), archive (0x20) and every other bit never exclude an entry.
bool AttributesAllowed(uint32_t Attr, int32_t SearchAttr);

}  // namespace arkwell
