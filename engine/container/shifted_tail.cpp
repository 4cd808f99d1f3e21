// ShiftedTail: patches the offset fields in place, or rebuilds the directory and its end
// records when an offset has to move into a Zip64 field.
#include "engine/container/shifted_tail.h"

#include <algorithm>
#include <string>

#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// The largest offset that a 32-bit field can hold as a plain value; a larger one needs the marker
// plus a Zip64 field.
constexpr int64_t Max32 = Zip64Marker32 - 1;  // the marker itself means "see Zip64"

// Little-endian stores and loads, matching the byte order of the ZIP records.
void Put32(uint8_t* P, uint32_t V) {
  for (int I = 0; I < 4; ++I) P[I] = static_cast<uint8_t>(V >> (8 * I));
}
void Put64(uint8_t* P, uint64_t V) {
  for (int I = 0; I < 8; ++I) P[I] = static_cast<uint8_t>(V >> (8 * I));
}
uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
void Put16(uint8_t* P, uint16_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
}

// Field positions inside the records.
constexpr size_t CentralExtraLengthAt = 30;
// Offsets as WriteCentralDir lays them out: the extra length at 30, the local-header offset at 42,
// in a 46-byte fixed part.
constexpr size_t CentralOffsetAt = 42;
// End record: the directory size at 12 and its offset at 16, after the signature, two disk numbers
// and two entry counts.
constexpr size_t EndDirSizeAt = 12;
constexpr size_t EndDirOffsetAt = 16;
// Zip64 end record: the 4-byte signature, the 8-byte record size, two versions, two disk numbers
// and two 8-byte counts put the directory size at 40 and its offset at 48.
constexpr size_t Zip64EndDirSizeAt = 40;
constexpr size_t Zip64EndDirOffsetAt = 48;
// Locator: the signature, then the disk number, then the 8-byte offset of the Zip64 end record.
constexpr size_t LocatorOffsetAt = 8;

// One central header rewritten with its offset in a Zip64 slot: inserted into its Zip64 block
// after the size slots it keeps, or in a new block at the end of its extra field.
void AppendPromoted(std::vector<uint8_t>& Out, const TArchiveLayout& L, size_t I, uint64_t Offset,
                    const TComponent* Component) {
  const TAWZipCentralDir H = L.CentralHeader(I);
  const uint8_t* Record = L.Directory.data() + L.Entries[I].At;
  const uint8_t* Extra = Record + CentralDirSize + H.nameLength;
  std::vector<uint8_t> NewExtra;
  bool Inserted = false;
  size_t At = 0;
  // Walks the extra blocks while a full 4-byte header remains.
  for (; H.extraLength - At >= 4;) {
    const uint16_t ID = Get16(Extra + At);
    // A block length that claims more than is left is cut to what is left, so the copy stays
    // inside the extra field.
    const size_t Size = std::min<size_t>(Get16(Extra + At + 2), H.extraLength - At - 4);
    // Only the first Zip64 block gets the offset, and only if growing it by 8 still fits its
    // 16-bit length.
    if (ID == Zip64ExtraID && !Inserted && Size + 8 <= 0xFFFF) {
      // Zip64 slots go in the order uncompressed size, compressed size, offset, so the offset goes
      // after one 8-byte slot for each size that holds the marker. Example: if only compSize is
      // the marker, Slot is 8.
      const size_t Slot = std::min<size_t>(8 * ((H.unCompSize == Zip64Marker32) + (H.compSize == Zip64Marker32)), Size);
      const size_t Start = NewExtra.size();
      NewExtra.insert(NewExtra.end(), Extra + At, Extra + At + 4 + Slot);
      NewExtra.resize(NewExtra.size() + 8);
      Put64(NewExtra.data() + NewExtra.size() - 8, Offset);
      NewExtra.insert(NewExtra.end(), Extra + At + 4 + Slot, Extra + At + 4 + Size);
      Put16(NewExtra.data() + Start + 2, static_cast<uint16_t>(Size + 8));
      Inserted = true;
    } else {
      NewExtra.insert(NewExtra.end(), Extra + At, Extra + At + 4 + Size);
    }
    At += 4 + Size;
  }
  // Fewer than 4 trailing bytes cannot form a block, so they are copied as they are.
  NewExtra.insert(NewExtra.end(), Extra + At, Extra + H.extraLength);
  // Without a usable Zip64 block, a new one holding just the offset (ID, length 8) is appended
  // after the existing blocks.
  if (!Inserted) {
    const uint8_t Block[4] = {static_cast<uint8_t>(Zip64ExtraID), 0, 8, 0};
    NewExtra.insert(NewExtra.end(), Block, Block + 4);
    NewExtra.resize(NewExtra.size() + 8);
    Put64(NewExtra.data() + NewExtra.size() - 8, Offset);
  }
  // The entry cannot be written, so the self-extracting file cannot be made; I + 1 numbers the
  // entries from 1.
  if (NewExtra.size() > 0xFFFF)
    throw EAWException(NativeMakeSFXFailed, Component,
                       Utf8ToUtf16("entry " + std::to_string(I + 1) +
                                   " has no room left in its extra field for an offset beyond 4 GiB"));

  // Copies the fixed part and the name, then sets the new extra length and the marker offset, then
  // appends the new extra field and the unchanged comment.
  const size_t Begin = Out.size();
  Out.insert(Out.end(), Record, Record + CentralDirSize + H.nameLength);
  Put16(Out.data() + Begin + CentralExtraLengthAt, static_cast<uint16_t>(NewExtra.size()));
  Put32(Out.data() + Begin + CentralOffsetAt, Zip64Marker32);
  Out.insert(Out.end(), NewExtra.begin(), NewExtra.end());
  const uint8_t* Comment = Extra + H.extraLength;
  Out.insert(Out.end(), Comment, Comment + H.commentLength);
}

