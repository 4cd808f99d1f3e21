// TPullDecoderThread with a loop of its own: a toy codec that pulls its input and pushes its
// output as inflateBack9 and Ppmd8 do. Every way the pieces can be cut gives the same bytes and
// the same final status, and the loop's thread ends whenever its owner goes away: before the
// first call, while the loop waits for input (a truncated stream) and while it waits for room
// (an entry skipped or cancelled after its first block).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/codecs/pull_decoder_thread.h"

namespace arkwell {
namespace {

// Writes every input byte twice; '.' ends the stream as it should, '!' is damage.
struct TToyCodec {
  std::atomic<bool> Returned{false};
  bool GaveUp = false;  // Read or Write said the owner is going away
  std::unique_ptr<TPullDecoderThread> Thread = std::make_unique<TPullDecoderThread>([this] {
    const bool R = Run();
    Returned = true;
    return R;
  });

  bool Run() {
    for (;;) {
      const uint8_t* Data = nullptr;
      size_t Length = 0;
      if (!Thread->Read(Data, Length)) return GiveUp();
      for (size_t I = 0; I < Length; ++I) {
        if (Data[I] == '.') return true;
        if (Data[I] == '!') return false;
        // Pieces that fit the caller's space and pieces split across two calls.
        const uint8_t Twice[2] = {Data[I], Data[I]};
        if (I % 2 ? !Thread->Write(Twice, 2) : !Thread->Write(Twice, 1) || !Thread->Write(Twice + 1, 1))
          return GiveUp();
      }
    }
  }
  bool GiveUp() {
    GaveUp = true;
    return false;
  }
};

struct TRun {
  std::string Out;
  TDecodeStatus Last = TDecodeStatus::dsMore;
  uint64_t TotalOut = 0;
};

// Feeds Input in pieces of Piece bytes into Capacity-byte output calls, as the decoding chain
// does: the next piece after dsNeedInput, nothing more after dsEnd or dsError.
TRun Feed(const std::string& Input, size_t Piece, size_t Capacity) {
  TToyCodec Codec;
  TRun R;
  std::string Space(Capacity, '\0');
  for (size_t P = 0; P < Input.size(); P += Piece) {
    const std::string Part = Input.substr(P, Piece);
    Codec.Thread->SetInput(reinterpret_cast<const uint8_t*>(Part.data()), Part.size());
    do {
      size_t Produced = 0;
      R.Last = Codec.Thread->Decode(reinterpret_cast<uint8_t*>(Space.data()), Capacity, Produced);
      EXPECT_LE(Produced, Capacity);
      R.Out.append(Space, 0, Produced);
    } while (R.Last == TDecodeStatus::dsMore);
    if (R.Last != TDecodeStatus::dsNeedInput) break;
  }
  if (R.Last == TDecodeStatus::dsEnd || R.Last == TDecodeStatus::dsError) {
    // Final: later calls say the same and produce nothing.
    size_t Produced = 7;
    EXPECT_EQ(Codec.Thread->Decode(reinterpret_cast<uint8_t*>(Space.data()), Capacity, Produced), R.Last);
    EXPECT_EQ(Produced, 0u);
  }
  R.TotalOut = Codec.Thread->TotalOut();
  return R;
}

TEST(PullDecoderThread, EveryCutOfThePiecesGivesTheSameResult) {
  const std::string Text = "h\xC3\xA9llo, w\xC3\xB6rld";  // UTF-8 bytes pass as they are
  const std::string Doubled = "hh\xC3\xC3\xA9\xA9lllloo,,  ww\xC3\xC3\xB6\xB6rrlldd";
  struct TCase {
    const char* Label;
    std::string Input;
    TDecodeStatus Last;
    std::string Out;
  };
  const TCase Cases[] = {
      {"ends with its marker", Text + ".ignored", TDecodeStatus::dsEnd, Doubled},
      {"damaged", Text + "!more", TDecodeStatus::dsError, Doubled},
      {"truncated: no marker", Text, TDecodeStatus::dsNeedInput, Doubled},
      {"empty stream", ".", TDecodeStatus::dsEnd, ""},
  };
  for (const TCase& C : Cases) {
    for (size_t Piece : {size_t{1}, size_t{5}, size_t{4096}}) {
      for (size_t Capacity : {size_t{1}, size_t{3}, size_t{4096}}) {
        SCOPED_TRACE(std::string(C.Label) + ", pieces of " + std::to_string(Piece) + ", room " +
                     std::to_string(Capacity));
        const TRun R = Feed(C.Input, Piece, Capacity);
        EXPECT_EQ(R.Last, C.Last);
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(R.TotalOut, C.Out.size());
      }
    }
  }
}

TEST(PullDecoderThread, TheLoopEndsWhenItsOwnerGoesAwayEarly) {
  {
    // Never called: no thread was started, nothing to wait for.
    TToyCodec Codec;
    Codec.Thread.reset();
    EXPECT_FALSE(Codec.Returned);
  }
  {
    // Truncated: the loop waits for input that never comes.
    TToyCodec Codec;
    const std::string Part = "abc";
    Codec.Thread->SetInput(reinterpret_cast<const uint8_t*>(Part.data()), Part.size());
    uint8_t Out[64];
    size_t Produced = 0;
    EXPECT_EQ(Codec.Thread->Decode(Out, sizeof Out, Produced), TDecodeStatus::dsNeedInput);
    EXPECT_EQ(Produced, 6u);
    Codec.Thread.reset();
    EXPECT_TRUE(Codec.Returned);
    EXPECT_TRUE(Codec.GaveUp);
  }
  {
    // Skipped after the first block: the loop waits for room, with input left.
    TToyCodec Codec;
    const std::string Part(100000, 'x');
    Codec.Thread->SetInput(reinterpret_cast<const uint8_t*>(Part.data()), Part.size());
    uint8_t Out[1000];
    size_t Produced = 0;
    EXPECT_EQ(Codec.Thread->Decode(Out, sizeof Out, Produced), TDecodeStatus::dsMore);
    EXPECT_EQ(Produced, sizeof Out);
    Codec.Thread.reset();
    EXPECT_TRUE(Codec.Returned);
    EXPECT_TRUE(Codec.GaveUp);
  }
}

}  // namespace
}  // namespace arkwell
