// ReadArchiveLayout and CheckLocalHeaders: the end records, the directory walked by its byte
// size, and the local headers it points at, each checked before anything is trusted.
#include "engine/container/archive_layout.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// The end record, its comment of up to 65 535 bytes, and the Zip64 records in front of it.
constexpr int64_t EndSearchWindow = CentralDirEndSize + 0xFFFF;
// Candidates fully tried before giving up: a comment holding many fake end records must not
// make the search walk the directory once for each.
constexpr int MaxCandidatesTried = 16;

// A layout problem, before it becomes an exception: which candidate end record it belongs to
// matters for choosing what to report.
struct TLayoutError {
  int32_t Native;
  std::string Reason;
};

std::string Num(int64_t V) { return std::to_string(V); }

// A name from the archive, quoted for a message: control characters cannot reach the terminal.
std::string Printable(std::string_view Name) {
  std::string S = "\"";
  for (const char C : Name) S += (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) ? '?' : C;
  return S + "\"";
}

bool SignatureAt(const uint8_t* B, uint32_t Signature) {
  return static_cast<uint32_t>(B[0] | B[1] << 8 | B[2] << 16) == (Signature & 0xFFFFFF) && B[3] == (Signature >> 24);
}

class TLayoutReader {
 public:
  TLayoutReader(TStream& Stream, bool AllowCountDisagreement)
      : FStream(Stream), FSize(Stream.Size()), FAllowCountDisagreement(AllowCountDisagreement) {}

  // The layout for the end record at EndAt, or why it does not hold.
  std::optional<TLayoutError> TryEndRecord(int64_t EndAt, TArchiveLayout& L) {
    L = TArchiveLayout();
    L.StreamSize = FSize;
    L.EndAt = EndAt;
    uint8_t B[CentralDirEndSize];
    ReadAt(EndAt, B, sizeof B);
    TByteReader R(B, sizeof B);
    L.End = ReadCentralDirEnd(R);
    if (auto E = ReadZip64Records(L)) return E;

    const bool Z = L.HasZip64();
    const uint32_t Disk = Z && L.End.diskNumber == Zip64Marker16 ? L.Zip64End.diskNumber : L.End.diskNumber;
    const uint32_t StartDisk =
        Z && L.End.startDiskNumber == Zip64Marker16 ? L.Zip64End.startDiskNumber : L.End.startDiskNumber;
    if (Disk != 0 || StartDisk != 0 || (Z && L.Zip64Locator.totalNumberOfDisks > 1))
      return TLayoutError{NativeVolumeUnavailable, "it is one part of a multi-volume archive; join the parts into one file first"};

    int64_t DirSize, Count;
    if (Z) {
      DirSize = L.Zip64End.centralDirSize;
      L.DirOffset = L.Zip64End.offsetStartDir;
      Count = L.Zip64End.entriesCentralDir;
      if (L.End.offsetStartDir != Zip64Marker32 && L.End.offsetStartDir != L.DirOffset)
        return Damaged("the end record and the Zip64 end record give different directory offsets (" +
                       Num(L.End.offsetStartDir) + " and " + Num(L.DirOffset) + ")");
      if (L.Zip64End.entriesOnDisk != Count)
        return Damaged("the Zip64 end record counts " + Num(L.Zip64End.entriesOnDisk) + " entries on this disk but " +
                       Num(Count) + " in all");
    } else {
      if (L.End.centralDirSize == Zip64Marker32 || L.End.offsetStartDir == Zip64Marker32)
        return Damaged("the end record points to Zip64 end records that are not there");
      DirSize = L.End.centralDirSize;
      L.DirOffset = L.End.offsetStartDir;
      Count = -1;  // 16 bits cannot tell: checked against the walk below
    }
    const int64_t DirEnd = Z ? L.Zip64EndAt : EndAt;
    if (DirSize < 0 || DirSize > DirEnd)
      return Damaged("its directory of " + Num(DirSize) + " bytes is larger than what precedes its end record: the start of the file is missing");
    if (DirSize > 0xFFFFFFFFLL) return Damaged("its directory is larger than 4 GiB");
    L.DirAt = DirEnd - DirSize;
    if (L.DirOffset < 0 || L.Prefix() < 0)
      return Damaged("its directory is recorded at byte " + Num(L.DirOffset) + " but lies at byte " + Num(L.DirAt) +
                     ": bytes are missing in front of it");

    L.Directory.resize(static_cast<size_t>(DirSize));
    ReadAt(L.DirAt, L.Directory.data(), DirSize);
    if (auto E = WalkDirectory(L)) return E;

    const int64_t Walked = static_cast<int64_t>(L.Entries.size());
    std::string Disagreement;
    if (Z) {
      if (Count != Walked)
        Disagreement = "the Zip64 end record counts " + Num(Count) + " entries but the directory holds " + Num(Walked);
    } else {
      // Writers that did not switch to Zip64 for more than 65 535 entries keep the count's
      // low 16 bits, or its largest value; the walk is what counts.
      const auto Fits = [Walked](uint16_t C) { return C == (Walked & 0xFFFF) || (C == 0xFFFF && Walked >= 0xFFFF); };
      if (!Fits(L.End.entriesCentralDir) || !Fits(L.End.entriesOnDisk))
        Disagreement = "the end record counts " + Num(L.End.entriesCentralDir) + " entries but the directory holds " +
                       Num(Walked);
    }
    if (!Disagreement.empty()) {
      if (!FAllowCountDisagreement) return Damaged(Disagreement);
      L.CountDisagreement = Disagreement;
    }
    return std::nullopt;
  }

