// The ISA-L engine: isal_inflate on raw deflate data, with zlib's end rules kept (see
// TInflateResult) so that callers cannot tell the engines apart.
#include "engine/codecs/inflate_decoder.h"

#ifdef ARKWELL_HAVE_ISAL

#include <isa-l/igzip_lib.h>

#include <algorithm>

namespace arkwell {

namespace {

// zlib, fed a zlib header, waits for a 4-byte trailer after the final block before it calls
// the data complete; the same bytes are taken here.
constexpr int TrailerSize = 4;

class TIsalDecoder : public TInflateDecoder {
 public:
  // Left uninitialised: isal_inflate_init sets what it needs, and clearing 85 KiB of buffers
  // for every small entry would cost more than decoding it.
  TIsalDecoder() : FState(new inflate_state) {
    isal_inflate_init(FState.get());
    FState->crc_flag = ISAL_DEFLATE;
  }

  TInflateResult Decode(const uint8_t* In, size_t InLength, uint8_t* Out, size_t Capacity, size_t& Used,
                        size_t& Produced) override {
    Used = 0;
    Produced = 0;
    if (!FBlocksDone) {
      inflate_state& S = *FState;
      const uint32_t InOffered = ClampTo32(InLength);
      const uint32_t OutOffered = ClampTo32(Capacity);
      S.next_in = const_cast<uint8_t*>(In);
      S.avail_in = InOffered;
      S.next_out = Out;
      S.avail_out = OutOffered;
      const int R = isal_inflate(&S);
      Used = InOffered - S.avail_in;
      Produced = OutOffered - S.avail_out;
      if (R != ISAL_DECOMP_OK) return irError;
      if (S.block_state == ISAL_BLOCK_FINISH) {
        FBlocksDone = true;
        // ISA-L reads ahead, also in calls before this one: whole bytes still in its bit
        // buffer lie after the final block. They are the first of the trailer; what it read
        // beyond the trailer goes back to the input, as far as this call took it.
        const auto Ahead = static_cast<size_t>(std::max(S.read_in_length, 0)) / 8;
        FTrailerSeen = static_cast<int>(std::min<size_t>(Ahead, TrailerSize));
        Used -= std::min(Ahead - static_cast<size_t>(FTrailerSeen), Used);
      }
    }
    if (FBlocksDone) {
      const size_t Take = std::min<size_t>(TrailerSize - FTrailerSeen, InLength - Used);
      FTrailerSeen += static_cast<int>(Take);
      Used += Take;
      if (FTrailerSeen == TrailerSize) return irStreamEnd;
    }
    if (Used > 0 || Produced > 0) return irOk;
    // Without output space ISA-L may hold decoded bytes that never came out: a stall, as
    // zlib's, and not the end of the input.
    return Used == InLength && Capacity > 0 ? irInputEnd : irError;
  }

 private:
  std::unique_ptr<inflate_state> FState;
  bool FBlocksDone = false;  // the final block was decoded
  int FTrailerSeen = 0;      // bytes after it taken as the trailer
};

}  // namespace

std::unique_ptr<TInflateDecoder> MakeIsalDecoder() { return std::make_unique<TIsalDecoder>(); }

}  // namespace arkwell

#else

namespace arkwell {

std::unique_ptr<TInflateDecoder> MakeIsalDecoder() { return nullptr; }

}  // namespace arkwell

#endif
