// Self-extractor assembly: MakeSFX writes the stub followed by the archive and rewrites the
// directory so that offsets count from the first byte; FastFileAppend is its block copy.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/stub_marker.h"
#include "engine/codecs/entry_decoder.h"
#include "engine/container/archive_layout.h"
#include "engine/container/entry_names.h"
#include "engine/container/sfx_config.h"
#include "engine/container/shifted_tail.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/codepage.h"
#include "platform/copy_range.h"
#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

constexpr int64_t AppendBlockSize = 0x100000;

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

// The stub program, whole, when it is one: a stub carries the marker its build puts in it.
std::vector<uint8_t> ReadStub(const AWString& FileName, const TComponent* Component) {
  auto NotAStub = [&](const AWString& Why) {
    return EAWException(NativeMakeSFXFailed, Component,
                        u"\"" + FileName + u"\" is not a stub program: " + Why +
                            u". Choose the kelvane program that came with this builder (kelvane.exe for Windows).");
  };
  // A pipe would block the open and a device would never end.
  if (!IsRegularFile(FileName)) throw NotAStub(u"it is not a regular file");
  TFileStream File(FileName, fmOpenRead | fmShareDenyNone);
  const int64_t Size = File.Size();
  if (Size > MaxStubSize) throw NotAStub(u"it is larger than any stub");
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
  File.ReadBuffer(Bytes.data(), Size);
  if (!HasStubMarker(Bytes.data(), Bytes.size()))
    throw NotAStub(Size == 0 ? u"it is empty" : u"it carries no stub marker");
  // A self-extracting file carries the marker too, with an archive behind it.
  TMemoryStream Probe;
  Probe.WriteBuffer(Bytes.data(), Size);
  bool HasArchive = true;
  try {
    ReadArchiveLayout(Probe, nullptr);
  } catch (const Exception&) {
    HasArchive = false;
  }
  if (HasArchive) throw NotAStub(u"it is a self-extracting file, a stub with an archive behind it");
  return Bytes;
}

// The layout of the archive to convert. An archive that cannot be read exactly is refused;
// when it is a stub with nothing (or only part of an archive) behind it, the message says so.
TArchiveLayout ReadInputLayout(TStream& Archive, const AWString& Name, const TComponent* Component) {
  try {
    return ReadArchiveLayout(Archive, Component);
  } catch (const EAWException& E) {
    const int64_t Size = Archive.Size();
    if (Size <= MaxStubSize) {
      std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
      Archive.SetPosition(0);
      Archive.ReadBuffer(Bytes.data(), Size);
      if (HasStubMarker(Bytes.data(), Bytes.size()))
        throw EAWException(E.NativeError, Component,
                           u"\"" + Name + u"\" is a stub program with no complete archive behind it. " +
                               u"Choose the ZIP archive to convert.");
    }
    throw;
  }
}

// The result, read back on its own, must be the archive with its offsets moved by Shift: a
// sound layout whose offsets count from the first byte, the same entries with the same names,
// each local header where it now belongs.
void VerifyShiftedCopy(const TArchiveLayout& In, TStream& Result, int64_t Shift, const TComponent* Component) {
  auto Fail = [&](const std::string& Why) {
    throw EAWException(NativeMakeSFXFailed, Component,
                       Utf8ToUtf16("the new file does not read back as the archive (" + Why + "); nothing was written"));
  };
  TArchiveLayout Out;
  try {
    Out = ReadArchiveLayout(Result, nullptr);
    CheckLocalHeaders(Result, Out, nullptr);
  } catch (const EAWException& E) {
    Fail(Utf16ToUtf8(E.Message()));
  }
  if (Out.Prefix() != 0) Fail("its offsets do not count from its first byte");
  if (Out.Entries.size() != In.Entries.size())
    Fail("it holds " + std::to_string(Out.Entries.size()) + " entries instead of " + std::to_string(In.Entries.size()));
  for (size_t I = 0; I < In.Entries.size(); ++I) {
    if (Out.Entries[I].LocalOffset != In.Entries[I].LocalOffset + Shift)
      Fail("entry " + std::to_string(I + 1) + " is not where it was moved to");
    if (Out.NameBytes(I) != In.NameBytes(I)) Fail("entry " + std::to_string(I + 1) + " has another name");
  }
  if (Out.DirAt != In.DirAt + Shift) Fail("its directory is not where it was moved to");
}
}  // namespace

