// Methods 14 (LZMA) and 95 (xz), through liblzma.
#include "engine/codecs/method_decoders.h"

#ifdef ARKWELL_HAVE_LZMA
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace arkwell {

namespace {

// No entry needs a dictionary larger than itself: references never reach further back than
// the output made so far. Clamping keeps a hostile header from reserving gigabytes.
constexpr uint32_t LeastDictionary = 4096;
// An xz stream names its own dictionary; beyond this it is refused as damaged.
constexpr uint64_t XzMemoryLimit = 512u << 20;

// The shared part: an lzma_stream fed piece by piece.
class TLzmaStreamDecoder : public TEntryDecoder {
 public:
  ~TLzmaStreamDecoder() override { lzma_end(&FStream); }
  bool Opened() const override { return FOpened; }
  void SetInput(const uint8_t* Data, size_t Length) override {
    FStream.next_in = Data;
    FStream.avail_in = Length;
  }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    Produced = 0;
    if (FFailed) return TDecodeStatus::dsError;
    if (FEnded) return TDecodeStatus::dsEnd;
    if (!FReady && !Open()) return TDecodeStatus::dsNeedInput;
    if (!FReady) return Fail();
    FStream.next_out = Out;
    FStream.avail_out = Capacity;
    const lzma_ret R = lzma_code(&FStream, LZMA_RUN);
    Produced = Capacity - FStream.avail_out;
    FTotalOut += Produced;
    switch (R) {
      case LZMA_STREAM_END: FEnded = true; return TDecodeStatus::dsEnd;
      case LZMA_OK: break;
      // No progress possible without more input.
      case LZMA_BUF_ERROR: return TDecodeStatus::dsNeedInput;
      default: return Fail();
    }
    return FStream.avail_out > 0 && FStream.avail_in == 0 ? TDecodeStatus::dsNeedInput : TDecodeStatus::dsMore;
  }
  uint64_t TotalOut() const override { return FTotalOut; }

 protected:
  // Sets up the decoder once it has what it needs: true when that is decided (FReady says
  // how: a header that makes no stream is damaged data), false to wait for more input.
  virtual bool Open() = 0;
  TDecodeStatus Fail() {
    FFailed = true;
    return TDecodeStatus::dsError;
  }
  lzma_stream FStream = LZMA_STREAM_INIT;
  bool FOpened = false;  // constructed; an LZMA decoder is set up only from its header
  bool FReady = false;
  bool FFailed = false;
  bool FEnded = false;
  uint64_t FTotalOut = 0;
};

class TXzDecoder final : public TLzmaStreamDecoder {
 public:
  TXzDecoder() {
#ifndef _WIN32
    // Streams written in blocks (xz -T, 7-Zip) decode a block per core; one that is a single
    // block decodes as before.
    lzma_mt Options{};
    Options.flags = LZMA_CONCATENATED;
    Options.threads = std::max(1u, std::thread::hardware_concurrency());
    Options.memlimit_threading = XzMemoryLimit;
    Options.memlimit_stop = XzMemoryLimit;
    FOpened = FReady = lzma_stream_decoder_mt(&FStream, &Options) == LZMA_OK;
#else
    // The Windows library is built without threads.
    FOpened = FReady = lzma_stream_decoder(&FStream, XzMemoryLimit, LZMA_CONCATENATED) == LZMA_OK;
#endif
  }

 protected:
  bool Open() override { return true; }
};

class TLzmaDecoder final : public TLzmaStreamDecoder {
 public:
  explicit TLzmaDecoder(int64_t UncompSize) : FUncompSize(UncompSize) { FOpened = true; }

 protected:
  // The header comes first, possibly spread over more than one piece.
  bool Open() override {
    while (FHeaderLength < sizeof FHeader && FStream.avail_in > 0) {
      FHeader[FHeaderLength++] = *FStream.next_in++;
      --FStream.avail_in;
    }
    if (FHeaderLength < sizeof FHeader) return false;
    // Bytes 2-3: the properties' size, which is 5 for every LZMA stream.
    if ((FHeader[2] | (FHeader[3] << 8)) != 5) return true;
    lzma_options_lzma Options;
    lzma_filter Filter{LZMA_FILTER_LZMA1, nullptr};
    if (lzma_properties_decode(&Filter, nullptr, FHeader + 4, 5) != LZMA_OK) return true;
    Options = *static_cast<lzma_options_lzma*>(Filter.options);
    free(Filter.options);
    if (FUncompSize >= 0)
      Options.dict_size = static_cast<uint32_t>(
          std::clamp<int64_t>(FUncompSize, LeastDictionary, std::max<int64_t>(Options.dict_size, LeastDictionary)));
    // The size the directory gives ends the stream, an end marker may end it first.
    lzma_filter Filters[2] = {{LZMA_FILTER_LZMA1EXT, &Options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    const auto Size = static_cast<uint64_t>(FUncompSize >= 0 ? FUncompSize : 0);
    Options.ext_size_low = static_cast<uint32_t>(Size);
    Options.ext_size_high = static_cast<uint32_t>(Size >> 32);
    if (FUncompSize < 0) Options.ext_size_low = Options.ext_size_high = UINT32_MAX;
    FReady = lzma_raw_decoder(&FStream, Filters) == LZMA_OK;
    return true;
  }

 private:
  int64_t FUncompSize;
  uint8_t FHeader[9] = {};
  size_t FHeaderLength = 0;
};

}  // namespace

std::unique_ptr<TEntryDecoder> MakeLzmaDecoder(int64_t UncompSize) { return std::make_unique<TLzmaDecoder>(UncompSize); }
std::unique_ptr<TEntryDecoder> MakeXzDecoder() { return std::make_unique<TXzDecoder>(); }

}  // namespace arkwell
#endif
