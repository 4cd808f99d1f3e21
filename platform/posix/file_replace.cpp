// SameFile and ReplaceFileWith on POSIX: identity by device and inode; rename(2) replaces
// atomically, after the new file has taken the old one's permission bits.
#include "platform/file_replace.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

std::string SysName(const AWString& Name) { return Utf16ToUtf8(ToSystemPath(Name)); }

}  // namespace

bool SameFile(const AWString& A, const AWString& B) {
  if (A.empty() || B.empty()) return false;
  struct stat Sa{}, Sb{};
  if (stat(SysName(A).c_str(), &Sa) != 0 || stat(SysName(B).c_str(), &Sb) != 0) return false;
  return Sa.st_dev == Sb.st_dev && Sa.st_ino == Sb.st_ino;
}

void ReplaceFileWith(const AWString& Temp, const AWString& Target, const AWString& ExecSource) {
  const std::string TempName = SysName(Temp);
  struct stat Old{}, New{}, Source{};
  if (stat(SysName(Target).c_str(), &Old) == 0) {
    if (S_ISREG(Old.st_mode)) chmod(TempName.c_str(), Old.st_mode & 07777);
  } else if (!ExecSource.empty() && stat(SysName(ExecSource).c_str(), &Source) == 0 &&
             stat(TempName.c_str(), &New) == 0) {
    // Execute only where the new file may be read: the creation mask already chose those.
    const mode_t Exec = Source.st_mode & ((New.st_mode & 0444) >> 2);
    if (Exec != 0) chmod(TempName.c_str(), (New.st_mode & 07777) | Exec);
  }
  if (!FileRename(Temp, Target)) {
    const int Err = errno;
    throw EFCreateError(Target, detail::SystemErrorText(Err));
  }
}

}  // namespace arkwell