// Reads the half-open range [From, To) of Stream; To must not be below From.
std::vector<uint8_t> ReadRange(TStream& Stream, int64_t From, int64_t To) {
  std::vector<uint8_t> B(static_cast<size_t>(To - From));
  Stream.SetPosition(From);
  Stream.ReadBuffer(B.data(), To - From);
  return B;
}

}  // namespace

// DirEnd is where the bytes after the directory begin: Zip64 end records, locator, end record,
// comment and anything after them.
std::vector<uint8_t> ShiftedTail(const TArchiveLayout& L, TStream& Stream, int64_t Shift, const TComponent* Component) {
  const int64_t DirEnd = L.DirAt + static_cast<int64_t>(L.Directory.size());
  const int64_t NewDirAt = L.DirAt + Shift;
  // Archives with Zip64 end records can mark the end record's offset instead, so only archives
  // without them must be rebuilt for the directory offset. Any entry whose 32-bit offset overflows
  // forces a rebuild.
  bool Rebuild = !L.HasZip64() && NewDirAt > Max32;
  for (const TCentralRecordPlace& P : L.Entries)
    if (!P.Zip64Offset && P.LocalOffset + Shift > Max32) Rebuild = true;

  if (!Rebuild) {
    // Same bytes, offsets moved.
    std::vector<uint8_t> Tail = L.Directory;
    // On this path every byte from the directory to the end of the stream is kept, so Tail is
    // exactly as long as that span.
    const std::vector<uint8_t> After = ReadRange(Stream, DirEnd, L.StreamSize);
    Tail.insert(Tail.end(), After.begin(), After.end());
    for (const TCentralRecordPlace& P : L.Entries) {
      const uint64_t Moved = static_cast<uint64_t>(P.LocalOffset + Shift);
      if (P.Zip64Offset)
        Put64(Tail.data() + P.OffsetFieldAt, Moved);
      else
        Put32(Tail.data() + P.OffsetFieldAt, static_cast<uint32_t>(Moved));
    }
    // Tail starts at DirAt, so positions in the archive become indexes into Tail by subtracting
    // DirAt.
    uint8_t* End = Tail.data() + (L.EndAt - L.DirAt);
    if (L.HasZip64()) {
      Put64(Tail.data() + (L.Zip64EndAt - L.DirAt) + Zip64EndDirOffsetAt, static_cast<uint64_t>(NewDirAt));
      Put64(Tail.data() + (L.Zip64LocatorAt - L.DirAt) + LocatorOffsetAt, static_cast<uint64_t>(L.Zip64EndAt + Shift));
      // An end record that already holds the marker keeps it; otherwise it gets the new offset, or
      // the marker once the offset no longer fits.
      if (L.End.offsetStartDir != Zip64Marker32)
        Put32(End + EndDirOffsetAt, NewDirAt > Max32 ? Zip64Marker32 : static_cast<uint32_t>(NewDirAt));
    } else {
      Put32(End + EndDirOffsetAt, static_cast<uint32_t>(NewDirAt));
    }
    return Tail;
  }

  std::vector<uint8_t> Tail;
  // The reserve allows room for promoted entries, which grow by 8 or 12 bytes each, and for the
  // new end records.
  Tail.reserve(L.Directory.size() + 16 * L.Entries.size() + 256);
  for (size_t I = 0; I < L.Entries.size(); ++I) {
    const TCentralRecordPlace& P = L.Entries[I];
    const uint64_t Moved = static_cast<uint64_t>(P.LocalOffset + Shift);
    if (!P.Zip64Offset && P.LocalOffset + Shift > Max32) {
      AppendPromoted(Tail, L, I, Moved, Component);
      continue;
    }
    const TAWZipCentralDir H = L.CentralHeader(I);
    // Unpromoted entries are copied unchanged except for their offset field. OffsetFieldAt - P.At
    // finds that field within the copied record.
    const size_t Length = CentralDirSize + size_t{H.nameLength} + H.extraLength + H.commentLength;
    const size_t Begin = Tail.size();
    Tail.insert(Tail.end(), L.Directory.begin() + P.At, L.Directory.begin() + P.At + Length);
    uint8_t* Field = Tail.data() + Begin + (P.OffsetFieldAt - P.At);
    if (P.Zip64Offset)
      Put64(Field, Moved);
    else
      Put32(Field, static_cast<uint32_t>(Moved));
  }
  // The directory size may have grown, so the records after it are placed right behind the new
  // directory.
  const uint64_t NewDirSize = Tail.size();
  const uint64_t NewZip64EndAt = static_cast<uint64_t>(NewDirAt) + NewDirSize;

  if (L.HasZip64()) {
    const size_t At = Tail.size();
    // The existing Zip64 end record is copied with its extensible data, since its stored size
    // counts everything after its first 12 bytes. Only its directory size and offset change.
    const std::vector<uint8_t> Record =
        ReadRange(Stream, L.Zip64EndAt, L.Zip64EndAt + 12 + static_cast<int64_t>(L.Zip64End.centralDirEndSize));
    Tail.insert(Tail.end(), Record.begin(), Record.end());
    Put64(Tail.data() + At + Zip64EndDirSizeAt, NewDirSize);
    Put64(Tail.data() + At + Zip64EndDirOffsetAt, static_cast<uint64_t>(NewDirAt));
  } else {
    TAWZip64CentralDirEnd Z;
    Z.signature = Zip64CentralDirEndSignature;
    // The record size excludes the 4-byte signature and the 8-byte size field itself.
    Z.centralDirEndSize = Zip64CentralDirEndSize - 12;
    // 45 (4.5) is the ZIP version that introduced Zip64.
    Z.versionMadeBy = 45;
    Z.versionNeededToExtract = 45;
    Z.entriesOnDisk = Z.entriesCentralDir = static_cast<int64_t>(L.Entries.size());
    Z.centralDirSize = static_cast<int64_t>(NewDirSize);
    Z.offsetStartDir = NewDirAt;
    TByteWriter W(Tail);
    WriteZip64CentralDirEnd(W, Z);
  }
  TAWZip64CentralDirEndLocator Locator;
  Locator.signature = Zip64CentralDirEndLocatorSignature;
  Locator.offsetStartDirEnd = static_cast<int64_t>(NewZip64EndAt);
  // The locator always names one disk and points at the Zip64 end record written just above.
  Locator.totalNumberOfDisks = 1;
  TByteWriter W(Tail);
  WriteZip64CentralDirEndLocator(W, Locator);

  // The end record and whatever follows it (its comment, bytes after the archive) as they were.
  const size_t EndAt = Tail.size();
  // The end record, its comment and any bytes after the archive are copied, and only its size and
  // offset fields are patched.
  const std::vector<uint8_t> Rest = ReadRange(Stream, L.EndAt, L.StreamSize);
  Tail.insert(Tail.end(), Rest.begin(), Rest.end());
  // Either value that no longer fits 32 bits becomes the marker, so readers take it from the Zip64
  // end record.
  Put32(Tail.data() + EndAt + EndDirSizeAt, NewDirSize > static_cast<uint64_t>(Max32) ? Zip64Marker32 : static_cast<uint32_t>(NewDirSize));
  Put32(Tail.data() + EndAt + EndDirOffsetAt, NewDirAt > Max32 ? Zip64Marker32 : static_cast<uint32_t>(NewDirAt));
  return Tail;
}

}  // namespace arkwell
