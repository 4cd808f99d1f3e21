// The entry reader's threaded transfer for large entries. One core cannot decrypt, inflate,
// check and write a big entry much faster than its slowest step alone, so each step that costs
// gets a thread of its own, joined by rings of blocks:
//   decrypting (encrypted entries; with the reading)  ->  inflating (deflated entries; reads
//   itself when nothing is encrypted)  ->  the caller's thread: CRC-32, the writer with its
//   disk-full retry, and the progress events.
// Stored entries skip the inflating thread; a plain stored entry gets a thread that only reads.
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/entry_read_state.h"
#include "engine/codecs/block_pipe.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/codecs/crc32.h"
#include "engine/codecs/crypto_transform.h"
#include "engine/codecs/decode_chunk.h"
#include "engine/codecs/inflate_stream.h"
#include "engine/codecs/write_chunk.h"

namespace arkwell {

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

void DecryptInPlace(TEntryReadState& S, uint8_t* Data, size_t Length) {
  if (!S.Encrypted) return;
  if (S.Transform)
    S.Transform->DecryptBuffer(Data, 0, static_cast<int32_t>(Length), Data, 0);
  else
    ClassicDecryptBuffer(S.ClassicKeys, Data, Length);
}

}  // namespace

bool TAWBaseArchiver::TransferEntryDataPipelined(TEntryReadState& S, bool& Ok) {
  const bool Deflated = S.Item->CompressionMethod != 0;
  // Output past the declared size is corrupt; a small archive must not make gigabytes of it.
  const int64_t Limit = S.UncompSize;

  // The threads touch only the source stream, the decryption state, their own inflate
  // stream and buffers and their own fault; this thread leaves all of them alone until it has
  // joined.
  TEntryFault ReadFault = TEntryFault::efNone;
  TEntryFault InflateFault = TEntryFault::efNone;
  auto ReadAndDecrypt = [this, &S, &ReadFault](TBlockPipe& Out) -> bool {
    int64_t Read = 0;
    while (Read < S.CompSize) {
      uint8_t* Block = Out.Acquire();
      if (!Block) return true;
      const auto N = static_cast<size_t>(std::min<int64_t>(Out.BlockSize(), S.CompSize - Read));
      if (!ReadCompressedChunk(S, Block, static_cast<int64_t>(N))) {
        ReadFault = TEntryFault::efDataEnds;
        return false;
      }
      DecryptInPlace(S, Block, N);
      Read += static_cast<int64_t>(N);
      Out.Publish(N);
    }
    return true;
  };
  // Inflates the blocks of In, or without In the archive's data read here, into Out.
  auto Inflate = [this, &S, Limit, &InflateFault](TBlockPipe* In, TBlockPipe& Out) -> bool {
    const auto Fail = [&InflateFault](TEntryFault Fault) {
      InflateFault = Fault;
      return false;
    };
    TInflateStream Z;
    if (!Z.Opened()) return Fail(TEntryFault::efDecoder);
    std::unique_ptr<uint8_t[]> Input;
    const auto InputSize = static_cast<size_t>(std::min<int64_t>(S.CompSize, DecodeChunkSize));
    if (!In) Input.reset(new uint8_t[InputSize]);
    int64_t Read = 0;
    for (;;) {
      const uint8_t* Data = nullptr;
      size_t Length = 0;
      if (In) {
        if (!In->Next(Data, Length)) return true;
      } else {
        if (Read >= S.CompSize) return true;
        Length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(InputSize), S.CompSize - Read));
        if (!ReadCompressedChunk(S, Input.get(), static_cast<int64_t>(Length))) return Fail(TEntryFault::efDataEnds);
        Read += static_cast<int64_t>(Length);
        Data = Input.get();
      }
      Z.SetInput(Data, Length);
      for (;;) {
        uint8_t* Block = Out.Acquire();
        if (!Block) return true;
        size_t Produced = 0;
        const TInflateResult R = Z.Inflate(Block, Out.BlockSize(), Produced);
        if (R == irError) return Fail(TEntryFault::efDataError);
        if (Produced > 0) Out.Publish(Produced);
        if (Z.TotalOut() > static_cast<uint64_t>(Limit)) return Fail(TEntryFault::efTooLong);
        if (R == irInputEnd || R == irStreamEnd) break;
        if (Produced < Out.BlockSize() && Z.InputLeft() == 0) break;
      }
      if (In) In->Release();
    }
  };

  std::optional<TBlockPipe> Compressed, Decoded;
  if (S.Encrypted || !Deflated) Compressed.emplace(PipeBlockSize, PipeBlockCount);
  if (Deflated) Decoded.emplace(PipeBlockSize, PipeBlockCount);
  // The inflating thread starts first: fed by the reading one, it touches nothing before that
  // one runs, so if the system refuses a thread the entry can still go the single-thread way.
  std::optional<TStageThread> Reader, Inflater;
  try {
    if (Deflated) {
      TBlockPipe* In = Compressed ? &*Compressed : nullptr;
      Inflater.emplace(*Decoded, In, [&Inflate, &Decoded, In] { return Inflate(In, *Decoded); });
    }
    if (Compressed)
      Reader.emplace(*Compressed, nullptr, [&ReadAndDecrypt, &Compressed] { return ReadAndDecrypt(*Compressed); });
  } catch (const std::system_error&) {
    if (Inflater && Compressed) Compressed->Finish(TPipeEnd::peDone);  // its input ends unread
    return false;
  }
  TBlockPipe& Last = Deflated ? *Decoded : *Compressed;

  // This thread's part: CRC, writing and progress, until the data ends, proves corrupt or the
  // user cancels.
  uint32_t& Crc = S.Decoder.Crc;
  const uint8_t* Data = nullptr;
  size_t Length = 0;
  while (Last.Next(Data, Length)) {
    Crc = UpdateCrc32(Crc, Data, static_cast<int32_t>(Length));
    if (!WriteChunk(*this, *S.Dest, Data, static_cast<int32_t>(Length))) break;
    S.OutTotal += static_cast<int64_t>(Length);
    Last.Release();
    FProgress = S.OutTotal;
    if (ProgressCancelled(*this, *S.Item)) break;
  }
  if (Inflater) Inflater->Join();
  if (Reader) Reader->Join();
  // The earliest step's failure is the cause of any later one's.
  const std::pair<TBlockPipe*, TEntryFault> Steps[] = {{Compressed ? &*Compressed : nullptr, ReadFault},
                                                       {Decoded ? &*Decoded : nullptr, InflateFault}};
  for (const auto& [P, Fault] : Steps) {
    if (!P) continue;
    if (P->End() == TPipeEnd::peException) P->RethrowFailure();
    if (P->End() == TPipeEnd::peCorrupt) {
      S.Fault = Fault;
      return true;  // Ok stays false
    }
  }
  S.TotalRead = S.CompSize;
  Ok = true;
  return true;
}

}  // namespace arkwell
