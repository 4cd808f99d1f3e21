// TAWBaseArchiver, the non-visual archive component: its settings, events, replaceable
// dispatchers, the open/close lifecycle and the state of the running operation. TArkwell
// (arkwell.h) is the concrete class the programs use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/archiver/archive_item.h"
#include "engine/archiver/archiver_events.h"
#include "engine/archiver/archiver_options.h"
#include "engine/archiver/archiver_types.h"
#include "engine/archiver/operation_context.h"
#include "engine/archiver/password_candidates.h"
#include "engine/container/dir_manager_host.h"
#include "engine/core/component.h"
#include "engine/crypto/secure_memory.h"
#include "platform/aw_types.h"

namespace arkwell {

class TTargetFolder;
struct TArchiveLayout;

class TAWDirManager;
class TAWPrompts;
class TStream;
struct TDirItem;
struct TEntryReadState;

using TAWStringList = std::vector<AWString>;

// Lifecycle: closed (no stream, no directory manager) -> open (Active) -> updating
// (BeginUpdate, only while open). OpenArchive always closes first; CloseArchive on a closed
// archiver releases what a failed open left behind; destruction closes.
class TAWBaseArchiver : public TComponent, public TAWDirManagerHost, private TOperationObserver {
 public:
  TAWBaseArchiver();
  ~TAWBaseArchiver() override;
  TAWBaseArchiver(const TAWBaseArchiver&) = delete;
  TAWBaseArchiver& operator=(const TAWBaseArchiver&) = delete;

  // Settings.
  bool ExtractCorruptedFiles() const { return FExtractCorruptedFiles; }
  void SetExtractCorruptedFiles(bool Value) { FExtractCorruptedFiles = Value; }
  // Level and mode move together: a level picks a mode (0, 1, 6, 9), a mode picks a level.
  TAWCompressionLevel CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(TAWCompressionLevel Value);
  uint8_t CompressionMode() const { return FCompressionMode; }
  // Raises native error 5 above 9, changing nothing.
  void SetCompressionMode(uint8_t Value);
  // The compression method for new data: 0 stored, 8 deflate, 0xFFFF not decided.
  uint16_t CompressionMethod() const { return FCompressionMethod; }
  AWString CurrentVersion() const;
  // The version is fixed; assigning it (as stored settings do) changes nothing.
  void SetCurrentVersion(const AWString&) {}
  // The password as given (set, typed or from OnPassword). Reading tries it in every encoding
  // PasswordEncodings makes of it, the one that opened the last entry first.
  const AWByteString& Password() const { return FPassword.Bytes(); }
  virtual void SetPassword(const AWByteString& Value);
  const AWString& FileName() const { return FFileName; }
  void SetFileName(const AWString& Value) { FFileName = Value; }
  // Makes the running operation, and every later one, stop at its next progress check as a
  // cancel from a progress event does (the entry being written is removed). Safe to call from
  // a signal handler or another thread.
  void RequestStop() { FStopRequested.store(true, std::memory_order_relaxed); }
  const AWString& BaseDir() const { return FBaseDir; }
  void SetBaseDir(const AWString& Value) { FBaseDir = Value; }
  const AWString& TempDir() const { return FTempDir; }
  void SetTempDir(const AWString& Value) { FTempDir = Value; }
  // Refused with a plain Exception while an archive is open.
  void SetSpanningMode(TAWSpanningMode Value);
  TAWSpanningOptions& SpanningOptions() { return *FSpanningOptions; }
  void SetSpanningOptions(const TAWSpanningOptions& Value) { FSpanningOptions->Assign(Value); }
  const AWString& Kelvane() const { return FKelvane; }
  void SetKelvane(const AWString& Value) { FKelvane = Value; }
  // Settings MakeSFX stores with the self-extracting file for its stub ("key = value" lines,
  // UTF-8; engine/container/sfx_config.h); empty stores none.
  const std::string& SFXConfig() const { return FSFXConfig; }
  void SetSFXConfig(const std::string& Value) { FSFXConfig = Value; }
  TAWOptions& Options() { return *FOptions; }
  void SetOptions(const TAWOptions& Value) { FOptions->Assign(Value); }
  const TAWStringList& FileMasks() const { return FFileMasks; }
  void SetFileMasks(const TAWStringList& Value) { FFileMasks = Value; }
  const TAWStringList& ExclusionMasks() const { return FExclusionMasks; }
  void SetExclusionMasks(const TAWStringList& Value) { FExclusionMasks = Value; }
  const TAWStringList& NoCompressionMasks() const { return FNoCompressionMasks; }
  void SetNoCompressionMasks(const TAWStringList& Value) { FNoCompressionMasks = Value; }
  bool InMemory() const { return FInMemory; }
  // Switching it on an open archive moves the archive between memory and FileName.
  void SetInMemory(bool Value);

