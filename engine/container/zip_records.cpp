// Field-by-field little-endian readers and writers of the ZIP records.
#include "engine/container/zip_records.h"

namespace arkwell {

// Reads the 30-byte fixed part of a local header in on-disk order. The name and extra field that
// follow are left in the reader.
TAWLocalFileHeader ReadLocalFileHeader(TByteReader& R) {
  TAWLocalFileHeader H;
  H.signature = R.U32();
  H.extractVersion = R.U16();
  H.genPurposeFlag = R.U16();
  H.compMethod = R.U16();
  H.lastModTime = R.U16();
  H.lastModDate = R.U16();
  H.crc32 = R.U32();
  H.compSize = R.U32();
  H.unCompSize = R.U32();
  H.nameLength = R.U16();
  H.extraLength = R.U16();
  return H;
}

// The 46-byte fixed part of a central header; relOffsetLH ends at byte 46, after its start at 42.
// The name, extra field and comment follow it.
TAWZipCentralDir ReadCentralDir(TByteReader& R) {
  TAWZipCentralDir H;
  H.signature = R.U32();
  H.versionMadeBy = R.U16();
  H.extractVersion = R.U16();
  H.genPurposeFlag = R.U16();
  H.compMethod = R.U16();
  H.lastModTime = R.U16();
  H.lastModDate = R.U16();
  H.crc32 = R.U32();
  H.compSize = R.U32();
  H.unCompSize = R.U32();
  H.nameLength = R.U16();
  H.extraLength = R.U16();
  H.commentLength = R.U16();
  H.diskNumberStart = R.U16();
  H.internalAttr = R.U16();
  H.externalAttr = R.U32();
  H.relOffsetLH = R.U32();
  return H;
}

// The 22-byte end record, up to the comment length; the comment text is not read.
TAWZipCentralDirEnd ReadCentralDirEnd(TByteReader& R) {
  TAWZipCentralDirEnd H;
  H.signature = R.U32();
  H.diskNumber = R.U16();
  H.startDiskNumber = R.U16();
  H.entriesOnDisk = R.U16();
  H.entriesCentralDir = R.U16();
  H.centralDirSize = R.U32();
  H.offsetStartDir = R.U32();
  H.commentLength = R.U16();
  return H;
}

// The 56-byte fixed part of the Zip64 end record. Any extensible data that centralDirEndSize
// counts beyond 44 bytes is not consumed.
TAWZip64CentralDirEnd ReadZip64CentralDirEnd(TByteReader& R) {
  TAWZip64CentralDirEnd H;
  H.signature = R.U32();
  H.centralDirEndSize = R.U64();
  H.versionMadeBy = R.U16();
  H.versionNeededToExtract = R.U16();
  H.diskNumber = R.U32();
  H.startDiskNumber = R.U32();
  // The unsigned 64-bit fields are cast to signed values, so values of 2^63 and above turn
  // negative.
  H.entriesOnDisk = static_cast<int64_t>(R.U64());
  H.entriesCentralDir = static_cast<int64_t>(R.U64());
  H.centralDirSize = static_cast<int64_t>(R.U64());
  H.offsetStartDir = static_cast<int64_t>(R.U64());
  return H;
}

// The 20-byte Zip64 locator.
TAWZip64CentralDirEndLocator ReadZip64CentralDirEndLocator(TByteReader& R) {
  TAWZip64CentralDirEndLocator H;
  H.signature = R.U32();
  H.startDiskNumber = R.U32();
  H.offsetStartDirEnd = static_cast<int64_t>(R.U64());
  H.totalNumberOfDisks = R.U32();
  return H;
}

// Reads a signature first, so this fits only data descriptors that carry one, as
// WriteDataDescriptor writes them.
TAWDataDescriptor ReadDataDescriptor(TByteReader& R) {
  TAWDataDescriptor H;
  H.signature = R.U32();
  H.crc32 = R.U32();
  H.compSize = R.U32();
  H.unCompSize = R.U32();
  return H;
}

// Each writer emits the same fields in the same order and widths as its reader, so a record
// written and read back gives the same fields.
void WriteLocalFileHeader(TByteWriter& W, const TAWLocalFileHeader& H) {
  W.U32(H.signature);
  W.U16(H.extractVersion);
  W.U16(H.genPurposeFlag);
  W.U16(H.compMethod);
  W.U16(H.lastModTime);
  W.U16(H.lastModDate);
  W.U32(H.crc32);
  W.U32(H.compSize);
  W.U32(H.unCompSize);
  W.U16(H.nameLength);
  W.U16(H.extraLength);
}

void WriteCentralDir(TByteWriter& W, const TAWZipCentralDir& H) {
  W.U32(H.signature);
  W.U16(H.versionMadeBy);
  W.U16(H.extractVersion);
  W.U16(H.genPurposeFlag);
  W.U16(H.compMethod);
  W.U16(H.lastModTime);
  W.U16(H.lastModDate);
  W.U32(H.crc32);
  W.U32(H.compSize);
  W.U32(H.unCompSize);
  W.U16(H.nameLength);
  W.U16(H.extraLength);
  W.U16(H.commentLength);
  W.U16(H.diskNumberStart);
  W.U16(H.internalAttr);
  W.U32(H.externalAttr);
  W.U32(H.relOffsetLH);
}

void WriteCentralDirEnd(TByteWriter& W, const TAWZipCentralDirEnd& H) {
  W.U32(H.signature);
  W.U16(H.diskNumber);
  W.U16(H.startDiskNumber);
  W.U16(H.entriesOnDisk);
  W.U16(H.entriesCentralDir);
  W.U32(H.centralDirSize);
  W.U32(H.offsetStartDir);
  W.U16(H.commentLength);
}

// centralDirEndSize is written as given; the caller must set it to the record length minus 12, as
// ShiftedTail does.
void WriteZip64CentralDirEnd(TByteWriter& W, const TAWZip64CentralDirEnd& H) {
  W.U32(H.signature);
  W.U64(H.centralDirEndSize);
  W.U16(H.versionMadeBy);
  W.U16(H.versionNeededToExtract);
  W.U32(H.diskNumber);
  W.U32(H.startDiskNumber);
  W.U64(static_cast<uint64_t>(H.entriesOnDisk));
  W.U64(static_cast<uint64_t>(H.entriesCentralDir));
  W.U64(static_cast<uint64_t>(H.centralDirSize));
  W.U64(static_cast<uint64_t>(H.offsetStartDir));
}

// The writer emits the 20-byte layout that ReadZip64CentralDirEndLocator reads.
void WriteZip64CentralDirEndLocator(TByteWriter& W, const TAWZip64CentralDirEndLocator& H) {
  W.U32(H.signature);
  W.U32(H.startDiskNumber);
  W.U64(static_cast<uint64_t>(H.offsetStartDirEnd));
  W.U32(H.totalNumberOfDisks);
}

// Always writes the signature, making 16 bytes.
void WriteDataDescriptor(TByteWriter& W, const TAWDataDescriptor& H) {
  W.U32(H.signature);
  W.U32(H.crc32);
  W.U32(H.compSize);
  W.U32(H.unCompSize);
}

}  // namespace arkwell
