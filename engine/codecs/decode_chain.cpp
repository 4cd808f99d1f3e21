// The decoding chain's stages and its two schedules.
//
// One thread: read a chunk, decrypt it, decode it into the sink, chunk after chunk.
// Threads (a large whole entry): one core cannot decrypt, decode, check and write a big entry
// much faster than its slowest step alone, so each step that costs gets a thread of its own,
// joined by rings of blocks:
//   reading + decrypting (encrypted or stored entries)  ->  decoding (compressed entries; it
//   reads for itself when nothing is encrypted)  ->  the caller's thread: the sink.
#include "engine/codecs/decode_chain.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/codecs/block_pipe.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/core/crc32.h"
#include "engine/codecs/crypto_transform.h"
#include "engine/codecs/inflate_stream.h"
#include "engine/codecs/transfer_control.h"
#include "engine/codecs/write_chunk.h"
#include "platform/stream.h"

namespace arkwell {

bool TChunkSource::Read(uint8_t* Buffer, size_t Length) {
  size_t Done = 0;
  while (Done < Length) {
    const int64_t N = FSource.Read(Buffer + Done, static_cast<int64_t>(Length - Done));
    if (N <= 0) break;
    Done += static_cast<size_t>(N);
  }
  FLeft -= static_cast<int64_t>(Done);
  return Done == Length;
}

void TEntryCipher::Decrypt(uint8_t* Data, size_t Length) const {
  if (Transform)
    Transform->DecryptBuffer(Data, 0, static_cast<int32_t>(Length), Data, 0);
  else if (Classic)
    ClassicDecryptBuffer(*Classic, Data, Length);
}

bool TEntrySink::Put(const uint8_t* Data, size_t Length) {
  size_t N = Length;
  if (FLimit >= 0 && FTotal + static_cast<int64_t>(Length) > FLimit) {
    // Data that decodes to more than the entry declares is corrupt, and a small archive must
    // not make gigabytes of it.
    FOverflowed = true;
    N = static_cast<size_t>(FLimit - FTotal);
  }
  if (N > 0) {
    if (!WriteChunk(FControl, FDest, Data, static_cast<int32_t>(N))) return false;
    FCrc = UpdateCrc32(FCrc, Data, static_cast<int32_t>(N));
    FTotal += static_cast<int64_t>(N);
  }
  if (FOverflowed) return false;
  return FControl.Progress(FTotal);
}

bool TDecodeChain::Fail(TEntryFault Fault) {
  // The first fault is the cause; later steps that fail because of it do not replace it.
  if (FFault == TEntryFault::efNone) FFault = Fault;
  return false;
}

TDecodeChain::TStep TDecodeChain::SinkStopped() {
  if (FSink.Overflowed()) {
    Fail(TEntryFault::efTooLong);
    return TStep::Failed;
  }
  return TStep::Stop;
}

TDecodeChain::TStep TDecodeChain::Pass(const uint8_t* Input, size_t Length, uint8_t* Output, size_t OutputSize) {
  if (FDecoder.CopiesInput()) {
    for (size_t P = 0; P < Length; P += StoredPieceSize)
      if (!FSink.Put(Input + P, std::min<size_t>(Length - P, StoredPieceSize))) return SinkStopped();
    return TStep::Go;
  }
  FDecoder.SetInput(Input, Length);
  for (;;) {
    size_t Produced = 0;
    const TDecodeStatus R = FDecoder.Decode(Output, OutputSize, Produced);
    if (R == TDecodeStatus::dsError) {
      Fail(TEntryFault::efDataError);
      return TStep::Failed;
    }
    if (Produced > 0 && !FSink.Put(Output, Produced)) return SinkStopped();
    if (R != TDecodeStatus::dsMore) return TStep::Go;
  }
}

bool TDecodeChain::Run(int32_t Count, int64_t StartPosition) {
  constexpr auto Chunk = static_cast<int64_t>(DecodeChunkSize);
  // Buffers sized by the entry and left uncleared: reading many small entries must not zero
  // a megabyte or two for each. The output holds a small entry whole plus a byte, so a sound
  // one ends in one call and an overlong one is seen.
  const auto InputSize = static_cast<size_t>(std::clamp<int64_t>(FSource.Left(), 1, Chunk));
  const std::unique_ptr<uint8_t[]> Input(new uint8_t[InputSize]);
  std::unique_ptr<uint8_t[]> Output;
  size_t OutputSize = 0;
  if (!FDecoder.CopiesInput()) {
    int64_t Size = Chunk;
    if (FSink.Limit() >= 0 && FSink.Limit() < Chunk) Size = std::max<int64_t>(FSink.Limit() + 1, 4096);
    OutputSize = static_cast<size_t>(Size);
    Output.reset(new uint8_t[OutputSize]);
  }
  const bool Range = Count > 0 || StartPosition > 0;
  TStream& Dest = FSink.Dest();
  int64_t Skip = 0;
  while (FSource.Left() > 0) {
    const auto N = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(InputSize), FSource.Left()));
    if (!FSource.Read(Input.get(), N)) return Fail(TEntryFault::efDataEnds);
    FCipher.Decrypt(Input.get(), N);
    const int64_t Before = FSink.Total();
    const TStep Step = Pass(Input.get(), N, Output.get(), OutputSize);
    if (Step == TStep::Failed) return false;
    if (Step == TStep::Stop) break;
    if (Range) {
      // Only the chunk that holds StartPosition and those after it are kept; Skip is where
      // StartPosition lies in what was kept.
      const int64_t After = FSink.Total();
      if (After < StartPosition)
        Dest.SetPosition(0);
      else if (Before < StartPosition)
        Skip = StartPosition - Before;
      if (Count > 0 && StartPosition + Count <= After) {
        if (StartPosition > 0) Dest.SetPosition(Skip);
        break;
      }
    }
    if (FSink.Control().Cancelled()) break;
  }
  return true;
}