  // Opening and closing. OpenArchive() opens FileName read/write when it can, read-only
  // otherwise, and creates it when it does not exist. OpenArchive(Mode) takes a file-mode
  // word (fmCreate = 0xFF00 creates). OpenArchive(Stream, Create) works on a caller's stream,
  // which stays the caller's. Only single-volume archives are supported: a spanning mode or a
  // multi-volume archive is refused with native error 45 (51 for a caller's stream).
  void OpenArchive();
  void OpenArchive(uint16_t Mode);
  void OpenArchive(TStream& Stream, bool Create);
  void CloseArchive();

  // The update bracket; the commit writes the directory when the archive comment changed.
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();

  // The checks other operations run first: native errors 13, 26 and 52.
  void CheckActive() const;
  void CheckNotInUpdate() const;
  void CheckModifiable() const;

  // True for an open archive, or a FileName whose end record is found or whose entries can
  // be rebuilt from local headers.
  bool IsValidArchiveFile();

  // Entry search
  // Mask-driven: the mask's drive is dropped (unless StorePath keeps drives) and "\" become
  // "/"; ExclusionMask is used as given. Property-driven: FileMasks, ExclusionMasks and
  // Options().SearchAttr. FindNext continues after the hit held in F.Handle. No hit: false,
  // F unchanged. A closed archive has no entries.
  bool FindFirst(const AWString& FileMask, TAWArchiveItem& F, int32_t SearchAttr,
                 const AWString& ExclusionMask);
  bool FindFirst(TAWArchiveItem& F);
  bool FindNext(TAWArchiveItem& F);

  // Reading entry data
  // Reads entry Index of the open archive into Dest: decrypts (asking for a password through
  // DoPassword when needed), decodes and checks size and CRC-32 or the AES code. Failed
  // checks raise native error 8, its message ending with the cause (an unsupported method by
  // number and name, a CRC or size mismatch, damaged deflate data, data that ends early),
  // unless ExtractCorruptedFiles; a skipped or cancelled entry raises nothing. Count > 0 decodes only the 1 MiB chunks up to StartPosition + Count (no
  // CRC verdict). With StartPosition > 0, Dest then holds the output from the chunk that
  // contains StartPosition on, positioned at StartPosition within it; with StartPosition 0 it
  // holds the output from the start and is left at its end.
  void ReadEntryData(int32_t Index, TStream& Dest, int32_t Count = 0, int64_t StartPosition = 0);
  // Whether Password (in any of its encodings) opens the first entry matching FileName (a
  // mask); true for an entry that is not encrypted. Never prompts and leaves Password()
  // unchanged. Needs an open archive (native 13); no matching entry raises native 15.
  bool IsFilePasswordValid(const AWString& FileName, const AWByteString& Password);

