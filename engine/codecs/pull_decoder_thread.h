// TPullDecoderThread: runs a decoding library that pulls its input and pushes its output
// through callbacks (zlib's inflateBack9, Ppmd8's byte reader) behind the push-style
// TEntryDecoder calls. The library's loop runs on a thread of its own, but never at the same
// time as its owner: each Decode call hands the turn to the loop, which hands it back when the
// caller's output space is full (dsMore), when the input piece is used up (dsNeedInput) or
// when the loop returns (dsEnd / dsError). So the input and output buffers are the caller's,
// without copies or locks around them.
//
// Destroying the object while the loop waits (an entry skipped, a cancel, a truncated stream)
// makes Read and Write return false; the loop must then return soon, and the destructor joins
// its thread. Its owner destroys it first, before what the loop uses.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/codecs/entry_decoder.h"

namespace arkwell {

class TPullDecoderThread {
 public:
  // Body: the library's loop, on the thread; true when the stream ended as it should.
  explicit TPullDecoderThread(std::function<bool()> Body) : FBody(std::move(Body)) {}
  ~TPullDecoderThread();
  TPullDecoderThread(const TPullDecoderThread&) = delete;
  TPullDecoderThread& operator=(const TPullDecoderThread&) = delete;

  // The owner's side, as TEntryDecoder's.
  void SetInput(const uint8_t* Data, size_t Length) {
    FInput = Data;
    FInputLeft = Length;
  }
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced);
  uint64_t TotalOut() const { return FTotalOut; }

  // The loop's side. Read gives all of the current piece's unread input, waiting for the next
  // piece when it is used up; Write places output in the caller's space, waiting for more
  // space when it is full. False: the decoder is going away, the loop should return.
  bool Read(const uint8_t*& Data, size_t& Length);
  bool Write(const uint8_t* Data, size_t Length);

 private:
  void Main();
  // Gives the turn to the owner with Status and waits for it to come back.
  bool Hand(TDecodeStatus Status);

  std::function<bool()> FBody;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FLoopTurn = false;  // the loop runs; the owner waits in Decode
  bool FStopping = false;  // the owner is being destroyed
  bool FFinished = false;  // the loop returned; FStatus is final
  TDecodeStatus FStatus = TDecodeStatus::dsMore;
  bool FStarted = false;
  std::thread FThread;

  const uint8_t* FInput = nullptr;
  size_t FInputLeft = 0;
  uint8_t* FOut = nullptr;
  size_t FOutRoom = 0;
  size_t FOutUsed = 0;
  uint64_t FTotalOut = 0;
};

}  // namespace arkwell
