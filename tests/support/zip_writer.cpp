// TZipBuilder: lays out local entries, the central directory and the end records byte by byte.
#include "tests/support/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace arkwell::test {

namespace {

// Record signatures of the ZIP format, written little-endian: local header, central header, data
// descriptor, Zip64 end record, Zip64 end locator and end of central directory.
constexpr uint32_t LocalSig = 0x04034B50;
constexpr uint32_t CentralSig = 0x02014B50;
constexpr uint32_t DescriptorSig = 0x08074B50;
constexpr uint32_t Zip64EndSig = 0x06064B50;
constexpr uint32_t LocatorSig = 0x07064B50;
constexpr uint32_t EndSig = 0x06054B50;
// Written into a 32-bit size or offset field to say that the real value is held in a Zip64 block
// or record.
constexpr uint32_t Marker32 = 0xFFFFFFFF;

// Appends V low byte first, because every ZIP field is little-endian; Put32 and Put64 do the same
// over 4 and 8 bytes.
void Put16(std::string& Out, uint16_t V) {
  Out.push_back(static_cast<char>(V & 0xFF));
  Out.push_back(static_cast<char>(V >> 8));
}

void Put32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
}

void Put64(std::string& Out, uint64_t V) {
  for (int I = 0; I < 8; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
}

// Throws std::invalid_argument naming What instead of letting a length wrap in a 2-byte field,
// where a 70000-byte name would be written as 4464.
uint16_t Length16(size_t N, const char* What) {
  if (N > 0xFFFF) throw std::invalid_argument(std::string(What) + " longer than 65535 bytes");
  return static_cast<uint16_t>(N);
}

// Low 32 bits of a value the test has chosen to write without Zip64.
uint32_t Low32(uint64_t V) { return static_cast<uint32_t>(V & 0xFFFFFFFF); }

// What Build() computes per entry before writing the central directory.
struct TWritten {
  uint32_t Crc = 0;
  uint64_t UncompSize = 0;
  uint64_t CompSize = 0;
  uint64_t LocalOffset = 0;  // file-absolute
  uint16_t Method = 0;
  uint16_t ExtractVersion = 20;
};

// Method 8 is used only when Deflate is set and Method was left at 0. Any nonzero Method wins, so
// Deflate with Method 12 writes deflated bytes under method 12.
uint16_t EffectiveMethod(const TZipEntry& E) {
  return (E.Deflate && E.Method == 0) ? uint16_t{8} : E.Method;
}

// dkAuto resolves from flag bit 3 (0x0008): the bit set gives a signed descriptor and the bit
// clear gives none. An explicit kind is kept even when it disagrees with the flag.
TDescriptorKind EffectiveDescriptor(const TZipEntry& E) {
  if (E.Descriptor != TDescriptorKind::dkAuto) return E.Descriptor;
  return (E.Flags & 0x0008) ? TDescriptorKind::dkSigned : TDescriptorKind::dkNone;
}

}  // namespace

// ---- Extra blocks ----

std::string ExtraBlock(uint16_t HeaderID, const std::string& Data,
                       std::optional<uint16_t> SizeOverride) {
  std::string Out;
  Out.reserve(4 + Data.size());
  Put16(Out, HeaderID);
  // SizeOverride lets the declared size differ from the data actually appended, and it skips the
  // 65535 check.
  Put16(Out, SizeOverride ? *SizeOverride : Length16(Data.size(), "extra block data"));
  Out += Data;
  return Out;
}

std::string Zip64Block(const TZip64Values& Values) {
  std::string Data;
  if (Values.UncompSize) Put64(Data, *Values.UncompSize);
  if (Values.CompSize) Put64(Data, *Values.CompSize);
  if (Values.RelOffsetLH) Put64(Data, *Values.RelOffsetLH);
  if (Values.DiskNumberStart) Put32(Data, *Values.DiskNumberStart);
  // TruncateTo can only shorten. For example, sizes alone make 16 bytes, and TruncateTo 12 keeps
  // 12 of them; a value at or above the length leaves the data whole.
  if (Values.TruncateTo && *Values.TruncateTo < Data.size()) Data.resize(*Values.TruncateTo);
  return ExtraBlock(0x0001, Data);
}

std::string UnicodePathBlock(const std::string& HeaderName, const std::string& Utf8Name) {
  std::string Data;
  // Version byte 1, followed by the CRC-32 of the header name that this block replaces.
  Data.push_back(1);
  Put32(Data, Crc32Of(HeaderName));
  Data += Utf8Name;
  return ExtraBlock(0x7075, Data);
}

