// The entry data reader: ReadEntryData and its steps — local header, the chunk loop and the
// verdict on size and CRC-32 or AES code (the password loop is in password_check.cpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/entry_read_state.h"
#include "engine/codecs/decode_chain.h"
#include "engine/codecs/entry_decoder.h"
#include "engine/codecs/inflate_stream.h"
#include "engine/container/byte_cursor.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/exceptions.h"
#include "platform/format.h"

namespace arkwell {

namespace {

constexpr uint16_t FirstUnsupportedAESVersion = 0x4114;

// Which volume holds the entry, and which is the last (the one the directory is on).
void EntryVolumes(const TAWDirManager& DM, const TDirItem& Item, uint32_t& EntryVolume, uint32_t& LastVolume) {
  const uint16_t Start = Item.CentralDir.diskNumberStart;
  EntryVolume = Start != 0xFFFF ? Start : DM.Zip64() ? Item.Zip64ExtInfo().diskNumberStart : 0;
  const uint16_t Last = DM.CentralDirEnd.diskNumber;
  LastVolume = Last != 0xFFFF ? Last : DM.Zip64() ? DM.Zip64CentralDirEndLocator.totalNumberOfDisks - 1 : 0;
}

// The reads of one small entry served from a single read of the archive: its local header,
// name, extra field and data mostly fit in a few kilobytes, and for many small files a
// second system call per entry is a cost worth saving. Reads past the window go to the
// archive itself.
class TEntryWindow : public TStream {
 public:
  TEntryWindow(TStream& Archive, int64_t Start, int64_t Size) : FArchive(Archive), FStart(Start), FPosition(Start) {
    FData.reset(new uint8_t[static_cast<size_t>(Size)]);
    Archive.SetPosition(Start);
    while (FLength < Size) {
      const int64_t Got = Archive.Read(FData.get() + FLength, Size - FLength);
      if (Got <= 0) break;
      FLength += Got;
    }
  }
  int64_t Read(void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    const int64_t Offset = FPosition - FStart;
    if (Offset >= 0 && Offset < FLength) {
      const int64_t N = std::min(Count, FLength - Offset);
      std::memcpy(Buffer, FData.get() + Offset, static_cast<size_t>(N));
      FPosition += N;
      return N;
    }
    FArchive.SetPosition(FPosition);
    const int64_t N = FArchive.Read(Buffer, Count);
    FPosition += std::max<int64_t>(N, 0);
    return N;
  }
  int64_t Write(const void*, int64_t) override { throw EWriteError(u"The archive is being read"); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    switch (Origin) {
      case TSeekOrigin::soBeginning: FPosition = Offset; break;
      case TSeekOrigin::soCurrent: FPosition += Offset; break;
      case TSeekOrigin::soEnd: FPosition = FArchive.Size() + Offset; break;
    }
    return FPosition;
  }
  void SetSize(int64_t) override { throw EWriteError(u"The archive is being read"); }
  int64_t Size() override { return FArchive.Size(); }
  AWString Name() const override { return FArchive.Name(); }

