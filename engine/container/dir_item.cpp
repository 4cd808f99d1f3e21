// Copying and releasing directory items.
#include "engine/container/dir_item.h"

#include <cstring>

namespace arkwell {

TAWExtraFieldDataBlock::TAWExtraFieldDataBlock(uint16_t ID, const uint8_t* Data, uint16_t Size)
    : headerID(ID), dataSize(Size) {
  if (Size > 0) {
    pData = std::make_unique<uint8_t[]>(Size);
    if (Data != nullptr) std::memcpy(pData.get(), Data, Size);
  }
}

TAWExtraFieldDataBlock::TAWExtraFieldDataBlock(const TAWExtraFieldDataBlock& Other)
    : TAWExtraFieldDataBlock(Other.headerID, Other.pData.get(), Other.pData ? Other.dataSize : 0) {
  dataSize = Other.dataSize;
}

TAWExtraFieldDataBlock& TAWExtraFieldDataBlock::operator=(const TAWExtraFieldDataBlock& Other) {
  if (this != &Other) *this = TAWExtraFieldDataBlock(Other);
  return *this;
}

TDirItem::TDirItem(const TDirItem& Other)
    : CentralDir(Other.CentralDir),
      Name(Other.Name),
      Comment(Other.Comment),
      ExtraFields(Other.ExtraFields),
      Zip64ExtInfo(Other.Zip64ExtInfo),
      AWEncryptionAlgorithm(Other.AWEncryptionAlgorithm),
      bHugeFile(Other.bHugeFile),
      Modified(Other.Modified),
      Tagged(Other.Tagged),
      CompressionMode(Other.CompressionMode),
      Operation(Other.Operation),
      CompressionMethod(Other.CompressionMethod),
      FUpdate(Other.FUpdate ? std::make_unique<TDirItemUpdateInfo>(*Other.FUpdate) : nullptr) {}

TDirItem& TDirItem::operator=(const TDirItem& Other) {
  if (this != &Other) *this = TDirItem(Other);
  return *this;
}

TDirItemUpdateInfo& TDirItem::UpdateInfo() {
  if (!FUpdate) FUpdate = std::make_unique<TDirItemUpdateInfo>();
  return *FUpdate;
}

int64_t TDirItem::CompressedSize() const {
  return CentralDir.compSize == Zip64Marker32 ? Zip64ExtInfo.compSize : CentralDir.compSize;
}

int64_t TDirItem::UncompressedSize() const {
  return CentralDir.unCompSize == Zip64Marker32 ? Zip64ExtInfo.uncompSize : CentralDir.unCompSize;
}

int64_t TDirItem::LocalHeaderOffset() const {
  return CentralDir.relOffsetLH == Zip64Marker32 ? Zip64ExtInfo.relOffsetLH : CentralDir.relOffsetLH;
}

void TDirItem::FreeExtraFields() {
  ExtraFields.clear();
  ExtraFields.shrink_to_fit();
}

}  // namespace arkwell
