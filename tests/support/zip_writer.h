// TZipBuilder: a small test-only ZIP writer for crafted archives, sound or deliberately broken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell::test {

// Typical use:
//   TZipBuilder B;
//   B.AddStored("a.txt", "hello").AddDeflated("dir/b.txt", Text).SetPrefix(Stub, false);
//   B.Entries()[1].Central.Crc = 0;        // break one field
//   std::string Bytes = B.Build();         // or B.WriteTo(Path)
//   uint64_t At = B.Layout().CentralHeaderOffsets[1];  // where to patch further
// Unset knobs give a sound archive that Python's zipfile and unzip accept.

// ---- Extra-field blocks (each helper returns one whole block: ID, size, data) ----

// Any block: 2-byte ID, 2-byte data size (Data's length unless SizeOverride), then Data.
std::string ExtraBlock(uint16_t HeaderID, const std::string& Data,
                       std::optional<uint16_t> SizeOverride = std::nullopt);

// Values of a Zip64 block (ID 0x0001); only the present ones are written, in the fixed
// order uncompressed size, compressed size, local header offset, disk start number.
struct TZip64Values {
  std::optional<uint64_t> UncompSize;
  std::optional<uint64_t> CompSize;
  std::optional<uint64_t> RelOffsetLH;
  std::optional<uint32_t> DiskNumberStart;
  // Cuts the written data to this many bytes (a block shorter than its marker fields).
  std::optional<size_t> TruncateTo;
};
std::string Zip64Block(const TZip64Values& Values);

// Info-ZIP Unicode path block (ID 0x7075): version 1, CRC-32 of HeaderName, Utf8Name.
std::string UnicodePathBlock(const std::string& HeaderName, const std::string& Utf8Name);

// Unicode name block (ID 0x554E): signature "NUCX", UTF-16 unit count, UTF-16LE name.
// Signature and count can be forged.
std::string UnicodeNameBlock(const AWString& Name, uint32_t Signature = 0x5843554E,
                             std::optional<uint32_t> CountOverride = std::nullopt);

// AES block (ID 0x9901): vendor version, "AE", key strength (1..3), actual method.
std::string AesBlock(uint16_t VendorVersion, uint8_t Strength, uint16_t ActualMethod);

// ---- One entry ----

// How a data descriptor follows the entry data.
enum class TDescriptorKind {
  dkAuto,        // one with signature when flag bit 3 is set, none otherwise
  dkNone,        // never, even with flag bit 3
  dkSigned,      // signature + CRC + 4-byte sizes
  dkUnsigned,    // CRC + 4-byte sizes, no signature
  dkSigned64,    // signature + CRC + 8-byte sizes
};

// Plain overrides of the fixed header fields; unset ones are computed.
struct THeaderOverrides {
  std::optional<uint16_t> ExtractVersion;
  std::optional<uint16_t> Flags;
  std::optional<uint16_t> Method;
  std::optional<uint32_t> Crc;
  std::optional<uint32_t> CompSize;
  std::optional<uint32_t> UncompSize;
  std::optional<uint16_t> NameLength;
  std::optional<uint16_t> ExtraLength;
  // Central header only.
  std::optional<uint16_t> CommentLength;
  std::optional<uint16_t> DiskNumberStart;
  std::optional<uint32_t> RelOffsetLH;
};

struct TZipEntry {
  std::string Name;                      // central name bytes, raw (may be empty)
  std::optional<std::string> LocalName;  // local header name when it must differ
  std::string Data;                      // uncompressed content (CRC and size come from it)
  bool Deflate = false;                  // compress Data with raw deflate (level 6)
  std::optional<std::string> Payload;    // exact bytes written as entry data, e.g. encrypted
  uint16_t Method = 0;                   // method field; Deflate turns a 0 into 8
  uint16_t Flags = 0;                    // general purpose bits, written to both headers
  TDescriptorKind Descriptor = TDescriptorKind::dkAuto;
  bool DescriptorZeroesLocal = true;     // with a descriptor: local CRC and sizes are 0
  uint16_t DosTime = 0x6000;             // 12:00:00
  uint16_t DosDate = 0x5821;             // 2024-01-01
  uint16_t VersionMadeBy = 20;           // host in the high byte (0 DOS, 3 Unix, 11 NTFS)
  uint16_t ExtractVersion = 20;
  uint16_t InternalAttr = 0;
  uint32_t ExternalAttr = 0x20;          // Windows attributes in the low word
  std::string Comment;                   // entry comment bytes
  std::string LocalExtra;                // raw local extra field (concatenated blocks)
  std::string CentralExtra;              // raw central extra field
  bool Zip64Local = false;   // local sizes become 0xFFFFFFFF + a Zip64 block (both sizes) in front
  bool Zip64Central = false; // central sizes and offset become markers + a Zip64 block in front
  THeaderOverrides Local;    // applied last, over everything computed
  THeaderOverrides Central;
};

// ---- Archive-level knobs ----

struct TEndRecordOverrides {
  std::optional<uint16_t> DiskNumber;
  std::optional<uint16_t> StartDiskNumber;
  std::optional<uint16_t> EntriesOnDisk;
  std::optional<uint16_t> EntriesCentralDir;
  std::optional<uint32_t> CentralDirSize;
  std::optional<uint32_t> OffsetStartDir;
  std::optional<uint16_t> CommentLength;
};

