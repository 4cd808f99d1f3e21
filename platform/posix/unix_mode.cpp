// FileSetUnixMode with chmod, masked by the umask read once.
#include "platform/unix_mode.h"

#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// umask can only be read by setting it; do that once, before any extraction runs.
mode_t ProcessUmask() {
  static const mode_t Mask = [] {
    const mode_t M = umask(022);
    umask(M);
    return M;
  }();
  return Mask;
}

}  // namespace

bool FileSetUnixMode(const AWString& Name, uint32_t Mode) {
  const mode_t Bits = static_cast<mode_t>(Mode) & 0777 & ~ProcessUmask();
  return chmod(Utf16ToUtf8(ToSystemPath(Name)).c_str(), Bits) == 0;
}

}  // namespace arkwell
