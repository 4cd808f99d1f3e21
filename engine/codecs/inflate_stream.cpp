// The zlib inflate stream of one entry and the zlib parameters of the compression modes.
#include "engine/codecs/inflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace arkwell {

std::array<uint8_t, 2> ZlibHeaderForLevel(int Mode) {
  switch (Mode) {
    case 0: case 7: case 8: case 9: return {0x78, 0xDA};
    case 1: case 2: return {0x78, 0x01};
    case 3: case 4: return {0x78, 0x5E};
    case 5: case 6: return {0x78, 0x9C};
    default: return {0x00, 0x00};
  }
}

size_t CompressionChunkSize(int Mode) {
  if (Mode >= 1 && Mode <= 3) return 524288;
  if (Mode >= 7 && Mode <= 9) return 1572864;
  return 1048576;
}

namespace {

// zlib counts in uInt; larger buffers are simply handed over in several calls.
uInt ClampToUInt(size_t N) {
  return static_cast<uInt>(std::min<size_t>(N, std::numeric_limits<uInt>::max()));
}

}  // namespace

TInflateStream::TInflateStream() : FStream(std::make_unique<z_stream_s>()) {
  z_stream& Z = *FStream;
  Z.zalloc = Z_NULL;
  Z.zfree = Z_NULL;
  Z.opaque = Z_NULL;
  Z.next_in = Z_NULL;
  Z.avail_in = 0;
  if (inflateInit2(&Z, 15) != Z_OK) return;
  FOpened = true;
  // Raw deflate data never carries the Adler-32 trailer, so computing the sum is wasted work
  // and comparing it with whatever bytes follow the data would fail good entries.
  // Feed the header now: it is consumed whole and produces no output.
  const std::array<uint8_t, 2> Header = ZlibHeaderForLevel(1);
  uint8_t NoOutput = 0;
  Z.next_in = const_cast<Bytef*>(Header.data());
  Z.avail_in = static_cast<uInt>(Header.size());
  Z.next_out = &NoOutput;
  Z.avail_out = 0;
  if (inflateValidate(&Z, 0) != Z_OK || inflate(&Z, Z_NO_FLUSH) != Z_OK || Z.avail_in != 0) {
    inflateEnd(&Z);
    FOpened = false;
  }
  Z.next_in = Z_NULL;
  Z.next_out = Z_NULL;
}

TInflateStream::~TInflateStream() {
  if (FOpened) inflateEnd(FStream.get());
}

void TInflateStream::SetInput(const uint8_t* Data, size_t Length) {
  FInput = Data;
  FInputLeft = Data ? Length : 0;
}

TInflateResult TInflateStream::Inflate(uint8_t* Out, size_t Capacity, size_t& Produced) {
  Produced = 0;
  if (!FOpened || FFailed) return irError;
  z_stream& Z = *FStream;
  const uInt InOffered = ClampToUInt(FInputLeft);
  const uInt OutOffered = ClampToUInt(Capacity);
  Z.next_in = const_cast<Bytef*>(FInput);
  Z.avail_in = InOffered;
  Z.next_out = Out;
  Z.avail_out = OutOffered;
  const int R = inflate(&Z, Z_NO_FLUSH);
  const size_t Used = InOffered - Z.avail_in;
  Produced = OutOffered - Z.avail_out;
  FInput += Used;
  FInputLeft -= Used;
  FTotalIn += Used;
  FTotalOut += Produced;
  Z.next_in = Z_NULL;
  Z.next_out = Z_NULL;
  switch (R) {
    case Z_OK: return irOk;
    case Z_STREAM_END: return irStreamEnd;
    case Z_BUF_ERROR:
      if (FInputLeft == 0) return irInputEnd;
      break;
    default: break;
  }
  FFailed = true;
  return irError;
}

}  // namespace arkwell
