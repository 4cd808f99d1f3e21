// POSIX files and folders with Windows attribute semantics: read-only is "no write bits",
// hidden is a leading dot, and a read-only file cannot be replaced or deleted.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string SysName(const AWString& Name) { return Utf16ToUtf8(ToSystemPath(Name)); }

bool StatOf(const AWString& Name, struct stat& St) {
  return !Name.empty() && stat(SysName(Name).c_str(), &St) == 0;
}

// A regular file without write bits: the read-only attribute, which Windows honours for
// deleting and replacing too.
bool IsReadOnlyFile(const std::string& SysPath) {
  struct stat St{};
  return lstat(SysPath.c_str(), &St) == 0 && S_ISREG(St.st_mode) && (St.st_mode & WriteBits) == 0;
}

}  // namespace

bool FileExists(const AWString& Name) {
  struct stat St{};
  return StatOf(Name, St) && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const AWString& Name) {
  struct stat St{};
  return StatOf(Name, St) && S_ISDIR(St.st_mode);
}

bool IsRegularFile(const AWString& Name) {
  struct stat St{};
  return StatOf(Name, St) && S_ISREG(St.st_mode);
}

int32_t FileGetAttr(const AWString& Name) {
  struct stat St{};
  if (!StatOf(Name, St)) return -1;
  uint32_t Attr = 0;
  if (S_ISDIR(St.st_mode)) Attr |= faDirectory;
  if (S_ISREG(St.st_mode)) Attr |= faArchive;
  if ((St.st_mode & WriteBits) == 0) Attr |= faReadOnly;
  const AWString Base = ExtractFileName(ExcludeTrailingPathDelimiter(Name));
  if (Base.size() > 1 && Base[0] == u'.' && Base != u"..") Attr |= faHidden;
  return static_cast<int32_t>(Attr);
}

bool FileSetAttr(const AWString& Name, uint32_t Attr) {
  struct stat St{};
  if (!StatOf(Name, St)) return false;
  mode_t Mode = St.st_mode & 07777;
  // Windows keeps a folder's read-only flag without refusing new files in it; clearing a
  // folder's write bits would, so folders keep theirs.
  if (!S_ISDIR(St.st_mode)) {
    if (Attr & faReadOnly)
      Mode &= ~WriteBits;
    else if ((Mode & WriteBits) == 0)
      Mode |= S_IWUSR;
  }
  // Hidden, system and archive have no POSIX form and are ignored.
  if (Mode == (St.st_mode & 07777)) return true;
  return chmod(SysName(Name).c_str(), Mode) == 0;
}

bool FileDelete(const AWString& Name) {
  const std::string P = SysName(Name);
  if (IsReadOnlyFile(P)) {
    errno = EACCES;
    return false;
  }
  struct stat St{};
  if (lstat(P.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return unlink(P.c_str()) == 0;
}

bool FileRename(const AWString& OldName, const AWString& NewName) {
  const std::string Target = SysName(NewName);
  if (IsReadOnlyFile(Target)) {
    errno = EACCES;
    return false;
  }
  return rename(SysName(OldName).c_str(), Target.c_str()) == 0;
}

bool CreateDir(const AWString& Name) { return mkdir(SysName(Name).c_str(), 0777) == 0; }

bool RemoveDir(const AWString& Name) { return rmdir(SysName(Name).c_str()) == 0; }

int32_t FileGetDosTime(const AWString& Name) {
  struct stat St{};
  if (!StatOf(Name, St)) return -1;
  return UnixToDosTime(static_cast<int64_t>(St.st_mtime));
}

namespace {

// A FILETIME as a timespec (the system keeps nanoseconds): whole seconds rounded towards the
// past, so that times before 1970 keep a positive fraction.
timespec FileTimeToTimespec(int64_t FileTime) {
  const int64_t Ticks = FileTime - UnixEpochFileTime;
  int64_t Seconds = Ticks / FileTimeTicksPerSecond;
  int64_t Rest = Ticks % FileTimeTicksPerSecond;
  if (Rest < 0) {
    --Seconds;
    Rest += FileTimeTicksPerSecond;
  }
  return {static_cast<time_t>(Seconds), static_cast<long>(Rest * 100)};
}

}  // namespace

bool FileSetWriteTime(TFileStream& File, int64_t FileTime) {
  const struct timespec Times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(FileTime)};
  return futimens(static_cast<int>(File.Handle()), Times) == 0;
}

bool FolderSetWriteTime(const AWString& Name, int64_t FileTime) {
  const struct timespec Times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(FileTime)};
  return utimensat(AT_FDCWD, SysName(Name).c_str(), Times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FileSetDosTime(TFileStream& File, int32_t DosDateTime) {
  int64_t T;
  if (!DosToUnixTime(DosDateTime, T)) return false;
  // The last-access time is left as it is.
  const struct timespec Times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(T), 0}};
  return futimens(static_cast<int>(File.Handle()), Times) == 0;
}

bool FileSetDosTime(const AWString& Name, int32_t DosDateTime) {
  int64_t T;
  if (!DosToUnixTime(DosDateTime, T)) return false;
  const struct timespec Times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(T), 0}};
  return utimensat(AT_FDCWD, SysName(Name).c_str(), Times, 0) == 0;
}

AWString CreateTempFileIn(const AWString& Dir, const AWString& Prefix) {
  const AWString Base = IncludeTrailingPathDelimiter(Dir.empty() ? AWString(u".") : Dir) + Prefix;
  int LastError = EEXIST;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const AWString Name = Base + detail::RandomSuffix() + u".tmp";
    const int Fd = open(SysName(Name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (Fd >= 0) {
      close(Fd);
      return Name;
    }
    LastError = errno;
    if (LastError != EEXIST && LastError != EINTR) break;
  }
  throw EFCreateError(Base + u"*.tmp", detail::SystemErrorText(LastError));
}

}  // namespace arkwell