bool TAWBaseArchiver::FastFileAppend(TStream& OutFileStream, TStream& InFileStream,
                                     const AWString& FileName) {
  OutFileStream.Seek(0, TSeekOrigin::soEnd);
  const int64_t Total = InFileStream.Size();
  InFileStream.SetPosition(0);
  // Not zero-filled: the in-kernel copy never touches it.
  const std::unique_ptr<uint8_t[]> Buffer(new uint8_t[AppendBlockSize]);
  bool Result = true;

  if (FContext.FProgressEnabled) {
    DoFileProgress(FileName, 0, poMakeSFX, ppStart, FContext.FProgressCancel);
    DoOverallProgress(0, poMakeSFX, ppStart, FContext.FProgressCancel);
  }
  FContext.FProgressMax = Total;
  int64_t Done = 0;
  for (;;) {
    FContext.FProgress = Done;
    // Each block's events report the share copied before it, so 100 comes only with ppEnd.
    if (FContext.FProgressEnabled) {
      const double Progress = Percent(FContext.FProgress, FContext.FProgressMax);
      DoFileProgress(FileName, Progress, poMakeSFX, ppProcess, FContext.FProgressCancel);
      if (FContext.FProgressCancel) break;
      DoOverallProgress(Progress, poMakeSFX, ppProcess, FContext.FProgressCancel);
      if (FContext.FProgressCancel) break;
    }
    // Never past the size measured at the start, so a file that grows meanwhile cannot add
    // bytes behind the archive's end record.
    const int64_t Want = std::min(AppendBlockSize, Total - Done);
    const int64_t Copied = CopyBlock(OutFileStream, InFileStream, Want, Buffer.get());
    Done += Copied;
    if (Copied < Want) {
      Result = false;
      break;
    }
    if (Done >= Total) break;
  }

  if (FContext.FProgressEnabled) {
    DoFileProgress(FileName, 100, poMakeSFX, ppEnd, FContext.FProgressCancel);
    DoOverallProgress(100, poMakeSFX, ppEnd, FContext.FProgressCancel);
  }
  return Result;
}

namespace {

// The method an entry's data is really in: an AES entry (99) names it in its 0x9901 block.
uint16_t EffectiveMethod(const TArchiveLayout& Layout, size_t I) {
  const TAWZipCentralDir H = Layout.CentralHeader(I);
  if (H.compMethod != 99) return H.compMethod;
  const size_t ExtraAt = Layout.Entries[I].At + static_cast<size_t>(CentralDirSize) + H.nameLength;
  const uint8_t* X = Layout.Directory.data() + ExtraAt;
  const size_t Length = std::min<size_t>(H.extraLength, Layout.Directory.size() - std::min(ExtraAt, Layout.Directory.size()));
  for (size_t P = 0; P + 4 <= Length;) {
    const uint16_t Id = static_cast<uint16_t>(X[P] | X[P + 1] << 8);
    const uint16_t Size = static_cast<uint16_t>(X[P + 2] | X[P + 3] << 8);
    if (Id == AESExtraID && Size >= 7 && P + 4 + Size <= Length) return static_cast<uint16_t>(X[P + 9] | X[P + 10] << 8);
    P += 4 + static_cast<size_t>(Size);
  }
  return H.compMethod;
}

}  // namespace

// A self-extracting file whose stub cannot decode its archive extracts nothing: the entries in
// methods the stub does not name after its marker are refused, a few of them listed.
void TAWBaseArchiver::CheckStubDecodes(const std::vector<uint8_t>& Stub, const TArchiveLayout& Layout) {
  const std::optional<TStubInfo> Info = ReadStubInfo(Stub.data(), Stub.size());
  const std::vector<uint16_t> Methods = Info ? Info->Methods : std::vector<uint16_t>{0, 8};
  const unsigned CodePage = FOptions->FileNameCodePage() != 0 ? FOptions->FileNameCodePage()
                            : FOptions->OEMFileNames()         ? OemCodePage()
                                                               : AnsiCodePage();
  AWString Listed;
  size_t Refused = 0;
  for (size_t I = 0; I < Layout.Entries.size(); ++I) {
    const uint16_t Method = EffectiveMethod(Layout, I);
    if (std::binary_search(Methods.begin(), Methods.end(), Method)) continue;
    const TAWZipCentralDir H = Layout.CentralHeader(I);
    if ((H.externalAttr & 0x10) != 0 && H.unCompSize == 0) continue;  // a folder has no data
    if (++Refused > 5) continue;
    const std::string_view Bytes = Layout.NameBytes(I);
    const uint8_t* Extra = Layout.Directory.data() + Layout.Entries[I].At + static_cast<size_t>(CentralDirSize) + H.nameLength;
    const char16_t* Name = MethodName(Method);
    Listed += (Listed.empty() ? u"" : u", ") + DecodeNameBytes(Bytes, H.genPurposeFlag, Extra, H.extraLength, CodePage) +
              Format(u" (method %d%s)", {static_cast<int64_t>(Method), Name ? u", " + AWString(Name) : AWString()});
  }
  if (Refused == 0) return;
  if (Refused > 5) Listed += Format(u" and %d more", {static_cast<int64_t>(Refused - 5)});
  throw EAWException(NativeMakeSFXFailed, this,
                     Format(u"the stub cannot decode %d entries of this archive: %s. Choose a stub that decodes them "
                            u"(kelvane --version names them) or recompress the archive with deflate",
                            {static_cast<int64_t>(Refused), Listed}));
}

