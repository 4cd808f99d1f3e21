// Windows files and folders: attributes, DOS times, folders, temporary files.
#include "platform/files.h"

#include <windows.h>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

namespace {

// An empty name is reported as missing without asking the system.
DWORD AttributesOf(const AWString& Name) {
  if (Name.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(detail::SysName(Name).c_str());
}

// FileTime holds a FILETIME count in a signed 64-bit value, split here into its low and high
// 32-bit halves.
bool SetWriteFileTime(HANDLE Handle, int64_t FileTime) {
  const auto V = static_cast<uint64_t>(FileTime);
  FILETIME Ft;
  Ft.dwLowDateTime = static_cast<DWORD>(V);
  Ft.dwHighDateTime = static_cast<DWORD>(V >> 32);
  // Creation and last-access times stay as they are.
  return SetFileTime(Handle, nullptr, nullptr, &Ft) != 0;
}

// Converts through Unix time. A DOS stamp that DosToUnixTime rejects leaves the file untouched and
// returns false.
bool SetWriteTime(HANDLE Handle, int32_t DosDateTime) {
  int64_t T;
  if (!DosToUnixTime(DosDateTime, T)) return false;
  return SetWriteFileTime(Handle, UnixToFileTime(T));
}

}  // namespace

// Anything that is not a folder counts, devices included.
bool FileExists(const AWString& Name) {
  const DWORD A = AttributesOf(Name);
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const AWString& Name) {
  const DWORD A = AttributesOf(Name);
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Unlike FileExists, device entries are excluded.
bool IsRegularFile(const AWString& Name) {
  const DWORD A = AttributesOf(Name);
  return A != INVALID_FILE_ATTRIBUTES && (A & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Returns -1 for a missing or unreadable entry; otherwise it returns the raw attribute bits.
int32_t FileGetAttr(const AWString& Name) {
  const DWORD A = AttributesOf(Name);
  return A == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(A);
}

bool FileSetAttr(const AWString& Name, uint32_t Attr) {
  return SetFileAttributesW(detail::SysName(Name).c_str(), Attr) != 0;
}

bool FileDelete(const AWString& Name) { return DeleteFileW(detail::SysName(Name).c_str()) != 0; }

// MOVEFILE_REPLACE_EXISTING lets the rename overwrite an existing file. With no copy flag, a move
// across volumes fails.
bool FileRename(const AWString& OldName, const AWString& NewName) {
  // Windows refuses to replace a read-only file; Wine run by root does not, so ask first.
  const DWORD Target = AttributesOf(NewName);
  if (Target != INVALID_FILE_ATTRIBUTES && (Target & FILE_ATTRIBUTE_READONLY) != 0 &&
      (Target & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // Setting the error lets callers such as ReplaceFileWith read access denied through
    // LastSystemError.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return MoveFileExW(detail::SysName(OldName).c_str(), detail::SysName(NewName).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

bool CreateDir(const AWString& Name) { return CreateDirectoryW(detail::SysName(Name).c_str(), nullptr) != 0; }

bool RemoveDir(const AWString& Name) { return RemoveDirectoryW(detail::SysName(Name).c_str()) != 0; }

// Returns -1 for an empty or unreadable name. The last-write time goes through Unix time into DOS
// form.
int32_t FileGetDosTime(const AWString& Name) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (Name.empty() || !GetFileAttributesExW(detail::SysName(Name).c_str(), GetFileExInfoStandard, &Data))
    return -1;
  return UnixToDosTime(detail::FileTimeToUnix(Data.ftLastWriteTime));
}

bool FileSetDosTime(TFileStream& File, int32_t DosDateTime) {
  return SetWriteTime(reinterpret_cast<HANDLE>(File.Handle()), DosDateTime);
}

bool FileSetWriteTime(TFileStream& File, int64_t FileTime) {
  return SetWriteFileTime(reinterpret_cast<HANDLE>(File.Handle()), FileTime);
}

// FILE_WRITE_ATTRIBUTES is all SetFileTime needs, and full sharing lets this work while others
// hold the folder open.
bool FolderSetWriteTime(const AWString& Name, int64_t FileTime) {
  // Opening a folder needs backup semantics; a reparse point is opened itself, not followed.
  const HANDLE Handle = CreateFileW(detail::SysName(Name).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
  if (Handle == INVALID_HANDLE_VALUE) return false;
  const bool Ok = SetWriteFileTime(Handle, FileTime);
  CloseHandle(Handle);
  return Ok;
}

// Without FILE_FLAG_OPEN_REPARSE_POINT, a link is followed, so the stamp lands on its target.
bool FileSetDosTime(const AWString& Name, int32_t DosDateTime) {
  const HANDLE Handle = CreateFileW(detail::SysName(Name).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (Handle == INVALID_HANDLE_VALUE) return false;
  const bool Ok = SetWriteTime(Handle, DosDateTime);
  CloseHandle(Handle);
  return Ok;
}

// An empty Dir means the current folder. The file is made with CREATE_NEW and closed at once, so
// the empty file reserves the name for the caller.
AWString CreateTempFileIn(const AWString& Dir, const AWString& Prefix) {
  const AWString Base = IncludeTrailingPathDelimiter(Dir.empty() ? AWString(u".") : Dir) + Prefix;
  DWORD LastError = ERROR_FILE_EXISTS;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const AWString Name = Base + detail::RandomSuffix() + u".tmp";
    const HANDLE Handle = CreateFileW(detail::SysName(Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle != INVALID_HANDLE_VALUE) {
      CloseHandle(Handle);
      return Name;
    }
    LastError = GetLastError();
    if (LastError != ERROR_FILE_EXISTS && LastError != ERROR_ALREADY_EXISTS) break;
  }
  // The error names the pattern, since no single name could be made.
  throw EFCreateError(Base + u"*.tmp", detail::SystemErrorText(static_cast<int>(LastError)));
}

}  // namespace arkwell
