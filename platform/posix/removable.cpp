// Removable media on Linux: the block device behind a path, as sysfs reports it.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell::detail {

namespace {

// "1" in the device's sysfs "removable" file; false when it cannot be read. C stdio, not
// iostreams: the static console stub would otherwise carry the C++ locale machinery.
bool ReadRemovableFlag(const std::string& File) {
  std::FILE* In = std::fopen(File.c_str(), "re");
  if (In == nullptr) return false;
  const int C = std::fgetc(In);
  std::fclose(In);
  return C == '1';
}

}  // namespace

bool SystemReportsRemovable(const AWString& Path) {
  // The path may name a file that does not exist yet: ask about the nearest existing folder.
  AWString P = ToSystemPath(Path);
  struct stat St{};
  for (;;) {
    const std::string Sys = P.empty() ? std::string(".") : Utf16ToUtf8(P);
    if (stat(Sys.c_str(), &St) == 0) break;
    if (P.empty()) return false;
    AWString Parent = ExtractFileDir(P);
    if (Parent == P) return false;
    P = std::move(Parent);
  }
  char Dev[64];
  std::snprintf(Dev, sizeof Dev, "/sys/dev/block/%u:%u", major(St.st_dev), minor(St.st_dev));
  // A partition has no flag of its own; the kernel resolves ".." from the device's real
  // sysfs folder, which is the whole disk's.
  const std::string Base = Dev;
  if (access((Base + "/partition").c_str(), F_OK) == 0) return ReadRemovableFlag(Base + "/../removable");
  return ReadRemovableFlag(Base + "/removable");
}

}  // namespace arkwell::detail