 private:
  static TLayoutError Damaged(std::string Reason) { return TLayoutError{NativeArchiveDamaged, std::move(Reason)}; }

  void ReadAt(int64_t At, void* Buffer, int64_t Count) {
    FStream.SetPosition(At);
    FStream.ReadBuffer(Buffer, Count);
  }

  // The locator right before the end record, and the Zip64 end record it points at. The
  // locator's offset does not count a stub put in front without moving the offsets, so the
  // record is also looked for right before the locator.
  std::optional<TLayoutError> ReadZip64Records(TArchiveLayout& L) {
    if (L.EndAt < Zip64CentralDirEndLocatorSize) return std::nullopt;
    uint8_t B[Zip64CentralDirEndSize];
    const int64_t LocatorAt = L.EndAt - Zip64CentralDirEndLocatorSize;
    ReadAt(LocatorAt, B, Zip64CentralDirEndLocatorSize);
    if (!SignatureAt(B, Zip64CentralDirEndLocatorSignature)) return std::nullopt;
    TByteReader LR(B, Zip64CentralDirEndLocatorSize);
    L.Zip64Locator = ReadZip64CentralDirEndLocator(LR);
    L.Zip64LocatorAt = LocatorAt;

    auto TryAt = [&](int64_t At) {
      if (At < 0 || At > LocatorAt - Zip64CentralDirEndSize) return false;
      ReadAt(At, B, Zip64CentralDirEndSize);
      if (!SignatureAt(B, Zip64CentralDirEndSignature)) return false;
      TByteReader R(B, Zip64CentralDirEndSize);
      TAWZip64CentralDirEnd Record = ReadZip64CentralDirEnd(R);
      // The record's size field counts what follows it: it must end exactly at the locator.
      if (Record.centralDirEndSize < 44 || Record.centralDirEndSize > static_cast<uint64_t>(LocatorAt - At - 12) ||
          At + 12 + static_cast<int64_t>(Record.centralDirEndSize) != LocatorAt)
        return false;
      L.Zip64End = Record;
      L.Zip64EndAt = At;
      return true;
    };
    if (TryAt(L.Zip64Locator.offsetStartDirEnd) || TryAt(LocatorAt - Zip64CentralDirEndSize)) return std::nullopt;
    return Damaged("its Zip64 end record is missing or damaged");
  }

