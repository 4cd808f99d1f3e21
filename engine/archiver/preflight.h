// What an extraction will need before it writes anything: the room its files take on the
// destination's disk, and which existing files it would replace. An installer checks both
// first, so that a full disk is refused with the figures instead of half an installation, and
// a user can see what an "ask" overwrite would touch.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell {

class TAWBaseArchiver;

struct TPreflight {
  int64_t Needed = 0;     // bytes the files take, each rounded up to whole 4 KiB blocks
  int64_t Available = 0;  // free bytes on Dest's disk for this user (-1: unknown)
  int32_t Files = 0;      // files to write
  std::vector<AWString> Replaced;  // existing files the entries' names reach, as the system writes paths
  bool Fits() const { return Available < 0 || Needed <= Available; }
};

// The entries of the open archive that are not folders, as they would land under Dest (names
// made safe as extraction makes them; CreateDirs off keeps only their file names).
TPreflight PlanExtraction(TAWBaseArchiver& Archiver, const AWString& Dest);

// Bytes as "12.3 MB" (decimal megabytes, one decimal).
AWString Megabytes(int64_t Bytes);

// "DEST needs 12.3 MB for 45 files, 6.7 MB are free": the figures a refusal gives.
AWString SpaceShortText(const TPreflight& Plan, const AWString& Dest);

}  // namespace arkwell