 private:
  TStream& FArchive;
  int64_t FStart;
  int64_t FPosition;
  std::unique_ptr<uint8_t[]> FData;
  int64_t FLength = 0;
};

// Entries whose records and data take at most this many bytes are read with one call.
constexpr int64_t EntryWindowLimit = 16 * 1024;
// Room for a local extra field longer than the central one (a timestamp block, padding).
constexpr int64_t EntryWindowSlack = 64;

TAWLocalFileHeader ReadLocalHeader(TStream& Source) {
  uint8_t Raw[LocalFileHeaderSize];
  Source.ReadBuffer(Raw, LocalFileHeaderSize);
  TByteReader R(Raw, sizeof Raw);
  TAWLocalFileHeader H = ReadLocalFileHeader(R);
  Source.Seek(static_cast<int64_t>(H.nameLength) + H.extraLength, TSeekOrigin::soCurrent);
  return H;
}

// "method 12 (bzip2)", or the number alone for a method nobody names.
AWString MethodText(uint16_t Method) {
  const char16_t* Name = Method != 0 && Method != 8 ? MethodName(Method) : nullptr;
  return Name ? Format(u"method %d (%s)", {static_cast<int64_t>(Method), AWString(Name)})
              : Format(u"method %d", {static_cast<int64_t>(Method)});
}

// The name a data error is reported under: "deflate", "bzip2", "LZMA", ...
AWString StreamName(uint16_t Method) {
  const char16_t* Name = MethodName(Method);
  return Name ? AWString(Name) : MethodText(Method);
}

// What follows the engine's message for a failed entry: the cause in a few words.
AWString FaultText(const TEntryReadState& S) {
  switch (S.Fault) {
    case TEntryFault::efNone: break;
    case TEntryFault::efLocalHeader: return u"the local header is outside the archive";
    case TEntryFault::efSizes: return u"the directory's sizes are out of range";
    case TEntryFault::efMethod: return MethodText(S.Item->CompressionMethod) + u" is not supported by this stub";
    case TEntryFault::efEncryption: return u"the encryption is not supported";
    case TEntryFault::efDecoder: return u"the " + StreamName(S.Item->CompressionMethod) + u" decoder could not be set up";
    case TEntryFault::efDataEnds: return u"the data ends early";
    case TEntryFault::efDataError: return u"data error in " + StreamName(S.Item->CompressionMethod) + u" stream";
    // Decoding stops soon after the declared size, so how much more there was is not known.
    case TEntryFault::efTooLong:
      return Format(u"size mismatch: more than %d bytes instead of %d", {S.UncompSize, S.UncompSize});
    case TEntryFault::efShort:
      return Format(u"size mismatch: %d bytes instead of %d", {S.OutTotal, S.UncompSize});
    case TEntryFault::efCrc: return u"CRC mismatch";
    case TEntryFault::efAuthentication: return u"authentication code mismatch";
  }
  return AWString();
}

// Records the first fault found; later steps that fail because of it do not replace it.
bool Failed(TEntryReadState& S, TEntryFault Fault) {
  if (S.Fault == TEntryFault::efNone) S.Fault = Fault;
  return false;
}

}  // namespace

bool IsAESEntry(const TDirItem& Item) {
  return (Item.CentralDir.genPurposeFlag & 1) != 0 && Item.CentralDir.extractVersion < FirstUnsupportedAESVersion &&
         Item.AWEncryptionAlgorithm != caPkzipClassic;
}

bool EntryDataChecksOut(TEntryReadState& S) {
  const TDirItem& Item = *S.Item;
  if (Item.CentralDir.extractVersion >= FirstUnsupportedAESVersion) return true;
  const uint32_t Crc = S.Crc;
  if (S.Transform) {
    S.Transform->LoadFileStorageEndBlock(*S.Source, 0);
    if (!S.Transform->IsDirItemCorrupted(Item, Crc)) return true;
    // AE-1 entries carry both checks; the code is named first, as it covers the stored bytes.
    return Failed(S, S.Transform->IsAuthenticationFailed() ? TEntryFault::efAuthentication : TEntryFault::efCrc);
  }
  return Crc == Item.CentralDir.crc32 || Failed(S, TEntryFault::efCrc);
}

std::unique_ptr<TAESCryptoTransform> MakeAESReader(const TDirItem& Item, const AWByteString& Password) {
  const int32_t Strength = Item.AWEncryptionAlgorithm == caAES_128   ? 128
                           : Item.AWEncryptionAlgorithm == caAES_192 ? 192
                                                                     : 256;
  // The vendor version decides whether the CRC is checked too: AE-1 stores it, AE-2 leaves
  // it out (zero) so that short files do not give their content away.
  uint16_t Version = 2;
  for (const TAWExtraBlockView Block : Item.ExtraFields())
    if (Block.headerID == AESExtraBlockID && Block.dataSize >= 2 && Block.pData) {
      if ((Block.pData[0] | (Block.pData[1] << 8)) == 1) Version = 1;
      break;
    }
  auto T = std::make_unique<TAESCryptoTransform>(Strength, Version, Item.CompressionMethod);
  T->Initialize(TCryptoTransformMode::Decryption, Item);
  T->GenerateKey(Password);
  return T;
}

void TAWBaseArchiver::ReadEntryData(int32_t Index, TStream& Dest, int32_t Count, int64_t StartPosition) {
  CheckActive();
  TAWDirManager& DM = *DMHandle;
  if (Index < 0 || Index >= DM.CDir.Count()) throw EAWException(NativeEntryIndexOutOfBounds, this);
  const TDirItem Item = DM.CDir.GetItem(Index);
  uint32_t EntryVolume = 0, LastVolume = 0;
  EntryVolumes(DM, Item, EntryVolume, LastVolume);
  // Only the last volume of a split or spanned archive is open: an entry that starts on an
  // earlier one cannot be read from it.
  if (EntryVolume != LastVolume) throw EAWException(NativeVolumeUnavailable, this);
  int64_t ProgressMax = Count + StartPosition != 0 ? Count + StartPosition : Item.UncompressedSize();
  if (ProgressMax == 0) ProgressMax = 2;
  FContext.BeginEntry(Item.Name(), Item.Operation, ProgressMax);
  // The context keeps the name only while this copy of the item lives.
  struct TEndEntry {
    TOperationContext& C;
    ~TEndEntry() { C.EndEntry(); }
  } EndEntry{FContext};
  // A local header offset the archive cannot hold makes this entry corrupt; it must not end
  // the extraction of the other entries with a stream error.
  const int64_t At = Item.LocalHeaderOffset();
  TEntryReadState S;
  S.Item = &Item;
  bool Ok = false;
  const int64_t ArchiveSize = FPassArchiveSize >= 0 ? FPassArchiveSize : FCompressedStream->Size();
  if (At >= 0 && At <= ArchiveSize - static_cast<int64_t>(LocalFileHeaderSize)) {
    const int64_t Span = static_cast<int64_t>(LocalFileHeaderSize) + Item.CentralDir.nameLength +
                         Item.CentralDir.extraLength + Item.CompressedSize() + EntryWindowSlack;
    if (Item.CompressedSize() >= 0 && Span <= EntryWindowLimit) {
      TEntryWindow Window(*FCompressedStream, At, std::min(Span, ArchiveSize - At));
      Ok = DecodeEntryData(S, Window, Dest, Item, Count, StartPosition);
    } else {
      FCompressedStream->SetPosition(At);
      Ok = DecodeEntryData(S, *FCompressedStream, Dest, Item, Count, StartPosition);
    }
  } else {
    Failed(S, TEntryFault::efLocalHeader);
  }
  if (!Ok && !FContext.FProgressCancel && !FExtractCorruptedFiles && !FContext.FSkipFile)
    throw EAWException(NativeEntryDataCorrupt, this, FaultText(S));
}

bool TAWBaseArchiver::DecodeEntryData(TEntryReadState& S, TStream& Source, TStream& Dest, const TDirItem& Item,
                                      int32_t Count, int64_t StartPosition) {
  S.Source = &Source;
  S.Dest = &Dest;
  S.Item = &Item;
  S.Count = Count;
  S.StartPosition = StartPosition;
  S.Encrypted = (Item.CentralDir.genPurposeFlag & 1) != 0;
  if (IsAESEntry(Item)) S.Transform = MakeAESReader(Item, FPassword.Bytes());

  S.Local = ReadLocalHeader(Source);
  S.CompSize = Item.CompressedSize();
  S.UncompSize = Item.UncompressedSize();
  if (S.CompSize < 0 || S.UncompSize < 0) return Failed(S, TEntryFault::efSizes);
  if (FSpanningMode == smNone) {
    // Entry data never runs into the central directory.
    const int64_t Room = std::max<int64_t>(0, DMHandle->CentralDirOffset - Source.Position());
    S.CompSize = std::min(S.CompSize, Room);
  }

  const uint16_t Method = Item.CompressionMethod;
  bool Ok = false;
  // A build without a Deflate64 decoder keeps the component's own refusal of it.
  if (Method == 9 && !DecodesMethod(9)) throw EAWException(NativeDeflate64Unsupported, nullptr);
  // An encrypted entry marked for AES whose version is beyond what this reader knows has no
  // way to be decrypted.
  const bool Decryptable = !S.Encrypted || Item.AWEncryptionAlgorithm == caPkzipClassic || S.Transform;
  if (!DecodesMethod(Method)) {
    Failed(S, TEntryFault::efMethod);
  } else if (!Decryptable) {
    Failed(S, TEntryFault::efEncryption);
  } else if (S.Encrypted && !OpenEncryptedData(S)) {
    return false;
  } else {
    Ok = TransferEntryData(S, FContext, true);
  }
  if (Count == 0 && S.OutTotal != S.UncompSize)
    Ok = Failed(S, S.OutTotal > S.UncompSize ? TEntryFault::efTooLong : TEntryFault::efShort);
  if (!Ok) return false;
  if (FContext.FSkipFile || Count != 0) return true;  // a partial read has no verdict
  return EntryDataChecksOut(S);
}

bool TAWBaseArchiver::OpenEncryptedData(TEntryReadState& S) {
  S.CompSize -= S.Transform ? S.Transform->GetFileStorageStartBlockSize() + S.Transform->GetFileStorageEndBlockSize()
                            : static_cast<int64_t>(ClassicHeaderSize);
  // Too short to hold its own encryption header: nothing in it can be right.
  if (S.CompSize < 0) return Failed(S, TEntryFault::efDataEnds);
  CheckEntryPassword(S);
  return !FContext.FSkipFile;
}

bool TAWBaseArchiver::TransferEntryData(TEntryReadState& S, TTransferControl& Control, bool MayUseThreads) {
  std::unique_ptr<TEntryDecoder> Decoder = MakeEntryDecoder(S.Item->CompressionMethod, S.UncompSize);
  if (!Decoder) return Failed(S, TEntryFault::efMethod);
  if (!Decoder->Opened()) return Failed(S, TEntryFault::efDecoder);
  TChunkSource Source(*S.Source, S.CompSize);
  TEntryCipher Cipher;
  if (S.Encrypted) {
    if (S.Transform)
      Cipher.Transform = S.Transform.get();
    else
      Cipher.Classic = &S.ClassicKeys;
  }
  // A whole-entry read needs nothing past the declared size; a partial read stops at its range.
  TEntrySink Sink(*S.Dest, Control, S.Count == 0 ? S.UncompSize : -1);
  TDecodeChain Chain(Source, Cipher, *Decoder, Sink);
  // A whole entry of more than one chunk is worth threads of its own (when there is a second
  // core, asked once: the system reads it from a file); partial reads and small entries stay
  // on this one.
  static const bool SeveralCores = std::thread::hardware_concurrency() != 1;
  const bool Threads = MayUseThreads && SeveralCores && S.Count == 0 && S.StartPosition == 0 &&
                       S.CompSize > static_cast<int64_t>(DecodeChunkSize);
  bool Ok = false;
  if (!Threads || !Chain.RunThreaded(Ok)) Ok = Chain.Run(S.Count, S.StartPosition);
  S.OutTotal = Sink.Total();
  S.Crc = Sink.Crc32();
  if (!Ok) Failed(S, Chain.Fault());
  return Ok;
}

}  // namespace arkwell
