// UpdateCrc32 over zlib's crc32, which is sliced and much faster than a byte-wise table loop.
// zlib conditions its value on the way in and out; inverting around the call undoes that.
#include "engine/core/crc32.h"

#include <zlib.h>

namespace arkwell {

uint32_t UpdateCrc32(uint32_t Crc, const void* Buffer, int32_t Count) {
  if (Count <= 0) return Crc;
  const uLong Conditioned = crc32(static_cast<uLong>(~Crc & 0xFFFFFFFFu),
                                  static_cast<const Bytef*>(Buffer), static_cast<uInt>(Count));
  return ~static_cast<uint32_t>(Conditioned);
}

}  // namespace arkwell
