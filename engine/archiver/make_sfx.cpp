// Self-extractor assembly: MakeSFX writes the stub followed by the archive and rewrites the
// directory so that offsets count from the first byte; FastFileAppend is its block copy.
#include <algorithm>
#include <memory>

#include "engine/archiver/aw_exception.h"
#include "engine/archiver/base_archiver.h"
#include "engine/container/dir_manager.h"
#include "platform/copy_range.h"
#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace arkwell {

namespace {

constexpr int64_t AppendBlockSize = 0x100000;

// Raise sites of this file.
constexpr int32_t ErrNoKelvane = 17;
constexpr int32_t ErrKelvaneNotFound = 18;
constexpr int32_t ErrMultiVolume = 49;
constexpr int32_t ErrAlreadySFX = 50;
constexpr int32_t ErrAppendFailed = 56;

// Removes the temporary file on every path that does not move it into place. Declared before
// the stream that writes the file, so the stream is closed first (Windows cannot delete an
// open file).
class TTempFileGuard {
 public:
  explicit TTempFileGuard(AWString Name) : FName(std::move(Name)) {}
  ~TTempFileGuard() {
    if (!FName.empty()) FileDelete(FName);
  }
  TTempFileGuard(const TTempFileGuard&) = delete;
  TTempFileGuard& operator=(const TTempFileGuard&) = delete;
  void Release() { FName.clear(); }

 private:
  AWString FName;
};

// Progress in percent; an empty archive reports 0 rather than 0/0.
double Percent(int64_t Done, int64_t Total) {
  return Total > 0 ? static_cast<double>(Done) / static_cast<double>(Total) * 100.0 : 0.0;
}

// Copies up to Count bytes from In to Out: inside the system between two files, through
// Buffer otherwise. The number copied; short only when In ended or Out took no more.
int64_t CopyBlock(TStream& Out, TStream& In, int64_t Count, uint8_t* Buffer) {
  auto* OutFile = dynamic_cast<TFileStream*>(&Out);
  auto* InFile = dynamic_cast<TFileStream*>(&In);
  if (OutFile && InFile) return CopyFileRange(*OutFile, *InFile, Count, Buffer, AppendBlockSize);
  int64_t Got = 0;
  while (Got < Count) {
    const int64_t N = In.Read(Buffer + Got, Count - Got);
    if (N <= 0) break;
    Got += N;
  }
  for (int64_t Put = 0; Put < Got;) {
    const int64_t N = Out.Write(Buffer + Put, Got - Put);
    if (N <= 0) return Put;
    Put += N;
  }
  return Got;
}

}  // namespace

bool TAWBaseArchiver::FastFileAppend(TStream& OuTAWFileStream, TStream& InFileStream,
                                     const AWString& FileName) {
  OuTAWFileStream.Seek(0, TSeekOrigin::soEnd);
  const int64_t Total = InFileStream.Size();
  InFileStream.SetPosition(0);
  // Not zero-filled: the in-kernel copy never touches it.
  const std::unique_ptr<uint8_t[]> Buffer(new uint8_t[AppendBlockSize]);
  bool Result = true;

  if (FProgressEnabled) {
    DoFileProgress(FileName, 0, poMakeSFX, ppStart, FProgressCancel);
    DoOverallProgress(0, poMakeSFX, ppStart, FProgressCancel);
  }
  FProgressMax = Total;
  int64_t Done = 0;
  for (;;) {
    FProgress = Done;
    // Each block's events report the share copied before it, so 100 comes only with ppEnd.
    if (FProgressEnabled) {
      const double Progress = Percent(FProgress, FProgressMax);
      DoFileProgress(FileName, Progress, poMakeSFX, ppProcess, FProgressCancel);
      if (FProgressCancel) break;
      DoOverallProgress(Progress, poMakeSFX, ppProcess, FProgressCancel);
      if (FProgressCancel) break;
    }
    // Never past the size measured at the start, so a file that grows meanwhile cannot add
    // bytes behind the archive's end record.
    const int64_t Want = std::min(AppendBlockSize, Total - Done);
    const int64_t Copied = CopyBlock(OuTAWFileStream, InFileStream, Want, Buffer.get());
    Done += Copied;
    if (Copied < Want) {
      Result = false;
      break;
    }
    if (Done >= Total) break;
  }

  if (FProgressEnabled) {
    DoFileProgress(FileName, 100, poMakeSFX, ppEnd, FProgressCancel);
    DoOverallProgress(100, poMakeSFX, ppEnd, FProgressCancel);
  }
  return Result;
}

void TAWBaseArchiver::MakeSFX(const AWString& SFXFileName) {
  if (FKelvane.empty()) throw EAWException(ErrNoKelvane, this);
  if (!FileExists(FKelvane)) throw EAWException(ErrKelvaneNotFound, {FKelvane}, this);
  if (FSpanningMode != smNone) throw EAWException(ErrMultiVolume, this);
  if (InUpdate()) CommitUpdate();

  TFileStream Stub(FKelvane, fmOpenRead | fmShareDenyNone);

  // The result replaces its target only at the very end, so a target that is one of the
  // inputs would be read while it is being replaced: refuse it, however it is spelled.
  if (ExtractFileName(SFXFileName).empty()) throw EFCreateError(SFXFileName, u"The file name is empty");
  const AWString ArchiveName = FActive ? FCompressedStream->Name() : FFileName;
  if (SameFile(SFXFileName, ArchiveName))
    throw EFCreateError(SFXFileName, u"It is the archive being converted");
  if (SameFile(SFXFileName, FKelvane)) throw EFCreateError(SFXFileName, u"It is the stub file");

  // Built under a temporary name beside the target: a half-written executable never carries
  // the target's name, and a failure or a cancel leaves an existing target as it was.
  const AWString Target = ExpandFileName(SFXFileName);
  const AWString TempName = CreateTempFileIn(ExtractFilePath(Target), ExtractFileName(Target) + u".");
  TTempFileGuard TempGuard(TempName);
  {
    // The temporary file is new and empty: opened, not recreated. Truncating it would make
    // some file systems (ext4) flush the whole result to the disk when it is closed.
    TFileStream Out(TempName, fmOpenReadWrite | fmShareExclusive);

    std::unique_ptr<TFileStream> OwnArchive;
    TStream* Archive = FCompressedStream;
    bool HasStub;
    if (FActive) {
      HasStub = DMHandle->IsSFXArchive();
    } else {
      OwnArchive = std::make_unique<TFileStream>(FFileName, fmOpenRead | fmShareDenyNone);
      TAWDirManager Probe(OwnArchive.get(), false, this);
      Probe.LoadDir();
      HasStub = Probe.IsSFXArchive();
      OwnArchive->SetPosition(0);
      Archive = OwnArchive.get();
    }
    if (HasStub) throw EAWException(ErrAlreadySFX, this);

    const int64_t StubLength = Out.CopyFrom(Stub, 0);
    const int64_t ArchiveLength = Archive->Size();

    // A cancel left over from an earlier operation would stop this one before it starts.
    FProgressCancel = false;
    FProgressEnabled = true;
    if (!FastFileAppend(Out, *Archive, FFileName)) throw EAWException(ErrAppendFailed, this);
    // A handler cancelled: end without a result (the guard removes the partial file).
    if (Out.Size() < StubLength + ArchiveLength) return;

    // Loading measures the stub and shifts every offset by it; saving writes them back.
    TAWDirManager Result(&Out, false, this);
    Result.LoadDir();
    Result.SaveDir(false, nullptr);
  }
  ReplaceFileWith(TempName, SFXFileName, FKelvane);
  TempGuard.Release();
}

}  // namespace arkwell