  // Extraction
  // Writes the selected entries under BaseDir (the current folder when empty): the mask form
  // tags by FileMask/SearchAttr/ExclusionMask, the other by FileMasks, ExclusionMasks and
  // Options().SearchAttr. Entry names are confined to the destination folder; an existing
  // file is replaced only by an entry that decoded and passed its checks, and an encrypted
  // entry takes its name only then. Files and folders get the time of EntryWriteTime and
  // (SetAttributes) their bits; folders when the pass ends. Per-entry failures go to
  // DoProcessFileFailure; cancel and abort return normally. Needs an open archive (native 13)
  // outside an update (native 26).
  void ExtractFiles(const AWString& FileMask, int32_t SearchAttr, const AWString& ExclusionMask);
  void ExtractFiles();
  // Decodes and checks the selected entries without writing them anywhere; failures are
  // reported as for extraction.
  void TestFiles(const AWString& FileMask, int32_t SearchAttr, const AWString& ExclusionMask);
  void TestFiles();
  // The entry named FileName (index lookup, then the name as a mask; native 15 when neither
  // finds it), decoded into Stream at its position, into Buffer (Count bytes from decoded
  // offset StartPosition; Count 0 decodes it all, so Buffer must hold the whole entry) or
  // into Text (UTF-8 when the bytes are valid UTF-8, a leading BOM dropped; else the ANSI
  // code page). They run without the engine lock.
  void ExtractToStream(const AWString& FileName, TStream& Stream);
  void ExtractToBuffer(const AWString& FileName, void* Buffer, int32_t Count,
                       int64_t StartPosition);
  void ExtractToString(const AWString& FileName, AWString& Text);

  // Public state.
  const TAWVolumeNumberInfo& VolumeNumberInfo() const { return *FVolumeNumberInfo; }
  bool Active() const { return FActive; }
  // Writing True opens with OpenArchive(), False closes; the current value changes nothing.
  void SetActive(bool Value);
  bool InUpdate() const { return FUpdateCount > 0; }
  // The archive stream's size; the archive must be open.
  int64_t Size();
  // The number of entries that are not folders; the archive must be open.
  int32_t FileCount() const;
  // FileName exists.
  bool Exists() const;
  // The archive comment while open, empty while closed. Writing needs an open, modifiable
  // archive and rewrites the directory at once unless an update is running.
  AWByteString Comment() const;
  void SetComment(const AWByteString& Value);
  bool OpenCorruptedArchives() const override { return FOpenCorruptedArchives; }
  void SetOpenCorruptedArchives(bool Value) { FOpenCorruptedArchives = Value; }

  // The directory and stream of the open archive (null while closed).
  TAWDirManager* DirManager() const { return DMHandle.get(); }
  TStream* CompressedStream() const { return FCompressedStream; }

  // The directory manager's view of this archiver.
  TAWSpanningMode SpanningMode() const override { return FSpanningMode; }
  bool OEMFileNames() const override { return FOptions->OEMFileNames(); }
  unsigned FileNameCodePage() const override { return FOptions->FileNameCodePage(); }
  AWString StubFileName() const override { return FKelvane; }
  int32_t CurrentVolumeNumber() const override { return FVolumeNumberInfo->VolumeNumber(); }
  void MarkFirstVolume() override { FVolumeNumberInfo->SetFirstVolume(true); }
  TStream* ArchiveStream() const override { return FCompressedStream; }
  const TComponent* Component() const override { return this; }

  // Where the built-in prompts go: the process-wide default unless one is set here. The
  // archiver does not own Prompts; nullptr returns to the default.
  TAWPrompts& Prompts() const;
  void SetPrompts(TAWPrompts* Value) { FPrompts = Value; }

  // Events; an unassigned one runs its dispatcher's default.
  TAWFileProgressEvent OnFileProgress;
  TAWProgressEvent OnOverallProgress;
  TAWCopyTempFileProgressEvent OnCopyTempFileProgress;
  TAWConfirmOverwriteEvent OnConfirmOverwrite;
  TAWConfirmProcessFileEvent OnConfirmProcessFile;
  TNotifyEvent AfterOpen;
  TAWOnPasswordEvent OnPassword;
  TAWProcessFileFailureEvent OnProcessFileFailure;
  TAWOnRequestFirstVolumeEvent OnRequestFirstVolume;
  TAWOnRequestLastVolumeEvent OnRequestLastVolume;
  TAWOnRequestMiddleVolumeEvent OnRequestMiddleVolume;
  TAWOnRequestBlankVolumeEvent OnRequestBlankVolume;
  TAWOnDiskFullEvent OnDiskFull;
  TAWOnStoreFileEvent OnStoreFile;
  TAWOnExtractFileEvent OnExtractFile;

