// CopyFileRange on Windows: the system's whole-file copies (CopyFile2) cannot append a range
// to an open file, so the data goes through the caller's buffer in large reads and writes.
#include "platform/copy_range.h"

namespace arkwell {

int64_t CopyFileRange(TFileStream& Out, TFileStream& In, int64_t Count, uint8_t* Buffer,
                      int64_t BufferSize) {
  return detail::CopyThroughBuffer(Out, In, Count, Buffer, BufferSize);
}

}  // namespace arkwell
