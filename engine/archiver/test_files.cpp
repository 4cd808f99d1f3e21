// TestFiles: the extraction loop with every entry decoded into a TNullStream.
#include "engine/archiver/base_archiver.h"
#include "engine/codecs/null_stream.h"
#include "engine/container/dir_manager.h"

namespace arkwell {

void TAWBaseArchiver::TestFiles(const AWString& FileMask, int32_t SearchAttr,
                                const AWString& ExclusionMask) {
  // Both checks run before tagging, so an inactive archive, or one in the middle of an update, is
  // refused before any entry's tag changes.
  CheckActive();
  CheckNotInUpdate();
  TagFilesByMask(FileMask, SearchAttr, ExclusionMask);
  ProcessTaggedEntries(poTest, -1);
}

void TAWBaseArchiver::TestFiles() {
  CheckActive();
  CheckNotInUpdate();
  TagFilesByProperties();
  ProcessTaggedEntries(poTest, -1);
}

void TAWBaseArchiver::TestEntry(int32_t Index) {
  // Folders carry no data and are skipped. A file is decoded whole into a sink that discards the
  // bytes, so only decoding and its checks run.
  if (DMHandle->CDir.GetItemPtr(Index)->IsFolder()) return;
  TNullStream Sink;
  ReadEntryData(Index, Sink, 0, 0);
}

}  // namespace arkwell
