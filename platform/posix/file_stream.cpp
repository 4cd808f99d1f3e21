// TFileStream on POSIX: open(2) with the mode word's access, advisory flock(2) for its
// sharing, the read-only attribute enforced even for root.
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

#include "platform/exceptions.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

constexpr uint16_t AccessMask = 0x0003;
constexpr uint16_t ShareMask = 0x00F0;
// Largest single read(2)/write(2); bigger requests come back partial and the caller loops.
constexpr int64_t MaxTransfer = 1 << 30;

bool IsCreate(uint16_t Mode) { return (Mode & fmCreate) == fmCreate; }

// Closes a descriptor unless released: the constructor's clean-up on every failure path.
class TFdGuard {
 public:
  explicit TFdGuard(int Fd) : FFd(Fd) {}
  ~TFdGuard() {
    if (FFd >= 0) close(FFd);
  }
  TFdGuard(const TFdGuard&) = delete;
  TFdGuard& operator=(const TFdGuard&) = delete;
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

[[noreturn]] void FailOpen(bool Create, const AWString& Name, const AWString& Reason) {
  if (Create) throw EFCreateError(Name, Reason);
  throw EFOpenError(Name, Reason);
}

// Sharing as advisory locks between cooperating processes: exclusive and deny-read take an
// exclusive lock, deny-write a shared one, compatibility and deny-none none at all.
int LockFor(uint16_t Share) {
  switch (Share) {
    case fmShareExclusive:
    case fmShareDenyRead:
      return LOCK_EX;
    case fmShareDenyWrite:
      return LOCK_SH;
    default:
      return 0;
  }
}

}  // namespace

TFileStream::TFileStream(const AWString& FileName, uint16_t Mode)
    : FFileName(FileName), FMode(Mode), FHandle(-1) {
  const bool Create = IsCreate(Mode);
  const uint16_t Access = Create ? fmOpenReadWrite : (Mode & AccessMask);
  if (Access == AccessMask) FailOpen(Create, FileName, u"Invalid file mode");
  const bool Writing = Access != fmOpenRead;

  int Flags = O_CLOEXEC;
  Flags |= Access == fmOpenRead ? O_RDONLY : Access == fmOpenWrite ? O_WRONLY : O_RDWR;
  const std::string SysName = Utf16ToUtf8(ToSystemPath(FileName));
  // A create first tries for a new file; only an existing one goes through the checks
  // below, and its truncation waits until they have passed, so a refused file keeps its
  // content (and a umask without write bits cannot refuse our own new file).
  bool New = false;
  int Fd = -1;
  if (Create) {
    do {
      Fd = open(SysName.c_str(), Flags | O_CREAT | O_EXCL, 0666);
    } while (Fd < 0 && errno == EINTR);
    New = Fd >= 0;
    if (Fd < 0 && errno != EEXIST) FailOpen(Create, FileName, detail::SystemErrorText(errno));
  }
  while (Fd < 0) {
    Fd = open(SysName.c_str(), Flags);
    if (Fd < 0 && errno != EINTR) FailOpen(Create, FileName, detail::SystemErrorText(errno));
  }
  TFdGuard Guard(Fd);

  // A file this call just made is a plain, writable one; only an existing one is checked.
  if (!New) {
    struct stat St{};
    if (fstat(Fd, &St) != 0) FailOpen(Create, FileName, detail::SystemErrorText(errno));
    if (S_ISDIR(St.st_mode)) FailOpen(Create, FileName, detail::SystemErrorText(EISDIR));
    // A file without write bits carries the read-only attribute; root could write it anyway,
    // Windows refuses everyone.
    if (Writing && S_ISREG(St.st_mode) && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      FailOpen(Create, FileName, detail::SystemErrorText(EACCES));
  }

  if (const int Lock = LockFor(Mode & ShareMask)) {
    if (flock(Fd, Lock | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      FailOpen(Create, FileName, u"The file is in use by another process");
    // Other failures (a file system without locks) leave the file unlocked.
  }
  if (Create && !New && ftruncate(Fd, 0) != 0) FailOpen(Create, FileName, detail::SystemErrorText(errno));
  FHandle = Guard.Release();
}

std::unique_ptr<TFileStream> TFileStream::CreateNew(const AWString& FileName, uint16_t Share) {
  const std::string SysName = Utf16ToUtf8(ToSystemPath(FileName));
  int Fd;
  do {
    Fd = open(SysName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return nullptr;
  // Nobody else can hold a lock on a file this call made; the lock is for those who come later.
  if (const int Lock = LockFor(Share & ShareMask)) flock(Fd, Lock | LOCK_NB);
  return std::unique_ptr<TFileStream>(new TFileStream(FileName, fmCreate | (Share & ShareMask), Fd));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) close(static_cast<int>(FHandle));
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (!IsCreate(FMode) && (FMode & AccessMask) == fmOpenWrite)
    throw EReadError(u"Cannot read from \"" + FFileName + u"\". The file is open for writing only");
  ssize_t N;
  do {
    N = pread(static_cast<int>(FHandle), Buffer, static_cast<size_t>(std::min(Count, MaxTransfer)),
              static_cast<off_t>(FPosition));
  } while (N < 0 && errno == EINTR);
  if (N < 0) throw EReadError(u"Cannot read from \"" + FFileName + u"\". " + detail::SystemErrorText(errno));
  FPosition += N;
  return N;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (!IsCreate(FMode) && (FMode & AccessMask) == fmOpenRead)
    throw EWriteError(u"Cannot write to \"" + FFileName + u"\". The file is open for reading only");
  ssize_t N;
  do {
    N = pwrite(static_cast<int>(FHandle), Buffer, static_cast<size_t>(std::min(Count, MaxTransfer)),
               static_cast<off_t>(FPosition));
  } while (N < 0 && errno == EINTR);
  if (N < 0) {
    const int Err = errno;
    EWriteError E(u"Cannot write to \"" + FFileName + u"\". " + detail::SystemErrorText(Err));
    E.DiskFull = Err == ENOSPC || Err == EDQUOT;
    throw E;
  }
  FPosition += N;
  return N;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                       : Origin == TSeekOrigin::soCurrent ? FPosition
                                                          : Size();
  // As lseek(2): any position at or past the end, none before the start.
  if ((Offset < 0 && Base + Offset < 0) || (Offset > 0 && Base > INT64_MAX - Offset))
    throw EOSError(u"Cannot seek in \"" + FFileName + u"\". " + detail::SystemErrorText(EINVAL), EINVAL);
  FPosition = Base + Offset;
  return FPosition;
}

void TFileStream::SetSize(int64_t NewSize) {
  int Rc;
  int Err = EINVAL;
  if (NewSize >= 0) {
    do {
      Rc = ftruncate(static_cast<int>(FHandle), static_cast<off_t>(NewSize));
    } while (Rc != 0 && errno == EINTR);
    Err = Rc == 0 ? 0 : errno;
  }
  if (Err != 0) {
    throw EOSError(u"Cannot set the size of \"" + FFileName + u"\". " + detail::SystemErrorText(Err), Err);
  }
}

int64_t TFileStream::Size() {
  struct stat St{};
  if (fstat(static_cast<int>(FHandle), &St) != 0) {
    const int Err = errno;
    throw EOSError(u"Cannot get the size of \"" + FFileName + u"\". " + detail::SystemErrorText(Err), Err);
  }
  return St.st_size;
}

bool TFileStream::Flush() { return fsync(static_cast<int>(FHandle)) == 0; }

}  // namespace arkwell
