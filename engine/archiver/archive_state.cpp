// The open archive's state: the update bracket, the shared checks, Size, FileCount, Exists,
// Comment, InMemory and IsValidArchiveFile.
#include "engine/archiver/base_archiver.h"
#include "engine/archiver/scoped_value.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"

namespace arkwell {

namespace {

// The mode word's write bits and the create value: none of them means read-only.
constexpr uint16_t WriteOrCreateBits = 0xFF03;

}  // namespace

void TAWBaseArchiver::CheckActive() const {
  if (!FActive) throw EAWException(NativeArchiveNotOpen, this);
}

void TAWBaseArchiver::CheckNotInUpdate() const {
  if (InUpdate()) throw EAWException(NativeUpdateNotEnded, this);
}

void TAWBaseArchiver::CheckModifiable() const {
  if (!InUpdate() && DMHandle && DMHandle->CDir.Count() > 0 && FSpanningMode != smNone)
    throw EAWException(NativeModifyVolumes, this);
}

void TAWBaseArchiver::BeginUpdate() {
  if (FSpanningMode != smNone && FUpdated) throw EAWException(NativeVolumesUpdatedTwice, nullptr);
  if (FUpdateCount == 0) {
    if (!FActive) SetActive(true);
    if (!IsCustomStream && !FInMemory && (FileOpenMode & WriteOrCreateBits) == 0)
      throw EAWException(NativeArchiveReadOnly, this);
    TAWDirArray& Dir = DMHandle->CDir;
    for (int32_t I = 0; I < Dir.Count(); ++I) Dir.GetItemPtr(I)->Modified = false;
    FCommentChanged = false;
  }
  ++FUpdateCount;
}

void TAWBaseArchiver::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (FUpdateCount > 1) {
    --FUpdateCount;
    return;
  }
  FUpdated = true;
  CommitUpdate();
  if (FSpanningMode == smSpanning && FileOpenMode == fmCreate)
    FileOpenMode = fmOpenReadWrite | fmShareDenyWrite;
}

void TAWBaseArchiver::CancelUpdate() {
  if (FUpdateCount > 0) FUpdateCount = 0;
}

// Adding, replacing and deleting entries are not built, so the only change an update can
// hold is the archive comment; an update that changed nothing writes nothing.
void TAWBaseArchiver::CommitUpdate() {
  FUpdateCount = 0;
  if (FCommentChanged && DMHandle) {
    FCommentChanged = false;
    DMHandle->SaveDir(false);
  }
}

int64_t TAWBaseArchiver::Size() {
  CheckActive();
  return FCompressedStream->Size();
}

int32_t TAWBaseArchiver::FileCount() const {
  CheckActive();
  int32_t Files = 0;
  const TAWDirArray& Dir = DMHandle->CDir;
  for (int32_t I = 0; I < Dir.Count(); ++I)
    if (!Dir.GetItem(I).IsFolder()) ++Files;
  return Files;
}

bool TAWBaseArchiver::Exists() const { return FileExists(FFileName); }

AWByteString TAWBaseArchiver::Comment() const {
  return FActive && DMHandle ? DMHandle->ArchiveComment : AWByteString();
}

void TAWBaseArchiver::SetComment(const AWByteString& Value) {
  CheckActive();
  CheckModifiable();
  if (InUpdate()) {
    DMHandle->ArchiveComment = Value;
    FCommentChanged = true;
    return;
  }
  if (FSpanningMode != smNone) {
    DMHandle->ArchiveComment = Value;
    return;
  }
  // The comment in memory follows the file: a directory that cannot be written (a
  // read-only archive) keeps the old one in both.
  AWByteString Old = DMHandle->ArchiveComment;
  DMHandle->ArchiveComment = Value;
  try {
    DMHandle->SaveDir(false);
  } catch (...) {
    DMHandle->ArchiveComment = Old;
    throw;
  }
}

void TAWBaseArchiver::SetInMemory(bool Value) {
  if (Value == FInMemory) return;
  if (!FActive) {
    FInMemory = Value;
    return;
  }
  if (!Value) {
    if (FFileName.empty()) throw EAWException(NativeInMemoryBlankName, this);
    // Finish the archive first, so that the file holds a complete one.
    if (FUpdateCount > 0) CommitUpdate();
    FinishEmptyArchive();
    {
      TFileStream File(FFileName, fmCreate);
      FCompressedStream->SetPosition(0);
      File.CopyFrom(*FCompressedStream, 0);
    }
    CloseArchive();
    FInMemory = false;
    OpenArchive();
    return;
  }
  // The open archive's entries are not carried over: the new in-memory archive is empty.
  CloseArchive();
  FInMemory = true;
  OpenArchive();
}

bool TAWBaseArchiver::IsValidArchiveFile() {
  if (FActive) return true;
  if (!FileExists(FFileName)) return false;
  TFileStream Stream(FFileName, fmOpenRead | fmShareDenyNone);
  TAWDirManager Manager(&Stream, false, this);
  TScopedValue<bool> Strict(FOpenCorruptedArchives, false);
  if (Manager.HasCentralDirEnd()) return true;
  // No end record: valid when local headers can be found to rebuild a directory from.
  // Testing the entries' data belongs to TestFiles, which is not built yet.
  try {
    TScopedValue<TAWSpanningMode> Single(FSpanningMode, smNone);
    Manager.LoadDir();
  } catch (const Exception&) {
    return false;
  }
  return Manager.CDir.Count() > 0;
}

}  // namespace arkwell