  // Walks the central headers to the directory's recorded size, noting where each keeps its
  // local-header offset.
  std::optional<TLayoutError> WalkDirectory(TArchiveLayout& L) {
    const size_t Size = L.Directory.size();
    const uint8_t* D = L.Directory.data();
    size_t At = 0;
    // Every header takes at least 46 bytes: no more places than that can be needed.
    L.Entries.reserve(Size / CentralDirSize);
    while (At < Size) {
      // Built only for a message: a string per entry would cost more than the walk itself.
      const auto Which = [&] { return "central header " + Num(static_cast<int64_t>(L.Entries.size()) + 1); };
      if (Size - At < CentralDirSize) return Damaged(Which() + " is cut short by the end of the directory");
      const uint8_t* R = D + At;
      TAWZipCentralDir H;  // only the fields the walk needs
      H.signature = U32At(R, 0);
      H.compSize = U32At(R, 20);
      H.unCompSize = U32At(R, 24);
      H.nameLength = U16At(R, 28);
      H.extraLength = U16At(R, 30);
      H.commentLength = U16At(R, 32);
      H.relOffsetLH = U32At(R, 42);
      if (H.signature != CentralDirSignature)
        return Damaged(Which() + " (byte " + Num(L.DirAt + static_cast<int64_t>(At)) + ") has no central header signature");
      const size_t Length = CentralDirSize + size_t{H.nameLength} + H.extraLength + H.commentLength;
      if (Size - At < Length) return Damaged(Which() + " is cut short by the end of the directory");

      TCentralRecordPlace P;
      P.At = static_cast<uint32_t>(At);
      P.OffsetFieldAt = static_cast<uint32_t>(At + 42);
      P.LocalOffset = H.relOffsetLH;
      if (H.relOffsetLH == Zip64Marker32) {
        // The Zip64 block keeps only the values whose fields hold the marker, in this order.
        const size_t Slot = 8 * ((H.unCompSize == Zip64Marker32) + (H.compSize == Zip64Marker32));
        const std::optional<size_t> Block = FindZip64Block(D + At + CentralDirSize + H.nameLength, H.extraLength);
        const size_t BlockAt = At + CentralDirSize + H.nameLength + Block.value_or(0);
        if (!Block || U16At(D, BlockAt + 2) < Slot + 8)
          return Damaged(Which() + " keeps its offset in a Zip64 block that does not hold it");
        P.Zip64Offset = true;
        P.OffsetFieldAt = static_cast<uint32_t>(BlockAt + 4 + Slot);
        TByteReader O(D + P.OffsetFieldAt, 8);
        const uint64_t V = O.U64();
        if (V > static_cast<uint64_t>(INT64_MAX)) return Damaged(Which() + " has an offset beyond any file");
        P.LocalOffset = static_cast<int64_t>(V);
      }
      // An offset at or past the directory cannot be a local header's (and is kept far from
      // any overflow when a prefix is added to it).
      if (P.LocalOffset >= L.DirOffset)
        return Damaged(Which() + " has a local header offset (" + Num(P.LocalOffset) + ") at or past the directory");
      L.Entries.push_back(P);
      At += Length;
    }
    return std::nullopt;
  }

  static uint16_t U16At(const uint8_t* D, size_t At) { return static_cast<uint16_t>(D[At] | D[At + 1] << 8); }
  static uint32_t U32At(const uint8_t* D, size_t At) {
    return static_cast<uint32_t>(D[At]) | static_cast<uint32_t>(D[At + 1]) << 8 | static_cast<uint32_t>(D[At + 2]) << 16 |
           static_cast<uint32_t>(D[At + 3]) << 24;
  }

  // Where the Zip64 block starts inside an extra field of Length bytes, when it is whole.
  static std::optional<size_t> FindZip64Block(const uint8_t* Extra, size_t Length) {
    size_t At = 0;
    while (Length - At >= 4) {
      const uint16_t ID = U16At(Extra, At);
      const size_t DataSize = U16At(Extra, At + 2);
      if (Length - At - 4 < DataSize) return std::nullopt;
      if (ID == Zip64ExtraID) return At;
      At += 4 + DataSize;
    }
    return std::nullopt;
  }

  TStream& FStream;
  int64_t FSize;
  bool FAllowCountDisagreement;
};

// The reason, after the stream's name when it has one.
AWString Explain(TStream& Stream, const std::string& Reason) {
  const AWString Name = Stream.Name();
  return (Name.empty() ? AWString() : u"\"" + Name + u"\": ") + Utf8ToUtf16(Reason) + u".";
}

