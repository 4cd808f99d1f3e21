// Entry names become relative paths confined to the destination folder.
#include "engine/archiver/safe_entry_path.h"

#include <vector>

namespace arkwell {

namespace {

bool IsSeparator(char16_t C) { return C == u'\\' || C == u'/'; }

bool IsControl(char16_t C) { return C < 0x20 || C == 0x7F; }

// "C:" in front of a component: a drive, also drive-relative as in "C:name".
bool StartsWithDrive(const AWString& Component) {
  if (Component.size() < 2 || Component[1] != u':') return false;
  const char16_t C = Component[0];
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// "." and "..": the folder itself and its parent. With Windows' rules also "...", ". ." and the
// like: Windows strips trailing dots and spaces from a component, so they would end up naming
// the folder or its parent too. Elsewhere "..." is a name like any other.
bool IsFolderItself(const AWString& Component, bool WindowsRules) {
  if (!WindowsRules) return Component == u"." || Component == u"..";
  for (const char16_t C : Component)
    if (C != u'.' && C != u' ') return false;
  return Component.find(u'.') != AWString::npos;
}

// Besides ":" (a drive in front, a hidden stream of another file elsewhere), the characters
// Windows refuses in a name: wildcards, redirections, quotes and control characters.
bool IsReservedOnWindows(char16_t C) {
  return IsControl(C) || C == u'<' || C == u'>' || C == u'"' || C == u'|' || C == u'?' || C == u'*';
}

char16_t Upper(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

}  // namespace

bool IsWindowsDeviceName(const AWString& Component) {
  AWString Base = Component.substr(0, Component.find(u'.'));
  while (!Base.empty() && Base.back() == u' ') Base.pop_back();
  for (char16_t& C : Base) C = Upper(C);
  if (Base == u"CON" || Base == u"PRN" || Base == u"AUX" || Base == u"NUL" || Base == u"CONIN$" ||
      Base == u"CONOUT$")
    return true;
  if (Base.size() != 4 || !(Base.starts_with(u"COM") || Base.starts_with(u"LPT"))) return false;
  // Digits 1-9 and the superscripts 1, 2 and 3, which Windows takes as digits here.
  const char16_t D = Base[3];
  return (D >= u'1' && D <= u'9') || D == u'\u00B9' || D == u'\u00B2' || D == u'\u00B3';
}

AWString SafeEntryPath(const AWString& Name, bool WindowsRules) {
  std::vector<AWString> Parts;
  AWString Current;
  for (const char16_t C : Name) {
    if (IsSeparator(C)) {
      Parts.push_back(std::move(Current));
      Current.clear();
    } else if (WindowsRules && IsReservedOnWindows(C)) {
      Current.push_back(u'_');
    } else if (!IsControl(C)) {
      Current.push_back(C);
    }
  }
  const bool FolderEntry = !Name.empty() && IsSeparator(Name.back());
  Parts.push_back(std::move(Current));

  size_t First = 0;
  // Two leading separators start a UNC name: its server and share (or "?" / "." and the
  // next component) are a location, not part of the path inside the archive.
  if (Parts.size() > 2 && Parts[0].empty() && Parts[1].empty() && !Parts[2].empty()) {
    First = 2;  // the two empty components before the server
    for (int Skipped = 0; Skipped < 2 && First < Parts.size(); ++First)
      if (!Parts[First].empty()) ++Skipped;
  }

  AWString Result;
  bool Leading = true;
  for (size_t I = First; I < Parts.size(); ++I) {
    AWString P = Parts[I];
    // A drive only counts in front; "C:" deeper down is a name of its own.
    while (Leading && StartsWithDrive(P)) P.erase(0, 2);
    if (P.empty()) continue;
    if (IsFolderItself(P, WindowsRules)) {
      // A file's own name of dots and spaces ("dir/...") cannot be kept on Windows; dropped,
      // the file would take its folder's name or vanish. It becomes as many "_".
      const bool OwnName = I + 1 == Parts.size() && !FolderEntry && P != u"." && P != u"..";
      if (!WindowsRules || !OwnName) continue;
      for (char16_t& C : P) C = u'_';
    }
    Leading = false;
    if (WindowsRules) {
      for (char16_t& C : P)
        if (C == u':') C = u'_';
      if (IsWindowsDeviceName(P)) P.insert(P.begin(), u'_');
    }
    if (!Result.empty()) Result.push_back(u'\\');
    Result += P;
  }
  if (FolderEntry && !Result.empty()) Result.push_back(u'\\');
  return Result;
}

}  // namespace arkwell
