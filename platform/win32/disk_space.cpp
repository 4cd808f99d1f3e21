// Free space on Windows: the bytes available to the caller (quotas included).
#include <windows.h>

#include <cstdint>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

int64_t DiskFreeSpace(const AWString& Dir) {
  if (Dir.empty()) return 0;
  const AWString Folder = IncludeTrailingPathDelimiter(ToSystemPath(Dir));
  ULARGE_INTEGER Available;
  if (!GetDiskFreeSpaceExW(detail::SysName(Folder).c_str(), &Available, nullptr, nullptr)) return 0;
  return Available.QuadPart > 0x7FFFFFFFFFFFFFFFULL ? INT64_MAX : static_cast<int64_t>(Available.QuadPart);
}

}  // namespace arkwell
