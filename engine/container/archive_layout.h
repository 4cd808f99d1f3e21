// Where an archive's records lie in a stream, read strictly and without decoding anything:
// the end records, the central directory walked to its recorded byte size, and where each
// central header keeps its local-header offset. This is what a copy that moves the offsets
// needs, and what checks such a copy afterwards.
//
// Strict means: a missing end record, a directory that is cut or disagrees with its end
// records, or a local header that is not where (or what) the directory says is an error with a
// reason, never a guess.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/zip_records.h"
#include "platform/stream.h"

namespace arkwell {

class TComponent;

struct TCentralRecordPlace {
  uint32_t At = 0;            // the central header's first byte, counted from the directory's start
  bool Zip64Offset = false;   // the offset is kept in the 8-byte slot of the Zip64 block
  uint32_t OffsetFieldAt = 0; // the field that keeps it, counted from the directory's start
  int64_t LocalOffset = 0;    // the local-header offset as recorded
};

struct TArchiveLayout {
  int64_t StreamSize = 0;
  int64_t EndAt = -1;  // the end record
  TAWZipCentralDirEnd End;
  int64_t Zip64LocatorAt = -1;  // -1 when the archive has no Zip64 end records
  int64_t Zip64EndAt = -1;
  TAWZip64CentralDirEndLocator Zip64Locator;
  TAWZip64CentralDirEnd Zip64End;
  int64_t DirAt = 0;      // where the directory really starts in the stream
  int64_t DirOffset = 0;  // where the end records say it starts
  std::vector<uint8_t> Directory;  // the directory's bytes, exactly as stored
  std::vector<TCentralRecordPlace> Entries;  // in directory order
  // Set when the end records count other than the walk found and that was allowed: the reason.
  std::string CountDisagreement;

  bool HasZip64() const { return Zip64EndAt >= 0; }
  // Bytes in front of the archive that its offsets do not count: a stub put in front without
  // moving the offsets.
  int64_t Prefix() const { return DirAt - DirOffset; }
  // The stream position of the archive's first record: its lowest local header, or the
  // directory when it has no entry.
  int64_t FirstRecordAt() const;
  // The central header fields and the name bytes of entry I.
  TAWZipCentralDir CentralHeader(size_t I) const;
  std::string_view NameBytes(size_t I) const;
};

// Reads the layout of the archive in Stream. Errors are EAWException with a reason: native 35
// when there is no end record, 45 for a multi-volume archive, 57 for a damaged or
// inconsistent directory. Component names the raiser in the message.
TArchiveLayout ReadArchiveLayout(TStream& Stream, const TComponent* Component);

// The same without exceptions for what the archive holds: Layout, or the native error and the
// reason. AllowCountDisagreement accepts a directory that walks soundly although its end records
// count otherwise (Layout.CountDisagreement says so).
struct TLayoutResult {
  std::optional<TArchiveLayout> Layout;
  int32_t Native = 0;
  std::string Reason;
};
TLayoutResult TryReadArchiveLayout(TStream& Stream, bool AllowCountDisagreement);

// Checks that every entry's local header is where the directory says (its recorded offset
// plus Prefix), with the directory's name bytes, method, flags' encryption bit, CRC and sizes
// (zeros allowed where a data descriptor carries them), and that its data ends before the
// directory. Native 57 with the entry's position and what differs.
void CheckLocalHeaders(TStream& Stream, const TArchiveLayout& Layout, const TComponent* Component);

// True when bytes stand in front of the archive's first record: a program (a self-extracting
// stub) is there. Only a 4-byte spanning marker, which some writers put at the start of a
// one-part archive, is not one.
bool CarriesStub(TStream& Stream, const TArchiveLayout& Layout);

}  // namespace arkwell
