// Free space on POSIX: statvfs of the folder, as the unprivileged caller sees it.
#include <sys/statvfs.h>

#include <cstdint>
#include <limits>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

int64_t DiskFreeSpace(const AWString& Dir) {
  if (Dir.empty()) return 0;
  struct statvfs S;
  if (statvfs(Utf16ToUtf8(ToSystemPath(Dir)).c_str(), &S) != 0) return 0;
  const unsigned __int128 Bytes = static_cast<unsigned __int128>(S.f_bavail) * S.f_frsize;
  constexpr auto Max = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(Bytes > Max ? Max : Bytes);
}

}  // namespace arkwell
