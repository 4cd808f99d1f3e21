// Method 9: Deflate64, through zlib's inflateBack9 (zlib's contrib/infback9, compiled by
// engine/CMakeLists.txt from the sources scripts/build-codecs.sh unpacks). inflateBack9
// pulls its input and pushes its output through callbacks, so it runs on a
// TPullDecoderThread.
#include "engine/codecs/method_decoders.h"

#ifdef ARKWELL_HAVE_DEFLATE64
#include <zlib.h>

#include <memory>

#include "engine/codecs/pull_decoder_thread.h"
// Written for the zlib versions that still had the OF() prototype macro.
#ifndef OF
#define OF(args) args
#endif
#include <infback9/infback9.h>

namespace arkwell {

namespace {

class TDeflate64Decoder final : public TEntryDecoder {
 public:
  TDeflate64Decoder() : FWindow(new (std::nothrow) unsigned char[WindowSize]) {
    FOpened = FWindow && inflateBack9Init(&FStream, FWindow.get()) == Z_OK;
  }
  ~TDeflate64Decoder() override {
    FThread.reset();  // the loop may still be inside inflateBack9
    if (FOpened) inflateBack9End(&FStream);
  }
  TDeflate64Decoder(const TDeflate64Decoder&) = delete;
  TDeflate64Decoder& operator=(const TDeflate64Decoder&) = delete;

  bool Opened() const override { return FOpened; }
  void SetInput(const uint8_t* Data, size_t Length) override { FThread->SetInput(Data, Length); }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    Produced = 0;
    if (!FOpened) return TDecodeStatus::dsError;
    return FThread->Decode(Out, Capacity, Produced);
  }
  uint64_t TotalOut() const override { return FThread->TotalOut(); }

 private:
  static constexpr unsigned WindowSize = 1u << 16;

  static unsigned In(void* Self, z_const unsigned char** Buffer) {
    const uint8_t* Data = nullptr;
    size_t Length = 0;
    // Pieces are chunk-sized, far below unsigned's range; 0 ends the loop with Z_BUF_ERROR.
    if (!static_cast<TDeflate64Decoder*>(Self)->FThread->Read(Data, Length)) return 0;
    *Buffer = const_cast<unsigned char*>(Data);
    return static_cast<unsigned>(Length);
  }
  static int Out(void* Self, unsigned char* Data, unsigned Length) {
    return static_cast<TDeflate64Decoder*>(Self)->FThread->Write(Data, Length) ? 0 : 1;
  }
  bool Run() {
    FStream.next_in = nullptr;
    FStream.avail_in = 0;
    return inflateBack9(&FStream, In, this, Out, this) == Z_STREAM_END;
  }

  std::unique_ptr<unsigned char[]> FWindow;
  z_stream FStream{};
  bool FOpened = false;
  std::unique_ptr<TPullDecoderThread> FThread = std::make_unique<TPullDecoderThread>([this] { return Run(); });
};

}  // namespace

std::unique_ptr<TEntryDecoder> MakeDeflate64Decoder() { return std::make_unique<TDeflate64Decoder>(); }

}  // namespace arkwell
#endif
