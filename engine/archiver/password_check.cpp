// IsFilePasswordValid: whether a password opens an entry, by its quick check and a trial read
// that asks nobody.
#include <exception>

#include "engine/archiver/aw_exception.h"
#include "engine/archiver/base_archiver.h"
#include "engine/archiver/entry_read_state.h"
#include "engine/archiver/scoped_value.h"
#include "engine/codecs/null_stream.h"
#include "engine/container/byte_cursor.h"
#include "engine/container/dir_manager.h"
#include "engine/crypto/secure_memory.h"

namespace arkwell {

namespace {

constexpr int32_t ErrFileNotFound = 15;

// Puts the archiver's password back on every exit and wipes the copy it kept meanwhile.
class TPasswordSwap {
 public:
  TPasswordSwap(AWByteString& Target, const AWByteString& Value) : FTarget(Target), FSaved(std::move(Target)) {
    FTarget = Value;
  }
  ~TPasswordSwap() {
    SecureZero(FTarget.data(), FTarget.size());
    FTarget = std::move(FSaved);
  }
  TPasswordSwap(const TPasswordSwap&) = delete;
  TPasswordSwap& operator=(const TPasswordSwap&) = delete;

 private:
  AWByteString& FTarget;
  AWByteString FSaved;
};

}  // namespace

bool TAWBaseArchiver::IsFilePasswordValid(const AWString& FileName, const AWByteString& Password) {
  CheckActive();
  TAWArchiveItem F;
  if (!FindFirst(FileName, F, DefaultSearchAttr, AWString()))
    throw EAWException(ErrFileNotFound, {FileName}, this);
  const int32_t Index = F.Handle.ItemNo;
  const TDirItem Item = DMHandle->CDir.GetItem(Index);
  if ((Item.CentralDir.genPurposeFlag & 1) == 0) return true;

  TStream& Source = *FCompressedStream;
  Source.SetPosition(Item.LocalHeaderOffset());
  uint8_t Raw[LocalFileHeaderSize];
  Source.ReadBuffer(Raw, LocalFileHeaderSize);
  TByteReader R(Raw, sizeof Raw);
  const TAWLocalFileHeader Local = ReadLocalFileHeader(R);
  Source.Seek(static_cast<int64_t>(Local.nameLength) + Local.extraLength, TSeekOrigin::soCurrent);
  if (Item.CompressionMethod != 0 && Item.CompressionMethod != 8) return false;

  bool Result;
  if (IsAESEntry(Item)) {
    auto Transform = MakeAESReader(Item, Password);
    Transform->LoadFileStorageStartBlock(Source, 0);
    Result = Transform->CheckPassword(Password, Item);
  } else if (Item.AWEncryptionAlgorithm == caPkzipClassic) {
    TClassicKeys Keys;
    const TAWZipCentralDir& D = Item.CentralDir;
    Result = CheckClassicHeader(Source, Password, Keys, D.crc32, D.lastModTime, D.genPurposeFlag);
  } else {
    return false;  // an AES version this reader cannot decrypt
  }
  if (!Result) return false;

  // The quick check lets a wrong password through now and then; decoding the whole entry
  // with it, without asking anybody, settles it.
  TScopedValue<bool> Quiet(FSuppressPasswordEvent, true);
  TPasswordSwap Swap(FPassword, Password);
  try {
    if (!Item.IsFolder()) {
      TNullStream Sink;
      ReadEntryData(Index, Sink);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace arkwell