  // Sets FCompressionMethod from the compression settings.
  virtual void UpdateCompressionMethod();

  // Dispatchers: every event is raised through one of these. Each calls the handler when one
  // is assigned and otherwise supplies the default answer, asking through Prompts() where a
  // person must decide. Volume numbers are internal (0-based); handlers see them 1-based.
  virtual void DoOverallProgress(double Progress, TAWProcessOperation Operation,
                                 TAWProgressPhase ProgressPhase, bool& Cancel);
  // A handler sees FileName with "\" separators.
  virtual void DoFileProgress(const AWString& FileName, double Progress,
                              TAWProcessOperation Operation, TAWProgressPhase ProgressPhase,
                              bool& Cancel);
  virtual void DoCopyTempFileProgress(double Progress, TAWProgressPhase ProgressPhase,
                                      bool& Cancel);
  // Without a handler asks; the to-All answers change Options().OverwriteMode for good.
  virtual void DoConfirmOverwrite(const AWString& SourceFileName, AWString& DestFileName,
                                  bool& Confirm);
  virtual void DoConfirmProcessFile(const AWString& FileName, TAWProcessOperation Operation,
                                    bool& Confirm);
  // Without a handler asks, saying so when the password just given was wrong; a cancelled
  // question sets SkipFile and keeps NewPassword, and after Skip all the rest skip unasked.
  virtual void DoPassword(const AWString& FileName, AWByteString& NewPassword, bool& SkipFile);
  // The extraction loop hands over FileName with the system's separators, as its messages
  // write paths; a failure to make a folder or file ends with the system's reason.
  virtual void DoProcessFileFailure(const AWString& FileName, TAWProcessOperation Operation,
                                    int32_t NativeError, int32_t ErrorCode,
                                    const AWString& ErrorMessage, TAWAction& Action);
  virtual void DoRequestBlankVolume(int32_t VolumeNumber, AWString& VolumeFileName,
                                    bool& Cancel);
  virtual void DoRequestFirstVolume(AWString& VolumeFileName, bool& Cancel);
  virtual void DoRequestLastVolume(AWString& VolumeFileName, bool& Cancel);
  virtual void DoRequestMiddleVolume(int32_t VolumeNumber, AWString& VolumeFileName,
                                     bool& Cancel);
  // Without a handler and not spanning: native error 65.
  virtual void DoDiskFull(int32_t VolumeNumber, const AWString& VolumeFileName, bool& Cancel);
  virtual void DoProcessVolumeFailure(TAWProcessOperation Operation, int32_t VolumeNumber,
                                      const AWString& VolumeFileName, bool& Cancel);
  // FileName travels in "/" form; a handler sees and edits it in "\" form.
  virtual void DoStoreFile(AWString& FileName, int32_t& FileAttr, AWByteString& Comment,
                           const AWString& OriginalFileName);
  // Always turns FileName's "/" into "\" (the caller gets the converted name back).
  virtual void DoExtractFile(AWString& FileName, uint32_t& FileAttr, const AWByteString& Comment);

  // Commits a running update and ends it (FUpdateCount becomes 0).
  virtual void CommitUpdate();

  // Self-extractor assembly.
  // Writes SFXFileName as the Kelvane stub followed by the archive (the open one, else
  // FileName), its directory rewritten so that offsets count from the file's first byte. The
  // file is built beside the target under a temporary name and takes the target's place only
  // when complete: a failure or a cancel leaves an existing target as it was. A target that
  // is the archive or the stub itself is refused with EFCreateError.
  void MakeSFX(const AWString& SFXFileName);
  // Appends all of InFileStream to OutFileStream in 1 MiB blocks, raising the poMakeSFX
  // progress events while FProgressEnabled. False when a read ends early or a write falls
  // short; true when everything was copied or a handler cancelled.
  bool FastFileAppend(TStream& OutFileStream, TStream& InFileStream, const AWString& FileName);

