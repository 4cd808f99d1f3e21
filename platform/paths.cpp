// Path helpers common to every system. Both "\" and "/" separate folders everywhere: entry
// names from archives use Windows separators even when the engine runs on POSIX.
#include "platform/paths.h"

namespace arkwell {

namespace {

bool IsDriveLetter(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }

bool HasDriveLetter(const AWString& Path) {
  return Path.size() >= 2 && IsDriveLetter(Path[0]) && Path[1] == u':';
}

// A UNC prefix: two leading separators. On POSIX "//" is just the root, so only "\\" counts.
bool HasUncPrefix(const AWString& Path) {
#ifdef _WIN32
  return Path.size() >= 2 && IsPathDelimiter(Path[0]) && IsPathDelimiter(Path[1]);
#else
  return Path.size() >= 2 && Path[0] == u'\\' && Path[1] == u'\\';
#endif
}

// Index one past the last separator, or past the drive's ":"; 0 when there is neither.
size_t NameStart(const AWString& Path) {
  for (size_t I = Path.size(); I > 0; --I)
    if (IsPathDelimiter(Path[I - 1])) return I;
  return HasDriveLetter(Path) ? 2 : 0;
}

}  // namespace

bool IsPathDelimiter(char16_t C) { return C == u'\\' || C == u'/'; }

AWString ExtractFileDrive(const AWString& Path) {
  if (HasDriveLetter(Path)) return Path.substr(0, 2);
  if (!HasUncPrefix(Path)) return {};
  // "\\server\share": up to (not including) the separator after the share name.
  size_t I = 2;
  while (I < Path.size() && !IsPathDelimiter(Path[I])) ++I;  // server
  if (I >= Path.size() || I == 2) return {};
  ++I;
  const size_t ShareStart = I;
  while (I < Path.size() && !IsPathDelimiter(Path[I])) ++I;  // share
  if (I == ShareStart) return {};
  return Path.substr(0, I);
}

AWString ExtractFilePath(const AWString& Path) { return Path.substr(0, NameStart(Path)); }

AWString ExtractFileDir(const AWString& Path) {
  AWString Dir = ExtractFilePath(Path);
  // Drop the trailing separator unless it is the root ("\", "/", "C:\") or one of a run.
  if (Dir.size() > 1 && IsPathDelimiter(Dir.back()) && !IsPathDelimiter(Dir[Dir.size() - 2]) &&
      Dir[Dir.size() - 2] != u':')
    Dir.pop_back();
  return Dir;
}

AWString ExtractFileName(const AWString& Path) { return Path.substr(NameStart(Path)); }

AWString ExtractFileExt(const AWString& Path) {
  const size_t Start = NameStart(Path);
  const size_t Dot = Path.rfind(u'.');
  if (Dot == AWString::npos || Dot < Start) return {};
  return Path.substr(Dot);
}

AWString ChangeFileExt(const AWString& Path, const AWString& Ext) {
  const size_t Start = NameStart(Path);
  const size_t Dot = Path.rfind(u'.');
  if (Dot == AWString::npos || Dot < Start) return Path + Ext;
  return Path.substr(0, Dot) + Ext;
}

AWString IncludeTrailingPathDelimiter(const AWString& Path) {
  // An empty folder stays empty ("the current folder"); turning it into "\" would name the
  // root instead.
  if (Path.empty() || IsPathDelimiter(Path.back())) return Path;
  return Path + PathDelim;
}

AWString ExcludeTrailingPathDelimiter(const AWString& Path) {
  if (Path.empty() || !IsPathDelimiter(Path.back())) return Path;
  // The root keeps its separator: "/" and "C:\" without it would mean a current folder.
  if (Path.size() == 1) return Path;
  if (Path.size() == 3 && HasDriveLetter(Path)) return Path;
  return Path.substr(0, Path.size() - 1);
}

}  // namespace arkwell
