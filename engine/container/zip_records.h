// The ZIP records the engine reads and writes, with their exact little-endian byte layouts.
// Each record has a reader over a bounds-checked cursor and a writer that mirrors it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/container/byte_cursor.h"

namespace arkwell {

constexpr uint32_t LocalFileHeaderSignature = 0x04034B50;
constexpr uint32_t CentralDirSignature = 0x02014B50;
constexpr uint32_t DataDescriptorSignature = 0x08074B50;
constexpr uint32_t Zip64CentralDirEndSignature = 0x06064B50;
constexpr uint32_t Zip64CentralDirEndLocatorSignature = 0x07064B50;
constexpr uint32_t CentralDirEndSignature = 0x06054B50;

// A 2- or 4-byte field holding these means the value lives in a Zip64 structure.
constexpr uint16_t Zip64Marker16 = 0xFFFF;
constexpr uint32_t Zip64Marker32 = 0xFFFFFFFF;

constexpr uint16_t Zip64ExtraID = 0x0001;
constexpr uint16_t UnicodeNameExtraID = 0x554E;
constexpr uint16_t UnicodePathExtraID = 0x7075;  // Info-ZIP's UTF-8 name of the entry
constexpr uint16_t AESExtraID = 0x9901;

// General purpose flag bits the engine looks at.
constexpr uint16_t gpfEncrypted = 0x0001;
constexpr uint16_t gpfDataDescriptor = 0x0008;
constexpr uint16_t gpfUtf8 = 0x0800;

constexpr int LocalFileHeaderSize = 30;
constexpr int CentralDirSize = 46;
constexpr int CentralDirEndSize = 22;
constexpr int Zip64CentralDirEndSize = 56;
constexpr int Zip64CentralDirEndLocatorSize = 20;
constexpr int DataDescriptorSize = 16;

struct TAWLocalFileHeader {
  uint32_t signature = 0;
  uint16_t extractVersion = 0;
  uint16_t genPurposeFlag = 0;
  uint16_t compMethod = 0;
  uint16_t lastModTime = 0;
  uint16_t lastModDate = 0;
  uint32_t crc32 = 0;
  uint32_t compSize = 0;
  uint32_t unCompSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
};

struct TAWZipCentralDir {
  uint32_t signature = 0;
  uint16_t versionMadeBy = 0;
  uint16_t extractVersion = 0;
  uint16_t genPurposeFlag = 0;
  uint16_t compMethod = 0;
  uint16_t lastModTime = 0;
  uint16_t lastModDate = 0;
  uint32_t crc32 = 0;
  uint32_t compSize = 0;
  uint32_t unCompSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t diskNumberStart = 0;
  uint16_t internalAttr = 0;
  uint32_t externalAttr = 0;
  uint32_t relOffsetLH = 0;
};

struct TAWZipCentralDirEnd {
  uint32_t signature = 0;
  uint16_t diskNumber = 0;
  uint16_t startDiskNumber = 0;
  uint16_t entriesOnDisk = 0;
  uint16_t entriesCentralDir = 0;
  uint32_t centralDirSize = 0;
  uint32_t offsetStartDir = 0;
  uint16_t commentLength = 0;
};

struct TAWZip64CentralDirEnd {
  uint32_t signature = 0;
  uint64_t centralDirEndSize = 0;
  uint16_t versionMadeBy = 0;
  uint16_t versionNeededToExtract = 0;
  uint32_t diskNumber = 0;
  uint32_t startDiskNumber = 0;
  int64_t entriesOnDisk = 0;
  int64_t entriesCentralDir = 0;
  int64_t centralDirSize = 0;
  int64_t offsetStartDir = 0;
};

struct TAWZip64CentralDirEndLocator {
  uint32_t signature = 0;
  uint32_t startDiskNumber = 0;
  int64_t offsetStartDirEnd = 0;
  uint32_t totalNumberOfDisks = 0;
};

struct TAWDataDescriptor {
  uint32_t signature = 0;
  uint32_t crc32 = 0;
  uint32_t compSize = 0;
  uint32_t unCompSize = 0;
};

// The values behind an entry's marker fields; each is meaningful only while the matching
// central-header field holds its marker.
struct TAWZip64ExtendedInfo {
  int64_t uncompSize = 0;
  int64_t compSize = 0;
  int64_t relOffsetLH = 0;
  uint32_t diskNumberStart = 0;
};

TAWLocalFileHeader ReadLocalFileHeader(TByteReader& R);
TAWZipCentralDir ReadCentralDir(TByteReader& R);
TAWZipCentralDirEnd ReadCentralDirEnd(TByteReader& R);
TAWZip64CentralDirEnd ReadZip64CentralDirEnd(TByteReader& R);
TAWZip64CentralDirEndLocator ReadZip64CentralDirEndLocator(TByteReader& R);
TAWDataDescriptor ReadDataDescriptor(TByteReader& R);

void WriteLocalFileHeader(TByteWriter& W, const TAWLocalFileHeader& H);
void WriteCentralDir(TByteWriter& W, const TAWZipCentralDir& H);
void WriteCentralDirEnd(TByteWriter& W, const TAWZipCentralDirEnd& H);
void WriteZip64CentralDirEnd(TByteWriter& W, const TAWZip64CentralDirEnd& H);
void WriteZip64CentralDirEndLocator(TByteWriter& W, const TAWZip64CentralDirEndLocator& H);
void WriteDataDescriptor(TByteWriter& W, const TAWDataDescriptor& H);

}  // namespace arkwell
