// FileSetUnixMode: Windows files carry no POSIX permission bits.
#include "platform/unix_mode.h"

namespace arkwell {

bool FileSetUnixMode(const AWString&, uint32_t) { return false; }

}  // namespace arkwell
