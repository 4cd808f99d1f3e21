// The engines behind TInflateStream: each decodes raw deflate data call by call and reports
// with TInflateStream's results; the stream keeps the totals, the input and the failed state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/codecs/inflate_stream.h"

namespace arkwell {

class TInflateDecoder {
 public:
  virtual ~TInflateDecoder() = default;
  // Decodes from In[0, InLength) into Out[0, Capacity); Used and Produced tell how much of
  // each the call took.
  virtual TInflateResult Decode(const uint8_t* In, size_t InLength, uint8_t* Out, size_t Capacity,
                                size_t& Used, size_t& Produced) = 0;
};

// nullptr when the engine cannot start, or (ISA-L) is not in this build.
std::unique_ptr<TInflateDecoder> MakeZlibDecoder();
std::unique_ptr<TInflateDecoder> MakeIsalDecoder();

// zlib counts in 32 bits; larger buffers are simply handed over in several calls.
inline uint32_t ClampTo32(size_t N) { return N > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(N); }

}  // namespace arkwell
