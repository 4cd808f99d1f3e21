// Fuzz harness: TInflateStream's engines against each other. The first byte picks the case:
// even, the rest is deflated by zlib (level from the byte) and must decode back exactly with
// every engine; odd, the rest is taken as raw deflate data, which every engine must survive.
// Either way the chunk and output sizes come from the second byte, and engines that both
// decode the data without a failure must agree on its bytes and its end.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/codecs/inflate_stream.h"

namespace {

using arkwell::TInflateEngine;
using arkwell::TInflateResult;
using TBytes = std::vector<uint8_t>;

struct TRun {
  TBytes Out;
  bool Failed = false;
  TInflateResult Last = arkwell::irOk;
};

// Drives a stream as the entry reader does, at most 8 MiB out.
TRun Decode(TInflateEngine Engine, const TBytes& Raw, size_t Chunk, size_t OutSize) {
  TRun R;
  arkwell::TInflateStream Z(Engine);
  if (!Z.Opened()) abort();
  TBytes Buf(OutSize);
  for (size_t P = 0; P < Raw.size() || P == 0; P += Chunk) {
    const size_t N = Raw.empty() ? 0 : std::min(Chunk, Raw.size() - P);
    Z.SetInput(Raw.data() + P, N);
    for (;;) {
      size_t Produced = 0;
      R.Last = Z.Inflate(Buf.data(), Buf.size(), Produced);
      if (R.Last == arkwell::irError) {
        R.Failed = true;
        return R;
      }
      R.Out.insert(R.Out.end(), Buf.begin(), Buf.begin() + Produced);
      if (R.Out.size() > (8u << 20)) return R;
      if (R.Last == arkwell::irInputEnd || R.Last == arkwell::irStreamEnd) break;
      if (Produced < Buf.size() && Z.InputLeft() == 0) break;
    }
    if (Raw.empty()) break;
  }
  return R;
}

TBytes Deflate(const uint8_t* Data, size_t Size, int Level) {
  z_stream Z{};
  if (deflateInit2(&Z, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) abort();
  TBytes Out(deflateBound(&Z, Size) + 16);
  Z.next_in = const_cast<Bytef*>(Data);
  Z.avail_in = static_cast<uInt>(Size);
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  if (deflate(&Z, Z_FINISH) != Z_STREAM_END) abort();
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const uint8_t Mode = Data[0], Sizes = Data[1];
  Data += 2;
  Size -= 2;
  const size_t Chunk = size_t{1} << (Sizes & 0x0F);         // 1 byte .. 32 KiB
  const size_t OutSize = size_t{1} << ((Sizes >> 4) + 1);   // 2 bytes .. 64 KiB
  const bool RoundTrip = (Mode & 1) == 0;
  const TBytes Raw = RoundTrip ? Deflate(Data, Size, (Mode >> 1) % 10) : TBytes(Data, Data + Size);

  std::vector<TRun> Runs;
  for (TInflateEngine E : {TInflateEngine::Zlib, TInflateEngine::Isal})
    if (arkwell::InflateEngineAvailable(E)) Runs.push_back(Decode(E, Raw, Chunk, OutSize));
  for (const TRun& R : Runs) {
    if (RoundTrip && (R.Failed || R.Out != TBytes(Data, Data + Size))) abort();
    const TRun& First = Runs[0];
    if (R.Failed || First.Failed) continue;
    // A whole stream reads the same whichever engine decodes it; a cut one may stop a few
    // bytes apart (ISA-L decodes no symbol it cannot see whole), but never differently.
    if ((R.Last == arkwell::irStreamEnd) != (First.Last == arkwell::irStreamEnd)) abort();
    if (R.Last == arkwell::irStreamEnd && R.Out != First.Out) abort();
    const size_t Common = std::min(R.Out.size(), First.Out.size());
    if (!std::equal(R.Out.begin(), R.Out.begin() + Common, First.Out.begin())) abort();
  }
  return 0;
}
