// TInflateStream: one inflate stream that decodes an entry's raw deflate data chunk by chunk,
// with 64-bit totals, on zlib or on ISA-L; plus the zlib parameters that go with compression
// modes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace arkwell {

// Compressed entry data is read and decoded in chunks of at most this many bytes.
constexpr size_t DecodeChunkSize = 0x100000;

// A zlib header (deflate, 32 KiB window, no dictionary) for compression mode 0-9: 0x78 0xDA
// for 0, 7, 8, 9; 0x78 0x01 for 1, 2; 0x78 0x5E for 3, 4; 0x78 0x9C for 5, 6; two zero bytes
// otherwise. The level flag in the second byte is informational: inflate ignores it.
std::array<uint8_t, 2> ZlibHeaderForLevel(int Mode);

// Input chunk size when compressing with Mode: 512 KiB for modes 1-3, 1.5 MiB for 7-9,
// 1 MiB for every other value.
size_t CompressionChunkSize(int Mode);

// The decoder behind a stream. Both give the same output and the same results below; ISA-L
// (x86-64 Linux builds) decodes about twice as fast, zlib is there everywhere.
enum class TInflateEngine { Zlib, Isal };
bool InflateEngineAvailable(TInflateEngine Engine);
// ISA-L where the build has it, else zlib.
TInflateEngine DefaultInflateEngine();

class TInflateDecoder;

// What one Inflate call did. Each zlib return code maps to exactly one of these (ISA-L's
// decoder keeps the same rules, the trailer rule included):
//   Z_OK                          -> irOk: progress was made; call again while input is left
//                                    or the output space was filled.
//   Z_STREAM_END                  -> irStreamEnd: the deflate data is complete. Raw data has
//                                    no Adler-32 trailer, so this comes only when at least
//                                    4 bytes follow the final block; those are ignored.
//   Z_BUF_ERROR, no input left    -> irInputEnd: the chunk is used up and nothing more can
//                                    come out of it. Not a failure: this is how the missing
//                                    trailer, a stream ending exactly at a chunk border and
//                                    a truncated stream all show up (the reader's size and
//                                    CRC checks judge the result).
//   Z_BUF_ERROR, input left       -> irError: no room for output (Capacity was 0).
//   Z_DATA_ERROR                  -> irError: corrupt deflate data.
//   Z_NEED_DICT                   -> irError: cannot happen, the header we insert asks for
//                                    no dictionary.
//   Z_STREAM_ERROR, Z_MEM_ERROR   -> irError.
// After irError the stream stays failed: every later call returns irError again.
enum TInflateResult { irOk, irStreamEnd, irInputEnd, irError };

// Decodes one entry's raw deflate data (ZIP method 8). It is a zlib stream (window bits 15)
// whose two header bytes, 0x78 0x01, the stream inserts itself before the entry's first
// chunk; the Adler-32 trailer that raw data lacks is neither computed nor checked. Use one
// stream per entry:
//   TInflateStream Z;  if (!Z.Opened()) fail;
//   for each chunk: Z.SetInput(chunk); loop { R = Z.Inflate(out, n, produced); write; ... }
// The destructor releases the decoder's state on every path.
class TInflateStream {
 public:
  explicit TInflateStream(TInflateEngine Engine = DefaultInflateEngine());
  ~TInflateStream();
  TInflateStream(const TInflateStream&) = delete;
  TInflateStream& operator=(const TInflateStream&) = delete;

  // False when the decoder could not be set up (out of memory, library mismatch, an engine
  // this build lacks); every Inflate then returns irError.
  bool Opened() const { return FOpened; }

  // The next chunk of the entry's compressed data, in order. The bytes are not copied: they
  // must stay valid until InputLeft() is 0 or the next SetInput. Unused input of the
  // previous chunk is dropped.
  void SetInput(const uint8_t* Data, size_t Length);

  // One call of the decoder (zlib's inflate without flushing) into Out[0, Capacity).
  // Produced is the number of bytes written there.
  TInflateResult Inflate(uint8_t* Out, size_t Capacity, size_t& Produced);

  size_t InputLeft() const { return FInputLeft; }
  // Compressed bytes consumed (the inserted header not counted) and bytes produced, over
  // the whole entry; 64-bit because zlib's own counters are 32-bit on some platforms.
  uint64_t TotalIn() const { return FTotalIn; }
  uint64_t TotalOut() const { return FTotalOut; }

 private:
  std::unique_ptr<TInflateDecoder> FDecoder;
  bool FOpened = false;
  bool FFailed = false;
  const uint8_t* FInput = nullptr;
  size_t FInputLeft = 0;
  uint64_t FTotalIn = 0;
  uint64_t FTotalOut = 0;
};

}  // namespace arkwell
