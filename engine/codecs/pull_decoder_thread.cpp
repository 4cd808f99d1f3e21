/*
 * Passes a single turn between the owner's Decode calls and the library's loop on its own thread.
 * FLock and FWake guard FLoopTurn, and whichever side lacks the turn waits on it. Decode gives the
 * turn and blocks until Hand or Main gives it back; Read and Write call Hand when input runs out
 * or output space fills. The thread is made on the first Decode and joined by the destructor.
 */
#include "engine/codecs/pull_decoder_thread.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace arkwell {

TPullDecoderThread::~TPullDecoderThread() {
  // No thread was made, so there is nothing to wake or join.
  if (!FStarted) return;
  {
    std::lock_guard<std::mutex> L(FLock);
    FStopping = true;
    // Handing the turn over with FStopping set wakes the loop inside Hand, which then returns
    // false.
    FLoopTurn = true;
  }
  FWake.notify_all();
  FThread.join();
}

TDecodeStatus TPullDecoderThread::Decode(uint8_t* Out, size_t Capacity, size_t& Produced) {
  Produced = 0;
  std::unique_lock<std::mutex> L(FLock);
  // Once the loop has returned, every call repeats its final status and produces nothing.
  if (FFinished) return FStatus;
  // The thread starts with the first call: a decoder made and dropped unused costs none.
  if (!FStarted) {
    try {
      FThread = std::thread([this] { Main(); });
    } catch (const std::system_error&) {
      FFinished = true;
      return FStatus = TDecodeStatus::dsError;
    }
    FStarted = true;
  }
  FOut = Out;
  FOutRoom = Capacity;
  FOutUsed = 0;
  FLoopTurn = true;
  FWake.notify_all();
  FWake.wait(L, [this] { return !FLoopTurn; });
  Produced = FOutUsed;
  FTotalOut += Produced;
  FOut = nullptr;
  FOutRoom = FOutUsed = 0;
  return FStatus;
}

void TPullDecoderThread::Main() {
  {
    std::unique_lock<std::mutex> L(FLock);
    FWake.wait(L, [this] { return FLoopTurn; });
  }
  const bool Ended = FBody();
  {
    std::lock_guard<std::mutex> L(FLock);
    // A loop that stopped because its owner went away says nothing more to anyone.
    FStatus = Ended && !FStopping ? TDecodeStatus::dsEnd : TDecodeStatus::dsError;
    FFinished = true;
    FLoopTurn = false;
  }
  FWake.notify_all();
}

bool TPullDecoderThread::Hand(TDecodeStatus Status) {
  std::unique_lock<std::mutex> L(FLock);
  if (FStopping) return false;
  FStatus = Status;
  FLoopTurn = false;
  FWake.notify_all();
  FWake.wait(L, [this] { return FLoopTurn; });
  return !FStopping;
}

bool TPullDecoderThread::Read(const uint8_t*& Data, size_t& Length) {
  // Repeats while the owner hands back an empty piece.
  while (FInputLeft == 0)
    if (!Hand(TDecodeStatus::dsNeedInput)) return false;
  Data = FInput;
  Length = FInputLeft;
  FInput += FInputLeft;
  FInputLeft = 0;
  return true;
}

bool TPullDecoderThread::Write(const uint8_t* Data, size_t Length) {
  while (Length > 0) {
    // Full space goes back to the owner as dsMore, and the next Decode brings fresh space with
    // FOutUsed at 0. For example, 10 bytes with room for 4 copy 4 now and 6 later.
    if (FOutUsed == FOutRoom && !Hand(TDecodeStatus::dsMore)) return false;
    const size_t N = std::min(Length, FOutRoom - FOutUsed);
    std::memcpy(FOut + FOutUsed, Data, N);
    FOutUsed += N;
    Data += N;
    Length -= N;
  }
  return true;
}

}  // namespace arkwell
