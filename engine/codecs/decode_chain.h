// TDecodeChain: how one entry's stored bytes become its data — read window -> decrypt ->
// decode -> size cap, CRC-32 and writing -> the destination — as stages owned by the reader
// and run alike on one thread or, for a large whole entry, on three that differ only in
// scheduling. Every method and cipher goes through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/codecs/entry_decoder.h"

namespace arkwell {

class TAWCryptoTransform;
class TStream;
class TTransferControl;
struct TClassicKeys;

// The first thing found wrong with an entry's data; the reader names it after its message.
enum class TEntryFault {
  efNone,
  efLocalHeader,     // the local header offset lies outside the archive
  efSizes,           // the directory's sizes do not fit a 64-bit count
  efMethod,          // a compression method this reader does not decode
  efEncryption,      // an encryption this reader cannot undo
  efDecoder,         // the decoder could not be set up
  efDataEnds,        // fewer compressed bytes than the entry needs
  efDataError,       // the decoder found the compressed data damaged
  efTooLong,         // the data decodes to more bytes than the directory's size
  efShort,           // ... to fewer bytes than that
  efCrc,             // the decoded data's CRC-32 is not the directory's
  efAuthentication,  // the AES authentication code does not match
};

// Stored data goes out in pieces of at most this many bytes, so progress comes at least
// every 64 KiB.
constexpr int32_t StoredPieceSize = 0xFFFF;

// The first stage: an entry's compressed bytes from where the source stands, never more than
// the entry has.
class TChunkSource {
 public:
  TChunkSource(TStream& Source, int64_t Size) : FSource(Source), FLeft(Size) {}
  int64_t Left() const { return FLeft; }
  // Exactly Length bytes (at most Left()); false when the archive ends first. The entry lies
  // wholly in this file, so a short read is a damaged or truncated archive.
  bool Read(uint8_t* Buffer, size_t Length);

 private:
  TStream& FSource;
  int64_t FLeft;
};

// Decrypts in place with classic keys or an AES transform (at most one is set), or passes.
struct TEntryCipher {
  TClassicKeys* Classic = nullptr;
  TAWCryptoTransform* Transform = nullptr;
  void Decrypt(uint8_t* Data, size_t Length) const;
};

// The last stage, always on the caller's thread: every decoded byte is held against the
// declared size, added to the CRC-32, written with the disk-full retry and reported as
// progress.
class TEntrySink {
 public:
  // Limit -1: no cap (a partial read).
  TEntrySink(TStream& Dest, TTransferControl& Control, int64_t Limit)
      : FDest(Dest), FControl(Control), FLimit(Limit) {}
  // False when the output stops here: a cancel, or bytes past the cap (Overflowed; what fits
  // under it is written).
  bool Put(const uint8_t* Data, size_t Length);
  TStream& Dest() { return FDest; }
  TTransferControl& Control() { return FControl; }
  int64_t Limit() const { return FLimit; }
  int64_t Total() const { return FTotal; }
  bool Overflowed() const { return FOverflowed; }
  uint32_t Crc32() const { return ~FCrc; }

 private:
  TStream& FDest;
  TTransferControl& FControl;
  int64_t FLimit;
  int64_t FTotal = 0;
  uint32_t FCrc = 0xFFFFFFFF;
  bool FOverflowed = false;
};

class TDecodeChain {
 public:
  TDecodeChain(TChunkSource& Source, const TEntryCipher& Cipher, TEntryDecoder& Decoder, TEntrySink& Sink)
      : FSource(Source), FCipher(Cipher), FDecoder(Decoder), FSink(Sink) {}

  // On this thread, in input chunks of DecodeChunkSize. Count > 0 or StartPosition > 0 reads a
  // range: only the chunks up to StartPosition + Count are decoded, and the destination keeps
  // the output from the chunk that holds StartPosition on, left positioned at StartPosition
  // within it. False with Fault() set when the data failed; a cancel ends early with true.
  bool Run(int32_t Count = 0, int64_t StartPosition = 0);
  // The whole entry with reading (and decrypting) and decoding each on a thread of its own,
  // joined by rings of blocks; the sink stays on this thread. False when the system would not
  // start the threads: nothing was read then, and Ok is left alone. Otherwise Ok is the
  // result Run would have given.
  bool RunThreaded(bool& Ok);

  TEntryFault Fault() const { return FFault; }

 private:
  enum class TStep { Go, Stop, Failed };
  // One chunk of decrypted input through the decoder into the sink.
  TStep Pass(const uint8_t* Input, size_t Length, uint8_t* Output, size_t OutputSize);
  TStep SinkStopped();
  bool Fail(TEntryFault Fault);

  TChunkSource& FSource;
  TEntryCipher FCipher;
  TEntryDecoder& FDecoder;
  TEntrySink& FSink;
  TEntryFault FFault = TEntryFault::efNone;
};

}  // namespace arkwell
