// Copying a byte range from one open file to another with the fastest means the system has:
// an in-kernel copy on Linux (no trip through user memory), read and write elsewhere.
#pragma once

#include <cstdint>

namespace arkwell {

class TFileStream;

// Copies up to Count bytes from In's position to Out's position; both positions advance by
// the bytes copied. Returns that number, which is less than Count only when In ends first or
// Out takes no more. Buffer (BufferSize bytes, at least 1) carries the data when the system
// offers no direct copy between these two files. A system failure raises EReadError or
// EWriteError (the latter with DiskFull set when the disk is full).
int64_t CopyFileRange(TFileStream& Out, TFileStream& In, int64_t Count, uint8_t* Buffer,
                      int64_t BufferSize);

namespace detail {
// The read/write copy every system falls back to; same contract as CopyFileRange.
int64_t CopyThroughBuffer(TFileStream& Out, TFileStream& In, int64_t Count, uint8_t* Buffer,
                          int64_t BufferSize);
}  // namespace detail

}  // namespace arkwell
