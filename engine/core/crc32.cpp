// UpdateCrc32 over ISA-L's folding CRC (carry-less multiplication, x86-64 Linux builds) or
// zlib's sliced one; both condition their value on the way in and out, and inverting around the
// call undoes that. A large entry's CRC runs on the thread that also writes its data, so its
// speed shows directly in extraction time.
#include "engine/core/crc32.h"

#ifdef ARKWELL_HAVE_ISAL
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

namespace arkwell {

uint32_t UpdateCrc32(uint32_t Crc, const void* Buffer, int32_t Count) {
  if (Count <= 0) return Crc;
#ifdef ARKWELL_HAVE_ISAL
  return ~crc32_gzip_refl(~Crc, static_cast<const unsigned char*>(Buffer), static_cast<uint64_t>(Count));
#else
  const uLong Conditioned = crc32(static_cast<uLong>(~Crc & 0xFFFFFFFFu),
                                  static_cast<const Bytef*>(Buffer), static_cast<uInt>(Count));
  return ~static_cast<uint32_t>(Conditioned);
#endif
}

}  // namespace arkwell