// Replaces the sizes that hold the Zip64 marker with the values of the Zip64 block in Extra,
// which keeps only the marked ones, uncompressed first.
void ReadZip64Sizes(const uint8_t* Extra, size_t Length, int64_t& Uncomp, int64_t& Comp) {
  if (Uncomp != Zip64Marker32 && Comp != Zip64Marker32) return;
  TByteReader X(Extra, Length);
  while (X.Remaining() >= 4) {
    const uint16_t ID = X.U16();
    const uint16_t Declared = X.U16();  // read before what remains is measured
    const size_t Size = std::min<size_t>(Declared, X.Remaining());
    TByteReader Z(X.Bytes(Size), Size);
    if (ID != Zip64ExtraID) continue;
    if (Uncomp == Zip64Marker32 && Z.Remaining() >= 8) Uncomp = static_cast<int64_t>(Z.U64());
    if (Comp == Zip64Marker32 && Z.Remaining() >= 8) Comp = static_cast<int64_t>(Z.U64());
    return;
  }
}

[[noreturn]] void Raise(TStream& Stream, const TLayoutError& E, const TComponent* Component) {
  throw EAWException(E.Native, Component, Explain(Stream, E.Reason));
}

}  // namespace

int64_t TArchiveLayout::FirstRecordAt() const {
  int64_t First = DirAt;
  for (const TCentralRecordPlace& P : Entries) First = std::min(First, P.LocalOffset + Prefix());
  return First;
}

TAWZipCentralDir TArchiveLayout::CentralHeader(size_t I) const {
  TByteReader R(Directory.data() + Entries[I].At, CentralDirSize);
  return ReadCentralDir(R);
}

std::string_view TArchiveLayout::NameBytes(size_t I) const {
  const TAWZipCentralDir H = CentralHeader(I);
  return {reinterpret_cast<const char*>(Directory.data()) + Entries[I].At + CentralDirSize, H.nameLength};
}

// The end record is looked for in the last 65 557 bytes. A comment may itself hold the
// record's signature, even a whole fake record; so of the candidates whose comment ends
// exactly at the end of the stream, the first in the stream that leads to a sound directory
// wins (a fake lies inside the real record's comment, after it). Failing that, bytes follow
// the archive, and the last candidate that leads to a sound directory wins.
TLayoutResult TryReadArchiveLayout(TStream& Stream, bool AllowCountDisagreement) {
  TLayoutResult Result;
  const int64_t Size = Stream.Size();
  const int64_t Window = std::min(Size, EndSearchWindow);
  std::vector<uint8_t> Tail(static_cast<size_t>(Window));
  const int64_t Base = Size - Window;
  Stream.SetPosition(Base);
  Stream.ReadBuffer(Tail.data(), Window);

  std::vector<int64_t> ExactEnd, Others;  // both last in the stream first, for now
  for (int64_t I = Window - CentralDirEndSize; I >= 0; --I) {
    const uint8_t* B = Tail.data() + I;
    if (!SignatureAt(B, CentralDirEndSignature)) continue;
    const int64_t CommentLength = B[20] | B[21] << 8;
    (Base + I + CentralDirEndSize + CommentLength == Size ? ExactEnd : Others).push_back(Base + I);
  }
  std::reverse(ExactEnd.begin(), ExactEnd.end());
  if (ExactEnd.empty() && Others.empty()) {
    Result.Native = NativeNotAnArchive;
    Result.Reason =
        "there is no end of central directory record: it is not a ZIP archive, or its end is missing (an incomplete "
        "download or copy)";
    return Result;
  }

  TLayoutReader Reader(Stream, AllowCountDisagreement);
  TArchiveLayout Layout;
  std::optional<TLayoutError> FirstError;
  int Tried = 0;
  for (const std::vector<int64_t>* List : {&ExactEnd, &Others}) {
    for (const int64_t At : *List) {
      if (++Tried > MaxCandidatesTried) break;
      std::optional<TLayoutError> E = Reader.TryEndRecord(At, Layout);
      if (!E) {
        Result.Layout = std::move(Layout);
        return Result;
      }
      if (!FirstError) FirstError = E;
    }
  }
  Result.Native = FirstError->Native;
  Result.Reason = FirstError->Reason;
  return Result;
}

