// DecodeChunk: one step of the entry reader — decrypt a chunk of compressed bytes in place,
// decode it (copy or inflate), write the output through WriteChunk, advance the CRC and
// report progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace arkwell {

class TAWBaseArchiver;
class TAWCryptoTransform;
class TInflateStream;
class TStream;
struct TClassicKeys;
struct TDirItem;

// Stored data goes out in pieces of at most this many bytes, so progress comes at least
// every 64 KiB.
constexpr int32_t StoredPieceSize = 0xFFFF;

// The decoder state of one entry, owned by the reader and handed to every chunk.
struct TDecodeChunkState {
  TAWBaseArchiver* Archiver = nullptr;
  const TDirItem* Item = nullptr;  // method, flags, name and operation of the entry
  TStream* Dest = nullptr;
  TInflateStream* Inflate = nullptr;  // opened once per deflated entry; none for stored ones
  // Encrypted entries: exactly one of these is set, and ready for the chunk's first byte.
  TClassicKeys* ClassicKeys = nullptr;
  TAWCryptoTransform* Transform = nullptr;

  uint8_t* Input = nullptr;     // the chunk, decrypted in place
  int64_t ChunkLength = 0;      // compressed bytes in Input
  int64_t ReadBefore = 0;       // compressed bytes of the entry before this chunk
  // Inflate's work space, kept from chunk to chunk: no larger than the entry needs, and not
  // cleared, so that small entries cost no megabyte of page-zeroing each.
  std::unique_ptr<uint8_t[]> Output;
  size_t OutputSize = 0;
  int64_t Produced = 0;         // decoded bytes this chunk wrote
  // Inflating stops once the entry's output passes this many bytes (-1: no limit): data that
  // decodes to more than the entry declares is corrupt, and a small archive must not make
  // gigabytes of it.
  int64_t OutputLimit = -1;
  uint32_t Crc = 0xFFFFFFFF;    // running CRC-32 of the decoded data (not inverted)
};

// Reports Archiver.FProgress of Item to the file and overall progress events; true when
// either was cancelled (FProgressCancel set).
bool ProgressCancelled(TAWBaseArchiver& Archiver, const TDirItem& Item);

// Decodes the chunk in State.Input. False only for an empty chunk or corrupt deflate data.
// A cancelled progress event or disk-full retry (FProgressCancel set) ends the chunk early
// and still returns true, with what was produced so far written out. Method 0 is copied;
// every other method is inflated (the reader sends only 0 and 8 here).
bool DecodeChunk(TDecodeChunkState& State);

}  // namespace arkwell
