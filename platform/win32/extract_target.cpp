// TTargetFolder and TPendingFile on Windows: each part of the folder is checked for a reparse
// point (symbolic link, junction) before anything is made in it; files are written under a
// temporary name and moved into place once complete.
#include "platform/extract_target.h"

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

namespace {

// Every refusal leaves as EFCreateError with the path in system form. A failed folder step,
// temporary file or commit therefore all surface as one exception type.
[[noreturn]] void Refuse(const AWString& Path, const AWString& Reason) {
  throw EFCreateError(ToSystemPath(Path), Reason);
}

// Returns INVALID_FILE_ATTRIBUTES both for a missing path and for one that cannot be queried, so
// callers treat the two alike.
DWORD AttributesOf(const AWString& Path) { return GetFileAttributesW(detail::SysName(Path).c_str()); }

}  // namespace

// Walks Relative one component at a time from Root, so a link at any level is caught before
// anything is made beneath it. FPath keeps a trailing backslash so Kind, Attr and TPendingFile can
// append bare names.
TTargetFolder::TTargetFolder(const AWString& Root, const AWString& Relative, bool MakeMissing) {
  AWString Path = IncludeTrailingPathDelimiter(Root);
  // The destination itself is the user's choice, made with its parents.
  if (MakeMissing && !Root.empty() && !ForceDirectories(ExcludeTrailingPathDelimiter(Root)))
    Refuse(ExcludeTrailingPathDelimiter(Root), detail::SystemErrorText(GetLastError()));
  // Either separator splits components, and empty ones from doubled or trailing separators are
  // skipped by the End > Start test. For example, "a//b/" yields "a" and then "b".
  size_t Start = 0;
  while (Start < Relative.size()) {
    size_t End = Relative.find_first_of(u"\\/", Start);
    if (End == AWString::npos) End = Relative.size();
    if (End > Start) {
      const AWString Part = Relative.substr(Start, End - Start);
      Path += Part;
      if (Part == u"." || Part == u"..") Refuse(Path, u"\".\" and \"..\" are not names of folders");
      DWORD A = AttributesOf(Path);
      // ERROR_ALREADY_EXISTS is tolerated because the folder may appear between the check and the
      // create. The attributes are then read again and they decide.
      if (A == INVALID_FILE_ATTRIBUTES && MakeMissing) {
        if (!CreateDirectoryW(detail::SysName(Path).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
          Refuse(Path, detail::SystemErrorText(GetLastError()));
        A = AttributesOf(Path);
      }
      // The reparse test comes before the folder test because a junction also carries the
      // directory bit.
      if (A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        Refuse(Path, u"it is a symbolic link or junction, and links in the destination are not followed");
      if (A == INVALID_FILE_ATTRIBUTES) Refuse(Path, detail::SystemErrorText(ERROR_PATH_NOT_FOUND));
      if ((A & FILE_ATTRIBUTE_DIRECTORY) == 0) Refuse(Path, detail::SystemErrorText(ERROR_DIRECTORY));
      Path += u'\\';
    }
    // End + 1 steps over the separator. At the last component End equals the size, so Start passes
    // the end and the loop stops.
    Start = End + 1;
  }
  // This covers an empty Relative, where the loop checked nothing and Root was not made.
  if (!MakeMissing && AttributesOf(Path) == INVALID_FILE_ATTRIBUTES)
    Refuse(Path, detail::SystemErrorText(ERROR_PATH_NOT_FOUND));
  FPath = Path;
}

TTargetFolder::~TTargetFolder() = default;

// A reparse point is reported as Link even when it points at a folder, so it is never taken as a
// place to extract into.
TTargetKind TTargetFolder::Kind(const AWString& Name) const {
  const DWORD A = AttributesOf(FPath + Name);
  if (A == INVALID_FILE_ATTRIBUTES) return TTargetKind::None;
  if ((A & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return TTargetKind::Link;
  if ((A & FILE_ATTRIBUTE_DIRECTORY) != 0) return TTargetKind::Folder;
  return TTargetKind::File;
}

int32_t TTargetFolder::Attr(const AWString& Name) const {
  const DWORD A = AttributesOf(FPath + Name);
  if (A == INVALID_FILE_ATTRIBUTES) return -1;
  // A reparse point reports plain faArchive, which hides its directory and reparse bits from
  // callers that read only the attribute word.
  if ((A & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return static_cast<int32_t>(faArchive);
  return static_cast<int32_t>(A);
}

// The temporary is made in the target folder itself, so Commit only renames within one folder.
TPendingFile::TPendingFile(const TTargetFolder& Folder, const AWString& Name)
    : FFolder(Folder), FName(Name) {
  DWORD Err = ERROR_FILE_EXISTS;
  // Up to 100 random names are tried. Only a name collision leads to another try; any other error
  // stops at once.
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const AWString Temp = u"~aw" + detail::RandomSuffix() + u".tmp";
    const HANDLE H = CreateFileW(detail::SysName(Folder.Path() + Temp).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H != INVALID_HANDLE_VALUE) {
      FTempName = Temp;
      // The stream adopts the handle but carries the final name, so its error messages name the
      // file being extracted.
      FFile = TFileStream::Adopt(Folder.Path() + Name, reinterpret_cast<intptr_t>(H));
      return;
    }
    Err = GetLastError();
    if (Err != ERROR_FILE_EXISTS && Err != ERROR_ALREADY_EXISTS) break;
  }
  Refuse(Folder.Path() + Name, detail::SystemErrorText(static_cast<int>(Err)));
}

bool TPendingFile::SetUnixMode(uint32_t) { return false; }

// Unless Commit cleared FTempName, the temporary is deleted. The stream is closed first because
// the file was opened with no sharing.
TPendingFile::~TPendingFile() {
  FFile.reset();
  if (!FTempName.empty()) DeleteFileW(detail::SysName(FFolder.Path() + FTempName).c_str());
}

// The stream must be closed first, or the move would meet this process's own unshared handle.
void TPendingFile::Commit(bool Replace) {
  FFile.reset();
  const std::wstring Temp = detail::SysName(FFolder.Path() + FTempName);
  const std::wstring Target = detail::SysName(FFolder.Path() + FName);
  if (MoveFileExW(Temp.c_str(), Target.c_str(), Replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    FTempName.clear();
    return;
  }
  DWORD Err = GetLastError();
  // Access denied on a replace is taken to mean a read-only file or a link. A folder is left alone
  // and the first error is reported.
  if (Replace && Err == ERROR_ACCESS_DENIED) {
    // A read-only file is replaced once its flag is off; a link is removed, never changed
    // through (its target keeps its flags).
    const DWORD A = GetFileAttributesW(Target.c_str());
    bool Cleared = false;
    if (A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if ((A & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        Cleared = DeleteFileW(Target.c_str()) != 0;
      else if ((A & FILE_ATTRIBUTE_READONLY) != 0)
        Cleared = SetFileAttributesW(Target.c_str(), A & ~FILE_ATTRIBUTE_READONLY) != 0;
    }
    if (Cleared && MoveFileExW(Temp.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      FTempName.clear();
      return;
    }
    Err = GetLastError();
    // If the retry failed, the cleared read-only flag is put back; a deleted link cannot be
    // restored.
    if (Cleared && (A & FILE_ATTRIBUTE_REPARSE_POINT) == 0) SetFileAttributesW(Target.c_str(), A);
  }
  Refuse(FFolder.Path() + FName, detail::SystemErrorText(static_cast<int>(Err)));
}

}  // namespace arkwell