std::string UnicodeNameBlock(const AWString& Name, uint32_t Signature,
                             std::optional<uint32_t> CountOverride) {
  std::string Data;
  Put32(Data, Signature);
  // The default count is in UTF-16 units, so a surrogate pair counts as 2.
  Put32(Data, CountOverride ? *CountOverride : static_cast<uint32_t>(Name.size()));
  for (char16_t C : Name) Put16(Data, static_cast<uint16_t>(C));
  return ExtraBlock(0x554E, Data);
}

std::string AesBlock(uint16_t VendorVersion, uint8_t Strength, uint16_t ActualMethod) {
  std::string Data;
  Put16(Data, VendorVersion);
  Data += "AE";
  Data.push_back(static_cast<char>(Strength));
  Put16(Data, ActualMethod);
  return ExtraBlock(0x9901, Data);
}

// ---- Helpers ----

std::string DeflateRaw(const std::string& Data) {
  // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
  z_stream Z{};
  // Negative window bits: raw deflate, as ZIP stores it.
  if (deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives worst-case room, so one deflate call with Z_FINISH can finish the stream;
  // the string is then cut down to total_out.
  std::string Out(deflateBound(&Z, static_cast<uLong>(Data.size())), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.avail_in = static_cast<uInt>(Data.size());
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  const int Rc = deflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  // deflateEnd runs before the result is checked, so the stream's memory is also released when
  // deflate fails.
  deflateEnd(&Z);
  if (Rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return Out;
}

std::string StoredBlocks(const std::string& Data) {
  std::string Raw;
  size_t Done = 0;
  // A do-while loop is used so that empty Data still produces one final block of length 0, which
  // is a valid deflate stream.
  do {
    const size_t N = std::min(StoredBlockData, Data.size() - Done);
    // The final-block byte is 1 only on the block that reaches the end. For example, 70000 bytes
    // give a 65535-byte block marked 0, then a 4465-byte block marked 1 whose header sits at 65540
    // = StoredBlockStep.
    Raw.push_back(static_cast<char>(Done + N == Data.size() ? 1 : 0));
    Put16(Raw, static_cast<uint16_t>(N));
    // LEN is followed by NLEN, its ones' complement, both cut to 16 bits.
    Put16(Raw, static_cast<uint16_t>(~N));
    Raw += Data.substr(Done, N);
    Done += N;
  } while (Done < Data.size());
  return Raw;
}

uint32_t Crc32Of(const std::string& Data) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
}

uint16_t DosTimeOf(int Hour, int Minute, int Second) {
  // Hours go in bits 11-15, minutes in bits 5-10 and halved seconds in bits 0-4, so an odd second
  // rounds down. 12:00:00 gives 12 * 2048 = 0x6000. Nothing is range-checked.
  return static_cast<uint16_t>(Hour * 2048 + Minute * 32 + Second / 2);
}

uint16_t DosDateOf(int Year, int Month, int Day) {
  // Years counted from 1980 go in bits 9-15, the month in bits 5-8 and the day in bits 0-4.
  // 2024-01-01 gives 44 * 512 + 32 + 1 = 0x5821.
  return static_cast<uint16_t>((Year - 1980) * 512 + Month * 32 + Day);
}

std::string EndRecordBytes(uint16_t DiskNumber, uint16_t StartDiskNumber,
                           uint16_t EntriesOnDisk, uint16_t EntriesCentralDir,
                           uint32_t CentralDirSize, uint32_t OffsetStartDir,
                           uint16_t CommentLength) {
  // Produces the 22-byte record without any comment bytes. CommentLength is written as given, so
  // it does not have to match whatever is appended after it.
  std::string Out;
  Put32(Out, EndSig);
  Put16(Out, DiskNumber);
  Put16(Out, StartDiskNumber);
  Put16(Out, EntriesOnDisk);
  Put16(Out, EntriesCentralDir);
  Put32(Out, CentralDirSize);
  Put32(Out, OffsetStartDir);
  Put16(Out, CommentLength);
  return Out;
}

// ---- Builder ----

TZipBuilder& TZipBuilder::Add(TZipEntry Entry) {
  // Entries are stored by value, and Build() lays them out in the order they were added.
  FEntries.push_back(std::move(Entry));
  return *this;
}

TZipBuilder& TZipBuilder::AddStored(const std::string& Name, const std::string& Data) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  return Add(std::move(E));
}

TZipBuilder& TZipBuilder::AddDeflated(const std::string& Name, const std::string& Data) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Deflate = true;
  return Add(std::move(E));
}

