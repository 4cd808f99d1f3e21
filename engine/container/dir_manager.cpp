// TAWDirManager: creation, the host's settings, the end-record search and the name codecs.
#include "engine/container/dir_manager.h"

#include <algorithm>
#include <memory>

#include "engine/container/entry_names.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/codepage.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// FindCentralDirEnd reads at most this many bytes from the end of the stream into one buffer; a
// shorter stream is read whole.
constexpr int64_t CentralDirEndWindow = 65600;

}  // namespace

TAWDirManager::TAWDirManager(TStream* Stream, bool bCreate, TAWDirManagerHost* Arc)
    : FCompressedStream(Stream), FCreate(bCreate), FArc(Arc) {
  // A null host, or a host whose own archive stream is not Stream, makes this manager treat its
  // stream as a custom one.
  FIsCustomStream = Arc == nullptr || Arc->ArchiveStream() != Stream;
  // Starts with no items and an end record that is zero except for its signature.
  ResetDirectory();
  if (bCreate) {
    if (FArc != nullptr) FArc->MarkFirstVolume();
    // Only a new archive gets the stub, and WriteStub empties the stream first, so anything the
    // stream held is discarded.
    if (FArc != nullptr && !FArc->StubFileName().empty()) WriteStub();
  }
}

bool TAWDirManager::OpenCorrupted() const { return FArc == nullptr || FArc->OpenCorruptedArchives(); }
TAWSpanningMode TAWDirManager::Spanning() const { return FArc == nullptr ? smNone : FArc->SpanningMode(); }
bool TAWDirManager::OEMNames() const { return FArc == nullptr || FArc->OEMFileNames(); }

unsigned TAWDirManager::NameCodePage() const {
  // Example: a host returning 0 with OEMFileNames true gives the OEM code page; a host returning
  // 65001 gives 65001, whatever OEMFileNames says.
  const unsigned Chosen = FArc == nullptr ? 0 : FArc->FileNameCodePage();
  if (Chosen != 0) return Chosen;
  return OEMNames() ? OemCodePage() : AnsiCodePage();
}

int32_t TAWDirManager::VolumeNumber() const { return FArc == nullptr ? -1 : FArc->CurrentVolumeNumber(); }
const TComponent* TAWDirManager::Component() const { return FArc == nullptr ? nullptr : FArc->Component(); }

void TAWDirManager::RefuseMultiVolume() const {
  // Spanned and split archives are not supported: say so instead of reading another
  // volume's bytes as this one's.
  throw EAWException(NativeVolumeUnavailable, Component());
}

void TAWDirManager::ResetDirectory() {
  CDir.SetCount(0);
  CentralDirEnd = TAWZipCentralDirEnd{};
  CentralDirEnd.signature = CentralDirEndSignature;
}

void TAWDirManager::WriteStub() {
  // The refusal comes before the stream is touched, so a spanned setting leaves the stream's
  // content unchanged.
  if (Spanning() != smNone) RefuseMultiVolume();
  TFileStream Stub(FArc->StubFileName(), fmOpenRead | fmShareDenyNone);
  FCompressedStream->SetSize(0);
  FCompressedStream->SetPosition(0);
  int64_t Size = Stub.Size();
  if (Size > 0) FCompressedStream->CopyFrom(Stub, 0);
  // An empty stub file leaves an empty stream and StubSize 0.
  StubSize = Size;
}

bool TAWDirManager::HasCentralDirEnd() {
  int64_t Position = -1;
  bool Found = FindCentralDirEnd(CentralDirEnd, Position);
  // With OpenCorrupted set this answers true even when no record passes, since loading can rebuild
  // from local headers; the search still runs and fills CentralDirEnd and ArchiveComment.
  return OpenCorrupted() || Found;
}

bool TAWDirManager::IsSFXArchive() {
  // The real offset: a Zip64 archive may keep the first offset in its Zip64 block.
  return CDir.Count() > 0 && CDir.GetItemPtr(0)->LocalHeaderOffset() != 0;
}

bool TAWDirManager::IsEncrypted() {
  // Only the first item's flag is tested: an archive whose first entry is unencrypted answers
  // false.
  return CDir.Count() > 0 && (CDir.GetItemPtr(0)->CentralDir.genPurposeFlag & gpfEncrypted) != 0;
}

