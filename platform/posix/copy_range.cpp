// CopyFileRange on POSIX: copy_file_range(2) on Linux, which lets the kernel move the pages
// (or share the blocks on file systems that can); read and write where it is refused.
#include "platform/copy_range.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/os_internal.h"

namespace arkwell {

namespace {

// One call's most; larger counts loop (the kernel takes at most about 2 GiB per call anyway).
constexpr int64_t MaxKernelChunk = int64_t{1} << 30;

}  // namespace

int64_t CopyFileRange(TFileStream& Out, TFileStream& In, int64_t Count, uint8_t* Buffer,
                      int64_t BufferSize) {
  int64_t Done = 0;
#ifdef __linux__
  {
    const int InFd = static_cast<int>(In.Handle());
    const int OutFd = static_cast<int>(Out.Handle());
    // The streams keep their positions themselves: the copy starts from those, and moves them
    // (also when it fails) before the plain copy goes on from there.
    loff_t InAt = In.Position();
    loff_t OutAt = Out.Position();
    struct TMoveOnExit {
      TFileStream& In;
      TFileStream& Out;
      const loff_t& InAt;
      const loff_t& OutAt;
      ~TMoveOnExit() {
        In.SetPosition(InAt);
        Out.SetPosition(OutAt);
      }
    } Move{In, Out, InAt, OutAt};
    while (Done < Count) {
      const ssize_t N = copy_file_range(InFd, &InAt, OutFd, &OutAt,
                                        static_cast<size_t>(std::min(Count - Done, MaxKernelChunk)), 0);
      if (N > 0) {
        Done += N;
        continue;
      }
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) {
        const int Err = errno;
        // The kernel cannot copy between these two (an old kernel, another file system, a
        // special file): read and write instead, from where the copy stopped.
        if (Err == ENOSYS || Err == EXDEV || Err == EINVAL || Err == EOPNOTSUPP || Err == EBADF ||
            Err == ETXTBSY || Err == EPERM)
          break;
        if (Err == ENOSPC || Err == EDQUOT || Err == EFBIG) {
          EWriteError E(u"Cannot write to \"" + Out.FileName() + u"\". " + detail::SystemErrorText(Err));
          E.DiskFull = Err != EFBIG;
          throw E;
        }
        throw EReadError(u"Cannot copy from \"" + In.FileName() + u"\" to \"" + Out.FileName() + u"\". " +
                         detail::SystemErrorText(Err));
      }
      // 0: the end of In, or a file system that reports nothing to copy from files it
      // generates; the plain copy tells the two apart.
      break;
    }
  }
#endif
  return Done + detail::CopyThroughBuffer(Out, In, Count - Done, Buffer, BufferSize);
}

}  // namespace arkwell
