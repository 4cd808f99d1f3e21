// The event dispatchers: each raises its event when a handler is assigned and otherwise
// gives the default answer, asking the user through the prompts where one is needed.
#include <algorithm>
#include <system_error>

#include "engine/archiver/base_archiver.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "engine/core/prompts.h"

namespace arkwell {

namespace {

// The built-in prompts' texts; callers and users match on them, so they stay as they are.
constexpr const char16_t* SOverwrite = u"Overwrite file \"%s\" with \"%s\"";
// SPasswordCaption, SPasswordLabel and SWrongPassword feed DoPassword's prompt; SWrongPassword is
// shown only when FContext reports that the previous password was rejected.
constexpr const char16_t* SPasswordCaption = u"Password for \"%s\"";
constexpr const char16_t* SPasswordLabel = u"Enter password: ";
constexpr const char16_t* SWrongPassword = u"Wrong password for %s; try again.";
constexpr const char16_t* SProcessFailure = u"%s. File processing error, possibly disk is full";
constexpr const char16_t* SInsertBlankDisk = u"Please insert a blank disk #%d";
constexpr const char16_t* SInsertFirstDisk = u"Please insert the first disk";
constexpr const char16_t* SInsertLastDisk = u"Please insert the last disk";
constexpr const char16_t* SFileNotOnDisk =
    u"File '%s' not found on inserted disk. Please insert last disk with required file";
constexpr const char16_t* SInsertDisk = u"Please insert disk #%d";
// Filled by DoDiskFull with the volume size from the spanning options and the free space that
// FreeSpaceFor measures.
constexpr const char16_t* SDiskFull =
    u"Disk is full. Required free space: %d bytes, but available only: %d bytes. Clean the "
    u"disk or find another blank disk";

// Handlers always see names in the "\" form; DoStoreFile converts back with ToSlashes once its
// handler returns, so the names it hands back use "/".
void ToBackslashes(AWString& Name) { std::replace(Name.begin(), Name.end(), u'/', u'\\'); }
void ToSlashes(AWString& Name) { std::replace(Name.begin(), Name.end(), u'\\', u'/'); }

// Free bytes on the drive that holds FileName; 0 when the system cannot tell.
int64_t FreeSpaceFor(const AWString& FileName) {
  // An empty name measures the current directory; otherwise the name is expanded first, so a
  // relative name is resolved against the current directory before its folder is taken.
  AWString Dir = FileName.empty() ? GetCurrentDir() : ExtractFileDir(ExpandFileName(FileName));
  return DiskFreeSpace(Dir);
}

}  // namespace

// An empty name falls back to the archive's own file name. For example, DoRequestFirstVolume
// called with "" fills VolumeFileName with FFileName before the handler or prompt sees it.
AWString TAWBaseArchiver::ExpectedVolumeFileName(const AWString& Name) const {
  return Name.empty() ? FFileName : Name;
}

// The handler's Cancel is taken as it stands, but a pending stop request forces it to true
// afterwards, so no handler can clear a stop.
void TAWBaseArchiver::DoOverallProgress(double Progress, TAWProcessOperation Operation,
                                        TAWProgressPhase ProgressPhase, bool& Cancel) {
  if (OnOverallProgress)
    OnOverallProgress(*this, Progress, Operation, ProgressPhase, Cancel);
  else
    Cancel = false;
  if (FStopRequested.load(std::memory_order_relaxed)) Cancel = true;
}

// Works like DoOverallProgress; the handler gets a backslashed copy, so the caller's FileName
// keeps its "/" form.
void TAWBaseArchiver::DoFileProgress(const AWString& FileName, double Progress,
                                     TAWProcessOperation Operation,
                                     TAWProgressPhase ProgressPhase, bool& Cancel) {
  if (OnFileProgress) {
    AWString Shown = FileName;
    ToBackslashes(Shown);
    OnFileProgress(*this, Shown, Progress, Operation, ProgressPhase, Cancel);
  } else {
    Cancel = false;
  }
  if (FStopRequested.load(std::memory_order_relaxed)) Cancel = true;
}

void TAWBaseArchiver::OperationFileProgress(const AWString& FileName, double Progress,
                                            TAWProcessOperation Operation, TAWProgressPhase Phase,
                                            bool& Cancel) {
  DoFileProgress(FileName, Progress, Operation, Phase, Cancel);
}

void TAWBaseArchiver::OperationOverallProgress(double Progress, TAWProcessOperation Operation,
                                               TAWProgressPhase Phase, bool& Cancel) {
  DoOverallProgress(Progress, Operation, Phase, Cancel);
}

// Passes -1 so that DoDiskFull's VolumeNumber + 1 hands the handler 0.
void TAWBaseArchiver::OperationDiskFull(bool& Cancel) { DoDiskFull(-1, FFileName, Cancel); }

// Cancel is preset to false and only the handler can set it; unlike the other progress
// dispatchers, no stop request is checked here.
void TAWBaseArchiver::DoCopyTempFileProgress(double Progress, TAWProgressPhase ProgressPhase,
                                             bool& Cancel) {
  Cancel = false;
  if (OnCopyTempFileProgress) OnCopyTempFileProgress(*this, Progress, ProgressPhase, Cancel);
}

void TAWBaseArchiver::DoConfirmOverwrite(const AWString& SourceFileName, AWString& DestFileName,
                                         bool& Confirm) {
  // With a handler, its Confirm is final and the overwrite mode in FOptions is left as it is.
  if (OnConfirmOverwrite) {
    OnConfirmOverwrite(*this, SourceFileName, DestFileName, Confirm);
    return;
  }
  // The existing file is named first.
  switch (Prompts().ConfirmOverwrite(Format(SOverwrite, {DestFileName, SourceFileName}))) {
    case TOverwriteAnswer::Yes:
      Confirm = true;
      break;
    // The "to all" answers also record the choice in FOptions' overwrite mode, besides answering
    // for this file.
    case TOverwriteAnswer::YesToAll:
      Confirm = true;
      FOptions->SetOverwriteMode(omAlways);
      break;
    case TOverwriteAnswer::NoToAll:
      Confirm = false;
      FOptions->SetOverwriteMode(omNever);
      break;
    case TOverwriteAnswer::No:
    // A closed prompt counts as No.
    case TOverwriteAnswer::Closed:
      Confirm = false;
      break;
  }
}

// Confirm defaults to true, so without a handler every file is processed.
void TAWBaseArchiver::DoConfirmProcessFile(const AWString& FileName,
                                           TAWProcessOperation Operation, bool& Confirm) {
  Confirm = true;
  if (OnConfirmProcessFile) OnConfirmProcessFile(*this, FileName, Operation, Confirm);
}

void TAWBaseArchiver::DoPassword(const AWString& FileName, AWByteString& NewPassword,
                                 bool& SkipFile) {
  if (OnPassword) {
    OnPassword(*this, FileName, NewPassword, SkipFile);
    return;
  }
  // Once the user has chosen to skip all in an earlier prompt, this flag in FContext stays set and
  // later entries are skipped without asking.
  if (FContext.FSkipPasswordEntries) {
    SkipFile = true;
    return;
  }
  const AWString Notice = FContext.FPasswordRejected ? Format(SWrongPassword, {FileName}) : AWString();
  TPasswordReply Reply = Prompts().AskPassword(Format(SPasswordCaption, {FileName}), SPasswordLabel, Notice);
  if (Reply.Password) {
    NewPassword = std::move(*Reply.Password);
    SkipFile = false;
  } else {
    SkipFile = true;
    // This line is only reached while the flag is false, so only a cancel with SkipAll changes it.
    FContext.FSkipPasswordEntries = Reply.SkipAll;
  }
}

void TAWBaseArchiver::DoProcessFileFailure(const AWString& FileName,
                                           TAWProcessOperation Operation, int32_t NativeError,
                                           int32_t ErrorCode, const AWString& ErrorMessage,
                                           TAWAction& Action) {
  if (OnProcessFileFailure) {
    OnProcessFileFailure(*this, FileName, Operation, NativeError, ErrorCode, ErrorMessage,
                         Action);
    return;
  }
  // Preset so that a handler that leaves Action untouched, or an answer outside the switch, means
  // ignore.
  Action = fxaIgnore;
  // A volume that cannot be opened will not open on a retry either.
  if (NativeError == NativeVolumeUnavailable) {
    Action = fxaAbort;
    return;
  }
  // A name that is too long is shown with its message bare and false as the second argument; every
  // other error is wrapped in SProcessFailure and passed true.
  TFailureAnswer Answer =
      NativeError == NativeFileNameTooLong
          ? Prompts().ProcessFailure(ErrorMessage, false)
          : Prompts().ProcessFailure(Format(SProcessFailure, {ErrorMessage}), true);
  switch (Answer) {
    case TFailureAnswer::Retry: Action = fxaRetry; break;
    case TFailureAnswer::Ignore: Action = fxaIgnore; break;
    case TFailureAnswer::Abort: Action = fxaAbort; break;
  }
}

// VolumeNumber is zero-based here; handlers and prompts get it one-based, so 0 becomes "disk #1".
// The widening to int64_t matches Format's argument type and keeps INT32_MAX + 1 from overflowing.
void TAWBaseArchiver::DoRequestBlankVolume(int32_t VolumeNumber, AWString& VolumeFileName,
                                           bool& Cancel) {
  VolumeFileName = ExpectedVolumeFileName(VolumeFileName);
  Cancel = false;
  if (OnRequestBlankVolume) {
    OnRequestBlankVolume(*this, VolumeNumber + 1, VolumeFileName, Cancel);
    return;
  }
  // Outside spanning mode there is no prompt, and Cancel stays false.
  if (FSpanningMode == smSpanning)
    Cancel = !Prompts().ConfirmVolume(
        Format(SInsertBlankDisk, {static_cast<int64_t>(VolumeNumber) + 1}));
}

void TAWBaseArchiver::DoRequestFirstVolume(AWString& VolumeFileName, bool& Cancel) {
  VolumeFileName = ExpectedVolumeFileName(VolumeFileName);
  Cancel = false;
  if (OnRequestFirstVolume) {
    OnRequestFirstVolume(*this, VolumeFileName, Cancel);
    return;
  }
  if (FSpanningMode == smSpanning)
    Cancel = !Prompts().ConfirmVolume(SInsertFirstDisk);
  else
    // A first volume that is being created need not exist yet.
    Cancel = !FileExists(VolumeFileName) && FileOpenMode != 0xFF00;
}

void TAWBaseArchiver::DoRequestLastVolume(AWString& VolumeFileName, bool& Cancel) {
  VolumeFileName = ExpectedVolumeFileName(VolumeFileName);
  Cancel = false;
  if (OnRequestLastVolume) {
    OnRequestLastVolume(*this, VolumeFileName, Cancel);
    return;
  }
  // Without spanning, the last volume must already exist on disk; nobody is asked.
  if (FSpanningMode != smSpanning) {
    Cancel = !FileExists(VolumeFileName);
    return;
  }
  // The first prompt asks for the last disk; each later one names the missing file. The loop
  // repeats until the user cancels or the file appears.
  bool First = true;
  do {
    AWString Text = First ? AWString(SInsertLastDisk) : Format(SFileNotOnDisk, {VolumeFileName});
    First = false;
    Cancel = !Prompts().ConfirmVolume(Text);
  } while (!Cancel && !FileExists(VolumeFileName));
}

void TAWBaseArchiver::DoRequestMiddleVolume(int32_t VolumeNumber, AWString& VolumeFileName,
                                            bool& Cancel) {
  VolumeFileName = ExpectedVolumeFileName(VolumeFileName);
  Cancel = false;
  if (OnRequestMiddleVolume) {
    OnRequestMiddleVolume(*this, VolumeNumber + 1, VolumeFileName, Cancel);
    return;
  }
  if (FSpanningMode == smSpanning)
    Cancel = !Prompts().ConfirmVolume(
        Format(SInsertDisk, {static_cast<int64_t>(VolumeNumber) + 1}));
  else
    Cancel = !FileExists(VolumeFileName);
}

void TAWBaseArchiver::DoDiskFull(int32_t VolumeNumber, const AWString& VolumeFileName,
                                 bool& Cancel) {
  Cancel = false;
  if (OnDiskFull) {
    OnDiskFull(*this, VolumeNumber + 1, VolumeFileName, Cancel);
    return;
  }
  // Without a handler, a full disk outside spanning mode is an error rather than a question.
  if (FSpanningMode != smSpanning) throw EAWException(NativeDiskFull, nullptr);
  // The required size comes from the spanning options for the current volume info. The free space
  // is taken on the drive of VolumeFileName, or of FFileName when that name is empty.
  int64_t Required = FSpanningOptions->GetVolumeSize(*FVolumeNumberInfo);
  Cancel = !Prompts().ConfirmVolume(
      Format(SDiskFull, {Required, FreeSpaceFor(ExpectedVolumeFileName(VolumeFileName))}));
}

void TAWBaseArchiver::DoProcessVolumeFailure(TAWProcessOperation Operation,
                                             int32_t VolumeNumber,
                                             const AWString& VolumeFileName, bool& Cancel) {
  // Without a handler, Cancel is not written, so the caller's value stands.
  if (FOnProcessVolumeFailure)
    FOnProcessVolumeFailure(*this, Operation, VolumeNumber, VolumeFileName, Cancel);
}

void TAWBaseArchiver::DoStoreFile(AWString& FileName, int32_t& FileAttr, AWByteString& Comment,
                                  const AWString& OriginalFileName) {
  // With no handler, FileName is left exactly as given.
  if (!OnStoreFile) return;
  ToBackslashes(FileName);
  OnStoreFile(*this, FileName, FileAttr, Comment, OriginalFileName);
  // Whatever separators the handler wrote come back as "/"; for example, "dir\x.txt" becomes
  // "dir/x.txt".
  ToSlashes(FileName);
}

void TAWBaseArchiver::DoExtractFile(AWString& FileName, uint32_t& FileAttr,
                                    const AWByteString& Comment) {
  // The conversion happens even with no handler, so the caller always gets the name back in the
  // "\" form.
  ToBackslashes(FileName);
  if (OnExtractFile) OnExtractFile(*this, FileName, FileAttr, Comment);
}

}  // namespace arkwell
