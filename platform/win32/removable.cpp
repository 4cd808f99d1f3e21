// Removable drives on Windows: the drive type of the path's root.
#include <windows.h>

#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/win32/win32_names.h"

namespace arkwell::detail {

bool SystemReportsRemovable(const AWString& Path) {
  const AWString Drive = ExtractFileDrive(ExpandFileName(Path));
  if (Drive.empty()) return false;
  const AWString Root = IncludeTrailingPathDelimiter(ToSystemPath(Drive));
  return GetDriveTypeW(WidePtr(Root)) == DRIVE_REMOVABLE;
}

}  // namespace arkwell::detail
