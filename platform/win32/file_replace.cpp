// SameFile and ReplaceFileWith on Windows: identity by volume serial number and file index;
// MoveFileEx replaces the target.
#include "platform/file_replace.h"

#include <windows.h>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

namespace {

// The identity of an existing file or folder; false when it cannot be opened even for its
// attributes.
bool IdentityOf(const AWString& Name, BY_HANDLE_FILE_INFORMATION& Info) {
  if (Name.empty()) return false;
  // No access rights beyond attributes, every sharing mode: works on files that others hold
  // open, including a running executable.
  const HANDLE H = CreateFileW(detail::SysName(Name).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (H == INVALID_HANDLE_VALUE) return false;
  const BOOL Ok = GetFileInformationByHandle(H, &Info);
  CloseHandle(H);
  return Ok != 0;
}

}  // namespace

bool SameFile(const AWString& A, const AWString& B) {
  BY_HANDLE_FILE_INFORMATION Ia{}, Ib{};
  if (!IdentityOf(A, Ia) || !IdentityOf(B, Ib)) return false;
  return Ia.dwVolumeSerialNumber == Ib.dwVolumeSerialNumber &&
         Ia.nFileIndexHigh == Ib.nFileIndexHigh && Ia.nFileIndexLow == Ib.nFileIndexLow;
}

void ReplaceFileWith(const AWString& Temp, const AWString& Target, const AWString&) {
  if (!FileRename(Temp, Target)) {
    const int Err = detail::LastSystemError();
    throw EFCreateError(Target, detail::SystemErrorText(Err));
  }
}

}  // namespace arkwell
