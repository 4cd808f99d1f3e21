// Opens an archive's directory the way the programs do (LoadDir, which also builds the name
// index) and prints the entry count; with --memory, also the heap used per entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/container/dir_manager.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/text.h"

#if defined(__GLIBC__)
#include <malloc.h>
#define ARKWELL_HEAP_STATS 1
#endif

namespace {

#ifdef ARKWELL_HEAP_STATS
size_t HeapInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;  // small blocks and the large ones that live in their own mappings
}

#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_load_dir ARCHIVE [--memory]\n");
    return 2;
  }
  const bool Memory = argc > 2 && std::strcmp(argv[2], "--memory") == 0;
  try {
    arkwell::TFileStream File(arkwell::Utf8ToUtf16(argv[1]), arkwell::fmOpenRead | arkwell::fmShareDenyWrite);
#ifdef ARKWELL_HEAP_STATS
    const size_t Before = HeapInUse();
#endif
    arkwell::TAWDirManager Dir(&File, false, nullptr);
    Dir.LoadDir();
    int32_t Found = -1;
    const int32_t Count = Dir.CDir.Count();
    if (Count > 0) Dir.CDir.FileExists(arkwell::AWString(Dir.CDir.GetItemPtr(Count - 1)->Name()), Found);
    std::printf("%d entries, last found at %d\n", Count, Found);
#ifdef ARKWELL_HEAP_STATS
    if (Memory && Count > 0) {
      const size_t Used = HeapInUse() - Before;
      // Each name is held once, as UTF-16 in the directory's arena; those characters count as
      // the name, everything else (items, index, arena slack) is per-entry cost.
      size_t NameBytes = 0;
      for (int32_t i = 0; i < Count; ++i) NameBytes += Dir.CDir.GetItemPtr(i)->Name().size() * sizeof(char16_t);
      std::printf("heap %.1f bytes/entry, of which name characters %.1f, other %.1f (sizeof TDirItem %zu, "
                  "index %.1f, arena %.1f)\n",
                  double(Used) / Count, double(NameBytes) / Count, double(Used - NameBytes) / Count,
                  sizeof(arkwell::TDirItem), double(Dir.CDir.IndexBytes()) / Count,
                  double(Dir.CDir.ArenaBytes()) / Count);
    }
#else
    (void)Memory;
#endif
  } catch (const arkwell::Exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  return 0;
}
