// The guarded block writer and its disk-full retry loop.
#include "engine/codecs/write_chunk.h"

#include "engine/codecs/transfer_control.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace arkwell {

namespace {

// Writes the whole block unless the stream stops taking bytes or reports a full disk; a
// stream may take a block in several parts.
bool WriteWhole(TStream& Stream, const uint8_t* Data, int64_t Count) {
  int64_t Done = 0;
  try {
    while (Done < Count) {
      const int64_t N = Stream.Write(Data + Done, Count - Done);
      if (N <= 0) return false;
      Done += N;
    }
  } catch (const EWriteError& E) {
    if (!E.DiskFull) throw;
    return false;
  }
  return true;
}

}  // namespace

bool WriteChunk(TTransferControl& Control, TStream& Stream, const void* Buffer, int32_t Count) {
  if (Count <= 0) return true;
  const auto* Data = static_cast<const uint8_t*>(Buffer);
  const int64_t Start = Stream.Position();
  // No retry limit: only the user (or a handler) ends a full disk.
  while (!WriteWhole(Stream, Data, Count)) {
    if (!Control.RetryFullDisk()) return false;
    Stream.SetPosition(Start);
  }
  return true;
}

}  // namespace arkwell
