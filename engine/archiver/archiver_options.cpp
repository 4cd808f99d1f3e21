// The rules of the volume descriptor and the volume size table.
#include "engine/archiver/archiver_options.h"

#include <algorithm>

namespace arkwell {

// Kind vnkUnknown with number -1 makes FirstVolume() false (it tests for 0), and a last number of
// -1 makes LastVolume() answer from the kind alone.
void TAWVolumeNumberInfo::Init() {
  FVolumeKind = vnkUnknown;
  FVolumeNumber = -1;
  FLastVolumeNumber = -1;
}

// false changes nothing; true sets number 0, which FirstVolume() tests.
void TAWVolumeNumberInfo::SetFirstVolume(bool Value) {
  if (!Value) return;
  FVolumeNumber = 0;
  FVolumeKind = vnkFirst;
}

// While the last number is -1 only the kind counts; once known, numbers decide: last number 3 and
// volume 3 give true.
bool TAWVolumeNumberInfo::LastVolume() const {
  if (FLastVolumeNumber == -1) return FVolumeKind == vnkLast;
  return FVolumeNumber == FLastVolumeNumber;
}

void TAWVolumeNumberInfo::SetLastVolume(bool Value) {
  if (!Value) return;
  // With the last number still -1 the volume number becomes -1 too, and LastVolume() then relies
  // on vnkLast.
  FVolumeNumber = FLastVolumeNumber;
  FVolumeKind = vnkLast;
}

void TAWVolumeNumberInfo::SetVolumeNumber(int32_t Value) {
  FVolumeNumber = Value;
  FVolumeKind = vnkCustom;
}

// Checked in order last, first, then a negative number compares kinds and any other compares
// numbers.
bool TAWVolumeNumberInfo::IsEqualTo(const TAWVolumeNumberInfo& VolumeInfo) const {
  if (LastVolume()) return VolumeInfo.LastVolume();
  if (FirstVolume()) return VolumeInfo.FirstVolume();
  if (FVolumeNumber < 0) return FVolumeKind == VolumeInfo.FVolumeKind;
  return FVolumeNumber == VolumeInfo.FVolumeNumber;
}

void TAWSpanningOptions::SetCustomVolumeSize(int64_t Value) {
  // Raises small values to the minimum: 1000 becomes 65536.
  FCustomVolumeSize = std::max(Value, MinCustomVolumeSize);
}

int64_t TAWSpanningOptions::GetVolumeSize(const TAWVolumeNumberInfo& VolumeNumberInfo) const {
  // A positive FirstVolumeSize overrides the table for volume 0 only.
  if (VolumeNumberInfo.FirstVolume() && FFirstVolumeSize > 0) return FFirstVolumeSize;
  switch (FVolumeSize) {
    case vsAutoDetect: return -1;
    case vsCustom: return FCustomVolumeSize;
    case vs1_44MB: return 1457664;
    case vs100MB: return 104857600;
    case vs200MB: return 209715200;
    case vs250MB: return 262144000;
    case vs600MB: return 629145600;
    case vs650MB: return 681574400;
    case vs700MB: return 734003200;
    case vs4700MB: return 4928307200LL;
  }
  // Reached only for a value outside the enumeration.
  return -1;
}

}  // namespace arkwell
