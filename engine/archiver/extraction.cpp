// Extraction to files: ExtractFiles, the per-entry loop ProcessTaggedEntries and ExtractEntry.
#include <memory>

#include "engine/archiver/aw_exception.h"
#include "engine/archiver/base_archiver.h"
#include "engine/archiver/entry_time.h"
#include "engine/archiver/safe_entry_path.h"
#include "engine/container/dir_manager.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "platform/unix_mode.h"

namespace arkwell {

namespace {

constexpr int32_t NativeCannotCreateFile = 19;
constexpr int32_t NativeCannotCreateDir = 20;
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

// Why the system would not make Folder. Making folders reports no reason, so a temporary
// file is made (and removed at once) in the deepest part of Folder that exists: the system
// refuses it for the same reason, a read-only or forbidden folder or a file in the way. Empty
// when the file could be made after all.
AWString FolderFailureReason(const AWString& Folder) {
  AWString Existing = ExcludeTrailingPathDelimiter(Folder);
  while (!Existing.empty() && FileGetAttr(Existing) == -1) {
    const AWString Parent = ExtractFileDir(Existing);
    if (Parent == Existing) break;  // a root or drive that is not there
    Existing = Parent;              // "" is the current folder
  }
  try {
    FileDelete(CreateTempFileIn(Existing, u"~aw"));
  } catch (const EStreamError& E) {
    return SystemReason(E);
  }
  return AWString();
}

// The file being written for one entry: Dest itself, or a temporary file beside it when Dest
// already exists, so that the old file survives until the new one has passed its checks, or
// when the data may turn out garbage only at its end (an encrypted entry). Whatever is still
// open or not committed is removed on every exit.
class TEntryOutput {
 public:
  // A new file CreateNew already made at Dest.
  TEntryOutput(const AWString& Dest, std::unique_ptr<TFileStream> Fresh)
      : FDest(Dest), FPath(Dest), FFile(std::move(Fresh)) {}
  TEntryOutput(const AWString& Dest, bool Replacing, const TComponent* Owner) : FDest(Dest) {
    try {
      if (Replacing) {
        FPath = CreateTempFileIn(ExtractFilePath(Dest), u"~aw");
        FFile = std::make_unique<TFileStream>(FPath, fmOpenReadWrite | fmShareExclusive);
      } else {
        FPath = Dest;
        FFile = std::make_unique<TFileStream>(FPath, fmCreate | fmShareExclusive);
      }
    } catch (const EStreamError& E) {
      Discard();
      throw EAWException(NativeCannotCreateFile, {Shown(Dest)}, Owner, SystemReason(E));
    }
  }
  ~TEntryOutput() { Discard(); }
  TEntryOutput(const TEntryOutput&) = delete;
  TEntryOutput& operator=(const TEntryOutput&) = delete;

  TFileStream& File() { return *FFile; }
  void Close() { FFile.reset(); }

  // Puts the closed file in its place; false when the old file could not be replaced.
  bool Commit() {
    if (FPath != FDest) {
      // A read-only old file may be replaced (ReplaceReadOnly was checked before).
      const int32_t Old = FileGetAttr(FDest);
      if (Old != -1 && (Old & faReadOnly) != 0) FileSetAttr(FDest, faNormal);
      if (!FileRename(FPath, FDest)) return false;
    }
    FPath.clear();
    return true;
  }

  // Closes and deletes the file written so far; an old file is not touched.
  void Discard() {
    FFile.reset();
    if (!FPath.empty()) FileDelete(FPath);
    FPath.clear();
  }

 private:
  AWString FDest;
  AWString FPath;
  std::unique_ptr<TFileStream> FFile;
};

// An entry made on Unix brings its permission bits where the system has them (a symbolic link
// is written as a plain file holding the link text, with default bits), with Added on top;
// true when they were set. Otherwise the Windows attributes apply.
bool SetUnixBits(const AWString& Path, uint32_t Attr, uint8_t Host, uint32_t Added = 0) {
  const uint32_t Mode = Attr >> 16;
  const bool UnixBits = Host == HostUnix && Mode != 0 && (Mode & UnixTypeMask) != UnixSymlink;
  return UnixBits && FileSetUnixMode(Path, Mode | Added);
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

  FProcessedFileNo = 0;
  FLastCreatedFolder.clear();
  FMadeFolders.clear();
  FProgressCancel = false;
  FProgressEnabled = true;
  if (ItemNo != -1) {
    FProcessedFileCount = 1;
  } else {
    FProcessedFileCount = 0;
    for (int32_t I = 0; I < Dir.Count(); ++I)
      if (Dir.GetItemPtr(I)->Tagged) ++FProcessedFileCount;
  }

  TAWAction Action = fxaIgnore;
  if (Reports) DoOverallProgress(0, Operation, ppStart, FProgressCancel);
  if (!FProgressCancel) {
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
        const AWString Stored = Dir.GetItemPtr(I)->Name;
        const AWString Name = WithBackslashes(Stored);
        try {
          bool Confirm = true;
          DoConfirmProcessFile(Name, Operation, Confirm);
          if (!Confirm) break;
          if (FCurrentDir.empty()) FCurrentDir = GetCurrentDir();
          const AWString DestDir =
              IncludeTrailingPathDelimiter(FBaseDir.empty() ? FCurrentDir : FBaseDir);
          if (Reports) DoFileProgress(Stored, 0, Operation, ppStart, FProgressCancel);
          if (FProgressCancel) {
            StopAll = true;
            break;
          }
          if (Operation == poExtract) {
            ExtractEntry(I, Name, DestDir);
          } else if (Operation == poTest) {
            TestEntry(I);
          }
          const bool Saved = FProgressCancel;
          if (Reports) DoFileProgress(Stored, 100, Operation, ppEnd, FProgressCancel);
          FProgressCancel = FProgressCancel || Saved;
          if (FProgressCancel) {
            StopAll = true;
            break;
          }
          ++FProcessedFileNo;
        } catch (const EAWException& E) {
          DoProcessFileFailure(Shown(Name), Operation, E.NativeError, E.ErrorCode, E.Message(), Action);
        }
      } while (Action == fxaRetry);
      if (StopAll || Action == fxaAbort || FProgressCancel) break;
      ++I;
      if (ItemNo != -1) break;
    }
  }
  if (Operation == poExtract) FinishMadeFolders();
  if (Reports) {
    const bool Saved = FProgressCancel;
    DoOverallProgress(100, Operation, ppEnd, FProgressCancel);
    FProgressCancel = FProgressCancel || Saved;
  }
  if (FProgressCancel || Action == fxaAbort) CancelUpdate();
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
  if (Item.Name.empty()) return;
  const bool FolderEntry = Item.IsFolder() || Item.Name.back() == u'/';
  const int32_t EntryTime =
      static_cast<int32_t>((static_cast<uint32_t>(Item.CentralDir.lastModDate) << 16) |
                           Item.CentralDir.lastModTime);
  const uint8_t Host = static_cast<uint8_t>(Item.CentralDir.versionMadeBy >> 8);
  int64_t WriteTime = 0;
  const bool HasTime = EntryWriteTime(Item, WriteTime);
  const bool Encrypted = (Item.CentralDir.genPurposeFlag & 1) != 0;

