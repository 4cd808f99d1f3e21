// Path helpers. Paths are built Windows-style with "\" by the engine; on POSIX both "\" and
// "/" separate folders (a "\" turns into "/" before a name reaches the system).
#pragma once

#include "aw_types.h"

namespace arkwell {

#ifdef _WIN32
constexpr char16_t PathDelim = u'\\';
#else
constexpr char16_t PathDelim = u'/';
#endif

bool IsPathDelimiter(char16_t C);
// "C:" or "\\server\share" on Windows-style paths; empty when the path has no drive.
AWString ExtractFileDrive(const AWString& Path);
// Everything up to and including the last delimiter (or the drive's ":").
AWString ExtractFilePath(const AWString& Path);
// ExtractFilePath without its trailing delimiter (unless that is the root).
AWString ExtractFileDir(const AWString& Path);
AWString ExtractFileName(const AWString& Path);
// The extension with its dot ("" when there is none).
AWString ExtractFileExt(const AWString& Path);
AWString ChangeFileExt(const AWString& Path, const AWString& Ext);
AWString IncludeTrailingPathDelimiter(const AWString& Path);
AWString ExcludeTrailingPathDelimiter(const AWString& Path);
// An absolute, normalised form of Path against the current folder.
AWString ExpandFileName(const AWString& Path);
// The path as the system takes it (on POSIX every "\" becomes "/").
AWString ToSystemPath(const AWString& Path);

}  // namespace arkwell
