// TAWArchiveItem, the result record of FindFirst/FindNext, and TInternalSearchRec, the search
// state it carries from one call to the next.
#pragma once

#include <array>
#include <cstdint>

#include "platform/aw_types.h"

namespace arkwell {

struct TInternalSearchRec {
  // Where the next step starts; after a hit, the index of the hit.
  int32_t ItemNo = 0;
  // The file mask in "/" form, NUL-terminated (at most 259 units of text).
  std::array<char16_t, 260> CFindMask{};
  bool FWildCards = false;  // CFindMask holds "*" or "?"
  int32_t FFindAttr = 0;    // attribute filter
  AWString ExclusionMask;   // as given, separators not converted
  // Masks come from the archiver's FileMasks/ExclusionMasks instead of CFindMask/ExclusionMask.
  bool UseProperties = false;
};

struct TAWArchiveItem {
  AWString FileName;    // file-name part of the entry name, "\" form
  AWString StoredPath;  // folder part with its trailing "\", or empty
  int64_t CompressedSize = 0;
  int64_t UncompressedSize = 0;
  double CompressionRate = 0;  // percentage saved, 0..100
  bool Encrypted = false;
  uint16_t LastModFileDate = 0;
  uint16_t LastModFileTime = 0;
  int32_t CRC = 0;
  uint32_t ExternalFileAttributes = 0;
  AWByteString Comment;
  TInternalSearchRec Handle;
};

}  // namespace arkwell
