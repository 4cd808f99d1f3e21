// The archiver's option objects (TAWOptions, TAWSpanningOptions) and the volume descriptor
// TAWVolumeNumberInfo.
#pragma once

#include <cstdint>

#include "engine/archiver/archiver_types.h"

namespace arkwell {

// The default attribute filter of searches (0x28BF).
constexpr int32_t DefaultSearchAttr = 10431;

class TAWOptions {
 public:
  // Copies every option, the share mode included.
  void Assign(const TAWOptions& Source) { *this = Source; }

  TAWStorePathMode StorePath() const { return FStorePath; }
  void SetStorePath(TAWStorePathMode Value) { FStorePath = Value; }
  bool Recurse() const { return FRecurse; }
  void SetRecurse(bool Value) { FRecurse = Value; }
  TAWFileShareMode ShareMode() const { return FShareMode; }
  void SetShareMode(TAWFileShareMode Value) { FShareMode = Value; }
  TAWOverwriteMode OverwriteMode() const { return FOverwriteMode; }
  void SetOverwriteMode(TAWOverwriteMode Value) { FOverwriteMode = Value; }
  bool CreateDirs() const { return FCreateDirs; }
  void SetCreateDirs(bool Value) { FCreateDirs = Value; }
  bool ReplaceReadOnly() const { return FReplaceReadOnly; }
  void SetReplaceReadOnly(bool Value) { FReplaceReadOnly = Value; }
  bool SetAttributes() const { return FSetAttributes; }
  void SetSetAttributes(bool Value) { FSetAttributes = Value; }
  int32_t SearchAttr() const { return FSearchAttr; }
  void SetSearchAttr(int32_t Value) { FSearchAttr = Value; }
  bool FlushBuffers() const { return FFlushBuffers; }
  void SetFlushBuffers(bool Value) { FFlushBuffers = Value; }
  bool OEMFileNames() const { return FOEMFileNames; }
  void SetOEMFileNames(bool Value) { FOEMFileNames = Value; }
  // The code page of entry names without the UTF-8 flag, by its Windows number (437, 866, 932,
  // 1252, ...; 65001 for UTF-8). 0, the default, means the system's OEM code page, or its ANSI
  // one when OEMFileNames is false; any other value overrides OEMFileNames.
  uint32_t FileNameCodePage() const { return FFileNameCodePage; }
  void SetFileNameCodePage(uint32_t Value) { FFileNameCodePage = Value; }

 private:
  TAWStorePathMode FStorePath = spRelativePath;
  bool FRecurse = true;
  TAWFileShareMode FShareMode = smShareDenyNone;
  TAWOverwriteMode FOverwriteMode = omAlways;
  bool FCreateDirs = true;
  bool FReplaceReadOnly = true;
  bool FSetAttributes = true;
  int32_t FSearchAttr = DefaultSearchAttr;
  bool FFlushBuffers = true;
  bool FOEMFileNames = true;
  uint32_t FFileNameCodePage = 0;
};

// One volume of a possibly multi-volume archive: first, last, a numbered one, or unknown.
class TAWVolumeNumberInfo {
 public:
  TAWVolumeNumberInfo() { Init(); }
  void Init();

  bool FirstVolume() const { return FVolumeNumber == 0; }
  void SetFirstVolume(bool Value);
  bool LastVolume() const;
  void SetLastVolume(bool Value);
  int32_t VolumeNumber() const { return FVolumeNumber; }
  void SetVolumeNumber(int32_t Value);
  int32_t LastVolumeNumber() const { return FLastVolumeNumber; }
  void SetLastVolumeNumber(int32_t Value) { FLastVolumeNumber = Value; }
  TAWVolumeNumberKind VolumeKind() const { return FVolumeKind; }

  bool IsEqualTo(const TAWVolumeNumberInfo& VolumeInfo) const;

 private:
  TAWVolumeNumberKind FVolumeKind;
  int32_t FVolumeNumber;      // 0 = first
  int32_t FLastVolumeNumber;  // -1 while unknown
};

// The smallest custom volume the engine accepts.
constexpr int64_t MinCustomVolumeSize = 65536;

class TAWSpanningOptions {
 public:
  void Assign(const TAWSpanningOptions& Source) { *this = Source; }
  // The size limit of the given volume in bytes; -1 means no limit.
  int64_t GetVolumeSize(const TAWVolumeNumberInfo& VolumeNumberInfo) const;

  bool AdvancedNaming() const { return FAdvancedNaming; }
  void SetAdvancedNaming(bool Value) { FAdvancedNaming = Value; }
  int64_t FirstVolumeSize() const { return FFirstVolumeSize; }
  void SetFirstVolumeSize(int64_t Value) { FFirstVolumeSize = Value; }
  TAWVolumeSize VolumeSize() const { return FVolumeSize; }
  void SetVolumeSize(TAWVolumeSize Value) { FVolumeSize = Value; }
  int64_t CustomVolumeSize() const { return FCustomVolumeSize; }
  void SetCustomVolumeSize(int64_t Value);

  bool FSaveDirToFirstVolume = false;

 private:
  bool FAdvancedNaming = false;
  int64_t FFirstVolumeSize = 0;
  TAWVolumeSize FVolumeSize = vsAutoDetect;
  int64_t FCustomVolumeSize = 0;
};

}  // namespace arkwell
