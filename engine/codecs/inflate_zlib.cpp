// The zlib engine: a zlib stream (window bits 15) whose header the decoder feeds itself, so
// raw deflate data decodes without its Adler-32 trailer being computed or checked.
#include <zlib.h>

#include <array>

#include "engine/codecs/inflate_decoder.h"

namespace arkwell {

namespace {

class TZlibDecoder : public TInflateDecoder {
 public:
  TZlibDecoder() = default;
  ~TZlibDecoder() override {
    if (FOpened) inflateEnd(&FStream);
  }
  TZlibDecoder(const TZlibDecoder&) = delete;
  TZlibDecoder& operator=(const TZlibDecoder&) = delete;

  bool Open() {
    z_stream& Z = FStream;
    Z.zalloc = Z_NULL;
    Z.zfree = Z_NULL;
    Z.opaque = Z_NULL;
    Z.next_in = Z_NULL;
    Z.avail_in = 0;
    if (inflateInit2(&Z, 15) != Z_OK) return false;
    FOpened = true;
    // Raw deflate data never carries the Adler-32 trailer, so computing the sum is wasted
    // work and comparing it with whatever bytes follow the data would fail good entries.
    // Feed the header now: it is consumed whole and produces no output.
    const std::array<uint8_t, 2> Header = ZlibHeaderForLevel(1);
    uint8_t NoOutput = 0;
    Z.next_in = const_cast<Bytef*>(Header.data());
    Z.avail_in = static_cast<uInt>(Header.size());
    Z.next_out = &NoOutput;
    Z.avail_out = 0;
    const bool Ok = inflateValidate(&Z, 0) == Z_OK && inflate(&Z, Z_NO_FLUSH) == Z_OK && Z.avail_in == 0;
    Z.next_in = Z_NULL;
    Z.next_out = Z_NULL;
    return Ok;
  }

  TInflateResult Decode(const uint8_t* In, size_t InLength, uint8_t* Out, size_t Capacity, size_t& Used,
                        size_t& Produced) override {
    z_stream& Z = FStream;
    const uInt InOffered = ClampTo32(InLength);
    const uInt OutOffered = ClampTo32(Capacity);
    Z.next_in = const_cast<Bytef*>(In);
    Z.avail_in = InOffered;
    Z.next_out = Out;
    Z.avail_out = OutOffered;
    const int R = inflate(&Z, Z_NO_FLUSH);
    Used = InOffered - Z.avail_in;
    Produced = OutOffered - Z.avail_out;
    Z.next_in = Z_NULL;
    Z.next_out = Z_NULL;
    switch (R) {
      case Z_OK: return irOk;
      case Z_STREAM_END: return irStreamEnd;
      case Z_BUF_ERROR: return Used == InLength ? irInputEnd : irError;
      default: return irError;
    }
  }

 private:
  z_stream FStream{};
  bool FOpened = false;
};

}  // namespace

std::unique_ptr<TInflateDecoder> MakeZlibDecoder() {
  auto D = std::make_unique<TZlibDecoder>();
  if (!D->Open()) return nullptr;
  return D;
}

}  // namespace arkwell