TArchiveLayout ReadArchiveLayout(TStream& Stream, const TComponent* Component) {
  TLayoutResult R = TryReadArchiveLayout(Stream, false);
  if (!R.Layout) Raise(Stream, {R.Native, R.Reason}, Component);
  return std::move(*R.Layout);
}

void CheckLocalHeaders(TStream& Stream, const TArchiveLayout& Layout, const TComponent* Component) {
  std::vector<uint8_t> B;
  for (size_t I = 0; I < Layout.Entries.size(); ++I) {
    const TAWZipCentralDir C = Layout.CentralHeader(I);
    const int64_t At = Layout.Entries[I].LocalOffset + Layout.Prefix();
    auto Fail = [&](const std::string& What) {
      throw EAWException(NativeArchiveDamaged, Component,
                         Explain(Stream, "the local header of entry " + Num(static_cast<int64_t>(I) + 1) + " (" +
                                             Printable(Layout.NameBytes(I)) + ") at byte " + Num(At) + " " + What));
    };
    if (At < 0 || At > Layout.DirAt - LocalFileHeaderSize) Fail("lies outside the archive's data");
    B.resize(LocalFileHeaderSize);
    Stream.SetPosition(At);
    Stream.ReadBuffer(B.data(), LocalFileHeaderSize);
    TByteReader R(B.data(), LocalFileHeaderSize);
    const TAWLocalFileHeader H = ReadLocalFileHeader(R);
    if (H.signature != LocalFileHeaderSignature) Fail("is not there");
    const int64_t DataAt = At + LocalFileHeaderSize + H.nameLength + H.extraLength;
    if (DataAt > Layout.DirAt) Fail("runs into the directory");
    B.resize(size_t{H.nameLength} + H.extraLength);
    Stream.ReadBuffer(B.data(), static_cast<int64_t>(B.size()));
    if (std::string_view(reinterpret_cast<const char*>(B.data()), H.nameLength) != Layout.NameBytes(I))
      Fail("holds another name");
    if (H.compMethod != C.compMethod) Fail("gives another method");
    if ((H.genPurposeFlag & gpfEncrypted) != (C.genPurposeFlag & gpfEncrypted)) Fail("disagrees on encryption");

    // The sizes of both headers, with the Zip64 values where their fields hold the marker.
    int64_t CompSize = C.compSize, UncompSize = C.unCompSize;
    ReadZip64Sizes(Layout.Directory.data() + Layout.Entries[I].At + CentralDirSize + C.nameLength, C.extraLength,
                   UncompSize, CompSize);
    int64_t LocalComp = H.compSize, LocalUncomp = H.unCompSize;
    ReadZip64Sizes(B.data() + H.nameLength, H.extraLength, LocalUncomp, LocalComp);
    // With a data descriptor the writer may leave these zero here: the values follow the data.
    const bool Deferred = (H.genPurposeFlag & gpfDataDescriptor) != 0;
    auto Same = [Deferred](int64_t Local, int64_t Central) { return Local == Central || (Deferred && Local == 0); };
    if (!Same(H.crc32, C.crc32)) Fail("gives another CRC");
    if (!Same(LocalComp, CompSize) || !Same(LocalUncomp, UncompSize)) Fail("gives other sizes");
    if (CompSize < 0 || CompSize > Layout.DirAt - DataAt) Fail("has data that runs into the directory");
  }
}

bool CarriesStub(TStream& Stream, const TArchiveLayout& Layout) {
  const int64_t First = Layout.FirstRecordAt();
  if (First == 0) return false;
  if (First != 4 || Layout.Prefix() != 0) return true;
  uint8_t B[4];
  Stream.SetPosition(0);
  Stream.ReadBuffer(B, 4);
  const bool Spanning = B[0] == 'P' && B[1] == 'K' && ((B[2] == 7 && B[3] == 8) || (B[2] == '0' && B[3] == '0'));
  return !Spanning;
}

}  // namespace arkwell
