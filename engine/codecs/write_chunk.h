// WriteChunk: the guarded writer through which decoded and encoded blocks reach their stream.
// A block that does not go out whole (a full disk) is put to the archiver's disk-full
// dispatcher and written again from the same position until it fits or the user cancels.
#pragma once

#include <cstdint>

namespace arkwell {

class TAWBaseArchiver;
class TStream;

// True when the block was written whole. False after a cancelled retry, with the archiver's
// FProgressCancel set. Without an OnDiskFull handler and not spanning, a full disk raises
// native error 65 from the dispatcher. Stream failures other than a full disk propagate.
bool WriteChunk(TAWBaseArchiver& Archiver, TStream& Stream, const void* Buffer, int32_t Count);

}  // namespace arkwell