TZipBuilder& TZipBuilder::AddFolder(const std::string& Name) {
  TZipEntry E;
  E.Name = Name;
  // Directory attribute; the entry has no data, so its CRC and both sizes come out 0.
  E.ExternalAttr = 0x10;
  return Add(std::move(E));
}

TZipBuilder& TZipBuilder::Reserve(size_t Count) {
  FEntries.reserve(Count);
  return *this;
}

TZipBuilder& TZipBuilder::SetOptions(const TArchiveOptions& Options) {
  FOptions = Options;
  return *this;
}

// Replaces only Prefix and OffsetsFromFileStart; every other option already set is kept.
TZipBuilder& TZipBuilder::SetPrefix(const std::string& Prefix, bool OffsetsFromFileStart) {
  FOptions.Prefix = Prefix;
  FOptions.OffsetsFromFileStart = OffsetsFromFileStart;
  return *this;
}

TZipBuilder& TZipBuilder::SetComment(const std::string& Comment) {
  FOptions.Comment = Comment;
  return *this;
}

std::string TZipBuilder::Build() {
  const TArchiveOptions& O = FOptions;
  // The layout is reset on each call, so it only ever describes the most recent output. Entries
  // and options are read but never changed.
  FLayout = TZipLayout{};
  // Stored offsets are file-absolute minus Base.
  const uint64_t Base = O.OffsetsFromFileStart ? 0 : O.Prefix.size();

  std::string Out;
  // Names are counted twice, once for the local header and once for the central header, plus about
  // 140 bytes of fixed fields per entry. The estimate is only a reserve hint.
  size_t Estimate = O.Prefix.size() + O.Comment.size() + O.Trailer.size() + 200;
  for (const TZipEntry& E : FEntries) {
    Estimate += 2 * E.Name.size() + E.Data.size() + E.LocalExtra.size() + E.CentralExtra.size() +
                E.Comment.size() + 140;
  }
  Out.reserve(Estimate);
  Out += O.Prefix;

  // Carries each entry's CRC, sizes, method and offset from the local pass over to the central
  // pass.
  std::vector<TWritten> Written(FEntries.size());
  FLayout.LocalHeaderOffsets.reserve(FEntries.size());

  // Local headers and data.
  for (size_t I = 0; I < FEntries.size(); ++I) {
    const TZipEntry& E = FEntries[I];
    TWritten& W = Written[I];
    std::string Compressed;
    const std::string* Payload = &E.Data;
    // A given Payload is written exactly as it is and takes precedence over Deflate. The CRC and
    // uncompressed size still come from Data, so an encrypted or damaged payload still gets the
    // headers of its plain content.
    if (E.Payload) {
      Payload = &*E.Payload;
    } else if (E.Deflate) {
      Compressed = DeflateRaw(E.Data);
      Payload = &Compressed;
    }
    W.Crc = Crc32Of(E.Data);
    W.UncompSize = E.Data.size();
    W.CompSize = Payload->size();
    W.LocalOffset = Out.size();
    W.Method = EffectiveMethod(E);
    // Any Zip64 entry needs version 45, so a lower ExtractVersion is raised to it; higher values
    // are kept.
    W.ExtractVersion = (E.Zip64Local || E.Zip64Central) && E.ExtractVersion < 45
                           ? uint16_t{45} : E.ExtractVersion;
    FLayout.LocalHeaderOffsets.push_back(W.LocalOffset);

    const TDescriptorKind Desc = EffectiveDescriptor(E);
    // With a descriptor and DescriptorZeroesLocal set, the local CRC and sizes are written as 0,
    // including inside a local Zip64 block, and only the descriptor carries the real values.
    const bool Zeroed = Desc != TDescriptorKind::dkNone && E.DescriptorZeroesLocal;
    const uint32_t LCrc = Zeroed ? 0 : W.Crc;
    const uint64_t LComp = Zeroed ? 0 : W.CompSize;
    const uint64_t LUncomp = Zeroed ? 0 : W.UncompSize;

    std::string Extra;
    if (E.Zip64Local) {
      TZip64Values V;
      V.UncompSize = LUncomp;
      V.CompSize = LComp;
      Extra = Zip64Block(V);
    }
    Extra += E.LocalExtra;
    // The local header can carry a different name from the central one, so a mismatch between them
    // can be built.
    const std::string& Name = E.LocalName ? *E.LocalName : E.Name;
    const THeaderOverrides& L = E.Local;

    Put32(Out, LocalSig);
    Put16(Out, L.ExtractVersion.value_or(W.ExtractVersion));
    Put16(Out, L.Flags.value_or(E.Flags));
    Put16(Out, L.Method.value_or(W.Method));
    Put16(Out, E.DosTime);
    Put16(Out, E.DosDate);
    Put32(Out, L.Crc.value_or(LCrc));
    // With Zip64Local, both sizes become markers and the real values go in the block in front of
    // LocalExtra; otherwise only the low 32 bits are written.
    Put32(Out, L.CompSize.value_or(E.Zip64Local ? Marker32 : Low32(LComp)));
    Put32(Out, L.UncompSize.value_or(E.Zip64Local ? Marker32 : Low32(LUncomp)));
    Put16(Out, L.NameLength.value_or(Length16(Name.size(), "local name")));
    Put16(Out, L.ExtraLength.value_or(Length16(Extra.size(), "local extra field")));
    Out += Name;
    Out += Extra;
    Out += *Payload;

    // EffectiveDescriptor never returns dkAuto, but dkAuto is listed here so the switch names
    // every enumerator.
    switch (Desc) {
      case TDescriptorKind::dkAuto:
      case TDescriptorKind::dkNone:
        break;
      case TDescriptorKind::dkSigned:
        Put32(Out, DescriptorSig);
        // dkSigned falls through to share the CRC and 4-byte sizes with dkUnsigned. Descriptors
        // always hold the real values; the header overrides never touch them.
        [[fallthrough]];
      case TDescriptorKind::dkUnsigned:
        Put32(Out, W.Crc);
        Put32(Out, Low32(W.CompSize));
        Put32(Out, Low32(W.UncompSize));
        break;
      case TDescriptorKind::dkSigned64:
        Put32(Out, DescriptorSig);
        Put32(Out, W.Crc);
        Put64(Out, W.CompSize);
        Put64(Out, W.UncompSize);
        break;
    }
  }

  // Central directory.
  FLayout.CentralDirOffset = Out.size();
  // When the directory is omitted, CentralDirOffset still marks where it would have started, and
  // CentralDirSize comes out 0.
  if (!O.OmitCentralDir) {
    FLayout.CentralHeaderOffsets.reserve(FEntries.size());
    for (size_t I = 0; I < FEntries.size(); ++I) {
      const TZipEntry& E = FEntries[I];
      const TWritten& W = Written[I];
      const THeaderOverrides& C = E.Central;
      FLayout.CentralHeaderOffsets.push_back(Out.size());
      // Stored offsets are relative to Base. With a 4096-byte prefix and OffsetsFromFileStart
      // false, a local header at file offset 4096 is stored as 0.
      const uint64_t StoredOffset = W.LocalOffset - Base;

      std::string Extra;
      if (E.Zip64Central) {
        TZip64Values V;
        V.UncompSize = W.UncompSize;
        V.CompSize = W.CompSize;
        V.RelOffsetLH = StoredOffset;
        Extra = Zip64Block(V);
      }
      Extra += E.CentralExtra;

      Put32(Out, CentralSig);
      Put16(Out, E.VersionMadeBy);
      Put16(Out, C.ExtractVersion.value_or(W.ExtractVersion));
      Put16(Out, C.Flags.value_or(E.Flags));
      Put16(Out, C.Method.value_or(W.Method));
      Put16(Out, E.DosTime);
      Put16(Out, E.DosDate);
      Put32(Out, C.Crc.value_or(W.Crc));
      Put32(Out, C.CompSize.value_or(E.Zip64Central ? Marker32 : Low32(W.CompSize)));
      Put32(Out, C.UncompSize.value_or(E.Zip64Central ? Marker32 : Low32(W.UncompSize)));
      Put16(Out, C.NameLength.value_or(Length16(E.Name.size(), "name")));
      Put16(Out, C.ExtraLength.value_or(Length16(Extra.size(), "central extra field")));
      Put16(Out, C.CommentLength.value_or(Length16(E.Comment.size(), "entry comment")));
      Put16(Out, C.DiskNumberStart.value_or(0));
      Put16(Out, E.InternalAttr);
      Put32(Out, E.ExternalAttr);
      // With Zip64Central this field holds the marker, and StoredOffset goes into the block
      // together with both sizes.
      Put32(Out, C.RelOffsetLH.value_or(E.Zip64Central ? Marker32 : Low32(StoredOffset)));
      Out += E.Name;
      Out += Extra;
      Out += E.Comment;
    }
  }
  FLayout.CentralDirSize = Out.size() - FLayout.CentralDirOffset;

  if (!O.OmitEndRecord) {
    const uint64_t Count = FEntries.size();
    const uint64_t CdOffset = FLayout.CentralDirOffset - Base;
    const uint64_t CdSize = FLayout.CentralDirSize;
    // Zip64 is needed at 0xFFFF entries or more, because 0xFFFF is itself the 16-bit marker. It is
    // also needed once the output measured from Base reaches 0xFFFFFFFF.
    const bool NeedZip64 = Count >= 0xFFFF || Out.size() - Base >= Marker32;
    const bool WriteZip64 = O.Zip64End == TZip64EndMode::zeAlways ||
                            (O.Zip64End == TZip64EndMode::zeAuto && NeedZip64);
    if (WriteZip64) {
      // The locator points at RecordPos even when the Zip64 record is omitted, and that position
      // then holds the locator itself.
      const uint64_t RecordPos = Out.size();
      if (!O.OmitZip64EndRecord) {
        const TZip64EndOverrides& Z = O.Zip64;
        FLayout.Zip64EndOffset = RecordPos;
        Put32(Out, Z.Signature.value_or(Zip64EndSig));
        // 44 is the record's 56 bytes minus its leading signature and this 8-byte size field.
        Put64(Out, Z.CentralDirEndSize.value_or(44));
        Put16(Out, Z.VersionMadeBy.value_or(45));
        Put16(Out, Z.VersionNeeded.value_or(45));
        Put32(Out, Z.DiskNumber.value_or(0));
        Put32(Out, Z.StartDiskNumber.value_or(0));
        Put64(Out, Z.EntriesOnDisk.value_or(Count));
        Put64(Out, Z.EntriesCentralDir.value_or(Count));
        Put64(Out, Z.CentralDirSize.value_or(CdSize));
        Put64(Out, Z.OffsetStartDir.value_or(CdOffset));
      }
      // The locator offset counts from the file start only when offsets do and
      // LocatorCountsFromArchive is off; in every other case the Prefix length is subtracted.
      const uint64_t LocatorBase =
          (O.OffsetsFromFileStart && !O.LocatorCountsFromArchive) ? 0 : O.Prefix.size();
      FLayout.LocatorOffset = Out.size();
      Put32(Out, LocatorSig);
      Put32(Out, O.Locator.StartDiskNumber.value_or(0));
      Put64(Out, O.Locator.OffsetStartDirEnd.value_or(RecordPos - LocatorBase));
      Put32(Out, O.Locator.TotalNumberOfDisks.value_or(1));
    }

    const bool Markers = WriteZip64 && O.Zip64EndMarkers;
    // Counts of 0xFFFF or more are clamped to 0xFFFF. With Zip64EndMarkers, every count, the size
    // and the offset become markers whatever their values.
    const uint16_t Count16 =
        Markers ? uint16_t{0xFFFF} : static_cast<uint16_t>(Count >= 0xFFFF ? 0xFFFF : Count);
    const TEndRecordOverrides& R = O.End;
    FLayout.EndRecordOffset = Out.size();
    Out += EndRecordBytes(
        R.DiskNumber.value_or(0), R.StartDiskNumber.value_or(0),
        R.EntriesOnDisk.value_or(Count16), R.EntriesCentralDir.value_or(Count16),
        R.CentralDirSize.value_or(Markers || CdSize >= Marker32 ? Marker32 : Low32(CdSize)),
        R.OffsetStartDir.value_or(Markers || CdOffset >= Marker32 ? Marker32 : Low32(CdOffset)),
        R.CommentLength.value_or(Length16(O.Comment.size(), "archive comment")));
    // The comment comes straight after the record. The Trailer below is appended even when the end
    // record is omitted.
    Out += O.Comment;
  }
  Out += O.Trailer;
  FLayout.TotalSize = Out.size();
  return Out;
}

// The file is replaced on every call; if it cannot be written, WriteFileBytes throws after
// Layout() has already been updated for this build.
void TZipBuilder::WriteTo(const AWString& FileName) { WriteFileBytes(FileName, Build()); }

}  // namespace arkwell::test
