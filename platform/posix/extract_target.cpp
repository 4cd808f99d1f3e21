// TTargetFolder and TPendingFile on POSIX: folders walked with openat and O_NOFOLLOW from the
// destination's descriptor; files made with O_TMPFILE and linked into place once complete
// (a named temporary file renamed into place where the file system has no nameless files).
#include "platform/extract_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

std::string SysName(const AWString& Name) { return Utf16ToUtf8(ToSystemPath(Name)); }

[[noreturn]] void Refuse(const AWString& Path, const AWString& Reason) {
  throw EFCreateError(ToSystemPath(Path), Reason);
}

// mkdir -p that keeps the reason of the step that failed; 0 when the folder is there.
int MakeFolders(const std::string& Path) {
  if (mkdir(Path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
  if (errno != ENOENT) return errno;
  const size_t Slash = Path.find_last_of('/');
  if (Slash == std::string::npos || Slash == 0) return ENOENT;
  if (const int Err = MakeFolders(Path.substr(0, Slash))) return Err;
  return mkdir(Path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

int OpenRoot(const AWString& Root, bool MakeMissing) {
  const AWString Folder = Root.empty() ? AWString(u".") : ExcludeTrailingPathDelimiter(Root);
  const std::string Sys = SysName(Folder);
  int Fd = open(Sys.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0 && errno == ENOENT && MakeMissing) {
    // The destination itself is the user's choice: made with its parents, links followed.
    if (const int Err = MakeFolders(Sys)) Refuse(Folder, detail::SystemErrorText(Err));
    Fd = open(Sys.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (Fd < 0) Refuse(Folder, detail::SystemErrorText(errno));
  return Fd;
}

TTargetKind KindOf(const struct stat& St) {
  if (S_ISLNK(St.st_mode)) return TTargetKind::Link;
  if (S_ISDIR(St.st_mode)) return TTargetKind::Folder;
  if (S_ISREG(St.st_mode)) return TTargetKind::File;
  return TTargetKind::Other;
}

// One step down from Parent into Part, made when missing; never through a link.
int OpenBelow(int Parent, const std::string& Part, const AWString& Shown, bool MakeMissing) {
  if (MakeMissing && mkdirat(Parent, Part.c_str(), 0777) != 0 && errno != EEXIST)
    Refuse(Shown, detail::SystemErrorText(errno));
  const int Fd = openat(Parent, Part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd >= 0) return Fd;
  const int Err = errno;
  struct stat St{};
  if (fstatat(Parent, Part.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(St.st_mode))
      Refuse(Shown, u"it is a symbolic link, and links in the destination are not followed");
    if (!S_ISDIR(St.st_mode)) Refuse(Shown, detail::SystemErrorText(ENOTDIR));
  }
  Refuse(Shown, detail::SystemErrorText(Err));
}

// Linking an O_TMPFILE file by its /proc name needs /proc; without it the file could be
// written but never named.
bool NamelessFilesUsable() {
  static const bool Usable = access("/proc/self/fd", X_OK) == 0;
  return Usable;
}

std::string ProcName(int Fd) { return "/proc/self/fd/" + std::to_string(Fd); }

// Links the nameless file Fd as Name in Dir. Straight from the descriptor where the system
// allows it (it saves resolving the /proc name; older kernels ask for a capability), else by
// its /proc name.
int LinkNameless(int Fd, int Dir, const char* Name) {
  static std::atomic<bool> EmptyPathRefused{false};
  if (!EmptyPathRefused.load(std::memory_order_relaxed)) {
    if (linkat(Fd, "", Dir, Name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
    EmptyPathRefused.store(true, std::memory_order_relaxed);
  }
  return linkat(AT_FDCWD, ProcName(Fd).c_str(), Dir, Name, AT_SYMLINK_FOLLOW);
}

}  // namespace

TTargetFolder::TTargetFolder(const AWString& Root, const AWString& Relative, bool MakeMissing) {
  int Fd = OpenRoot(Root, MakeMissing);
  AWString Path = IncludeTrailingPathDelimiter(Root);
  size_t Start = 0;
  try {
    while (Start < Relative.size()) {
      size_t End = Relative.find_first_of(u"\\/", Start);
      if (End == AWString::npos) End = Relative.size();
      if (End > Start) {
        const AWString Part = Relative.substr(Start, End - Start);
        Path += Part;
        if (Part == u"." || Part == u"..") Refuse(Path, u"\".\" and \"..\" are not names of folders");
        const int Next = OpenBelow(Fd, Utf16ToUtf8(Part), Path, MakeMissing);
        close(Fd);
        Fd = Next;
        Path += u'\\';
      }
      Start = End + 1;
    }
  } catch (...) {
    close(Fd);
    throw;
  }
  FPath = Path;
  FHandle = Fd;
}

TTargetFolder::~TTargetFolder() {
  if (FHandle >= 0) close(static_cast<int>(FHandle));
}

TTargetKind TTargetFolder::Kind(const AWString& Name) const {
  struct stat St{};
  if (fstatat(static_cast<int>(FHandle), Utf16ToUtf8(Name).c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0)
    return TTargetKind::None;
  return KindOf(St);
}

int32_t TTargetFolder::Attr(const AWString& Name) const {
  struct stat St{};
  if (fstatat(static_cast<int>(FHandle), Utf16ToUtf8(Name).c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0)
    return -1;
  if (S_ISLNK(St.st_mode)) return static_cast<int32_t>(faArchive);
  uint32_t A = S_ISDIR(St.st_mode) ? faDirectory : S_ISREG(St.st_mode) ? faArchive : 0;
  if ((St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) A |= faReadOnly;
  return static_cast<int32_t>(A);
}

TPendingFile::TPendingFile(const TTargetFolder& Folder, const AWString& Name)
    : FFolder(Folder), FName(Name) {
  const int Dir = static_cast<int>(Folder.FHandle);
  int Fd = -1;
  if (NamelessFilesUsable()) {
    do {
      Fd = openat(Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (Fd < 0 && errno == EINTR);
    // Other errors (no space, no permission) would stop a named file as well.
    if (Fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      Refuse(Folder.Path() + Name, detail::SystemErrorText(errno));
  }
  if (Fd < 0) {
    int Err = EEXIST;
    for (int Attempt = 0; Attempt < 100 && Fd < 0; ++Attempt) {
      const AWString Temp = u"~aw" + detail::RandomSuffix() + u".tmp";
      Fd = openat(Dir, Utf16ToUtf8(Temp).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (Fd >= 0) FTempName = Temp;
      else Err = errno;
      if (Fd < 0 && Err != EEXIST && Err != EINTR) break;
    }
    if (Fd < 0) Refuse(Folder.Path() + Name, detail::SystemErrorText(Err));
  }
  FFile = TFileStream::Adopt(Folder.Path() + Name, Fd);
}

bool TPendingFile::SetUnixMode(uint32_t Mode) {
  // The umask can only be read by setting it: once, before any file is written.
  static const mode_t Umask = [] {
    const mode_t M = umask(022);
    umask(M);
    return M;
  }();
  const mode_t Bits = static_cast<mode_t>(Mode) & 0777 & ~Umask;
  // Files are made 0666 less the umask: most entries ask for just that.
  if (Bits == (0666 & ~Umask)) return true;
  return fchmod(static_cast<int>(FFile->Handle()), Bits) == 0;
}

TPendingFile::~TPendingFile() {
  FFile.reset();
  if (!FTempName.empty()) unlinkat(static_cast<int>(FFolder.FHandle), Utf16ToUtf8(FTempName).c_str(), 0);
}

void TPendingFile::Commit(bool Replace) {
  const int Dir = static_cast<int>(FFolder.FHandle);
  const std::string Target = Utf16ToUtf8(FName);
  if (FTempName.empty() && FFile) {
    // A nameless file: linked under its own name, or under a temporary one that then replaces
    // what is there (link cannot replace).
    const int Fd = static_cast<int>(FFile->Handle());
    if (!Replace) {
      if (LinkNameless(Fd, Dir, Target.c_str()) != 0)
        Refuse(FFolder.Path() + FName, detail::SystemErrorText(errno));
      FFile.reset();
      return;
    }
    int Err = EEXIST;
    for (int Attempt = 0; Attempt < 100 && FTempName.empty(); ++Attempt) {
      const AWString Temp = u"~aw" + detail::RandomSuffix() + u".tmp";
      if (LinkNameless(Fd, Dir, Utf16ToUtf8(Temp).c_str()) == 0)
        FTempName = Temp;
      else if ((Err = errno) != EEXIST)
        break;
    }
    if (FTempName.empty()) Refuse(FFolder.Path() + FName, detail::SystemErrorText(Err));
  }
  FFile.reset();
  const std::string Temp = Utf16ToUtf8(FTempName);
  int Result;
  if (Replace) {
    Result = renameat(Dir, Temp.c_str(), Dir, Target.c_str());
  } else {
    Result = renameat2(Dir, Temp.c_str(), Dir, Target.c_str(), RENAME_NOREPLACE);
    // A file system that cannot refuse for us: ask first, then rename.
    if (Result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat St{};
      if (fstatat(Dir, Target.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        Result = renameat(Dir, Temp.c_str(), Dir, Target.c_str());
      }
    }
  }
  if (Result != 0) Refuse(FFolder.Path() + FName, detail::SystemErrorText(errno));
  FTempName.clear();
}

}  // namespace arkwell
