// TAWDirManager::LoadDir and what it needs: the Zip64 end records, the central headers with
// their names and extra blocks, stub detection, and the rebuild from local headers.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/container/archive_layout.h"
#include "engine/container/dir_manager.h"
#include "engine/container/unicode_extended_info.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/text.h"

namespace arkwell {

namespace {

constexpr int64_t SignatureChunk = 10000;
constexpr int64_t LocalHeaderChunk = 65535;

bool HasSignatureAt(const uint8_t* B, uint32_t Signature) {
  return B[0] == (Signature & 0xFF) && B[1] == ((Signature >> 8) & 0xFF) &&
         B[2] == ((Signature >> 16) & 0xFF) && B[3] == (Signature >> 24);
}

}  // namespace

TSignatureScanner::TSignatureScanner(TStream& Stream, int64_t ChunkSize)
    : FStream(Stream), FChunkSize(std::max<int64_t>(ChunkSize, 16)), FSize(Stream.Size()) {}

std::optional<int64_t> TSignatureScanner::Find(int64_t Start, uint32_t Pattern, int64_t MinTail) {
  if (Start < 0) Start = 0;
  const uint8_t First = Pattern & 0xFF;
  while (Start <= FSize - 4) {
    // Reload only when Start has left the chunk in hand, so that a run of searches over the
    // same region reads it once.
    if (Start < FBase || Start + 4 > FBase + static_cast<int64_t>(FChunk.size())) {
      const int64_t Count = std::min(FChunkSize, FSize - Start);
      FChunk.resize(static_cast<size_t>(Count));
      const int64_t Saved = FStream.Position();
      FStream.SetPosition(Start);
      FStream.ReadBuffer(FChunk.data(), Count);
      FStream.SetPosition(Saved);
      FBase = Start;
    }
    const uint8_t* Begin = FChunk.data();
    const uint8_t* P = Begin + (Start - FBase);
    const uint8_t* EndP = Begin + FChunk.size() - 3;
    while (P < EndP) {
      P = static_cast<const uint8_t*>(std::memchr(P, First, static_cast<size_t>(EndP - P)));
      if (P == nullptr) break;
      if (HasSignatureAt(P, Pattern)) {
        const int64_t At = FBase + (P - Begin);
        if (FSize - At >= MinTail) return At;
        return std::nullopt;
      }
      ++P;
    }
    const int64_t ChunkEnd = FBase + static_cast<int64_t>(FChunk.size());
    if (ChunkEnd >= FSize) break;
    Start = ChunkEnd - 3;  // a pattern straddling two chunks is found in the next one
  }
  return std::nullopt;
}

// Finds the Zip64 end record for the locator that stands at Pos and moves Pos to the record.
// The locator's stored offset is tried first; a self-extracting file whose offsets do not
// count the stub has the record right before the locator instead.
void TAWDirManager::LocateZip64End(int64_t& Pos) {
  uint8_t B[Zip64CentralDirEndSize];
  auto TryAt = [&](int64_t At) {
    if (At < 0 || At > Pos - Zip64CentralDirEndSize) return false;
    if (!ReadAt(At, B, Zip64CentralDirEndSize) || !HasSignatureAt(B, Zip64CentralDirEndSignature)) return false;
    TByteReader R(B, Zip64CentralDirEndSize);
    Zip64CentralDirEnd = ReadZip64CentralDirEnd(R);
    return true;
  };
  if (Pos > Zip64CentralDirEndSize) {
    const int64_t Stored = Zip64CentralDirEndLocator.offsetStartDirEnd;
    const int64_t Adjacent = Pos - Zip64CentralDirEndSize;
    if (TryAt(Stored)) {
      // A record with an extensible data area ends exactly at the locator.
      uint64_t End = static_cast<uint64_t>(Stored) + 12 + Zip64CentralDirEnd.centralDirEndSize;
      Pos = (End == static_cast<uint64_t>(Pos) && Zip64CentralDirEnd.centralDirEndSize >= 44) ? Stored : Adjacent;
      return;
    }
    if (TryAt(Adjacent)) {
      Pos = Adjacent;
      return;
    }
  }
  throw EAWException(NativeZip64EndNotFound, nullptr);
}

void TAWDirManager::LoadDir() {
  ResetDirectory();
  StubSize = 0;
  FZip64 = false;
  Damage.clear();
  Recovered = false;
  FCutEntry.clear();
  std::string Why;
  const bool Exact = Spanning() == smNone && LoadExactDirectory(Why);
  if (!Exact) LoadLenient();
  CheckOverlaps(Exact);
  // What the reading had to put up with is said, never passed over.
  auto Add = [this](const AWString& What) { Damage += (Damage.empty() ? u"" : u"; ") + What; };
  if (!Why.empty()) {
    Add(Utf8ToUtf16(Why));
    if (Recovered)
      Add(Utf8ToUtf16(std::to_string(CDir.Count())) + (CDir.Count() == 1 ? u" entry was" : u" entries were") +
          u" recovered from local headers");
  }
  if (!FCutEntry.empty()) Add(u"the archive ends inside entry \"" + FCutEntry + u"\"");
}

void TAWDirManager::LoadLenient() {
  int64_t Pos = -1;
  TAWZipCentralDirEnd Found;
  if (!FindCentralDirEnd(Found, Pos)) {
    RebuildDirectory();
    return;
  }
  CentralDirEnd = Found;

  if (Pos > Zip64CentralDirEndLocatorSize) {
    uint8_t B[Zip64CentralDirEndLocatorSize];
    if (ReadAt(Pos - Zip64CentralDirEndLocatorSize, B, sizeof B) && HasSignatureAt(B, Zip64CentralDirEndLocatorSignature)) {
      TByteReader R(B, sizeof B);
      Zip64CentralDirEndLocator = ReadZip64CentralDirEndLocator(R);
      FZip64 = true;
      Pos -= Zip64CentralDirEndLocatorSize;
    }
  }
  if (FZip64) LocateZip64End(Pos);

  if (!FZip64 && CentralDirEnd.entriesCentralDir == 0xFFFF) {
    RebuildDirectory();
    return;
  }

  // The volume holding the end record; the stub is looked for only on the first one.
  const uint32_t LastVolume = CentralDirEnd.diskNumber != 0xFFFF ? CentralDirEnd.diskNumber
                              : FZip64 ? Zip64CentralDirEndLocator.totalNumberOfDisks - 1
                                       : 0;
  if (Spanning() != smNone) RefuseMultiVolume();

  // The directory is found by its size counted back from the record after it, so a stub in
  // front of the archive does not matter here.
  int64_t Start;
  uint32_t Count;
  if (FZip64) {
    // A size the stream cannot hold (negative, or beyond Pos) leaves Start out of range: the
    // directory counts as damaged below.
    const int64_t Size64 = Zip64CentralDirEnd.centralDirSize;
    Start = (Size64 >= 0 && Size64 <= Pos) ? Pos - Size64 : -1;
    Count = static_cast<uint32_t>(Zip64CentralDirEnd.entriesCentralDir);
  } else {
    Start = Pos - static_cast<int64_t>(CentralDirEnd.centralDirSize);
    Count = CentralDirEnd.entriesCentralDir;
  }

  try {
    ReadCentralDirectory(Start, Count);
  } catch (const Exception&) {
    if (!OpenCorrupted()) throw;
    RebuildDirectory();
    return;
  }

  if (!OpenCorrupted() && Spanning() == smNone) CheckCompressedSizes();
  if (LastVolume == 0) DetectStubSize(Pos);
  if (NeedsStubOffset()) ApplyStubOffset();
}

// The directory as its end records describe it, when they describe it exactly: the end record
// whose directory validates (a signature inside the comment never hides it), the entries
// counted by walking the directory to its recorded size (so more than 65 535 entries without
// Zip64 records all load), and the bytes in front that the offsets do not count taken from
// where the directory really is. False when the archive cannot be read that way; the lenient
// reading below then decides what to do.
bool TAWDirManager::LoadExactDirectory(std::string& Why) {
  int64_t DirAt, Prefix, FirstRecord;
  size_t Count;
  {
    // A count that disagrees with the walk is damage: read past only when damaged archives may
    // be opened.
    TLayoutResult R = TryReadArchiveLayout(*FCompressedStream, OpenCorrupted());
    if (!R.Layout) {
      // Another volume of a set is not damage: the lenient reading refuses it as before.
      if (R.Native != NativeVolumeUnavailable) Why = R.Reason;
      return false;
    }
    TArchiveLayout& L = *R.Layout;
    if (!L.CountDisagreement.empty()) Damage = Utf8ToUtf16(L.CountDisagreement);
    CentralDirEnd = L.End;
    const int64_t CommentAt = L.EndAt + CentralDirEndSize;
    ArchiveComment.resize(static_cast<size_t>(std::min<int64_t>(L.End.commentLength, L.StreamSize - CommentAt)));
    ReadAt(CommentAt, ArchiveComment.data(), static_cast<int64_t>(ArchiveComment.size()));
    FZip64 = L.HasZip64();
    if (FZip64) {
      Zip64CentralDirEndLocator = L.Zip64Locator;
      Zip64CentralDirEnd = L.Zip64End;
    }
    DirAt = L.DirAt;
    Prefix = L.Prefix();
    FirstRecord = L.FirstRecordAt();
    Count = L.Entries.size();
  }  // the layout's copy of the directory goes before the directory items are made

  if (Count > 0x7FFFFFFF) return false;
  ReadCentralDirectory(DirAt, static_cast<uint32_t>(Count));
  if (!OpenCorrupted()) CheckCompressedSizes();
  if (Prefix > 0) {
    StubSize = Prefix;
    ApplyStubOffset();
  } else {
    StubSize = FirstRecord;
  }
  return true;
}

// Entries whose data would run into the next entry's local header (in file order) or into the
// directory are refused: two central records sharing one local header, or an entry whose data
// holds the next entries' headers, let a small file expand to gigabytes. A local header is at
// least 30 bytes before its data, so this never refuses a sound archive. Data that runs past the
// end of the file (a cut file) is noted, not refused: it cannot be read at all.
void TAWDirManager::CheckOverlaps(bool Exact) {
  const int32_t N = CDir.Count();
  if (N == 0) return;
  std::vector<std::pair<int64_t, int32_t>> Order;
  Order.reserve(static_cast<size_t>(N));
  bool Sorted = true;
  for (int32_t I = 0; I < N; ++I) {
    // An offset no stream can hold is the reader's to refuse, entry by entry.
    const int64_t Start = CDir.GetItemPtr(I)->LocalHeaderOffset();
    if (Start < 0) continue;
    if (!Order.empty() && Start < Order.back().first) Sorted = false;
    Order.emplace_back(Start, I);
  }
  if (!Sorted) std::sort(Order.begin(), Order.end());
  const int64_t Size = FCompressedStream->Size();
  auto EndOf = [&](int32_t I) {
    const TDirItem& Item = *CDir.GetItemPtr(I);
    const uint64_t End = static_cast<uint64_t>(Item.LocalHeaderOffset()) + LocalFileHeaderSize +
                         static_cast<uint64_t>(std::max<int64_t>(Item.CompressedSize(), 0));
    return End > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(End);
  };
  for (size_t K = 0; K < Order.size(); ++K) {
    // An entry without data expands to nothing, whatever it shares.
    if (CDir.GetItemPtr(Order[K].second)->CompressedSize() <= 0) continue;
    const int64_t End = EndOf(Order[K].second);
    const int64_t Limit = K + 1 < Order.size() ? Order[K + 1].first : Exact ? CentralDirOffset : Size;
    if (End <= Limit) continue;
    const AWString Name(CDir.GetItemPtr(Order[K].second)->Name());
    // Data past the end of the file cannot be read twice: the file is cut, or the size is false,
    // and the reader fails that entry.
    if (End > Size) {
      if (FCutEntry.empty()) FCutEntry = Name;
      continue;
    }
    const AWString With = K + 1 < Order.size() ? u"entry \"" + AWString(CDir.GetItemPtr(Order[K + 1].second)->Name()) + u"\""
                                               : AWString(u"the central directory");
    throw EAWException(NativeArchiveDamaged, Component(),
                       u"entry \"" + Name + u"\" overlaps " + With +
                           u": entries that share their data are refused as unsafe (a decompression bomb)");
  }
}

namespace {

// Hands out the central directory piece by piece from a buffer refilled in 1 MiB reads, so
// that neither a big directory nor a lying end record makes one large allocation.
class TDirectoryReader {
 public:
  TDirectoryReader(TStream& Stream, int64_t Start) : FStream(Stream), FNext(Start), FEnd(Stream.Size()) {}

