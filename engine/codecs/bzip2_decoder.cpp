// Method 12: bzip2, through libbz2.
#include "engine/codecs/method_decoders.h"

#ifdef ARKWELL_HAVE_BZIP2
#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
// The Windows libbz2 is built without stdio (scripts/build-codecs.sh: its fprintf alone pulls
// 25 KiB of printf into every stub), so the program supplies the handler of libbz2's internal
// consistency checks. No input reaches it; like libbz2's own handler it ends the program.
extern "C" void bz_internal_error(int ErrorCode) {
  std::fputs("libbz2: internal error ", stderr);
  std::fputs(std::to_string(ErrorCode).c_str(), stderr);
  std::fputs("\n", stderr);
  std::abort();
}
#endif

namespace arkwell {

namespace {

class TBzip2Decoder final : public TEntryDecoder {
 public:
  TBzip2Decoder() { FOpened = BZ2_bzDecompressInit(&FStream, 0, 0) == BZ_OK; }
  ~TBzip2Decoder() override {
    if (FOpened) BZ2_bzDecompressEnd(&FStream);
  }
  TBzip2Decoder(const TBzip2Decoder&) = delete;
  TBzip2Decoder& operator=(const TBzip2Decoder&) = delete;

  bool Opened() const override { return FOpened; }
  void SetInput(const uint8_t* Data, size_t Length) override {
    FStream.next_in = const_cast<char*>(reinterpret_cast<const char*>(Data));
    FStream.avail_in = static_cast<unsigned>(Length);
  }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    Produced = 0;
    if (!FOpened || FFailed) return TDecodeStatus::dsError;
    if (FEnded) return TDecodeStatus::dsEnd;
    FStream.next_out = reinterpret_cast<char*>(Out);
    FStream.avail_out = static_cast<unsigned>(std::min<size_t>(Capacity, UINT_MAX));
    const unsigned Room = FStream.avail_out;
    const int R = BZ2_bzDecompress(&FStream);
    Produced = Room - FStream.avail_out;
    FTotalOut += Produced;
    if (R == BZ_STREAM_END) {
      FEnded = true;
      return TDecodeStatus::dsEnd;
    }
    if (R != BZ_OK) {
      FFailed = true;
      return TDecodeStatus::dsError;
    }
    return FStream.avail_out > 0 && FStream.avail_in == 0 ? TDecodeStatus::dsNeedInput : TDecodeStatus::dsMore;
  }
  uint64_t TotalOut() const override { return FTotalOut; }

 private:
  bz_stream FStream{};
  bool FOpened = false;
  bool FFailed = false;
  bool FEnded = false;
  uint64_t FTotalOut = 0;
};

}  // namespace

std::unique_ptr<TEntryDecoder> MakeBzip2Decoder() { return std::make_unique<TBzip2Decoder>(); }

}  // namespace arkwell
#endif