struct TZip64EndOverrides {
  std::optional<uint64_t> CentralDirEndSize;  // default 44
  std::optional<uint16_t> VersionMadeBy;      // default 45
  std::optional<uint16_t> VersionNeeded;      // default 45
  std::optional<uint32_t> DiskNumber;
  std::optional<uint32_t> StartDiskNumber;
  std::optional<uint64_t> EntriesOnDisk;
  std::optional<uint64_t> EntriesCentralDir;
  std::optional<uint64_t> CentralDirSize;
  std::optional<uint64_t> OffsetStartDir;
  std::optional<uint32_t> Signature;          // default 0x06064B50
};

struct TZip64LocatorOverrides {
  std::optional<uint32_t> StartDiskNumber;
  std::optional<uint64_t> OffsetStartDirEnd;
  std::optional<uint32_t> TotalNumberOfDisks;  // default 1
};

enum class TZip64EndMode {
  zeAuto,    // only when entries >= 0xFFFF or the directory ends at/after 0xFFFFFFFF
  zeNever,
  zeAlways,
};

struct TArchiveOptions {
  std::string Prefix;               // stub bytes before the first local header
  bool OffsetsFromFileStart = true; // false: offsets count from the archive's start (after Prefix)
  std::string Comment;              // archive comment bytes (may hold a fake end signature)
  TZip64EndMode Zip64End = TZip64EndMode::zeAuto;
  bool Zip64EndMarkers = false;     // with a Zip64 end: end-record counts/size/offset as markers
  bool LocatorCountsFromArchive = false; // locator offset leaves the Prefix out
  bool OmitZip64EndRecord = false;  // write the locator but not the Zip64 end record
  bool OmitCentralDir = false;      // no central headers (the end record is still written)
  bool OmitEndRecord = false;       // no end record, no Zip64 end, no locator, no comment
  TEndRecordOverrides End;
  TZip64EndOverrides Zip64;
  TZip64LocatorOverrides Locator;
  std::string Trailer;              // raw bytes after everything (e.g. a second end record)
};

// Where the pieces landed in the last Build(), all counted from the first byte of the output.
struct TZipLayout {
  std::vector<uint64_t> LocalHeaderOffsets;
  std::vector<uint64_t> CentralHeaderOffsets;
  uint64_t CentralDirOffset = 0;
  uint64_t CentralDirSize = 0;
  std::optional<uint64_t> Zip64EndOffset;
  std::optional<uint64_t> LocatorOffset;
  std::optional<uint64_t> EndRecordOffset;
  uint64_t TotalSize = 0;
};

class TZipBuilder {
 public:
  // Adds an entry described in full.
  TZipBuilder& Add(TZipEntry Entry);
  // Shorthands for the common cases.
  TZipBuilder& AddStored(const std::string& Name, const std::string& Data);
  TZipBuilder& AddDeflated(const std::string& Name, const std::string& Data);
  TZipBuilder& AddFolder(const std::string& Name);  // name should end in "/"; attribute 0x10
  // Room for Count entries up front: saves regrowing for archives with many thousands.
  TZipBuilder& Reserve(size_t Count);

  // Archive-level settings.
  TZipBuilder& SetOptions(const TArchiveOptions& Options);
  TArchiveOptions& Options() { return FOptions; }
  TZipBuilder& SetPrefix(const std::string& Prefix, bool OffsetsFromFileStart = true);
  TZipBuilder& SetComment(const std::string& Comment);

  // The entries added so far, for tweaking before Build().
  std::vector<TZipEntry>& Entries() { return FEntries; }

  // The whole archive (Prefix included). Build() may be called repeatedly.
  std::string Build();
  // Builds and writes the bytes to a file (created or replaced).
  void WriteTo(const AWString& FileName);
  // Offsets of the last Build().
  const TZipLayout& Layout() const { return FLayout; }

 private:
  std::vector<TZipEntry> FEntries;
  TArchiveOptions FOptions;
  TZipLayout FLayout;
};

// Standalone records, for splicing into Trailer or a comment.
std::string EndRecordBytes(uint16_t DiskNumber, uint16_t StartDiskNumber,
                           uint16_t EntriesOnDisk, uint16_t EntriesCentralDir,
                           uint32_t CentralDirSize, uint32_t OffsetStartDir,
                           uint16_t CommentLength);

// Raw deflate (no zlib header) of Data at zlib level 6; CRC-32 of Data.
std::string DeflateRaw(const std::string& Data);
// Raw deflate data of Data in stored blocks only: every byte has a known place, so that one
// can be damaged on purpose. Block K's 5-byte header is at K * StoredBlockStep, its data
// follows; the last block is the final one.
constexpr size_t StoredBlockData = 65535;
constexpr size_t StoredBlockStep = 5 + StoredBlockData;
std::string StoredBlocks(const std::string& Data);
uint32_t Crc32Of(const std::string& Data);

// Packs a calendar date/time into the DOS fields.
uint16_t DosTimeOf(int Hour, int Minute, int Second);
uint16_t DosDateOf(int Year, int Month, int Day);

}  // namespace arkwell::test