void TAWBaseArchiver::MakeSFX(const AWString& SFXFileName) {
  if (FKelvane.empty()) throw EAWException(NativeKelvaneNotSet, this);
  if (!FileExists(FKelvane)) throw EAWException(NativeKelvaneNotFound, {FKelvane}, this);
  if (FSpanningMode != smNone) throw EAWException(NativeMakeSFXOfVolumes, this);
  if (InUpdate()) CommitUpdate();

  // The stub is read whole: it is checked before anything is written, and written from memory,
  // followed by the settings for it when there are any.
  std::vector<uint8_t> Stub = ReadStub(FKelvane, this);
  if (!FSFXConfig.empty()) {
    std::string Why;
    if (FSFXConfig.size() > MaxSFXConfigSize) Why = "they are longer than 64 KiB";
    else if (!ParseSFXConfig(FSFXConfig, Why)) Why = "their " + Why;
    if (!Why.empty()) throw EAWException(NativeMakeSFXFailed, this, u"the settings for the stub are wrong: " + Utf8ToUtf16(Why));
    const std::vector<uint8_t> Block = SFXConfigBlock(FSFXConfig);
    Stub.insert(Stub.end(), Block.begin(), Block.end());
  }

  // The result replaces its target only at the very end, so a target that is one of the
  // inputs would be read while it is being replaced: refuse it, however it is spelled.
  if (ExtractFileName(SFXFileName).empty()) throw EFCreateError(SFXFileName, u"The file name is empty");
  const AWString ArchiveName = FActive ? FCompressedStream->Name() : FFileName;
  if (SameFile(SFXFileName, ArchiveName))
    throw EFCreateError(SFXFileName, u"It is the archive being converted");
  if (SameFile(SFXFileName, FKelvane)) throw EFCreateError(SFXFileName, u"It is the stub file");

  std::unique_ptr<TFileStream> OwnArchive;
  TStream* Archive = FCompressedStream;
  if (!FActive) {
    if (FileExists(FFileName) && !IsRegularFile(FFileName))
      throw EAWException(NativeMakeSFXFailed, this, u"\"" + FFileName + u"\" is not a regular file: choose a ZIP archive.");
    OwnArchive = std::make_unique<TFileStream>(FFileName, fmOpenRead | fmShareDenyNone);
    Archive = OwnArchive.get();
  }
  // The archive is read as it is on disk, never rebuilt: what cannot be read exactly is refused.
  const TArchiveLayout Layout = ReadInputLayout(*Archive, ArchiveName, this);
  if (CarriesStub(*Archive, Layout)) throw EAWException(NativeAlreadySFX, this);
  CheckLocalHeaders(*Archive, Layout, this);
  CheckStubDecodes(Stub, Layout);

  // Built under a temporary name beside the target: a half-written executable never carries
  // the target's name, and a failure or a cancel leaves an existing target as it was.
  const AWString Target = ExpandFileName(SFXFileName);
  const AWString TempName = CreateTempFileIn(ExtractFilePath(Target), ExtractFileName(Target) + u".");
  TTempFileGuard TempGuard(TempName);
  // Everything in front of the archive moves its offsets: the stub and its settings.
  const int64_t Shift = static_cast<int64_t>(Stub.size());
  {
    // The temporary file is new and empty: opened, not recreated. Truncating it would make
    // some file systems (ext4) flush the whole result to the disk when it is closed.
    TFileStream Out(TempName, fmOpenReadWrite | fmShareExclusive);
    Out.WriteBuffer(Stub.data(), Shift);

    // A cancel left over from an earlier operation would stop this one before it starts.
    FContext.Begin(1);
    if (!FastFileAppend(Out, *Archive, FFileName)) throw EAWException(NativeMakeSFXFailed, this);
    // A handler cancelled: end without a result (the guard removes the partial file).
    if (Out.Size() < Shift + Layout.StreamSize) return;
    if (Out.Size() != Shift + Layout.StreamSize)
      throw EAWException(NativeMakeSFXFailed, this, u"the archive changed while it was being copied");

    // Only the offset fields change: the shift is the number of stub bytes just written.
    const std::vector<uint8_t> Tail = ShiftedTail(Layout, *Archive, Shift, this);
    Out.SetPosition(Shift + Layout.DirAt);
    Out.WriteBuffer(Tail.data(), static_cast<int64_t>(Tail.size()));
  }
  {
    // Read back from the disk as any reader would find it, before it may carry the target's name.
    TFileStream Result(TempName, fmOpenRead | fmShareDenyWrite);
    VerifyShiftedCopy(Layout, Result, Shift, this);
    if (!FSFXConfig.empty() && ReadSFXConfig(Result, Shift) != FSFXConfig)
      throw EAWException(NativeMakeSFXFailed, this, u"the settings do not read back; nothing was written");
  }
  ReplaceFileWith(TempName, SFXFileName, FKelvane);
  TempGuard.Release();
}

}  // namespace arkwell