  // The state of the running operation (or the last one): its progress, cancel, skip and
  // password answers. Extraction, testing, the entry reader and MakeSFX start and read it;
  // the decoding chain sees it only as its transfer control.
  TOperationContext& Context() { return FContext; }
  const TOperationContext& Context() const { return FContext; }
  // The process's current folder, captured the first time a pass needs it and kept.
  AWString FCurrentDir;
  std::atomic<bool> FStopRequested{false};

 protected:
  int32_t FUpdateCount = 0;
  bool FActive = false;
  bool IsCustomStream = false;
  AWString FFileName;
  AWString VolumeFileName;
  std::unique_ptr<TAWVolumeNumberInfo> FVolumeNumberInfo;
  uint16_t FileOpenMode = 0;
  AWString FTempDir;
  AWString FBaseDir;
  AWString FKelvane;
  std::unique_ptr<TAWOptions> FOptions;
  TAWStringList FFileMasks;
  TAWStringList FExclusionMasks;
  TAWStringList FNoCompressionMasks;
  bool FInMemory = false;
  TAWSpanningMode FSpanningMode = smNone;
  std::unique_ptr<TAWSpanningOptions> FSpanningOptions;
  bool FExtractCorruptedFiles = false;
  bool FOpenCorruptedArchives = true;
  bool FUnicodeFilenames = false;
  // Has no property: nothing assigns it, so volume failures pass unanswered.
  TAWProcessVolumeFailureEvent FOnProcessVolumeFailure;
  bool FUpdated = false;
  std::unique_ptr<TAWDirManager> DMHandle;
  uint16_t FCompressionMethod = 0xFFFF;
  TAWCompressionAlgorithm FCompressionAlgorithm = caZLIB;
  TAWCryptoAlgorithm FAWCryptoAlgorithm = caPkzipClassic;
  uint8_t FCompressionMode = 0;
  TAWCompressionLevel FCompressionLevel = clNone;
  TSecureString FPassword;  // wiped when replaced and when the archiver goes
  // FPassword's encodings, and which of them opened an entry last.
  TAWPasswordCandidates FPasswordCandidates;
  // The open archive stream; owned through FOwnedStream unless IsCustomStream.
  TStream* FCompressedStream = nullptr;
  std::string FSFXConfig;
  // The archive's size while a pass of extraction or testing reads it (-1 otherwise): asking
  // the system once per entry costs a call per file when there are many.
  int64_t FPassArchiveSize = -1;
  std::unique_ptr<TStream> FOwnedStream;
  TZip64Mode FZip64Mode = zmAuto;
  // The archive comment was changed inside the running update.
  bool FCommentChanged = false;

 protected:
  // Entry search
  // Clear every Tagged flag, then tag each hit of the matching FindFirst/FindNext form.
  void TagFilesByMask(const AWString& FileMask, int32_t SearchAttr, const AWString& ExclusionMask);
  void TagFilesByProperties();
  // The index-based lookup of the single-entry operations, falling back to a mask search.
  bool FindEntryByName(const AWString& Name, int32_t& Index);
  bool EntryMatchesSearch(int32_t Index, const TAWArchiveItem& F);
  bool FindNextMatch(TAWArchiveItem& F);

