// The decoders of the methods this build reads: stored (0) and deflate (8).
#include "engine/codecs/entry_decoder.h"

#include <algorithm>
#include <cstring>

#include "engine/codecs/inflate_stream.h"

namespace arkwell {

namespace {

class TStoredDecoder final : public TEntryDecoder {
 public:
  bool CopiesInput() const override { return true; }
  void SetInput(const uint8_t* Data, size_t Length) override {
    FInput = Data;
    FLeft = Length;
  }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    Produced = std::min(Capacity, FLeft);
    if (Produced > 0) std::memcpy(Out, FInput, Produced);
    FInput += Produced;
    FLeft -= Produced;
    FTotalOut += Produced;
    return FLeft > 0 ? TDecodeStatus::dsMore : TDecodeStatus::dsNeedInput;
  }
  uint64_t TotalOut() const override { return FTotalOut; }

 private:
  const uint8_t* FInput = nullptr;
  size_t FLeft = 0;
  uint64_t FTotalOut = 0;
};

// Deflate through TInflateStream, whose results map one to one (inflate_stream.h).
class TDeflateDecoder final : public TEntryDecoder {
 public:
  bool Opened() const override { return FStream.Opened(); }
  void SetInput(const uint8_t* Data, size_t Length) override { FStream.SetInput(Data, Length); }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    switch (FStream.Inflate(Out, Capacity, Produced)) {
      case irOk:
        // Room left over and no input left: the piece gave all it had.
        return Produced < Capacity && FStream.InputLeft() == 0 ? TDecodeStatus::dsNeedInput
                                                                : TDecodeStatus::dsMore;
      case irInputEnd: return TDecodeStatus::dsNeedInput;
      case irStreamEnd: return TDecodeStatus::dsEnd;
      case irError: break;
    }
    return TDecodeStatus::dsError;
  }
  uint64_t TotalOut() const override { return FStream.TotalOut(); }

 private:
  TInflateStream FStream;
};

}  // namespace

std::unique_ptr<TEntryDecoder> MakeEntryDecoder(uint16_t Method) {
  switch (Method) {
    case 0: return std::make_unique<TStoredDecoder>();
    case 8: return std::make_unique<TDeflateDecoder>();
    default: return nullptr;
  }
}

bool DecodesMethod(uint16_t Method) { return Method == 0 || Method == 8; }

}  // namespace arkwell