  AWString Name = FileName;
  uint32_t Attr = Item.CentralDir.externalAttr;
  DoExtractFile(Name, Attr, Item.Comment);

  // Drives, UNC prefixes, leading separators and ".." never take the file out of DestDir.
  AWString Relative = SafeEntryPath(Name);
  if (Relative.empty()) return;
  if (!FOptions->CreateDirs()) {
    Relative = ExtractFileName(Relative);
  } else {
    // A folder entry gets its own folder, also when its name lacks the trailing separator.
    const AWString Folder =
        DestDir + (FolderEntry ? Relative : ExtractFilePath(Relative));
    // Entries mostly come folder by folder: the folder made for the previous one is not
    // checked again.
    if (Folder != FLastCreatedFolder) {
      bool Created = false;
      AWString Reason;
      try {
        Created = ForceDirectories(Folder);
      } catch (const Exception& E) {
        Reason = SystemReason(E);
      }
      if (!Created) {
        if (Reason.empty()) Reason = FolderFailureReason(Folder);
        throw EAWException(NativeCannotCreateDir, {Shown(Folder)}, this, Reason);
      }
      FLastCreatedFolder = Folder;
    }
  }
  if (FolderEntry && FOptions->CreateDirs()) {
    // Its time and bits wait for the end of the pass: each file written into the folder would
    // change its time again.
    FMadeFolders.push_back({ExcludeTrailingPathDelimiter(DestDir + Relative), Attr, Host, HasTime, WriteTime});
    return;
  }
  if (FolderEntry || Relative.empty() || IsPathDelimiter(Relative.back())) return;

  AWString Dest = DestDir + Relative;
  // Most entries are new files: making one exclusively also answers whether one is there. An
  // encrypted one is written beside its name instead (TEntryOutput).
  std::unique_ptr<TFileStream> Fresh = Encrypted ? nullptr : TFileStream::CreateNew(Dest, fmShareExclusive);
  bool Exists = !Fresh && FileExists(Dest);
  if (Exists) {
    if (!FOptions->ReplaceReadOnly()) {
      int32_t Existing = FileGetAttr(Dest);
      if (Existing == -1) Existing = faSysFile;
      if ((Existing & faReadOnly) != 0) return;
    }
    switch (FOptions->OverwriteMode()) {
      case omPrompt: {
        bool Confirm = false;
        const AWString Asked = Dest;
        DoConfirmOverwrite(Name, Dest, Confirm);
        if (!Confirm) return;
        if (Dest != Asked) Exists = FileExists(Dest);  // a handler chose another file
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

  // A folder in the way of an encrypted entry fails at once, as it does for the others.
  const bool Beside = Exists || (Encrypted && !DirectoryExists(Dest));
  TEntryOutput Output = Fresh ? TEntryOutput(Dest, std::move(Fresh)) : TEntryOutput(Dest, Beside, this);
  // A failure leaves through the exception; Output's destructor removes what was written.
  ReadEntryData(Index, Output.File(), 0, 0);
  if (HasTime) FileSetWriteTime(Output.File(), WriteTime);
  if (FOptions->FlushBuffers() && OnRemovableDrive(Dest)) FlushFileBuffers(Output.File());
  Output.Close();
  if (FSkipFile || FProgressCancel) return;  // Output's destructor removes the file
  if (!Output.Commit())
    throw EAWException(NativeCannotCreateFile, {Shown(Dest)}, this, u"the existing file could not be replaced");
  if (FOptions->SetAttributes() && !SetUnixBits(Dest, Attr, Host)) FileSetAttr(Dest, Attr);
}

}  // namespace arkwell
