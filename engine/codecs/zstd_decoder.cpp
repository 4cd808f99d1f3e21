// Method 93 (and 20, the id zstd had before it): Zstandard, through libzstd.
#include "engine/codecs/method_decoders.h"

#ifdef ARKWELL_HAVE_ZSTD
#include <zstd.h>

namespace arkwell {

namespace {

// Frames may ask for windows up to this size (zstd's own default limit, 128 MiB); larger ones
// are refused as damaged rather than reserved.
constexpr int WindowLogMax = 27;

class TZstdDecoder final : public TEntryDecoder {
 public:
  TZstdDecoder() : FStream(ZSTD_createDStream()) {
    FOpened = FStream && !ZSTD_isError(ZSTD_initDStream(FStream)) &&
              !ZSTD_isError(ZSTD_DCtx_setParameter(FStream, ZSTD_d_windowLogMax, WindowLogMax));
  }
  ~TZstdDecoder() override { ZSTD_freeDStream(FStream); }
  TZstdDecoder(const TZstdDecoder&) = delete;
  TZstdDecoder& operator=(const TZstdDecoder&) = delete;

  bool Opened() const override { return FOpened; }
  void SetInput(const uint8_t* Data, size_t Length) override { FInput = {Data, Length, 0}; }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    Produced = 0;
    if (!FOpened || FFailed) return TDecodeStatus::dsError;
    ZSTD_outBuffer Output{Out, Capacity, 0};
    const size_t R = ZSTD_decompressStream(FStream, &Output, &FInput);
    Produced = Output.pos;
    FTotalOut += Produced;
    if (ZSTD_isError(R)) {
      FFailed = true;
      return TDecodeStatus::dsError;
    }
    const bool InputLeft = FInput.pos < FInput.size;
    // 0: a frame is complete and flushed; another may follow in the same data.
    if (R == 0 && !InputLeft && Output.pos < Output.size) return TDecodeStatus::dsEnd;
    return Output.pos < Output.size && !InputLeft ? TDecodeStatus::dsNeedInput : TDecodeStatus::dsMore;
  }
  uint64_t TotalOut() const override { return FTotalOut; }

 private:
  ZSTD_DStream* FStream;
  ZSTD_inBuffer FInput{nullptr, 0, 0};
  bool FOpened = false;
  bool FFailed = false;
  uint64_t FTotalOut = 0;
};

}  // namespace

std::unique_ptr<TEntryDecoder> MakeZstdDecoder() { return std::make_unique<TZstdDecoder>(); }

}  // namespace arkwell
#endif