  // The next Count bytes; a stream that ends first is a short read.
  const uint8_t* Take(size_t Count) {
    if (FLength - FOffset < Count) Refill(Count);
    const uint8_t* P = FBuffer.data() + FOffset;
    FOffset += Count;
    return P;
  }

 private:
  void Refill(size_t Count) {
    const size_t Kept = FLength - FOffset;
    if (Kept > 0) std::memmove(FBuffer.data(), FBuffer.data() + FOffset, Kept);
    FOffset = 0;
    FLength = Kept;
    const size_t Want = std::max<size_t>(Count, 1 << 20);
    if (FBuffer.size() < Want) FBuffer.resize(Want);
    const int64_t Read = std::min<int64_t>(static_cast<int64_t>(Want - Kept), FEnd - FNext);
    if (Read > 0) {
      FStream.SetPosition(FNext);
      FStream.ReadBuffer(FBuffer.data() + Kept, Read);
      FNext += Read;
      FLength += static_cast<size_t>(Read);
    }
    if (FLength < Count) throw EReadError(u"Stream read error");
  }

  TStream& FStream;
  int64_t FNext;  // stream position of the next byte to read into the buffer
  int64_t FEnd;
  std::vector<uint8_t> FBuffer;
  size_t FOffset = 0;
  size_t FLength = 0;
};

}  // namespace

// Reads Count central headers from Start.
void TAWDirManager::ReadCentralDirectory(int64_t Start, uint32_t Count) {
  const int64_t Size = FCompressedStream->Size();
  if (Start < 0 || Start > Size) throw EReadError(u"Central directory lies outside the stream");
  // Every header takes at least 46 bytes: a count the stream cannot hold is damage, and must
  // not size an allocation.
  if (Count > 0x7FFFFFFF || static_cast<uint64_t>(Count) * CentralDirSize > static_cast<uint64_t>(Size - Start))
    throw EReadError(u"Central directory is shorter than its entry count");

  TDirectoryReader Reader(*FCompressedStream, Start);
  CDir.SetCount(static_cast<int32_t>(Count));
  CentralDirOffset = Start;
  for (uint32_t i = 0; i < Count; ++i) {
    const int32_t Index = static_cast<int32_t>(i);
    TDirItem& Item = *CDir.GetItemPtr(Index);
    TByteReader R(Reader.Take(CentralDirSize), CentralDirSize);
    Item.CentralDir = ReadCentralDir(R);
    Item.CompressionMethod = Item.CentralDir.compMethod;
    Item.AWEncryptionAlgorithm = caPkzipClassic;
    const TAWZipCentralDir& D = Item.CentralDir;
    // The name, extra field and comment in one piece: the Unicode Path block in the extra field
    // may decide the name.
    const uint16_t ExtraLength = D.extraLength;
    const uint8_t* Var = Reader.Take(static_cast<size_t>(D.nameLength) + ExtraLength + D.commentLength);
    const uint8_t* Extra = Var + D.nameLength;
    AWString Name;
    if (D.nameLength > 0)
      Name = DecodeEntryName(std::string_view(reinterpret_cast<const char*>(Var), D.nameLength), D.genPurposeFlag,
                             Extra, ExtraLength);
    CDir.SetItemData(Index, Name, std::string_view(reinterpret_cast<const char*>(Extra + ExtraLength), D.commentLength),
                     Extra, ExtraLength);
    InterpretExtraFields(Index);
  }
}

void TAWDirManager::ParseExtraFields(int32_t Index, const uint8_t* Data, uint16_t Length) {
  CDir.GetItemPtr(Index)->SetExtraField(Data, Length);
  InterpretExtraFields(Index);
}

void TAWDirManager::InterpretExtraFields(int32_t Index) {
  TDirItem& Item = *CDir.GetItemPtr(Index);
  Item.bHugeFile = false;
  // Applied after the walk: renaming replaces the storage the walk reads.
  std::optional<AWString> UnicodeName;
  for (const TAWExtraBlockView B : Item.ExtraFields()) {
    const uint16_t ID = B.headerID;
    const uint16_t DataSize = B.dataSize;
    const uint8_t* Block = B.pData;
    if (ID == Zip64ExtraID) {
      TByteReader Z(Block, DataSize);
      TAWZip64ExtendedInfo& X = Item.MutableZip64ExtInfo();
      const TAWZipCentralDir& D = Item.CentralDir;
      if (D.unCompSize == Zip64Marker32 && Z.Remaining() >= 8) X.uncompSize = static_cast<int64_t>(Z.U64());
      if (D.compSize == Zip64Marker32 && Z.Remaining() >= 8) X.compSize = static_cast<int64_t>(Z.U64());
      if (D.relOffsetLH == Zip64Marker32 && Z.Remaining() >= 8) X.relOffsetLH = static_cast<int64_t>(Z.U64());
      if (D.diskNumberStart == Zip64Marker16 && Z.Remaining() >= 4) X.diskNumberStart = Z.U32();
      Item.bHugeFile = true;
    } else if (ID == UnicodeNameExtraID) {
      TUnicodeExtendedInfo Info;
      if (Info.Load(Block, DataSize)) UnicodeName = Info.FName;
    } else if (ID == AESExtraID && Item.CentralDir.extractVersion < 0x4114) {
      // A block shorter than its 7 bytes is ignored.
      if (DataSize >= 7) {
        TByteReader A(Block, DataSize);
        A.Skip(4);
        uint8_t Strength = A.U8();
        uint16_t Method = A.U16();
        if (Strength >= 1 && Strength <= 3) Item.AWEncryptionAlgorithm = static_cast<TAWCryptoAlgorithm>(Strength);
        Item.CompressionMethod = Method;
      }
    }
  }
  if (UnicodeName) CDir.SetItemName(Index, std::move(*UnicodeName));
}

void TAWDirManager::CheckCompressedSizes() {
  int64_t Sum = 0;
  const int64_t Size = FCompressedStream->Size();
  for (int32_t i = 0; i < CDir.Count(); ++i) {
    int64_t S = CDir.GetItemPtr(i)->CompressedSize();
    if (S < 0 || S > Size - Sum) throw EAWException(NativeArchiveDamaged, nullptr);
    Sum += S;
  }
}

std::optional<int64_t> TAWDirManager::FindSignatureForward(TSignatureScanner& Scanner, int64_t Start) {
  return Scanner.Find(Start, LocalFileHeaderSignature, 4);
}

std::optional<int64_t> TAWDirManager::FindNextLocalHeader(TSignatureScanner& Scanner, int64_t From) {
  return Scanner.Find(From, LocalFileHeaderSignature, LocalFileHeaderSize);
}

std::optional<int64_t> TAWDirManager::FindDataDescriptor(TSignatureScanner& Scanner, int64_t From) {
  return Scanner.Find(From, DataDescriptorSignature, 4);
}

// Compares sizes by value: a local header whose size fields hold the Zip64 marker carries
// them in its own Zip64 block, which Zip64 writers do even when the central header needs only
// one of them.
bool TAWDirManager::LocalHeaderMatches(int64_t Q, const TDirItem& Ref) {
  uint8_t B[LocalFileHeaderSize];
  if (!ReadAt(Q, B, LocalFileHeaderSize)) return false;
  TByteReader R(B, LocalFileHeaderSize);
  TAWLocalFileHeader H = ReadLocalFileHeader(R);
  if (H.signature != LocalFileHeaderSignature) return false;
  const int64_t Size = FCompressedStream->Size();
  if (static_cast<int64_t>(H.nameLength) > Size - Q - LocalFileHeaderSize) return false;
  if (Q == 0) return true;
  const TAWZipCentralDir& D = Ref.CentralDir;
  if (H.extractVersion != D.extractVersion || H.compMethod != D.compMethod || H.lastModTime != D.lastModTime ||
      H.lastModDate != D.lastModDate)
    return false;
  int64_t LocalUncomp = H.unCompSize, LocalComp = H.compSize;
  const int64_t ExtraAt = Q + LocalFileHeaderSize + H.nameLength;
  if ((H.unCompSize == Zip64Marker32 || H.compSize == Zip64Marker32) && H.extraLength <= Size - ExtraAt) {
    std::vector<uint8_t> Extra(H.extraLength);
    ReadAt(ExtraAt, Extra.data(), H.extraLength);
    TByteReader X(Extra.data(), Extra.size());
    while (X.Remaining() >= 4) {
      const uint16_t ID = X.U16();
      // The length is read before what remains is measured.
      const uint16_t Declared = X.U16();
      const uint16_t Length = std::min<uint16_t>(Declared, static_cast<uint16_t>(X.Remaining()));
      TByteReader Block(X.Bytes(Length), Length);
      if (ID != Zip64ExtraID) continue;
      if (H.unCompSize == Zip64Marker32 && Block.Remaining() >= 8) LocalUncomp = static_cast<int64_t>(Block.U64());
      if (H.compSize == Zip64Marker32 && Block.Remaining() >= 8) LocalComp = static_cast<int64_t>(Block.U64());
      break;
    }
  }
  // With a data descriptor (flag bit 3) the writer may leave the CRC and sizes zero here;
  // the real values follow the data. Without this, a streamed archive behind a stub is
  // never recognised and its offsets stay wrong.
  const bool Deferred = (H.genPurposeFlag & 0x0008) != 0;
  auto Same = [Deferred](int64_t Local, int64_t Central) { return Local == Central || (Deferred && Local == 0); };
  return Same(H.crc32, D.crc32) && Same(LocalComp, Ref.CompressedSize()) && Same(LocalUncomp, Ref.UncompressedSize());
}

void TAWDirManager::DetectStubSize(int64_t Pos) {
  if (CentralDirEnd.entriesCentralDir == 0) {
    StubSize = Pos;
    return;
  }
  if (CDir.Count() == 0) return;
  const TDirItem& Ref = *CDir.GetItemPtr(0);
  int64_t Start = std::max<int64_t>(Ref.LocalHeaderOffset(), 0);
  const int64_t Size = FCompressedStream->Size();
  TSignatureScanner Scanner(*FCompressedStream, SignatureChunk);
  while (Start < Size) {
    std::optional<int64_t> At = FindSignatureForward(Scanner, Start);
    if (!At) return;
    if (LocalHeaderMatches(*At, Ref)) {
      StubSize = *At;
      return;
    }
    Start = *At + 1;
  }
}

// The offsets were counted from the archive's own start when the first entry with data
// lies below the stub. An entry whose header is right where its offset says (and not one
// stub length further on) proves the offsets already count from the file's start, which
// happens when the directory lists that entry after one that is later in the file.
bool TAWDirManager::NeedsStubOffset() {
  for (int32_t i = 0; i < CDir.Count(); ++i) {
    const TDirItem& Item = *CDir.GetItemPtr(i);
    if (Item.CentralDir.compSize == 0) continue;
    const int64_t Offset = Item.LocalHeaderOffset();
    if (Offset >= StubSize) return false;
    if (LocalHeaderMatches(Offset, Item) && !LocalHeaderMatches(Offset + StubSize, Item)) return false;
    return true;
  }
  return false;
}

void TAWDirManager::RebuildDirectory() {
  CDir.Clear();
  if (Spanning() != smNone) throw EAWException(NativeRebuildOfVolume, nullptr);
  Recovered = true;
  const int64_t Size = FCompressedStream->Size();
  TSignatureScanner Headers(*FCompressedStream, LocalHeaderChunk);
  TSignatureScanner Descriptors(*FCompressedStream, LocalHeaderChunk);
  std::optional<int64_t> Pos = FindNextLocalHeader(Headers, 0);
  if (!Pos) throw EAWException(NativeNotAnArchive, nullptr);

  // Data descriptor searches only move forward, so one found descriptor serves every
  // header before it (keeps a file full of headers from being scanned once per header).
  std::optional<int64_t> Descriptor;
  int64_t DescriptorFrom = -1;
  std::vector<std::pair<int32_t, int64_t>> Undescribed;  // entry, where its data starts
  bool NoMoreDescriptors = false;

  while (Pos) {
    uint8_t B[LocalFileHeaderSize];
    ReadAt(*Pos, B, LocalFileHeaderSize);
    TByteReader R(B, LocalFileHeaderSize);
    const TAWLocalFileHeader H = ReadLocalFileHeader(R);
    if (static_cast<int64_t>(H.compSize) < Size && H.extraLength <= 260) {
      const int32_t Index = CDir.Count();
      CDir.SetCount(Index + 1);
      TDirItem& Item = *CDir.GetItemPtr(Index);
      Item = TDirItem();
      TAWZipCentralDir& D = Item.CentralDir;
      D.signature = H.signature;
      D.versionMadeBy = D.extractVersion = H.extractVersion;
      D.genPurposeFlag = H.genPurposeFlag;
      D.compMethod = H.compMethod;
      D.lastModTime = H.lastModTime;
      D.lastModDate = H.lastModDate;
      D.crc32 = H.crc32;
      D.compSize = H.compSize;
      D.unCompSize = H.unCompSize;
      D.nameLength = H.nameLength;
      D.extraLength = H.extraLength;
      D.relOffsetLH = static_cast<uint32_t>(*Pos);
      Item.CompressionMethod = H.compMethod;

      std::string NameBytes;
      const int64_t NameAt = *Pos + LocalFileHeaderSize;
      if (H.nameLength <= Size - NameAt) {
        NameBytes.resize(H.nameLength);
        ReadAt(NameAt, NameBytes.data(), H.nameLength);
      }
      const int64_t ExtraAt = NameAt + H.nameLength;
      std::vector<uint8_t> Extra;
      if (H.extraLength > 0 && H.extraLength <= Size - ExtraAt) {
        Extra.resize(H.extraLength);
        ReadAt(ExtraAt, Extra.data(), H.extraLength);
      }
      // Decoded as the directory's names are, with the local header's flags and extra field.
      AWString Name;
      if (!NameBytes.empty()) Name = DecodeEntryName(NameBytes, H.genPurposeFlag, Extra.data(), Extra.size());
      // Only a name ending in "/" makes a zero-length entry a folder: an empty file stays a
      // file.
      const bool Folder = H.unCompSize == 0 && (H.genPurposeFlag & gpfDataDescriptor) == 0 && !Name.empty() &&
                          Name.back() == u'/';
      D.externalAttr = Folder ? 0x10 : 0x20;
      CDir.SetItemData(Index, Name, {}, Extra.data(), Extra.size());
      InterpretExtraFields(Index);

      bool Described = false;
      if ((H.genPurposeFlag & gpfDataDescriptor) != 0 && !NoMoreDescriptors) {
        if (!Descriptor || *Descriptor < *Pos) {
          if (DescriptorFrom < *Pos) {
            Descriptor = FindDataDescriptor(Descriptors, *Pos);
            DescriptorFrom = *Pos;
            if (!Descriptor) NoMoreDescriptors = true;
          }
        }
        uint8_t DD[DataDescriptorSize];
        if (Descriptor && *Descriptor >= *Pos && ReadAt(*Descriptor, DD, DataDescriptorSize)) {
          TByteReader DR(DD, DataDescriptorSize);
          TAWDataDescriptor Desc = ReadDataDescriptor(DR);
          TDirItem& Same = *CDir.GetItemPtr(Index);
          Same.CentralDir.crc32 = Desc.crc32;
          Same.CentralDir.compSize = Desc.compSize;
          Same.CentralDir.unCompSize = Desc.unCompSize;
          Described = true;
        }
      }
      if ((H.genPurposeFlag & gpfDataDescriptor) != 0 && !Described)
        Undescribed.emplace_back(Index, ExtraAt + H.extraLength);
    }
    Pos = FindNextLocalHeader(Headers, *Pos + 4);
  }
  // Data whose descriptor never came must not pass for an empty file: it runs to the next
  // local header (or the end of the file, which then ends inside it), and its size and CRC stay
  // unknown (0), so reading it fails.
  for (const auto& [Index, DataAt] : Undescribed) {
    const bool Last = Index + 1 == CDir.Count();
    const int64_t End = Last ? Size : CDir.GetItemPtr(Index + 1)->LocalHeaderOffset();
    TDirItem& Item = *CDir.GetItemPtr(Index);
    Item.CentralDir.compSize = static_cast<uint32_t>(std::clamp<int64_t>(End - DataAt, 0, Zip64Marker32 - 1));
    Item.CentralDir.crc32 = Item.CentralDir.unCompSize = 0;
    if (Last && Item.CentralDir.compSize > 0) FCutEntry = Item.Name();
  }
  CentralDirOffset = Size;
}

}  // namespace arkwell
