// The end of an archive as it must read once bytes are put in front of it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/container/archive_layout.h"

namespace arkwell {

// The bytes from the directory's first byte (Layout.DirAt) to the end of Stream, with every
// local-header offset, the end record's and the Zip64 end record's directory offset and the
// Zip64 locator's offset moved by Shift. Every other byte is kept as it was, so the result has
// the same length, unless an offset no longer fits its 32-bit field: then that entry gets a
// Zip64 slot (or block) for it, and an archive without Zip64 end records gets them; the
// directory and the records after it are written anew, without any gap the input had between
// them. Layout must count its offsets from the archive's own start (Prefix() 0).
std::vector<uint8_t> ShiftedTail(const TArchiveLayout& Layout, TStream& Stream, int64_t Shift,
                                 const TComponent* Component);

}  // namespace arkwell