bool TAWDirManager::ReadAt(int64_t Position, void* Buffer, int64_t Count) {
  int64_t Size = FCompressedStream->Size();
  // The test uses Count > Size - Position rather than a sum, so huge values cannot overflow; a
  // read that does not fit wholly reads nothing.
  if (Position < 0 || Count < 0 || Position > Size || Count > Size - Position) return false;
  // The caller's stream position is restored after the read.
  int64_t Saved = FCompressedStream->Position();
  FCompressedStream->SetPosition(Position);
  FCompressedStream->ReadBuffer(Buffer, Count);
  FCompressedStream->SetPosition(Saved);
  return true;
}

bool TAWDirManager::IsCentralDirEndValid(const uint8_t* Bytes, int64_t Candidate, int64_t StreamSize) const {
  if (StreamSize - Candidate < CentralDirEndSize) return false;
  TByteReader Reader(Bytes, CentralDirEndSize);
  TAWZipCentralDirEnd R = ReadCentralDirEnd(Reader);
  const int64_t P = Candidate + CentralDirEndSize;
  // The record must be self-consistent. Example: with P = 1000 and a directory size of 200, a
  // stored offset of 800 or more is refused unless it holds the marker or the directory starts on
  // an earlier disk.
  if (R.startDiskNumber > R.diskNumber) return false;
  if (R.entriesOnDisk > R.entriesCentralDir) return false;
  if (!(R.centralDirSize == Zip64Marker32 || R.centralDirSize < P)) return false;
  if (!(R.startDiskNumber < R.diskNumber || R.offsetStartDir == Zip64Marker32 ||
        static_cast<int64_t>(R.offsetStartDir) < P - static_cast<int64_t>(R.centralDirSize)))
    return false;
  // The comment must fit in the bytes left after the fixed record.
  return R.commentLength <= StreamSize - P;
}

bool TAWDirManager::FindCentralDirEnd(TAWZipCentralDirEnd& Record, int64_t& Position) {
  Position = -1;
  ArchiveComment.clear();
  Record = TAWZipCentralDirEnd{};
  const int64_t Size = FCompressedStream->Size();
  const int64_t Window = std::min(Size, CentralDirEndWindow);
  if (Window < 4) return false;
  std::vector<uint8_t> Buffer(static_cast<size_t>(Window));
  const int64_t Base = Size - Window;
  if (!ReadAt(Base, Buffer.data(), Window)) return false;

  // The scan runs backwards, so the valid record nearest the end wins; i is the index of the
  // signature's last byte, and B points at its first.
  for (int64_t i = Window - 1; i >= 3; --i) {
    const uint8_t* B = Buffer.data() + i - 3;
    if (B[3] != 0x06 || B[2] != 0x05 || B[1] != 0x4B || B[0] != 0x50) continue;
    const int64_t Candidate = Base + i - 3;
    if (!IsCentralDirEndValid(B, Candidate, Size)) continue;
    TByteReader Reader(B, CentralDirEndSize);
    Record = ReadCentralDirEnd(Reader);
    Position = Candidate;
    // IsCentralDirEndValid has already checked that the comment fits, so this read stays inside
    // the stream.
    if (Record.commentLength > 0) {
      ArchiveComment.resize(Record.commentLength);
      ReadAt(Candidate + CentralDirEndSize, ArchiveComment.data(), Record.commentLength);
    }
    return true;
  }
  return false;
}

AWString TAWDirManager::DecodeEntryName(std::string_view Bytes, uint16_t Flags, const uint8_t* Extra,
                                        size_t ExtraLength) const {
  return DecodeNameBytes(Bytes, Flags, Extra, ExtraLength, NameCodePage());
}

std::string TAWDirManager::EncodeEntryName(const AWString& Name, uint16_t Flags, bool& Utf8) const {
  Utf8 = false;
  // Only printable ASCII is written unchanged: "a/b.txt" comes back as is with Utf8 false, while a
  // tab or any unit above 0x7E goes on to the checks below.
  bool Ascii = std::all_of(Name.begin(), Name.end(), [](char16_t C) { return C >= 0x20 && C <= 0x7E; });
  if (Ascii) return std::string(Name.begin(), Name.end());
  const unsigned CodePage = NameCodePage();
  // The code page's bytes only when reading them back by the same rule gives the name again;
  // a flagged name stays UTF-8, as its flag says.
  if ((Flags & gpfUtf8) == 0 && CodePage != Utf8CodePage) {
    std::string Bytes = Utf16ToCodePage(CodePage, Name);
    // If the code page cannot hold a character, decoding the bytes gives a different name, and the
    // name falls through to UTF-8.
    if (DecodeNameBytes(Bytes, 0, nullptr, 0, CodePage) == Name) return Bytes;
  }
  Utf8 = true;
  return Utf16ToUtf8(Name);
}

}  // namespace arkwell
