// Method 98: PPMd variant I revision 1, through 7-Zip's public-domain Ppmd8 (compiled by
// engine/CMakeLists.txt from the sources scripts/build-codecs.sh unpacks). Ppmd8 reads its
// input a byte at a time through a callback, so it runs on a TPullDecoderThread.
//
// The entry's data: 2 bytes, little-endian, holding the model order - 1 (bits 0-3), the
// model's memory in MiB - 1 (bits 4-11) and the restore method (bits 12-15); then the range
// coder's stream, which ends after the entry's size or at an end marker.
#include "engine/codecs/method_decoders.h"

#ifdef ARKWELL_HAVE_PPMD
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/codecs/pull_decoder_thread.h"
#include <ppmd8/Ppmd8.h>

namespace arkwell {

namespace {

void* PpmdAlloc(ISzAllocPtr, size_t Size) { return std::malloc(Size); }
void PpmdFree(ISzAllocPtr, void* Address) { std::free(Address); }
const ISzAlloc PpmdHeap = {PpmdAlloc, PpmdFree};

class TPpmdDecoder final : public TEntryDecoder {
 public:
  explicit TPpmdDecoder(int64_t UncompSize) : FUncompSize(UncompSize) {
    Ppmd8_Construct(&FModel);
    FReader.Vt.Read = ReadByte;
    FReader.Owner = this;
    FModel.Stream.In = &FReader.Vt;
  }
  ~TPpmdDecoder() override {
    FThread.reset();  // the loop may still be inside Ppmd8
    Ppmd8_Free(&FModel, &PpmdHeap);
  }
  TPpmdDecoder(const TPpmdDecoder&) = delete;
  TPpmdDecoder& operator=(const TPpmdDecoder&) = delete;

  void SetInput(const uint8_t* Data, size_t Length) override { FThread->SetInput(Data, Length); }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    return FThread->Decode(Out, Capacity, Produced);
  }
  uint64_t TotalOut() const override { return FThread->TotalOut(); }

 private:
  // The byte reader Ppmd8 calls; its first member is what Ppmd8 is given.
  struct TReader {
    IByteIn Vt;
    TPpmdDecoder* Owner;
  };

  static Byte ReadByte(IByteInPtr P) {
    TPpmdDecoder& D = *reinterpret_cast<const TReader*>(P)->Owner;
    if (D.FNext == D.FEnd) {
      size_t Length = 0;
      // Ppmd8 cannot be told to stop here: it is given zeros and stops after this symbol.
      if (D.FGone || !D.FThread->Read(D.FNext, Length)) {
        D.FGone = true;
        return 0;
      }
      D.FEnd = D.FNext + Length;
    }
    return *D.FNext++;
  }

  bool Run() {
    uint8_t Header[2];
    for (uint8_t& B : Header) {
      B = ReadByte(&FReader.Vt);
      if (FGone) return false;
    }
    const unsigned Value = Header[0] | (Header[1] << 8);
    const unsigned Order = (Value & 0xF) + 1;
    const uint32_t Memory = ((Value >> 4) & 0xFF) + 1;
    const unsigned Restore = Value >> 12;
    // Order 1 makes no model; restore method 2 (freeze) is written differently by the two
    // revisions of variant I, and no producer of ZIP files uses it.
    if (Order < 2 || Restore >= PPMD8_RESTORE_METHOD_UNSUPPPORTED) return false;
    if (!Ppmd8_Alloc(&FModel, Memory << 20, &PpmdHeap)) return false;
    if (!Ppmd8_Init_RangeDec(&FModel) || FGone) return false;
    Ppmd8_Init(&FModel, Order, Restore);
    // Symbols are gathered in a buffer of the loop's own, whose position stays in a register
    // (a member would be reloaded after every call into Ppmd8), and handed across in pieces.
    uint8_t Pending[1 << 14];
    size_t Count = 0;
    uint64_t Left = FUncompSize < 0 ? UINT64_MAX : static_cast<uint64_t>(FUncompSize);
    int Symbol = 0;
    while (Left > 0) {
      const size_t Step = static_cast<size_t>(std::min<uint64_t>(Left, sizeof Pending));
      for (Count = 0; Count < Step; ++Count) {
        Symbol = Ppmd8_DecodeSymbol(&FModel);
        if (Symbol < 0) break;
        Pending[Count] = static_cast<uint8_t>(Symbol);
      }
      // Once the owner has gone, Ppmd8 was fed zeros: what it made of them goes nowhere.
      if (FGone || !FThread->Write(Pending, Count)) return false;
      if (Symbol == PPMD8_SYM_END) return true;
      if (Symbol < 0) return false;
      Left -= Count;
    }
    // The declared size is all there is; what follows (7-Zip's end marker) is not needed.
    return true;
  }

  int64_t FUncompSize;
  CPpmd8 FModel;
  TReader FReader{};
  const uint8_t* FNext = nullptr;
  const uint8_t* FEnd = nullptr;
  bool FGone = false;  // the input ended because the decoder is going away
  std::unique_ptr<TPullDecoderThread> FThread = std::make_unique<TPullDecoderThread>([this] { return Run(); });
};

}  // namespace

std::unique_ptr<TEntryDecoder> MakePpmdDecoder(int64_t UncompSize) { return std::make_unique<TPpmdDecoder>(UncompSize); }

}  // namespace arkwell
#endif
