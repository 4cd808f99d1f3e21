// The mask matcher against its recursive definition, the mask rules and the attribute filter.
#include "engine/archiver/masks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/text.h"

namespace arkwell {
namespace {

std::string Show(std::u16string_view S) { return "\"" + Utf16ToUtf8(S) + "\""; }

// The matcher's definition, written as plainly as possible: recursive over zero-terminated
// texts, exponential on masks with many "*". The real matcher must agree with it everywhere.
char16_t Fold(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C; }

bool Equals(const char16_t* A, const char16_t* B) {
  while (*A && *A == *B) ++A, ++B;
  return *A == *B;
}

bool ReferenceMatch(const char16_t* Name, const char16_t* Mask, bool IgnoreCase) {
  if (Equals(Mask, u"*.*")) return true;
  for (;;) {
    if (Mask[0] == u'*' && Mask[1] == 0) return true;
    if (*Name == 0) return *Mask == 0;
    if (*Mask == u'*') {
      size_t Length = 0;
      while (Name[Length]) ++Length;
      for (size_t K = 0; K < Length; ++K) {
        if (ReferenceMatch(Name + K, Mask + 1, IgnoreCase)) return true;
      }
      return false;
    }
    if (*Mask != u'?') {
      const bool Same = IgnoreCase ? Fold(*Name) == Fold(*Mask) : *Name == *Mask;
      if (!Same) return false;
    }
    ++Name;
    ++Mask;
  }
}

using namespace std::string_view_literals;

// Views built from literals, so a NUL inside one keeps the text behind it; the literal's own
// terminator lets the reference read them as zero-terminated texts.
struct TWildcardCase {
  std::u16string_view Name;
  std::u16string_view Mask;
  bool IgnoreCase;
  bool Match;
};

constexpr TWildcardCase WildcardCases[] = {
    {u""sv, u""sv, true, true},
    {u"a"sv, u""sv, true, false},
    {u""sv, u"?"sv, true, false},
    {u""sv, u"*"sv, true, true},
    {u""sv, u"**"sv, true, false},
    {u""sv, u"*.*"sv, true, true},
    {u"readme"sv, u"*.*"sv, true, true},
    {u"readme"sv, u"*"sv, true, true},
    {u"abc"sv, u"a?c"sv, true, true},
    {u"ac"sv, u"a?c"sv, true, false},
    {u"abcd"sv, u"a?c"sv, true, false},
    {u"abc.txt"sv, u"A*.TXT"sv, true, true},
    {u"abc.txt"sv, u"A*.TXT"sv, false, false},
    {u"ABC.TXT"sv, u"A*.TXT"sv, false, true},
    {u"\u00e4.txt"sv, u"\u00c4.TXT"sv, true, false},
    {u"\u00c4.txt"sv, u"\u00c4.TXT"sv, true, true},
    {u"[.txt"sv, u"{.TXT"sv, true, false},
    {u"@"sv, u"`"sv, true, false},
    // A trailing single "*" takes the empty rest; a run of two or more needs a character.
    {u"ab"sv, u"ab*"sv, true, true},
    {u"ab"sv, u"ab**"sv, true, false},
    {u"abc"sv, u"ab**"sv, true, true},
    {u"abc"sv, u"ab***"sv, true, true},
    {u"a"sv, u"*a"sv, true, true},
    {u"a"sv, u"*a*"sv, true, true},
    {u"aXb"sv, u"a*b"sv, true, true},
    {u"ab"sv, u"a*b"sv, true, true},
    {u"ab"sv, u"a*bc"sv, true, false},
    {u"a/b/c.txt"sv, u"*.txt"sv, true, true},
    // "*.*" is tested on entry and after each "*", not after literals.
    {u"a"sv, u"a*.*"sv, true, false},
    {u"ab"sv, u"a*.*"sv, true, false},
    {u"a.b"sv, u"a*.*"sv, true, true},
    {u"x"sv, u"**.*"sv, true, true},
    {u""sv, u"**.*"sv, true, false},
    {u"x.y"sv, u"x.*.*"sv, true, false},
    {u"xyz"sv, u"x**.*"sv, true, true},
    {u"x"sv, u"x**.*"sv, true, false},
    {u"x.yz"sv, u"x*.*.*"sv, true, false},
    // Both texts end at a NUL.
    {u"ab\0cd"sv, u"ab"sv, true, true},
    {u"ab"sv, u"ab\0cd"sv, true, true},
    {u"ab\0cd"sv, u"ab*d"sv, true, false},
};

TEST(WildcardMatch, Table) {
  for (const auto& C : WildcardCases) {
    EXPECT_EQ(WildcardMatch(C.Name, C.Mask, C.IgnoreCase), C.Match)
        << Show(C.Name) << " vs " << Show(C.Mask) << " ignore case " << C.IgnoreCase;
    EXPECT_EQ(ReferenceMatch(C.Name.data(), C.Mask.data(), C.IgnoreCase), C.Match)
        << "reference: " << Show(C.Name) << " vs " << Show(C.Mask);
  }
}

// Short random texts over an alphabet that holds the wildcards, a dot, both cases of an
// ASCII letter and a non-ASCII one cover every branch of the definition many times over.
TEST(WildcardMatch, AgreesWithDefinitionOnRandomTexts) {
  const char16_t Alphabet[] = {u'a', u'b', u'A', u'.', u'*', u'?', u'\u00e4'};
  std::mt19937 Random(20261213);
  std::uniform_int_distribution<int> Pick(0, 6);
  std::uniform_int_distribution<int> NameLength(0, 9);
  std::uniform_int_distribution<int> MaskLength(0, 7);
  auto RandomText = [&](int Length) {
    std::u16string S;
    for (int I = 0; I < Length; ++I) S += Alphabet[Pick(Random)];
    return S;
  };
  int Matches = 0;
  for (int Round = 0; Round < 200000; ++Round) {
    const std::u16string Name = RandomText(NameLength(Random));
    const std::u16string Mask = RandomText(MaskLength(Random));
    const bool IgnoreCase = Round % 2 == 0;
    const bool Expected = ReferenceMatch(Name.c_str(), Mask.c_str(), IgnoreCase);
    Matches += Expected;
    ASSERT_EQ(WildcardMatch(Name, Mask, IgnoreCase), Expected)
        << Show(Name) << " vs " << Show(Mask) << " ignore case " << IgnoreCase;
  }
  // Both outcomes must be well represented, or the comparison proves little.
  EXPECT_GT(Matches, 5000);
  EXPECT_LT(Matches, 180000);
}

// Masks built to make backtracking explode: they almost match everywhere and fail at the end.
// A backtracking matcher tries every way to spread the "*"s over the name (about 10^8 for the
// 30-character rows, unbounded for the long one); the work allowed here is what one pass per
// name and mask position takes.
TEST(WildcardMatch, HostileMaskTakesBoundedWork) {
  struct THostileCase {
    char16_t Letter;
    size_t NameLength;
    int Stars;
  };
  const THostileCase Cases[] = {
      {u'a', 4000, 40},
      {u'a', 30, 12},
      {u'\u00e4', 30, 12},   // a letter that does not fold
      {u'\u044f', 4000, 40},
  };
  for (const THostileCase& C : Cases) {
    std::u16string Mask;
    for (int I = 0; I < C.Stars; ++I) (Mask += u'*') += C.Letter;
    Mask += u"*b";
    const std::u16string Name(C.NameLength, C.Letter);
    const uint64_t Bound = (C.NameLength + 2) * (Mask.size() + 1);
    uint64_t Steps = 0;
    EXPECT_FALSE(WildcardMatch(Name, Mask, true, Steps)) << C.NameLength;
    EXPECT_LE(Steps, Bound) << C.NameLength;
    Steps = 0;
    EXPECT_TRUE(WildcardMatch(Name + u"b", Mask, true, Steps)) << C.NameLength;
    EXPECT_LE(Steps, Bound) << C.NameLength;
    EXPECT_FALSE(MatchesMask(Name, Mask)) << C.NameLength;
  }
}

struct TMaskCase {
  const char16_t* Name;
  const char16_t* Mask;
  bool Match;
};

constexpr TMaskCase MaskCases[] = {
    {u"readme", u"", false},
    {u"", u"", false},
    // "*.*" selects every entry, with or without a dot.
    {u"readme", u"*.*", true},
    {u"readme.txt", u"*.*", true},
    {u"docs/a", u"*.*", true},
    {u"readme", u"*", true},
    // A mask ending in "." selects names without an extension.
    {u"readme", u"*.", true},
    {u"readme.", u"*.", true},
    {u"readme.txt", u"*.", false},
    {u"a.b.", u"*.", true},
    {u"readme", u"readme.", true},
    {u"readme.txt", u"readme.txt.", false},
    {u"readme.txt.", u"readme.txt.", true},
    {u"", u".", true},
    {u".", u".", true},
    {u"a", u".", false},
    // The extension begins after the last separator of either kind.
    {u"docs.d/readme", u"*.", true},
    {u"docs.d\\readme", u"*.", true},
    {u"c:readme", u"*.", true},
    {u"docs/readme.txt", u"*.", false},
    // Only ASCII letters fold.
    {u"abc.txt", u"A*.TXT", true},
    {u"\u00e4.txt", u"\u00c4.TXT", false},
    {u"ab", u"ab*", true},
    {u"ab", u"ab**", false},
    {u"abc", u"ab**", true},
    {u"docs/a.txt", u"*.txt", true},
    {u"docs/a.txt", u"docs/*.txt", true},
    {u"docs/a.txt", u"DOCS/?.TXT", true},
    {u"docs/a.txt", u"docs\\*.txt", false},
    // Only the first "*.*" stands for "*".
    {u"xa", u"*.*a*.*", false},
    {u"xa.b", u"*.*a*.*", true},
    {u"a.b.c", u"*.*.c", true},
    {u"abc", u"*.*.c", false},
};

TEST(MatchesMask, Table) {
  for (const auto& C : MaskCases) {
    EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Match) << Show(C.Name) << " vs " << Show(C.Mask);
  }
}

struct TAttributeCase {
  uint32_t Attr;
  int32_t SearchAttr;
  bool Allowed;
};

constexpr TAttributeCase AttributeCases[] = {
    {0x00, 0, true},
    {0x01, 0, true},          // read-only never excludes
    {0x20, 0, true},          // archive never excludes
    {0x80, 0, true},          // nor do bits outside the filter
    {0x02, 0, false},         // hidden
    {0x02, 0x02, true},
    {0x04, 0x02, false},      // system
    {0x08, 0x08, true},       // volume label
    {0x10, 0x0F, false},      // a folder entry such as docs/
    {0x10, 10431, true},      // the default filter has the folder bit
    {0x16, 0x06, false},      // every set bit needs its filter bit
    {0x16, 0x16, true},
    {0xFFFFFFFFu, -1, true},
    {0xFFFFFFFFu, 0x1E, true},
    {0xFFFFFFFFu, 0x0E, false},
    {0x41ED0010u, 0x10, true},  // Unix mode in the high half is not looked at
};

TEST(AttributesAllowed, Table) {
  for (const auto& C : AttributeCases) {
    EXPECT_EQ(AttributesAllowed(C.Attr, C.SearchAttr), C.Allowed)
        << std::hex << "attr 0x" << C.Attr << " filter 0x" << C.SearchAttr;
  }
}

}  // namespace
}  // namespace arkwell
