// The entry reader's two-thread transfer for large entries. One core cannot inflate, check and
// write a big entry much faster than zlib inflates alone, so a second thread reads the
// compressed data, decrypts it and (unless it is classic-encrypted) inflates it into a ring of
// blocks, while the caller's thread takes each block through the CRC-32, the writer with its
// disk-full retry, and the progress events. Classic decryption costs about as much as inflate,
// so for those entries the second thread only reads and decrypts, and the caller inflates.
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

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

// Four blocks of 256 KiB: enough slack to keep both threads busy, little memory.
constexpr size_t PipeBlockSize = 256 * 1024;
constexpr int PipeBlockCount = 4;

// Stops the producer and waits for it on every way out of the transfer, exceptions included.
class TProducerThread {
 public:
  TProducerThread(TBlockPipe& Pipe, std::thread Thread) : FPipe(Pipe), FThread(std::move(Thread)) {}
  ~TProducerThread() { Join(); }
  TProducerThread(const TProducerThread&) = delete;
  TProducerThread& operator=(const TProducerThread&) = delete;
  void Join() {
    FPipe.Stop();
    if (FThread.joinable()) FThread.join();
  }

 private:
  TBlockPipe& FPipe;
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

bool TAWBaseArchiver::TransferEntryDataPipelined(TEntryReadState& S) {
  const bool Deflated = S.Item->CompressionMethod != 0;
  const bool InflateOnProducer = Deflated && !(S.Encrypted && !S.Transform);
  // Output past the declared size is corrupt; a small archive must not make gigabytes of it.
  const int64_t Limit = S.UncompSize;
  TBlockPipe Pipe(PipeBlockSize, PipeBlockCount);

  // The producer touches only the source stream, the decryption state and its own inflate
  // stream; the caller leaves all three alone until it has joined.
  auto Produce = [this, &S, &Pipe, InflateOnProducer, Limit]() -> bool {
    int64_t Read = 0;
    if (!InflateOnProducer) {
      while (Read < S.CompSize) {
        uint8_t* Block = Pipe.Acquire();
        if (!Block) return true;
        const auto N = static_cast<size_t>(std::min<int64_t>(Pipe.BlockSize(), S.CompSize - Read));
        if (!ReadCompressedChunk(S, Block, static_cast<int64_t>(N))) return false;
        DecryptInPlace(S, Block, N);
        Read += static_cast<int64_t>(N);
        Pipe.Publish(N);
      }
      return true;
    }
    TInflateStream Z;
    if (!Z.Opened()) return false;
    const auto InputSize = static_cast<size_t>(std::min<int64_t>(S.CompSize, DecodeChunkSize));
    std::unique_ptr<uint8_t[]> Input(new uint8_t[InputSize]);
    while (Read < S.CompSize) {
      const int64_t N = std::min<int64_t>(static_cast<int64_t>(InputSize), S.CompSize - Read);
      if (!ReadCompressedChunk(S, Input.get(), N)) return false;
      DecryptInPlace(S, Input.get(), static_cast<size_t>(N));
      Read += N;
      Z.SetInput(Input.get(), static_cast<size_t>(N));
      for (;;) {
        uint8_t* Block = Pipe.Acquire();
        if (!Block) return true;
        size_t Produced = 0;
        const TInflateResult R = Z.Inflate(Block, Pipe.BlockSize(), Produced);
        if (R == irError) return false;
        if (Produced > 0) Pipe.Publish(Produced);
        if (Z.TotalOut() > static_cast<uint64_t>(Limit)) return false;
        if (R == irInputEnd || R == irStreamEnd) break;
        if (Produced < Pipe.BlockSize() && Z.InputLeft() == 0) break;
      }
    }
    return true;
  };
  TProducerThread Producer(Pipe, std::thread([&Pipe, &Produce] {
    try {
      Pipe.Finish(Produce() ? TPipeEnd::peDone : TPipeEnd::peCorrupt);
    } catch (...) {
      Pipe.Finish(TPipeEnd::peException, std::current_exception());
    }
  }));

  // The caller's half: false once the data proved corrupt or the user cancelled.
  uint32_t& Crc = S.Decoder.Crc;
  auto Emit = [this, &S, &Crc](const uint8_t* Data, size_t Length) -> bool {
    Crc = UpdateCrc32(Crc, Data, static_cast<int32_t>(Length));
    if (!WriteChunk(*this, *S.Dest, Data, static_cast<int32_t>(Length))) return false;
    S.OutTotal += static_cast<int64_t>(Length);
    FProgress = S.OutTotal;
    return !ProgressCancelled(*this, *S.Item);
  };
  TInflateStream CallerInflate;
  std::unique_ptr<uint8_t[]> Output;
  if (!InflateOnProducer && Deflated) {
    if (!CallerInflate.Opened()) return false;
    Output.reset(new uint8_t[PipeBlockSize]);
  }
  bool Corrupt = false;
  bool Going = true;
  const uint8_t* Data = nullptr;
  size_t Length = 0;
  while (Going && Pipe.Next(Data, Length)) {
    if (!Output) {
      Going = Emit(Data, Length);
    } else {
      CallerInflate.SetInput(Data, Length);
      for (;;) {
        size_t Produced = 0;
        const TInflateResult R = CallerInflate.Inflate(Output.get(), PipeBlockSize, Produced);
        if (R == irError) {
          Corrupt = true;
          break;
        }
        if (Produced > 0 && !(Going = Emit(Output.get(), Produced))) break;
        if (S.OutTotal > Limit) {
          Corrupt = true;
          break;
        }
        if (R == irInputEnd || R == irStreamEnd) break;
        if (Produced < PipeBlockSize && CallerInflate.InputLeft() == 0) break;
      }
      Going = Going && !Corrupt;
    }
    Pipe.Release();
  }
  Producer.Join();
  if (Pipe.End() == TPipeEnd::peException) Pipe.RethrowFailure();
  if (Corrupt || Pipe.End() == TPipeEnd::peCorrupt) return false;
  S.TotalRead = S.CompSize;
  return true;
}

}  // namespace arkwell
