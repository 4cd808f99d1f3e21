// FileSetUnixMode with chmod, masked by the umask read once; never through a symbolic link.
#include "platform/unix_mode.h"

#include <sys/stat.h>

#include <string>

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
  const std::string SysName = Utf16ToUtf8(ToSystemPath(Name));
  // chmod would change what a link points to.
  struct stat St{};
  if (lstat(SysName.c_str(), &St) != 0 || S_ISLNK(St.st_mode)) return false;
  return chmod(SysName.c_str(), Bits) == 0;
}

}  // namespace arkwell