namespace {

// Four blocks of 256 KiB per ring: enough slack to keep the threads busy, little memory.
constexpr size_t PipeBlockSize = 256 * 1024;
constexpr int PipeBlockCount = 4;

// One step on its own thread, filling Out. It ends Out with its verdict (or the exception it
// caught) and then stops its input, if any, so that the step before it ends too. The
// destructor stops Out and waits for the thread, on every way out of the transfer.
class TStageThread {
 public:
  template <typename Fn>
  TStageThread(TBlockPipe& Out, TBlockPipe* In, Fn Step)
      : FOut(Out), FThread([&Out, In, Step]() mutable {
          try {
            Out.Finish(Step() ? TPipeEnd::peDone : TPipeEnd::peCorrupt);
          } catch (...) {
            Out.Finish(TPipeEnd::peException, std::current_exception());
          }
          if (In) In->Stop();
        }) {}
  ~TStageThread() { Join(); }
  TStageThread(const TStageThread&) = delete;
  TStageThread& operator=(const TStageThread&) = delete;
  void Join() {
    FOut.Stop();
    if (FThread.joinable()) FThread.join();
  }

 private:
  TBlockPipe& FOut;
  std::thread FThread;
};

}  // namespace

bool TDecodeChain::RunThreaded(bool& Ok) {
  const bool Copies = FDecoder.CopiesInput();
  const bool Encrypted = FCipher.Classic || FCipher.Transform;
  // Output past the declared size is corrupt: the decoding thread stops soon after it.
  const int64_t Limit = FSink.Limit();

  // The threads touch only the source, the cipher, the decoder, their own buffers and their
  // own fault; this thread leaves all of them alone until it has joined.
  TEntryFault ReadFault = TEntryFault::efNone;
  TEntryFault DecodeFault = TEntryFault::efNone;
  auto ReadAndDecrypt = [this, &ReadFault](TBlockPipe& Out) -> bool {
    while (FSource.Left() > 0) {
      uint8_t* Block = Out.Acquire();
      if (!Block) return true;
      const auto N = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Out.BlockSize()), FSource.Left()));
      if (!FSource.Read(Block, N)) {
        ReadFault = TEntryFault::efDataEnds;
        return false;
      }
      FCipher.Decrypt(Block, N);
      Out.Publish(N);
    }
    return true;
  };
  // Decodes the blocks of In, or without In the archive's data read here, into Out.
  auto Decode = [this, Limit, &DecodeFault](TBlockPipe* In, TBlockPipe& Out) -> bool {
    const auto Fail = [&DecodeFault](TEntryFault Fault) {
      DecodeFault = Fault;
      return false;
    };
    std::unique_ptr<uint8_t[]> Input;
    const auto InputSize = static_cast<size_t>(std::min<int64_t>(FSource.Left(), DecodeChunkSize));
    if (!In) Input.reset(new uint8_t[InputSize]);
    for (;;) {
      const uint8_t* Data = nullptr;
      size_t Length = 0;
      if (In) {
        if (!In->Next(Data, Length)) return true;
      } else {
        if (FSource.Left() <= 0) return true;
        Length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(InputSize), FSource.Left()));
        if (!FSource.Read(Input.get(), Length)) return Fail(TEntryFault::efDataEnds);
        Data = Input.get();
      }
      FDecoder.SetInput(Data, Length);
      for (;;) {
        uint8_t* Block = Out.Acquire();
        if (!Block) return true;
        size_t Produced = 0;
        const TDecodeStatus R = FDecoder.Decode(Block, Out.BlockSize(), Produced);
        if (R == TDecodeStatus::dsError) return Fail(TEntryFault::efDataError);
        if (Produced > 0) Out.Publish(Produced);
        if (Limit >= 0 && FDecoder.TotalOut() > static_cast<uint64_t>(Limit)) return Fail(TEntryFault::efTooLong);
        if (R != TDecodeStatus::dsMore) break;
      }
      if (In) In->Release();
    }
  };

  std::optional<TBlockPipe> Compressed, Decoded;
  if (Encrypted || Copies) Compressed.emplace(PipeBlockSize, PipeBlockCount);
  if (!Copies) Decoded.emplace(PipeBlockSize, PipeBlockCount);
  // The decoding thread starts first: fed by the reading one, it touches nothing before that
  // one runs, so if the system refuses a thread the entry can still go the single-thread way.
  std::optional<TStageThread> Reader, Decoder;
  try {
    if (!Copies) {
      TBlockPipe* In = Compressed ? &*Compressed : nullptr;
      Decoder.emplace(*Decoded, In, [&Decode, &Decoded, In] { return Decode(In, *Decoded); });
    }
    if (Compressed)
      Reader.emplace(*Compressed, nullptr, [&ReadAndDecrypt, &Compressed] { return ReadAndDecrypt(*Compressed); });
  } catch (const std::system_error&) {
    if (Decoder && Compressed) Compressed->Finish(TPipeEnd::peDone);  // its input ends unread
    return false;
  }
  TBlockPipe& Last = Copies ? *Compressed : *Decoded;

  // This thread's part: the sink, until the data ends, proves corrupt or the user cancels.
  bool Overflow = false;
  const uint8_t* Data = nullptr;
  size_t Length = 0;
  while (Last.Next(Data, Length)) {
    if (!FSink.Put(Data, Length)) {
      Overflow = FSink.Overflowed();
      break;
    }
    Last.Release();
  }
  if (Decoder) Decoder->Join();
  if (Reader) Reader->Join();
  // The earliest step's failure is the cause of any later one's.
  const std::pair<TBlockPipe*, TEntryFault> Steps[] = {{Compressed ? &*Compressed : nullptr, ReadFault},
                                                       {Decoded ? &*Decoded : nullptr, DecodeFault}};
  for (const auto& [P, Fault] : Steps) {
    if (!P) continue;
    if (P->End() == TPipeEnd::peException) P->RethrowFailure();
    if (P->End() == TPipeEnd::peCorrupt) {
      Ok = Fail(Fault);
      return true;
    }
  }
  Ok = Overflow ? Fail(TEntryFault::efTooLong) : true;
  return true;
}

}  // namespace arkwell
