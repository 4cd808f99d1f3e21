// Secure random bytes on POSIX: getrandom(2), falling back to /dev/urandom on old kernels.
#include "platform/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exceptions.h"
#include "platform/os_internal.h"

namespace arkwell {

namespace {

// Carries the system error code both into the message text and into the EOSError, and is noreturn
// so callers need no value after it.
[[noreturn]] void Fail(int Err) {
  throw EOSError(u"The system's random generator failed. " + detail::SystemErrorText(Err), Err);
}

// The fallback source. Reads retry on EINTR, and a read of zero bytes becomes EIO so an early end
// cannot loop forever; the descriptor is closed before any throw.
void ReadUrandom(unsigned char* P, size_t Count) {
  const int Fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (Fd < 0) Fail(errno);
  while (Count > 0) {
    const ssize_t N = read(Fd, P, Count);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      const int Err = N < 0 ? errno : EIO;
      close(Fd);
      Fail(Err);
    }
    P += N;
    Count -= static_cast<size_t>(N);
  }
  close(Fd);
}

}  // namespace

void SecureRandomBytes(void* Buffer, size_t Count) {
  auto* P = static_cast<unsigned char*>(Buffer);
  // getrandom may fill fewer bytes than asked, so P advances by each partial count. On ENOSYS only
  // the bytes still missing come from /dev/urandom.
  while (Count > 0) {
    const ssize_t N = getrandom(P, Count, 0);
    if (N < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS) return ReadUrandom(P, Count);
      Fail(errno);
    }
    P += N;
    Count -= static_cast<size_t>(N);
  }
}

}  // namespace arkwell
