// Copying, moving and changing directory items; the slow path that owns what the arena cannot.
#include "engine/container/dir_item.h"

#include <cstring>
#include <vector>

namespace arkwell {

namespace {

// Items with no text point at this shared unit, so FVar is never null.
constexpr char16_t EmptyVar[1] = {0};
// Returned when an item has no slow part, so reading Zip64 data allocates nothing.
const TAWZip64ExtendedInfo NoZip64{};

}  // namespace

// Each block is a 4-byte header, whose last two bytes are a little-endian data size, followed by
// the data. Well-formed means the blocks end exactly at Size. For Size 10, a block declaring 6
// fits, while one declaring 8 overruns; C <= Size keeps Size - C from wrapping in that case.
bool IsWellFormedExtraField(const uint8_t* Data, size_t Size) {
  size_t C = 0;
  while (C <= Size && Size - C >= 4) C += 4 + static_cast<size_t>(Data[C + 2] | Data[C + 3] << 8);
  return C == Size;
}

// Whole blocks are copied, and a last block's declared size is cut to the bytes left: with Size
// 10, a block declaring 20 is rewritten as 6. Fewer than 4 trailing bytes are dropped.
std::vector<uint8_t> WellFormedExtraField(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Out;
  Out.reserve(Size);
  size_t C = 0;
  while (C + 4 <= Size) {
    uint16_t DataSize = static_cast<uint16_t>(Data[C + 2] | Data[C + 3] << 8);
    if (Size - C - 4 < DataSize) DataSize = static_cast<uint16_t>(Size - C - 4);
    Out.insert(Out.end(), Data + C, Data + C + 2);
    Out.push_back(static_cast<uint8_t>(DataSize));
    Out.push_back(static_cast<uint8_t>(DataSize >> 8));
    Out.insert(Out.end(), Data + C + 4, Data + C + 4 + DataSize);
    C += 4 + DataSize;
  }
  return Out;
}

// The directory's memory budget rests on this: 200 000 items of 88 bytes plus their index and
// names stay below what the peers use for the same directory.
static_assert(sizeof(void*) != 8 || sizeof(TDirItem) <= 88, "TDirItem grew");

// Holds the parts most items lack, kept out of the fixed-size item and made on demand by Slow().
// Var is null while the item borrows arena text or has none.
struct TDirItemSlow {
  std::unique_ptr<char16_t[]> Var;  // the item's own name, comment and extra field, when set
  TAWZip64ExtendedInfo Zip64;
  std::unique_ptr<TDirItemUpdateInfo> Update;
};

// Size 0 leaves pData null. A null Data with Size above 0 gives zeroed bytes.
TAWExtraFieldDataBlock::TAWExtraFieldDataBlock(uint16_t ID, const uint8_t* Data, uint16_t Size)
    : headerID(ID), dataSize(Size) {
  if (Size > 0) {
    pData = std::make_unique<uint8_t[]>(Size);
    if (Data != nullptr) std::memcpy(pData.get(), Data, Size);
  }
}

// When Other has no buffer, nothing is allocated, yet dataSize is restored so the recorded size
// still matches Other's.
TAWExtraFieldDataBlock::TAWExtraFieldDataBlock(const TAWExtraFieldDataBlock& Other)
    : TAWExtraFieldDataBlock(Other.headerID, Other.pData.get(), Other.pData ? Other.dataSize : 0) {
  dataSize = Other.dataSize;
}

TAWExtraFieldDataBlock& TAWExtraFieldDataBlock::operator=(const TAWExtraFieldDataBlock& Other) {
  if (this != &Other) *this = TAWExtraFieldDataBlock(Other);
  return *this;
}

// Name units plus the comment and extra bytes rounded up to whole units: lengths 4, 0 and 5 give 4
// + 3 = 7.
size_t TDirItem::VarUnits(size_t NameLength, size_t CommentLength, size_t ExtraLength) {
  return NameLength + (CommentLength + ExtraLength + 1) / 2;
}

TDirItem::TDirItem() : FVar(EmptyVar) {}
TDirItem::~TDirItem() = default;

// The copy always owns its text, so it outlives the source's arena.
TDirItem::TDirItem(const TDirItem& Other)
    : FVar(EmptyVar) {
  CopyStateFrom(Other);
  Own(Other.Name(), Other.Comment(), Other.ExtraField());
}

// The copy is made first and then moved in, so a failed copy leaves this item unchanged.
TDirItem& TDirItem::operator=(const TDirItem& Other) {
  if (this != &Other) *this = TDirItem(Other);
  return *this;
}

// An owned block moves along with FSlow, so FVar still points into it. The source is left on the
// empty unit, so it no longer views text it does not hold.
TDirItem::TDirItem(TDirItem&& Other) noexcept
    : FVar(Other.FVar),
      FSlow(std::move(Other.FSlow)),
      FNameLength(Other.FNameLength),
      FCommentLength(Other.FCommentLength),
      FExtraLength(Other.FExtraLength) {
  CopyFixedFields(Other);
  Other.Point(EmptyVar, 0, 0, 0);
}

TDirItem& TDirItem::operator=(TDirItem&& Other) noexcept {
  if (this == &Other) return *this;
  CopyFixedFields(Other);
  // This releases this item's old block before FVar is pointed at the other item's text.
  FSlow = std::move(Other.FSlow);
  Point(Other.FVar, Other.FNameLength, Other.FCommentLength, Other.FExtraLength);
  Other.Point(EmptyVar, 0, 0, 0);
  return *this;
}

// Text pointers and lengths are not copied here.
void TDirItem::CopyFixedFields(const TDirItem& Other) {
  CentralDir = Other.CentralDir;
  AWEncryptionAlgorithm = Other.AWEncryptionAlgorithm;
  bHugeFile = Other.bHugeFile;
  Modified = Other.Modified;
  Tagged = Other.Tagged;
  CompressionMode = Other.CompressionMode;
  Operation = Other.Operation;
  CompressionMethod = Other.CompressionMethod;
}

// Text is never copied here; callers follow with Own or Place. When Other has no slow part, this
// item's Zip64 and update data are cleared, but its own block is kept.
void TDirItem::CopyStateFrom(const TDirItem& Other) {
  if (this == &Other) return;
  CopyFixedFields(Other);
  if (Other.FSlow) {
    Slow().Zip64 = Other.FSlow->Zip64;
    FSlow->Update = Other.FSlow->Update ? std::make_unique<TDirItemUpdateInfo>(*Other.FSlow->Update) : nullptr;
  } else if (FSlow) {
    FSlow->Zip64 = TAWZip64ExtendedInfo{};
    FSlow->Update.reset();
  }
}

// The item only views Var and does not own it, so Var must outlive the item.
void TDirItem::Borrow(const char16_t* Var, uint32_t NameLength, uint32_t CommentLength, uint32_t ExtraLength) {
  Point(Var, NameLength, CommentLength, ExtraLength);
  if (FSlow) FSlow->Var.reset();  // after pointing away: the caller may have copied from it
}

TDirItemSlow& TDirItem::Slow() {
  if (!FSlow) FSlow = std::make_unique<TDirItemSlow>();
  return *FSlow;
}

// With all three pieces empty, the owned block is dropped and no allocation is made.
void TDirItem::Own(std::u16string_view Name, std::string_view Comment, std::span<const uint8_t> Extra) {
  if (Name.empty() && Comment.empty() && Extra.empty()) {
    if (FSlow) FSlow->Var.reset();
    Point(EmptyVar, 0, 0, 0);
    return;
  }
  const size_t Units = VarUnits(Name.size(), Comment.size(), Extra.size());
  auto Var = std::make_unique<char16_t[]>(Units);
  std::memcpy(Var.get(), Name.data(), Name.size() * sizeof(char16_t));
  uint8_t* Bytes = reinterpret_cast<uint8_t*>(Var.get() + Name.size());
  if (!Comment.empty()) std::memcpy(Bytes, Comment.data(), Comment.size());
  if (!Extra.empty()) std::memcpy(Bytes + Comment.size(), Extra.data(), Extra.size());
  Point(Var.get(), static_cast<uint32_t>(Name.size()), static_cast<uint32_t>(Comment.size()),
        static_cast<uint32_t>(Extra.size()));
  Slow().Var = std::move(Var);  // after the copies: the pieces may live in the old block
}

void TDirItem::SetName(std::u16string_view Value) {
  const AWString Keep(Value);
  Own(Keep, Comment(), ExtraField());
}

void TDirItem::SetComment(std::string_view Value) {
  const std::string Keep(Value);
  Own(Name(), Keep, ExtraField());
}

// The field is made well-formed first, so a truncated last block is cut to the bytes present.
void TDirItem::SetExtraField(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Extra = WellFormedExtraField(Data, Size);
  Own(Name(), Comment(), Extra);
}

// Built in a copy because ExtraField() views the block that SetExtraField's Own replaces. ID and
// Size are written little-endian.
void TDirItem::AddExtraField(uint16_t ID, const uint8_t* Data, uint16_t Size) {
  std::vector<uint8_t> Extra(ExtraField().begin(), ExtraField().end());
  Extra.push_back(static_cast<uint8_t>(ID));
  Extra.push_back(static_cast<uint8_t>(ID >> 8));
  Extra.push_back(static_cast<uint8_t>(Size));
  Extra.push_back(static_cast<uint8_t>(Size >> 8));
  if (Size > 0) Extra.insert(Extra.end(), Data, Data + Size);
  SetExtraField(Extra.data(), Extra.size());
}

// Nothing is done when there is no extra field. Otherwise, the name and comment move into a new
// owned block, even if they were borrowed before.
void TDirItem::FreeExtraFields() {
  if (FExtraLength > 0) Own(Name(), Comment(), {});
}

const TAWZip64ExtendedInfo& TDirItem::Zip64ExtInfo() const { return FSlow ? FSlow->Zip64 : NoZip64; }

TAWZip64ExtendedInfo& TDirItem::MutableZip64ExtInfo() { return Slow().Zip64; }

// Makes the slow part and the update info on first use; FindUpdateInfo reads without making
// either.
TDirItemUpdateInfo& TDirItem::UpdateInfo() {
  if (!Slow().Update) FSlow->Update = std::make_unique<TDirItemUpdateInfo>();
  return *FSlow->Update;
}

const TDirItemUpdateInfo* TDirItem::FindUpdateInfo() const { return FSlow ? FSlow->Update.get() : nullptr; }

// The marker in the 32-bit field sends the read to the Zip64 info, which yields 0 for an item with
// no slow part.
int64_t TDirItem::CompressedSize() const {
  return CentralDir.compSize == Zip64Marker32 ? Zip64ExtInfo().compSize : CentralDir.compSize;
}

int64_t TDirItem::UncompressedSize() const {
  return CentralDir.unCompSize == Zip64Marker32 ? Zip64ExtInfo().uncompSize : CentralDir.unCompSize;
}

int64_t TDirItem::LocalHeaderOffset() const {
  return CentralDir.relOffsetLH == Zip64Marker32 ? Zip64ExtInfo().relOffsetLH : CentralDir.relOffsetLH;
}

}  // namespace arkwell
