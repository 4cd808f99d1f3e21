// TAWDirManager: the directory of one open archive stream — finding the end records,
// loading the central directory (or rebuilding it from local headers), detecting a stub in
// front of the archive, and writing the directory back.
//
// Lifecycle: create for a stream, optionally HasCentralDirEnd, then LoadDir once; SaveDir
// any number of times. After LoadDir every offset in CDir counts from the first byte of the
// stream, whatever the archive stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/container/dir_array.h"
#include "engine/container/dir_manager_host.h"
#include "engine/container/zip_records.h"
#include "platform/stream.h"

namespace arkwell {

// Forward search for a 4-byte signature through a stream, reading it in chunks and keeping
// the last chunk so that repeated searches over one region read it once.
class TSignatureScanner {
 public:
  TSignatureScanner(TStream& Stream, int64_t ChunkSize);
  // First position at or after Start that holds Pattern; none when there is none or when
  // fewer than MinTail bytes follow the first one found. The stream position is kept.
  std::optional<int64_t> Find(int64_t Start, uint32_t Pattern, int64_t MinTail);

 private:
  TStream& FStream;
  int64_t FChunkSize;
  int64_t FSize;
  int64_t FBase = 0;
  std::vector<uint8_t> FChunk;
};

class TAWDirManager {
 public:
  // Stream is not owned. Arc may be null: then the defaults apply (rebuild damaged
  // directories, single volume, OEM names, no stub). bCreate with a stub path set empties
  // the stream and copies the stub into it.
  TAWDirManager(TStream* Stream, bool bCreate, TAWDirManagerHost* Arc);
  TAWDirManager(const TAWDirManager&) = delete;
  TAWDirManager& operator=(const TAWDirManager&) = delete;

  void ResetDirectory();
  void LoadDir();
  bool HasCentralDirEnd();
  bool IsSFXArchive();
  bool IsEncrypted();
  // RecreateCDirEnd false replaces the directory in the stream, true appends a new one at
  // its end. A non-null Stream becomes the manager's stream for good.
  void SaveDir(bool RecreateCDirEnd, TStream* Stream = nullptr);
  // Adds StubSize to every entry's local header offset (once per load).
  void ApplyStubOffset();

  // Finds the valid end record nearest the end of the last 65 600 bytes; fills Record,
  // Position and ArchiveComment. False (Record zero-filled, Position -1) when none passes.
  bool FindCentralDirEnd(TAWZipCentralDirEnd& Record, int64_t& Position);

  // Name bytes to text by the rule of entry_names.h, in the names' code page (NameCodePage).
  // Extra is the header's extra field (for the Unicode Path block); null when there is none.
  AWString DecodeEntryName(std::string_view Bytes, uint16_t Flags, const uint8_t* Extra = nullptr,
                           size_t ExtraLength = 0) const;
  // Text to name bytes: the names' code page when its bytes read back as the same name, else
  // UTF-8 (Utf8 set); a name whose Flags already say UTF-8 stays UTF-8.
  std::string EncodeEntryName(const AWString& Name, uint16_t Flags, bool& Utf8) const;
  // The code page of names without the UTF-8 flag: the host's FileNameCodePage, else its OEM
  // or ANSI code page as OEMFileNames says.
  unsigned NameCodePage() const;

  TStream* Stream() const { return FCompressedStream; }
  bool Zip64() const { return FZip64; }

  TAWDirArray CDir;    // the directory, one item per entry, in directory order
  AWByteString ArchiveComment;
  TAWZip64CentralDirEndLocator Zip64CentralDirEndLocator;
  TAWZip64CentralDirEnd Zip64CentralDirEnd;
  TAWZipCentralDirEnd CentralDirEnd;
  int64_t StubSize = 0;
  int64_t CentralDirOffset = 0;  // start of the first central header; entry data ends here
  // Set by LoadDir when the directory is not exactly what the end records describe: why (an
  // entry count that disagrees, a directory missing or damaged and rebuilt from the local
  // headers, the file ending inside an entry). Empty for a sound archive.
  AWString Damage;
  bool Recovered = false;  // the entries were rebuilt from local headers

 private:
  // Settings through the host, with the defaults when there is none.
  bool OpenCorrupted() const;
  TAWSpanningMode Spanning() const;
  bool OEMNames() const;
  int32_t VolumeNumber() const;
  const TComponent* Component() const;

  void WriteStub();
  void RefuseMultiVolume() const;
  bool LoadExactDirectory(std::string& Why);
  void LoadLenient();
  void CheckOverlaps(bool Exact);

  bool IsCentralDirEndValid(const uint8_t* R, int64_t Candidate, int64_t StreamSize) const;
  bool ReadAt(int64_t Position, void* Buffer, int64_t Count);
  void LocateZip64End(int64_t& Pos);
  void ReadCentralDirectory(int64_t Start, uint32_t Count);
  void ParseExtraFields(int32_t Index, const uint8_t* Data, uint16_t Length);
  // Reads the Zip64 values, the Unicode name and the AES block from the item's extra field.
  void InterpretExtraFields(int32_t Index);
  void CheckCompressedSizes();
  void DetectStubSize(int64_t Pos);
  bool NeedsStubOffset();
  // The three forward searches, each through a scanner that keeps its last chunk: the next
  // local-header signature at or after Start (10 000-byte chunks), the next local header with
  // at least a whole header behind it (65 535-byte chunks), the next data descriptor.
  std::optional<int64_t> FindSignatureForward(TSignatureScanner& Scanner, int64_t Start);
  std::optional<int64_t> FindNextLocalHeader(TSignatureScanner& Scanner, int64_t From);
  std::optional<int64_t> FindDataDescriptor(TSignatureScanner& Scanner, int64_t From);
  bool LocalHeaderMatches(int64_t Q, const TDirItem& Ref);
  void RebuildDirectory();
  int64_t FindOldDirectoryStart(int64_t EndPosition);
  void AppendExtraField(std::vector<uint8_t>& Out, const TDirItem& Item) const;

  TStream* FCompressedStream;
  bool FCreate;
  bool FIsCustomStream;
  TAWDirManagerHost* FArc;
  bool FZip64 = false;
  AWString FCutEntry;  // a rebuilt directory's last entry, when the file ends inside it
};

}  // namespace arkwell
