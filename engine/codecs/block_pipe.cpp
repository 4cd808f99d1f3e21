// The ring of blocks between the decoding thread and the writing thread.
#include "engine/codecs/block_pipe.h"

namespace arkwell {

// BlockCount blocks of BlockSize bytes are allocated once and reused. Ring positions are taken
// modulo the count, so it must be at least 1.
TBlockPipe::TBlockPipe(size_t BlockSize, int BlockCount)
    : FBlockSize(BlockSize), FBlocks(static_cast<size_t>(BlockCount)), FLengths(FBlocks.size()) {
  for (auto& Block : FBlocks) Block.reset(new uint8_t[FBlockSize]);
}

uint8_t* TBlockPipe::Acquire() {
  std::unique_lock<std::mutex> Guard(FLock);
  // A second Acquire without Publish returns the same block, since only Publish advances FFull.
  FFreed.wait(Guard, [this] { return FStopped || FFull < FBlocks.size(); });
  if (FStopped) return nullptr;
  // The block after the last published one; the consumer never holds it.
  return FBlocks[(FHead + FFull) % FBlocks.size()].get();
}

void TBlockPipe::Publish(size_t Length) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FLengths[(FHead + FFull) % FBlocks.size()] = Length;
    ++FFull;
  }
  FFilled.notify_one();
}

// Finish does not discard published blocks: the consumer still receives each of them before Next
// reports the end.
void TBlockPipe::Finish(TPipeEnd End, std::exception_ptr Failure) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FEnd = End;
    FFailure = std::move(Failure);
  }
  FFilled.notify_one();
}

bool TBlockPipe::Next(const uint8_t*& Data, size_t& Length) {
  std::unique_lock<std::mutex> Guard(FLock);
  FFilled.wait(Guard, [this] { return FFull > 0 || FEnd != TPipeEnd::peRunning; });
  // Published blocks drain before the end is reported. Next does not advance FHead, so the same
  // block comes back until Release.
  if (FFull == 0) return false;
  Data = FBlocks[FHead].get();
  Length = FLengths[FHead];
  return true;
}

void TBlockPipe::Release() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FHead = (FHead + 1) % FBlocks.size();
    --FFull;
  }
  FFreed.notify_one();
}

// Only the producer waits on FFreed, so this notify wakes it in Acquire, which then returns
// nullptr.
void TBlockPipe::Stop() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FStopped = true;
  }
  FFreed.notify_one();
}

TPipeEnd TBlockPipe::End() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FEnd;
}

void TBlockPipe::RethrowFailure() const {
  std::lock_guard<std::mutex> Guard(FLock);
  if (FFailure) std::rethrow_exception(FFailure);
}

}  // namespace arkwell
