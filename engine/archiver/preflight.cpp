// PlanExtraction: the directory, the destination's free space and what is there already.
#include "engine/archiver/preflight.h"

#include <algorithm>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/safe_entry_path.h"
#include "engine/container/dir_manager.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace arkwell {

namespace {

// Each file's size is rounded up to a whole multiple of this: a 5000-byte file counts as 8192
// bytes, and an empty one as 0.
constexpr int64_t Block = 4096;

// The nearest folder of Path that exists: free space is asked of a disk, not of a name.
AWString ExistingFolder(AWString Path) {
  // Climbs one parent at a time until a folder exists. It stops when a parent comes back equal to
  // the path it came from, and then returns that path as it stands. An empty result leads to
  // Available = -1.
  while (!Path.empty() && !DirectoryExists(Path)) {
    const AWString Parent = ExcludeTrailingPathDelimiter(ExtractFilePath(ExcludeTrailingPathDelimiter(Path)));
    if (Parent == Path) break;
    Path = Parent;
  }
  return Path;
}

}  // namespace

AWString Megabytes(int64_t Bytes) {
  // Adds half a tenth before dividing, so the figure rounds to the nearest tenth of a decimal
  // megabyte: 1,284,567 bytes gives 12 tenths, shown as "1.2 MB". Available = -1 gives 0 tenths,
  // shown as "0.0 MB".
  const int64_t Tenths = (Bytes + 50000) / 100000;
  return Format(u"%d.%d MB", {Tenths / 10, Tenths % 10});
}

TPreflight PlanExtraction(TAWBaseArchiver& Archiver, const AWString& Dest) {
  Archiver.CheckActive();
  TPreflight P;
  const AWString Root = IncludeTrailingPathDelimiter(Dest);
  TAWDirArray& Dir = Archiver.DirManager()->CDir;
  for (int32_t I = 0; I < Dir.Count(); ++I) {
    const TDirItem& Item = *Dir.GetItemPtr(I);
    if (Item.IsFolder()) continue;
    AWString Relative = SafeEntryPath(AWString(Item.Name()));
    // Names that come out of SafeEntryPath empty, or ending in a separator, are folder entries or
    // nothing at all, and they take no room.
    if (Relative.empty() || IsPathDelimiter(Relative.back())) continue;
    if (!Archiver.Options().CreateDirs()) Relative = ExtractFileName(Relative);
    // A negative declared size counts as zero, so it cannot lower the total.
    const int64_t Size = std::max<int64_t>(Item.UncompressedSize(), 0);
    P.Needed += (Size + Block - 1) / Block * Block;
    ++P.Files;
    const AWString Target = Root + Relative;
    if (FileExists(Target)) P.Replaced.push_back(ToSystemPath(Target));
  }
  const AWString Folder = ExistingFolder(ExcludeTrailingPathDelimiter(Dest));
  // An unknown free space is -1, which Fits accepts.
  P.Available = Folder.empty() ? -1 : DiskFreeSpace(Folder);
  return P;
}

AWString SpaceShortText(const TPreflight& Plan, const AWString& Dest) {
  return Format(u"%s needs %s for %d files, %s are free", {ToSystemPath(Dest), Megabytes(Plan.Needed),
                                                           static_cast<int64_t>(Plan.Files), Megabytes(Plan.Available)});
}

}  // namespace arkwell
