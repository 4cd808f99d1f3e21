// Fuzz harness: the decoding chain with every decoder this build has. The first byte picks the
// method among them, the second the entry's declared size (a cap of up to 16 MiB); the rest is
// the entry's compressed bytes. Both schedules run on it and must agree: the same verdict; for
// sound data the same bytes and CRC-32; for damaged data output of which one is the start of
// the other (how far a decoder gets before it notices depends on its buffer sizes). Neither
// may write past the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/codecs/decode_chain.h"
#include "engine/codecs/entry_decoder.h"
#include "engine/codecs/transfer_control.h"
#include "platform/stream.h"

namespace {

using namespace arkwell;

struct TRun {
  bool Ok = false;
  TEntryFault Fault = TEntryFault::efNone;
  std::string Out;
  uint32_t Crc = 0;
};

TRun Decode(uint16_t Method, const uint8_t* Data, size_t Size, int64_t Limit, bool Threaded) {
  TMemoryStream Source;
  Source.WriteBuffer(Data, static_cast<int64_t>(Size));
  Source.SetPosition(0);
  TChunkSource Chunks(Source, static_cast<int64_t>(Size));
  std::unique_ptr<TEntryDecoder> Decoder = MakeEntryDecoder(Method, Limit);
  if (!Decoder || !Decoder->Opened()) abort();
  TMemoryStream Dest;
  TQuietTransfer Control;
  TEntrySink Sink(Dest, Control, Limit);
  TDecodeChain Chain(Chunks, TEntryCipher(), *Decoder, Sink);
  TRun R;
  if (!Threaded || !Chain.RunThreaded(R.Ok)) R.Ok = Chain.Run();
  R.Fault = Chain.Fault();
  if (Dest.Size() > Limit) abort();
  R.Out.assign(reinterpret_cast<const char*>(Dest.Memory()), static_cast<size_t>(Dest.Size()));
  R.Crc = Sink.Crc32();
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const auto& Methods = DecodedMethods();
  const uint16_t Method = Methods[Data[0] % Methods.size()];
  const int64_t Limit = (int64_t{Data[1]} + 1) << 16;
  const TRun One = Decode(Method, Data + 2, Size - 2, Limit, false);
  const TRun Two = Decode(Method, Data + 2, Size - 2, Limit, true);
  if (One.Ok != Two.Ok) abort();
  if (One.Ok && (One.Out != Two.Out || One.Crc != Two.Crc)) abort();
  const std::string& Shorter = One.Out.size() < Two.Out.size() ? One.Out : Two.Out;
  const std::string& Longer = One.Out.size() < Two.Out.size() ? Two.Out : One.Out;
  if (Longer.compare(0, Shorter.size(), Shorter) != 0) abort();
  return 0;
}
