// TAWDirManager::SaveDir and ApplyStubOffset: writing the central directory and the end
// records, in place of the old directory or appended to the stream.
#include <algorithm>

#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"

namespace arkwell {

namespace {

// Size of the Zip64 block SaveDir regenerates for a header: one value per marker field.
uint32_t Zip64BlockSize(const TAWZipCentralDir& D) {
  uint32_t Z = 0;
  if (D.unCompSize == Zip64Marker32) Z += 8;
  if (D.compSize == Zip64Marker32) Z += 8;
  if (D.relOffsetLH == Zip64Marker32) Z += 8;
  if (D.diskNumberStart == Zip64Marker16) Z += 4;
  return Z > 0 ? Z + 4 : 0;
}

[[noreturn]] void FieldTooLong(const char16_t* What) {
  throw EWriteError(AWString(What) + u" does not fit its 16-bit length field");
}

}  // namespace

void TAWDirManager::ApplyStubOffset() {
  // Every entry moves, folders included: their local headers are in the file too, and an
  // offset left pointing into the stub makes other readers call the file damaged.
  for (int32_t i = 0; i < CDir.Count(); ++i) {
    TDirItem& Item = *CDir.GetItemPtr(i);
    TAWZipCentralDir& D = Item.CentralDir;
    if (D.relOffsetLH == Zip64Marker32) {
      // Wraps like the 32-bit field would instead of overflowing on a hostile value.
      TAWZip64ExtendedInfo& X = Item.MutableZip64ExtInfo();
      X.relOffsetLH = static_cast<int64_t>(static_cast<uint64_t>(X.relOffsetLH) + static_cast<uint64_t>(StubSize));
      continue;
    }
    const int64_t Moved = static_cast<int64_t>(D.relOffsetLH) + StubSize;
    if (Moved < static_cast<int64_t>(Zip64Marker32)) {
      D.relOffsetLH = static_cast<uint32_t>(Moved);
    } else {
      // No longer fits 32 bits: the offset moves into the entry's Zip64 block.
      D.relOffsetLH = Zip64Marker32;
      Item.MutableZip64ExtInfo().relOffsetLH = Moved;
      Item.bHugeFile = true;
      if ((D.extractVersion & 0xFF) < 45) D.extractVersion = static_cast<uint16_t>((D.extractVersion & 0xFF00) | 45);
    }
  }
}

// Where the directory that ends with the end record at EndPosition begins, or -1 when that
// cannot be told safely (then the new directory is appended rather than cutting the file
// somewhere in the entry data).
int64_t TAWDirManager::FindOldDirectoryStart(int64_t EndPosition) {
  uint8_t B[Zip64CentralDirEndSize];
  if (EndPosition >= Zip64CentralDirEndLocatorSize &&
      ReadAt(EndPosition - Zip64CentralDirEndLocatorSize, B, Zip64CentralDirEndLocatorSize)) {
    TByteReader LR(B, Zip64CentralDirEndLocatorSize);
    TAWZip64CentralDirEndLocator Locator = ReadZip64CentralDirEndLocator(LR);
    if (Locator.signature == Zip64CentralDirEndLocatorSignature) {
      const int64_t LocatorAt = EndPosition - Zip64CentralDirEndLocatorSize;
      // The record right before the locator, else where the locator says.
      for (int64_t At : {LocatorAt - Zip64CentralDirEndSize, Locator.offsetStartDirEnd}) {
        if (At < 0 || At > LocatorAt - Zip64CentralDirEndSize) continue;
        if (!ReadAt(At, B, Zip64CentralDirEndSize)) continue;
        TByteReader R(B, Zip64CentralDirEndSize);
        TAWZip64CentralDirEnd Record = ReadZip64CentralDirEnd(R);
        if (Record.signature != Zip64CentralDirEndSignature) continue;
        if (Record.centralDirSize < 0 || Record.centralDirSize > At) return -1;
        return At - Record.centralDirSize;
      }
      return -1;
    }
  }
  const int64_t Start = EndPosition - static_cast<int64_t>(CentralDirEnd.centralDirSize);
  return Start >= 0 ? Start : -1;
}

void TAWDirManager::AppendExtraField(std::vector<uint8_t>& Out, const TDirItem& Item) const {
  TByteWriter W(Out);
  const TAWZipCentralDir& D = Item.CentralDir;
  const uint32_t Z = Zip64BlockSize(D);
  if (Z > 0) {
    W.U16(Zip64ExtraID);
    W.U16(static_cast<uint16_t>(Z - 4));
    if (D.unCompSize == Zip64Marker32) W.U64(static_cast<uint64_t>(Item.Zip64ExtInfo().uncompSize));
    if (D.compSize == Zip64Marker32) W.U64(static_cast<uint64_t>(Item.Zip64ExtInfo().compSize));
    if (D.relOffsetLH == Zip64Marker32) W.U64(static_cast<uint64_t>(Item.Zip64ExtInfo().relOffsetLH));
    if (D.diskNumberStart == Zip64Marker16) W.U32(Item.Zip64ExtInfo().diskNumberStart);
  }
  for (const TAWExtraBlockView Block : Item.ExtraFields()) {
    if (Block.headerID == Zip64ExtraID) continue;
    W.U16(Block.headerID);
    W.U16(Block.dataSize);
    W.Bytes(Block.pData, Block.dataSize);
  }
}

void TAWDirManager::SaveDir(bool RecreateCDirEnd, TStream* Stream) {
  if (Stream != nullptr) FCompressedStream = Stream;
  if (Spanning() != smNone) RefuseMultiVolume();
  if (ArchiveComment.size() > 0xFFFF) FieldTooLong(u"The archive comment");

  const AWByteString Comment = ArchiveComment;
  int64_t S = -1;
  if (!RecreateCDirEnd) {
    TAWZipCentralDirEnd Old;
    int64_t P = -1;
    if (FindCentralDirEnd(Old, P)) S = FindOldDirectoryStart(P);
  }
  ArchiveComment = Comment;
  if (S < 0) S = FCompressedStream->Size();

  // The whole directory is encoded before the stream is cut, so that an entry that cannot be
  // written leaves the old directory in place.
  std::vector<uint8_t> Dir;
  const int32_t Count = CDir.Count();
  for (int32_t i = 0; i < Count; ++i) {
    TDirItem& Item = *CDir.GetItemPtr(i);
    TAWZipCentralDir& D = Item.CentralDir;
    uint32_t ExtraLength = Zip64BlockSize(D);
    for (const TAWExtraBlockView Block : Item.ExtraFields())
      if (Block.headerID != Zip64ExtraID) ExtraLength += 4u + Block.dataSize;
    if (ExtraLength > 0xFFFF) FieldTooLong(u"An entry's extra field");
    if (Item.Comment().size() > 0xFFFF) FieldTooLong(u"An entry comment");

    bool Utf8 = false;
    std::string NameBytes = EncodeEntryName(AWString(Item.Name()), D.genPurposeFlag, Utf8);
    if (NameBytes.size() > 0xFFFF) FieldTooLong(u"An entry name");
    if (Utf8) D.genPurposeFlag |= gpfUtf8;

    D.extraLength = static_cast<uint16_t>(ExtraLength);
    D.nameLength = static_cast<uint16_t>(NameBytes.size());
    D.commentLength = static_cast<uint16_t>(Item.Comment().size());
    TByteWriter W(Dir);
    WriteCentralDir(W, D);
    W.Bytes(NameBytes.data(), NameBytes.size());
    AppendExtraField(Dir, Item);
    W.Bytes(Item.Comment().data(), Item.Comment().size());
  }

  const int32_t Volume = std::max(VolumeNumber(), 0);
  if (Volume >= 0xFFFF) {
    CentralDirEnd.startDiskNumber = 0xFFFF;
    Zip64CentralDirEnd.startDiskNumber = static_cast<uint32_t>(Volume);
    CentralDirEnd.diskNumber = 0xFFFF;
    Zip64CentralDirEnd.diskNumber = static_cast<uint32_t>(Volume);
  } else {
    CentralDirEnd.startDiskNumber = static_cast<uint16_t>(Volume);
    CentralDirEnd.diskNumber = static_cast<uint16_t>(Volume);
  }

  const int64_t D = static_cast<int64_t>(Dir.size());
  const int64_t E = S + D;
  CentralDirEnd.signature = CentralDirEndSignature;
  CentralDirEnd.entriesOnDisk = CentralDirEnd.entriesCentralDir =
      Count < 0xFFFF ? static_cast<uint16_t>(Count) : uint16_t{0xFFFF};
  CentralDirEnd.centralDirSize = D < static_cast<int64_t>(Zip64Marker32) ? static_cast<uint32_t>(D) : Zip64Marker32;
  CentralDirEnd.offsetStartDir = S < static_cast<int64_t>(Zip64Marker32) ? static_cast<uint32_t>(S) : Zip64Marker32;
  CentralDirEnd.commentLength = static_cast<uint16_t>(ArchiveComment.size());

  std::vector<uint8_t> Tail;
  TByteWriter T(Tail);
  if (E >= static_cast<int64_t>(Zip64Marker32) || Count >= 0xFFFF) {
    // Both positions count from the first byte of the stream, stub included.
    Zip64CentralDirEnd.signature = Zip64CentralDirEndSignature;
    Zip64CentralDirEnd.centralDirEndSize = 44;
    Zip64CentralDirEnd.versionMadeBy = 45;
    Zip64CentralDirEnd.versionNeededToExtract = 45;
    Zip64CentralDirEnd.diskNumber = Zip64CentralDirEnd.startDiskNumber = static_cast<uint32_t>(Volume);
    Zip64CentralDirEnd.entriesOnDisk = Zip64CentralDirEnd.entriesCentralDir = Count;
    Zip64CentralDirEnd.centralDirSize = D;
    Zip64CentralDirEnd.offsetStartDir = S;
    Zip64CentralDirEndLocator.signature = Zip64CentralDirEndLocatorSignature;
    Zip64CentralDirEndLocator.startDiskNumber = static_cast<uint32_t>(Volume);
    Zip64CentralDirEndLocator.offsetStartDirEnd = E;
    Zip64CentralDirEndLocator.totalNumberOfDisks = static_cast<uint32_t>(Volume) + 1;
    WriteZip64CentralDirEnd(T, Zip64CentralDirEnd);
    WriteZip64CentralDirEndLocator(T, Zip64CentralDirEndLocator);
    FZip64 = true;
  }
  WriteCentralDirEnd(T, CentralDirEnd);
  T.Bytes(ArchiveComment.data(), ArchiveComment.size());

  FCompressedStream->SetSize(S);
  FCompressedStream->SetPosition(S);
  CentralDirOffset = S;
  if (!Dir.empty()) FCompressedStream->WriteBuffer(Dir.data(), D);
  FCompressedStream->WriteBuffer(Tail.data(), static_cast<int64_t>(Tail.size()));
}

}  // namespace arkwell
