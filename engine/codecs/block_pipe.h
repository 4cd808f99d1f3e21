// TBlockPipe: hands filled byte blocks from one producing thread to one consuming thread
// through a small ring of buffers, so that decoding and writing an entry overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace arkwell {

// How the producer ended: all data sent, data found corrupt, or an exception it caught.
enum class TPipeEnd { peRunning, peDone, peCorrupt, peException };

class TBlockPipe {
 public:
  TBlockPipe(size_t BlockSize, int BlockCount);
  TBlockPipe(const TBlockPipe&) = delete;
  TBlockPipe& operator=(const TBlockPipe&) = delete;

  size_t BlockSize() const { return FBlockSize; }

  // Producer: the next empty block, waiting while all are full; nullptr once the consumer
  // stopped. Publish hands the block over with Length bytes in it.
  uint8_t* Acquire();
  void Publish(size_t Length);
  // Producer: no more blocks. The exception, if any, is rethrown by RethrowFailure.
  void Finish(TPipeEnd End, std::exception_ptr Failure = nullptr);

  // Consumer: the oldest published block, waiting for one; false when the producer finished
  // and every block was taken. Release gives the block back once its bytes are used.
  bool Next(const uint8_t*& Data, size_t& Length);
  void Release();
  // Consumer: gives up; the producer's next Acquire returns nullptr.
  void Stop();

  // Both: valid once the producer finished.
  TPipeEnd End() const;
  void RethrowFailure() const;

 private:
  const size_t FBlockSize;
  std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
  std::vector<size_t> FLengths;
  mutable std::mutex FLock;
  std::condition_variable FFilled;  // a block was published, or the producer finished
  std::condition_variable FFreed;   // a block was released, or the consumer stopped
  size_t FHead = 0;                 // next block for the consumer
  size_t FFull = 0;                 // published blocks not yet released
  bool FStopped = false;
  TPipeEnd FEnd = TPipeEnd::peRunning;
  std::exception_ptr FFailure;
};

}  // namespace arkwell
