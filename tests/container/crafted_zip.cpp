// Builds the test archives described by TCraftZip.
#include "crafted_zip.h"

namespace arkwell::test {

// Le16 writes the low byte first; Le32 and Le64 join two halves in the same order.
std::string Le16(uint16_t V) { return std::string{static_cast<char>(V), static_cast<char>(V >> 8)}; }
std::string Le32(uint32_t V) { return Le16(static_cast<uint16_t>(V)) + Le16(static_cast<uint16_t>(V >> 16)); }
std::string Le64(uint64_t V) { return Le32(static_cast<uint32_t>(V)) + Le32(static_cast<uint32_t>(V >> 32)); }
// An extra block is its ID, a 16-bit data length, and the data.
std::string ExtraBlock(uint16_t ID, const std::string& Data) {
  return Le16(ID) + Le16(static_cast<uint16_t>(Data.size())) + Data;
}

std::string TCraftZip::Build() const {
  std::string Out = Stub;
  // When offsets do not count the stub, the stub's length is subtracted from every recorded
  // offset: with Stub "MZ", the first entry sits at byte 2 but is recorded at 0.
  const uint64_t Base = OffsetsCountStub ? 0 : Stub.size();
  std::vector<uint32_t> Offsets;
  for (const TCraftEntry& E : Entries) {
    Offsets.push_back(static_cast<uint32_t>(Out.size() - Base));
    const uint32_t Size = static_cast<uint32_t>(E.Data.size());
    // A data descriptor always sets flag bit 3, whatever Flags holds.
    const uint16_t Flags = E.DataDescriptor ? static_cast<uint16_t>(E.Flags | 8) : E.Flags;
    // The data is written as given, so the compressed and uncompressed sizes are both Size. With a
    // descriptor, the local CRC and sizes are zero and the real values follow the data.
    Out += Le32(LocalFileHeaderSignature) + Le16(E.ExtractVersion) + Le16(Flags) + Le16(E.Method) +
           Le16(0x6000) + Le16(0x5821) + Le32(E.DataDescriptor ? 0 : E.Crc) + Le32(E.DataDescriptor ? 0 : Size) +
           Le32(E.DataDescriptor ? 0 : Size) + Le16(static_cast<uint16_t>(E.Name.size())) + Le16(0) + E.Name + E.Data;
    if (E.DataDescriptor) Out += Le32(DataDescriptorSignature) + Le32(E.Crc) + Le32(Size) + Le32(Size);
  }
  const uint64_t DirStart = Out.size();
  for (size_t i = 0; i < Entries.size(); ++i) {
    const TCraftEntry& E = Entries[i];
    const uint32_t Size = static_cast<uint32_t>(E.Data.size());
    const uint16_t Flags = E.DataDescriptor ? static_cast<uint16_t>(E.Flags | 8) : E.Flags;
    Out += Le32(CentralDirSignature) + Le16(E.ExtractVersion) + Le16(E.ExtractVersion) + Le16(Flags) +
           Le16(E.Method) + Le16(0x6000) + Le16(0x5821) + Le32(E.Crc) + Le32(Size) + Le32(Size) +
           Le16(static_cast<uint16_t>(E.Name.size())) + Le16(static_cast<uint16_t>(E.CentralExtra.size())) +
           Le16(static_cast<uint16_t>(E.Comment.size())) + Le16(0) + Le16(0) + Le32(E.ExternalAttr) +
           Le32(Offsets[i]) + E.Name + E.CentralExtra + E.Comment;
  }
  const uint64_t DirSize = Out.size() - DirStart;
  const uint64_t Count = Entries.size();
  if (Zip64) {
    const uint64_t RecordAt = Out.size();
    // The Zip64 end record gives the counts, the directory size and the directory offset less
    // Base; the locator then points at this record, counting the stub or not.
    Out += Le32(Zip64CentralDirEndSignature) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(Count) +
           Le64(Count) + Le64(DirSize) + Le64(DirStart - Base);
    Out += Le32(Zip64CentralDirEndLocatorSignature) + Le32(0) +
           Le64(Zip64LocatorCountsStub ? RecordAt : RecordAt - Stub.size()) + Le32(1);
    // Every count, the size and the offset are markers here, so a reader must take them from the
    // Zip64 end record.
    Out += Le32(CentralDirEndSignature) + Le16(0) + Le16(0) + Le16(0xFFFF) + Le16(0xFFFF) + Le32(0xFFFFFFFF) +
           Le32(0xFFFFFFFF) + Le16(static_cast<uint16_t>(Comment.size())) + Comment;
  } else {
    // Without Zip64, the count, size and offset are cut to 16 and 32 bits.
    Out += Le32(CentralDirEndSignature) + Le16(0) + Le16(0) + Le16(static_cast<uint16_t>(Count)) +
           Le16(static_cast<uint16_t>(Count)) + Le32(static_cast<uint32_t>(DirSize)) +
           Le32(static_cast<uint32_t>(DirStart - Base)) + Le16(static_cast<uint16_t>(Comment.size())) + Comment;
  }
  return Out;
}

}  // namespace arkwell::test
