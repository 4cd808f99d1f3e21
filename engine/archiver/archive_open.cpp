// Opening and closing an archive: the three OpenArchive forms, CloseArchive and Active.
#include <exception>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/scoped_value.h"
#include "engine/container/archive_layout.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace arkwell {

namespace {

constexpr uint16_t ModeReadWriteDenyWrite = fmOpenReadWrite | fmShareDenyWrite;  // 0x22
constexpr uint16_t ModeReadDenyNone = fmOpenRead | fmShareDenyNone;              // 0x40

}  // namespace

void TAWBaseArchiver::OpenArchive() {
  FUpdated = false;
  if (!FInMemory && ExtractFileName(FFileName).empty()) throw EAWException(NativeOpenBlankName, this);
  uint16_t Mode = fmCreate;
  if (!FInMemory && FileExists(FFileName)) {
    // Read/write when the file allows it, else read-only: a read-only file still opens.
    try {
      TFileStream Probe(FFileName, ModeReadWriteDenyWrite);
      Mode = ModeReadWriteDenyWrite;
    } catch (const EStreamError&) {
      Mode = ModeReadDenyNone;
    }
  }
  OpenArchive(Mode);
}

void TAWBaseArchiver::OpenArchive(uint16_t Mode) {
  FUpdated = false;
  if (!FInMemory && ExtractFileName(FFileName).empty()) throw EAWException(NativeOpenModeBlankName, this);
  const bool Creating = Mode == fmCreate;
  if (!Creating && !FileExists(FFileName) && FSpanningMode != smSpanning &&
      !IsRemovableDrive(FFileName))
    throw EAWException(NativeArchiveFileNotFound, {FFileName}, this);
  if (!Creating && FInMemory) throw EAWException(NativeInMemoryCreateOnly, this);
  // Volumes on removable disks and split volume files are not supported: refuse them here
  // rather than write or read one volume as if it were the whole archive.
  if (FSpanningMode != smNone && (Creating || !FileExists(FFileName)))
    throw EAWException(NativeVolumeUnavailable, this);

  CloseArchive();
  IsCustomStream = false;
  FileOpenMode = Mode;

  if (Creating) {
    if (FInMemory)
      FOwnedStream = std::make_unique<TMemoryStream>();
    else
      FOwnedStream = std::make_unique<TFileStream>(FFileName, Mode);
    FCompressedStream = FOwnedStream.get();
    // Writes the stub first when Kelvane names one.
    DMHandle = std::make_unique<TAWDirManager>(FCompressedStream, true, this);
  } else {
    OpenExistingFile(Mode);
  }

  FActive = true;
  if (AfterOpen) AfterOpen(*this);
}

void TAWBaseArchiver::OpenExistingFile(uint16_t Mode) {
  FSpanningMode = smNone;
  FVolumeNumberInfo->Init();
  FOwnedStream = std::make_unique<TFileStream>(FFileName, Mode);
  FCompressedStream = FOwnedStream.get();
  DMHandle = std::make_unique<TAWDirManager>(FCompressedStream, false, this);

  bool EndFound;
  {
    TScopedValue<bool> Strict(FOpenCorruptedArchives, false);
    EndFound = DMHandle->HasCentralDirEnd();
  }
  // An end record that names another disk belongs to a multi-volume archive. The Zip64 marker
  // there means "see the Zip64 end record", whose own disk numbers the directory load checks.
  const uint16_t EndDisk = DMHandle->CentralDirEnd.diskNumber;
  bool OtherDisks = EndFound && EndDisk != 0 && EndDisk != Zip64Marker16;
  if (EndFound && EndDisk == Zip64Marker16) {
    const TLayoutResult R = TryReadArchiveLayout(*FCompressedStream, true);
    OtherDisks = !R.Layout && R.Native == NativeVolumeUnavailable;
  }
  if (OtherDisks) {
    DMHandle.reset();
    FCompressedStream = nullptr;
    FOwnedStream.reset();
    throw EAWException(NativeVolumeUnavailable, this);
  }
  if (EndFound || FOpenCorruptedArchives) {
    // Without an end record this rebuilds the directory from the local headers. A failed
    // load releases the file at once rather than keep it open until the next close.
    try {
      DMHandle->LoadDir();
    } catch (...) {
      DMHandle.reset();
      FCompressedStream = nullptr;
      FOwnedStream.reset();
      throw;
    }
    return;
  }
  DMHandle.reset();
  FCompressedStream = nullptr;
  FOwnedStream.reset();
  throw EAWException(NativeCentralDirEndMissing, this);
}

void TAWBaseArchiver::OpenArchive(TStream& Stream, bool Create) {
  if (FSpanningMode != smNone) throw EAWException(NativeCustomStreamVolumes, this);
  CloseArchive();
  IsCustomStream = true;
  if (Create) Stream.SetSize(0);
  DMHandle = std::make_unique<TAWDirManager>(&Stream, Create, this);
  FCompressedStream = &Stream;
  if (Create)
    DMHandle->SaveDir(true);
  else
    DMHandle->LoadDir();
  FActive = true;
  if (AfterOpen) AfterOpen(*this);
}

void TAWBaseArchiver::FinishEmptyArchive() {
  if (FCompressedStream && DMHandle && FCompressedStream->Size() == DMHandle->StubSize)
    DMHandle->SaveDir(true);
}

void TAWBaseArchiver::CloseArchive() {
  if (FActive) {
    // Closing must not fail halfway: an archive that cannot be finished is still released.
    if (FUpdateCount > 0) {
      try {
        CommitUpdate();
      } catch (const std::exception&) {
      }
      FUpdateCount = 0;
    }
    try {
      FinishEmptyArchive();
    } catch (const std::exception&) {
    }
  }
  FActive = false;
  DMHandle.reset();
  FCompressedStream = nullptr;
  FOwnedStream.reset();  // a caller's stream was never owned
}

void TAWBaseArchiver::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value)
    OpenArchive();
  else
    CloseArchive();
}

}  // namespace arkwell
