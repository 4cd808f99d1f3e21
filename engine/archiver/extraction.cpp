// Extraction to files: ExtractFiles, the per-entry loop ProcessTaggedEntries and ExtractEntry.
#include <memory>
#include <optional>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/entry_time.h"
#include "engine/archiver/safe_entry_path.h"
#include "engine/archiver/scoped_value.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/extract_target.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "platform/unix_mode.h"

namespace arkwell {

namespace {

// Host system 3 in the high byte of versionMadeBy: the high word of externalAttr holds the
// Unix mode.
constexpr uint8_t HostUnix = 3;
constexpr uint32_t UnixTypeMask = 0170000;
constexpr uint32_t UnixSymlink = 0120000;

AWString WithBackslashes(AWString Name) {
  for (char16_t& C : Name)
    if (C == u'/') C = u'\\';
  return Name;
}

// Paths are built with "\"; a message shows them as the system writes them.
AWString Shown(const AWString& Path) { return ToSystemPath(Path); }

// The system's reason in a platform failure, or the whole message when it carries none apart.
AWString SystemReason(const Exception& E) {
  const auto* File = dynamic_cast<const EFileError*>(&E);
  return File ? File->Reason() : E.Message();
}

// An entry made on Unix brings its permission bits where the system has them (a symbolic link
// is written as a plain file holding the link text, with default bits), with Added on top;
// true when they were set. Otherwise the Windows attributes apply.
bool HasUnixBits(uint32_t Attr, uint8_t Host) {
  const uint32_t Mode = Attr >> 16;
  return Host == HostUnix && Mode != 0 && (Mode & UnixTypeMask) != UnixSymlink;
}
bool SetUnixBits(const AWString& Path, uint32_t Attr, uint8_t Host, uint32_t Added = 0) {
  return HasUnixBits(Attr, Host) && FileSetUnixMode(Path, (Attr >> 16) | Added);
}
bool SetUnixBits(TPendingFile& File, uint32_t Attr, uint8_t Host) {
  return HasUnixBits(Attr, Host) && File.SetUnixMode(Attr >> 16);
}

// A folder stays open to its owner, as 7-Zip leaves it: one that could not be entered or
// written could not be emptied or removed either.
constexpr uint32_t FolderOwnerBits = 0700;

// Windows attributes a folder can be given; the folder bit itself is not set this way.
constexpr uint32_t FolderSettableAttr = faReadOnly | faHidden | faSysFile | faArchive;

}  // namespace

void TAWBaseArchiver::ExtractFiles(const AWString& FileMask, int32_t SearchAttr,
                                   const AWString& ExclusionMask) {
  CheckActive();
  CheckNotInUpdate();
  const bool Wild = FileMask.find_first_of(u"*?") != AWString::npos;
  if (FOptions->Recurse() || Wild || !ExclusionMask.empty() || SearchAttr != DefaultSearchAttr) {
    TagFilesByMask(FileMask, SearchAttr, ExclusionMask);
    ProcessTaggedEntries(poExtract, -1);
    return;
  }
  // A plain name: one index lookup; other items' tags stay as they were.
  TAWArchiveItem F;
  if (!FindFirst(FileMask, F, SearchAttr, ExclusionMask)) return;
  DMHandle->CDir.GetItemPtr(F.Handle.ItemNo)->Tagged = true;
  ProcessTaggedEntries(poExtract, F.Handle.ItemNo);
}

void TAWBaseArchiver::ExtractFiles() {
  CheckActive();
  CheckNotInUpdate();
  TagFilesByProperties();
  ProcessTaggedEntries(poExtract, -1);
}

void TAWBaseArchiver::ProcessTaggedEntries(TAWProcessOperation Operation, int32_t ItemNo) {
  TLockGuard Lock(EngineLock());
  TAWDirArray& Dir = DMHandle->CDir;
  const bool Reports = Operation == poExtract || Operation == poTest;

  FTargetFolder.reset();
  FMadeFolders.clear();
  int32_t Count = 1;
  if (ItemNo == -1) {
    Count = 0;
    for (int32_t I = 0; I < Dir.Count(); ++I)
      if (Dir.GetItemPtr(I)->Tagged) ++Count;
  }
  FContext.Begin(Count);

  TScopedValue<int64_t> ArchiveSize(FPassArchiveSize, FCompressedStream ? FCompressedStream->Size() : -1);
  TAWAction Action = fxaIgnore;
  if (Reports) DoOverallProgress(0, Operation, ppStart, FContext.FProgressCancel);
  if (!FContext.FProgressCancel) {
    int32_t I = ItemNo == -1 ? 0 : ItemNo;
    while (I < Dir.Count()) {
      if (!Dir.GetItemPtr(I)->Tagged) {
        ++I;
        continue;
      }
      Dir.GetItemPtr(I)->Operation = Operation;
      bool StopAll = false;
      do {
        Action = fxaIgnore;
        // The item is looked up again on each attempt: handlers may not keep pointers, but
        // nothing here holds one across an event either.
        const AWString Stored(Dir.GetItemPtr(I)->Name());
        const AWString Name = WithBackslashes(Stored);
        try {
          bool Confirm = true;
          DoConfirmProcessFile(Name, Operation, Confirm);
          if (!Confirm) break;
          if (FCurrentDir.empty()) FCurrentDir = GetCurrentDir();
          const AWString DestDir =
              IncludeTrailingPathDelimiter(FBaseDir.empty() ? FCurrentDir : FBaseDir);
          if (Reports) DoFileProgress(Stored, 0, Operation, ppStart, FContext.FProgressCancel);
          if (FContext.FProgressCancel) {
            StopAll = true;
            break;
          }
          if (Operation == poExtract) {
            ExtractEntry(I, Name, DestDir);
          } else if (Operation == poTest) {
            TestEntry(I);
          }
          const bool Saved = FContext.FProgressCancel;
          if (Reports) DoFileProgress(Stored, 100, Operation, ppEnd, FContext.FProgressCancel);
          FContext.FProgressCancel = FContext.FProgressCancel || Saved;
          if (FContext.FProgressCancel) {
            StopAll = true;
            break;
          }
          ++FContext.FProcessedFileNo;
        } catch (const EAWException& E) {
          DoProcessFileFailure(Shown(Name), Operation, E.NativeError, E.ErrorCode, E.Message(), Action);
        }
      } while (Action == fxaRetry);
      if (StopAll || Action == fxaAbort || FContext.FProgressCancel) break;
      ++I;
      if (ItemNo != -1) break;
    }
  }
  FTargetFolder.reset();
  if (Operation == poExtract) FinishMadeFolders();
  if (Reports) {
    const bool Saved = FContext.FProgressCancel;
    DoOverallProgress(100, Operation, ppEnd, FContext.FProgressCancel);
    FContext.FProgressCancel = FContext.FProgressCancel || Saved;
  }
  if (FContext.FProgressCancel || Action == fxaAbort) CancelUpdate();
}

void TAWBaseArchiver::FinishMadeFolders() {
  // Inner folders first; setting a folder's time or bits does not touch its parent's time.
  for (auto F = FMadeFolders.rbegin(); F != FMadeFolders.rend(); ++F) {
    if (FOptions->SetAttributes() && !SetUnixBits(F->Path, F->Attr, F->Host, FolderOwnerBits) &&
        (F->Attr & FolderSettableAttr) != 0)
      FileSetAttr(F->Path, F->Attr & FolderSettableAttr);
    if (F->HasTime) FolderSetWriteTime(F->Path, F->WriteTime);
  }
  FMadeFolders.clear();
}

bool TAWBaseArchiver::OnRemovableDrive(const AWString& FileName) {
  // Asking the system costs a lookup per call; entries mostly share their folder.
  const AWString Folder = ExtractFilePath(FileName);
  if (Folder != FRemovableCheckedFolder || Folder.empty()) {
    FRemovableCheckedFolder = Folder;
    FRemovableFolder = IsRemovableDrive(FileName);
  }
  return FRemovableFolder;
}

void TAWBaseArchiver::ExtractEntry(int32_t Index, const AWString& FileName,
                                   const AWString& DestDir) {
  const TDirItem& Item = *DMHandle->CDir.GetItemPtr(Index);
  // Nothing can be made of an entry without a name.
  if (Item.Name().empty()) return;
  const bool FolderEntry = Item.IsFolder() || Item.Name().back() == u'/';
  const int32_t EntryTime =
      static_cast<int32_t>((static_cast<uint32_t>(Item.CentralDir.lastModDate) << 16) |
                           Item.CentralDir.lastModTime);
  const uint8_t Host = static_cast<uint8_t>(Item.CentralDir.versionMadeBy >> 8);
  int64_t WriteTime = 0;
  const bool HasTime = EntryWriteTime(Item, WriteTime);

  AWString Name = FileName;
  uint32_t Attr = Item.CentralDir.externalAttr;
  DoExtractFile(Name, Attr, AWByteString(Item.Comment()));

  // Drives, UNC prefixes, leading separators and ".." never take the file out of DestDir.
  AWString Relative = SafeEntryPath(Name);
  if (Relative.empty()) return;
  if (!FOptions->CreateDirs()) Relative = ExtractFileName(Relative);
  // A folder entry gets its own folder, also when its name lacks the trailing separator.
  const AWString FolderPart =
      !FOptions->CreateDirs() ? AWString() : FolderEntry ? Relative : ExtractFilePath(Relative);
  TTargetFolder* Folder = nullptr;
  try {
    Folder = TargetFolder(DestDir, FolderPart, FOptions->CreateDirs());
  } catch (const Exception& E) {
    // Without CreateDirs nothing is made: a destination that is not there stops the file.
    if (FOptions->CreateDirs())
      throw EAWException(NativeCannotCreateDir, {Shown(DestDir + FolderPart)}, this, SystemReason(E));
    throw EAWException(NativeCannotCreateFile, {Shown(DestDir + Relative)}, this, SystemReason(E));
  }
  if (FolderEntry && FOptions->CreateDirs()) {
    // Its time and bits wait for the end of the pass: each file written into the folder would
    // change its time again.
    FMadeFolders.push_back({ExcludeTrailingPathDelimiter(DestDir + Relative), Attr, Host, HasTime, WriteTime});
    return;
  }
  if (FolderEntry || Relative.empty() || IsPathDelimiter(Relative.back())) return;

  AWString Dest = DestDir + Relative;
  AWString Leaf = ExtractFileName(Relative);
  // Whatever has the name already, a link included, is looked at and replaced itself, never
  // what it points to.
  TTargetKind Kind = Folder->Kind(Leaf);
  std::unique_ptr<TTargetFolder> Chosen;  // the folder of a file an overwrite handler chose
  if (Kind != TTargetKind::None) {
    if (!FOptions->ReplaceReadOnly()) {
      int32_t Existing = Folder->Attr(Leaf);
      if (Existing == -1) Existing = faSysFile;
      if ((Existing & faReadOnly) != 0) return;
    }
    switch (FOptions->OverwriteMode()) {
      case omPrompt: {
        bool Confirm = false;
        const AWString Asked = Dest;
        DoConfirmOverwrite(Name, Dest, Confirm);
        if (!Confirm) return;
        if (Dest != Asked) {
          try {
            Chosen = std::make_unique<TTargetFolder>(ExtractFilePath(Dest), AWString(), false);
          } catch (const Exception& E) {
            throw EAWException(NativeCannotCreateFile, {Shown(Dest)}, this, SystemReason(E));
          }
          Folder = Chosen.get();
          Leaf = ExtractFileName(Dest);
          Kind = Folder->Kind(Leaf);
        }
        break;
      }
      case omNever:
        return;
      case omIfNewer:
      case omIfOlder: {
        const int32_t Age = FileGetDosTime(Dest);
        if (FOptions->OverwriteMode() == omIfNewer ? Age >= EntryTime : Age <= EntryTime) return;
        break;
      }
      case omAlways:
        break;
    }
  }
  if (Kind == TTargetKind::Folder || Kind == TTargetKind::Other)
    throw EAWException(NativeCannotCreateFile, {Shown(Dest)}, this,
                       Kind == TTargetKind::Folder ? u"a folder of that name is in the way"
                                                   : u"something that is not a file has that name");

  // The file has no name (or a temporary one) until its data has passed its checks: a failed,
  // cancelled or interrupted entry leaves nothing under the entry's name.
  std::optional<TPendingFile> Output;
  try {
    Output.emplace(*Folder, Leaf);
  } catch (const EFileError& E) {
    throw EAWException(NativeCannotCreateFile, {Shown(Dest)}, this, E.Reason());
  }
  // A failure leaves through the exception; Output's destructor removes what was written.
  ReadEntryData(Index, Output->File(), 0, 0);
  if (HasTime) FileSetWriteTime(Output->File(), WriteTime);
  const bool UnixBitsSet = FOptions->SetAttributes() && SetUnixBits(*Output, Attr, Host);
  if (FOptions->FlushBuffers() && OnRemovableDrive(Dest)) FlushFileBuffers(Output->File());
  if (FContext.FSkipFile || FContext.FProgressCancel) return;  // Output's destructor removes the file
  try {
    Output->Commit(Kind != TTargetKind::None);
  } catch (const EFileError& E) {
    throw EAWException(NativeCannotCreateFile, {Shown(Dest)}, this, E.Reason());
  }
  if (FOptions->SetAttributes() && !UnixBitsSet) FileSetAttr(Dest, Attr);
}

TTargetFolder* TAWBaseArchiver::TargetFolder(const AWString& DestDir, const AWString& Relative,
                                             bool MakeMissing) {
  // Entries mostly come folder by folder: the folder of the previous one is kept open.
  const AWString Path = DestDir + Relative;
  if (!FTargetFolder || FTargetFolderPath != Path) {
    FTargetFolder.reset();
    FTargetFolder = std::make_unique<TTargetFolder>(DestDir, Relative, MakeMissing);
    FTargetFolderPath = Path;
  }
  return FTargetFolder.get();
}

}  // namespace arkwell
