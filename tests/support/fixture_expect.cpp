// Parser for the tab-separated .expect listings written by scripts/fixture_expect.py.
#include "tests/support/fixture_expect.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace arkwell::test {

namespace {

// Splits on every tab and keeps empty fields, so "a\t\tb" gives "a", "", "b", a trailing tab gives
// a trailing empty field, and a line with no tab gives one field. When no tab is left, Tab is npos
// and substr takes the rest of the line.
std::vector<std::string> SplitTabs(const std::string& Line) {
  std::vector<std::string> Fields;
  size_t Start = 0;
  for (;;) {
    const size_t Tab = Line.find('\t', Start);
    Fields.push_back(Line.substr(Start, Tab - Start));
    if (Tab == std::string::npos) return Fields;
    Start = Tab + 1;
  }
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Each "%" must be followed by two hex digits, which become one byte, so "%09" is a tab and "%25"
// is a literal "%". Every other byte is copied unchanged.
std::string Unescape(const std::string& S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '%') {
      Out.push_back(S[I]);
      continue;
    }
    // The bound check makes sure both digits exist, so a "%4" at the end of the string throws
    // instead of reading past it.
    const int Hi = I + 2 < S.size() ? HexDigit(S[I + 1]) : -1;
    const int Lo = Hi >= 0 ? HexDigit(S[I + 2]) : -1;
    if (Lo < 0) throw std::invalid_argument("bad %-escape");
    Out.push_back(static_cast<char>(Hi * 16 + Lo));
    I += 2;
  }
  return Out;
}

// Used must cover the whole string, so trailing text such as "12x" is rejected. The errors stoull
// raises itself are std::exceptions too, so the loop below adds the line number to them.
uint64_t Number(const std::string& S, int Base) {
  if (S.empty()) throw std::invalid_argument("empty number");
  size_t Used = 0;
  const unsigned long long V = std::stoull(S, &Used, Base);
  if (Used != S.size()) throw std::invalid_argument("bad number " + S);
  return V;
}

}  // namespace

TFixtureExpect LoadExpectations(const std::string& ExpectPath) {
  std::ifstream In(std::filesystem::u8path(ExpectPath), std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + ExpectPath);
  TFixtureExpect R;
  const std::string Suffix = ".expect";
  // "dir/a.zip.expect" gives "dir/a.zip". A path that does not end in ".expect", or is only
  // ".expect", is kept whole.
  R.Archive = ExpectPath.size() > Suffix.size() &&
                      ExpectPath.compare(ExpectPath.size() - Suffix.size(), Suffix.size(), Suffix) == 0
                  ? ExpectPath.substr(0, ExpectPath.size() - Suffix.size())
                  : ExpectPath;
  std::string Line;
  int LineNo = 0;
  std::optional<uint64_t> Declared;
  while (std::getline(In, Line)) {
    ++LineNo;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // Blank and "#" lines are skipped but still counted, so error messages give the file's real
    // line number.
    if (Line.empty() || Line[0] == '#') continue;
    try {
      const std::vector<std::string> F = SplitTabs(Line);
      const std::string& Key = F[0];
      if (Key == "entry") {
        // An entry line is the key plus ten values, eleven fields in all.
        if (F.size() != 11) throw std::invalid_argument("entry needs 10 fields");
        TFixtureEntry E;
        E.Name = Unescape(F[1]);
        E.UncompSize = Number(F[2], 10);
        E.CompSize = Number(F[3], 10);
        E.Crc = static_cast<uint32_t>(Number(F[4], 16));
        E.Offset = Number(F[5], 10);
        E.Method = static_cast<uint16_t>(Number(F[6], 10));
        E.Flags = static_cast<uint16_t>(Number(F[7], 16));
        E.RawName = Unescape(F[8]);
        E.ExternalAttr = static_cast<uint32_t>(Number(F[9], 16));
        E.Comment = Unescape(F[10]);
        R.Entries.push_back(std::move(E));
      } else if (F.size() != 2) {
        throw std::invalid_argument("expected key and one value");
      } else if (Key == "size") {
        R.Size = Number(F[1], 10);
      } else if (Key == "stub") {
        R.StubSize = Number(F[1], 10);
      } else if (Key == "shift") {
        R.Shift = Number(F[1], 10);
      } else if (Key == "comment") {
        R.Comment = Unescape(F[1]);
      } else if (Key == "entries") {
        Declared = Number(F[1], 10);
      } else {
        throw std::invalid_argument("unknown record " + Key);
      }
    } catch (const std::exception& Ex) {
      throw std::runtime_error(ExpectPath + ":" + std::to_string(LineNo) + ": " + Ex.what());
    }
  }
  // The count is checked only after every line is read. Without an "entries" line, nothing is
  // compared.
  if (Declared && *Declared != R.Entries.size()) {
    throw std::runtime_error(ExpectPath + ": declares " + std::to_string(*Declared) +
                             " entries, lists " + std::to_string(R.Entries.size()));
  }
  return R;
}

std::vector<std::string> ListExpectations(const std::string& Folder) {
  std::vector<std::string> Paths;
  // Only the folder's own files are listed, not its subfolders. Sorting the UTF-8 strings gives
  // byte order.
  for (const auto& Item : std::filesystem::directory_iterator(std::filesystem::u8path(Folder))) {
    if (Item.is_regular_file() && Item.path().extension() == ".expect") {
      const std::u8string U = Item.path().u8string();
      Paths.emplace_back(U.begin(), U.end());
    }
  }
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

}  // namespace arkwell::test
