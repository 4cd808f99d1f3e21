// WriteChunk: the guarded writer through which decoded blocks reach their stream. A block that
// does not go out whole (a full disk) is put to the transfer's control and written again from
// the same position until it fits or the control gives up.
#pragma once

#include <cstdint>

namespace arkwell {

class TStream;
class TTransferControl;

// True when the block was written whole; false when the control declined a retry (it counts as
// cancelled then). Stream failures other than a full disk propagate, and so does whatever the
// control raises (the archiver's native error 65 when nobody handles a full disk).
bool WriteChunk(TTransferControl& Control, TStream& Stream, const void* Buffer, int32_t Count);

}  // namespace arkwell
