// The inflate stream of one entry, its engines, and the zlib parameters of the compression modes.
#include "engine/codecs/inflate_stream.h"

#include "engine/codecs/inflate_decoder.h"

namespace arkwell {

// Modes outside 0-9 give two zero bytes, which name no deflate method, so inflate would refuse
// them as a header.
std::array<uint8_t, 2> ZlibHeaderForLevel(int Mode) {
  switch (Mode) {
    case 0: case 7: case 8: case 9: return {0x78, 0xDA};
    case 1: case 2: return {0x78, 0x01};
    case 3: case 4: return {0x78, 0x5E};
    case 5: case 6: return {0x78, 0x9C};
    default: return {0x00, 0x00};
  }
}

// Mode 8 gives 1572864 (1.5 MiB) and mode 2 gives 524288; 0, 4, 5, 6 and any out-of-range mode get
// 1 MiB.
size_t CompressionChunkSize(int Mode) {
  if (Mode >= 1 && Mode <= 3) return 524288;
  if (Mode >= 7 && Mode <= 9) return 1572864;
  return 1048576;
}

// A build with ISA-L offers both engines; one without it offers only zlib.
bool InflateEngineAvailable([[maybe_unused]] TInflateEngine Engine) {
#ifdef ARKWELL_HAVE_ISAL
  return true;
#else
  return Engine == TInflateEngine::Zlib;
#endif
}

TInflateEngine DefaultInflateEngine() {
  return InflateEngineAvailable(TInflateEngine::Isal) ? TInflateEngine::Isal : TInflateEngine::Zlib;
}

// Either factory may return null, ISA-L when absent from the build and zlib when its set-up fails;
// Opened then stays false.
TInflateStream::TInflateStream(TInflateEngine Engine)
    : FDecoder(Engine == TInflateEngine::Isal ? MakeIsalDecoder() : MakeZlibDecoder()) {
  FOpened = FDecoder != nullptr;
}

TInflateStream::~TInflateStream() = default;

// A null Data gives zero length, so Inflate never advances a null pointer.
void TInflateStream::SetInput(const uint8_t* Data, size_t Length) {
  FInput = Data;
  FInputLeft = Data ? Length : 0;
}

// Input moves on by what the decoder used, so the next call resumes there; after irError, FFailed
// makes every later call fail without reaching the decoder.
TInflateResult TInflateStream::Inflate(uint8_t* Out, size_t Capacity, size_t& Produced) {
  Produced = 0;
  if (!FOpened || FFailed) return irError;
  size_t Used = 0;
  const TInflateResult R = FDecoder->Decode(FInput, FInputLeft, Out, Capacity, Used, Produced);
  FInput += Used;
  FInputLeft -= Used;
  FTotalIn += Used;
  FTotalOut += Produced;
  if (R == irError) FFailed = true;
  return R;
}

}  // namespace arkwell
