// The read/write copy between two file streams that every system falls back to.
#include "platform/copy_range.h"

#include <algorithm>

#include "platform/file_stream.h"

namespace arkwell::detail {

int64_t CopyThroughBuffer(TFileStream& Out, TFileStream& In, int64_t Count, uint8_t* Buffer,
                          int64_t BufferSize) {
  int64_t Done = 0;
  while (Done < Count) {
    const int64_t Got = In.Read(Buffer, std::min(Count - Done, BufferSize));
    if (Got <= 0) break;
    for (int64_t Put = 0; Put < Got;) {
      const int64_t N = Out.Write(Buffer + Put, Got - Put);
      if (N <= 0) return Done + Put;
      Put += N;
    }
    Done += Got;
  }
  return Done;
}

}  // namespace arkwell::detail