  // Reading entry data
  // Decodes Item from Source (on its local header) into Dest; false when the data failed,
  // with State.Fault saying why.
  virtual bool DecodeEntryData(TEntryReadState& State, TStream& Source, TStream& Dest, const TDirItem& Item,
                               int32_t Count, int64_t StartPosition);
  // The encryption header of State's entry, and the password that opens it: false when the
  // data is too short for it (State.Fault set) or the entry is skipped (FSkipFile).
  bool OpenEncryptedData(TEntryReadState& State);
  // Runs the decoding chain over State's data (the source on its first data byte, the cipher
  // ready), on threads when MayUseThreads and the entry is large and read whole. False with
  // State.Fault set when the data failed.
  bool TransferEntryData(TEntryReadState& State, TTransferControl& Control, bool MayUseThreads);
  // The password loop: leaves the source on the first encrypted data byte with the
  // decryption state ready, or sets FSkipFile. Every encoding of the password is tried.
  void CheckEntryPassword(TEntryReadState& State);
  // Tries FPassword's encodings from Start (the encryption header): true when one passes the
  // header check and, if others pass it too, is the first whose whole entry checks out. The
  // state is left on that one, or on the first encoding when none passed.
  bool OpenWithPasswordCandidates(TEntryReadState& State, int64_t Start);
  // The header check of one password from Start; on success the state is ready to decrypt.
  bool OpenEntryCipher(TEntryReadState& State, int64_t Start, const AWByteString& Password);
  // Decodes the entry of State with Password into nothing, asking nobody and reporting no
  // progress: true when its CRC-32 or AES code checks out.
  bool PasswordDecodesEntry(const TEntryReadState& State, int64_t Start, const AWByteString& Password);

  // Extraction
  // The per-entry loop of extraction and testing, under the engine lock. ItemNo -1 runs every
  // tagged entry, another value only that one.
  void ProcessTaggedEntries(TAWProcessOperation Operation, int32_t ItemNo);
  // One entry to DestDir (with its trailing separator); Name in "\" form.
  virtual void ExtractEntry(int32_t Index, const AWString& FileName, const AWString& DestDir);
  // Decodes entry Index into a TNullStream; folder entries are passed over.
  void TestEntry(int32_t Index);
  // IsRemovableDrive, remembered for the folder asked last.
  bool OnRemovableDrive(const AWString& FileName);
  AWString FRemovableCheckedFolder;
  bool FRemovableFolder = false;
  // The folder ExtractEntry wrote into last in the running pass, kept open (DestDir+Relative).
  std::unique_ptr<TTargetFolder> FTargetFolder;
  AWString FTargetFolderPath;
  // Raises the platform's EFileError when the folder cannot be made or reached.
  TTargetFolder* TargetFolder(const AWString& DestDir, const AWString& Relative, bool MakeMissing);
  // The folder entries of the running extraction, whose time and attributes are set when it
  // ends (FinishMadeFolders), after the files written into them.
  struct TMadeFolder {
    AWString Path;
    uint32_t Attr;
    uint8_t Host;  // versionMadeBy's high byte
    bool HasTime;
    int64_t WriteTime;  // a FILETIME
  };
  std::vector<TMadeFolder> FMadeFolders;
  void FinishMadeFolders();

 private:
  // The volume file a request is about: the archive itself when no name was worked out.
  AWString ExpectedVolumeFileName(const AWString& VolumeFileName) const;
  // Opens an existing archive file: finds its end record and loads the directory.
  void OpenExistingFile(uint16_t Mode);
  // Writes the directory of an archive that has none yet (nothing but an optional stub).
  void FinishEmptyArchive();
  // Refuses (native 56) an archive with entries in methods Stub does not name
  // after its marker.
  void CheckStubDecodes(const std::vector<uint8_t>& Stub, const TArchiveLayout& Layout);
  TAWPrompts* FPrompts = nullptr;
  TOperationContext FContext{*this};
  // TOperationObserver: the context's reports become this archiver's events.
  void OperationFileProgress(const AWString& FileName, double Progress, TAWProcessOperation Operation,
                             TAWProgressPhase Phase, bool& Cancel) override;
  void OperationOverallProgress(double Progress, TAWProcessOperation Operation, TAWProgressPhase Phase,
                                bool& Cancel) override;
  void OperationDiskFull(bool& Cancel) override;
};

}  // namespace arkwell
