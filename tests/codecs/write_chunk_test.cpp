// WriteChunk: a whole block passes straight through; a short write or a full disk goes to the
// disk-full dispatcher and is written again from the same position until it fits or the user
// cancels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/codecs/write_chunk.h"
#include "engine/core/aw_exception.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "ui/scripted_prompts.h"

namespace arkwell {
namespace {

// A memory stream that takes at most Room more bytes in total, then writes short (or raises
// the platform's disk-full error). Freeing space is up to the test.
class TFullDiskStream : public TMemoryStream {
 public:
  int64_t Room = 0;
  bool Throws = false;
  bool SplitWrites = false;  // take at most 3 bytes per call, as a pipe might
  int Writes = 0;

  int64_t Write(const void* Buffer, int64_t Count) override {
    ++Writes;
    int64_t N = std::min(Count, Room);
    if (SplitWrites) N = std::min<int64_t>(N, 3);
    if (N <= 0 && Count > 0 && Throws) {
      EWriteError E(u"Cannot write to \"x\". No space left on device");
      E.DiskFull = true;
      throw E;
    }
    Room -= N;
    return TMemoryStream::Write(Buffer, N);
  }
  std::string Text() { return std::string(reinterpret_cast<char*>(Memory()), Size()); }
};

TEST(WriteChunk, WholeBlockNeedsNoDispatch) {
  TArkwell A;
  A.OnDiskFull = [](TAWBaseArchiver&, int32_t, const AWString&, bool&) {
    ADD_FAILURE() << "disk-full event for a block that fit";
  };
  TFullDiskStream S;
  S.Room = 100;
  S.SplitWrites = true;  // a block taken in parts is still whole
  EXPECT_TRUE(WriteChunk(A.Context(), S, "hello world", 11));
  EXPECT_EQ(S.Text(), "hello world");
  EXPECT_TRUE(WriteChunk(A.Context(), S, "", 0));
  EXPECT_FALSE(A.Context().FProgressCancel);
}

TEST(WriteChunk, HandlerThatFreesSpaceGetsTheBlockRewrittenInPlace) {
  for (bool Throws : {false, true}) {
    TArkwell A;
    A.SetFileName(u"C:\\out\\arc.zip");
    TFullDiskStream S;
    S.Throws = Throws;
    S.Room = 4;
    ASSERT_TRUE(WriteChunk(A.Context(), S, "head", 4));
    S.Room = 3;  // "bod" fits, then the disk is full
    int Calls = 0;
    A.OnDiskFull = [&](TAWBaseArchiver& Sender, int32_t Volume, const AWString& Name,
                       bool& Cancel) {
      EXPECT_EQ(&Sender, &A);
      EXPECT_EQ(Volume, 0);
      EXPECT_EQ(Name, u"C:\\out\\arc.zip");
      EXPECT_FALSE(Cancel);  // preset by the dispatcher
      // Nothing freed on the first call; enough on the second.
      if (++Calls == 2) S.Room = 100;
    };
    EXPECT_TRUE(WriteChunk(A.Context(), S, "body", 4));
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(S.Text(), "headbody") << "throws " << Throws;
    EXPECT_FALSE(A.Context().FProgressCancel);
  }
}

TEST(WriteChunk, CancelStopsWithFalseAndRaisesTheCancelFlag) {
  TArkwell A;
  TFullDiskStream S;
  S.Room = 2;
  A.OnDiskFull = [](TAWBaseArchiver&, int32_t, const AWString&, bool& Cancel) { Cancel = true; };
  EXPECT_FALSE(WriteChunk(A.Context(), S, "data", 4));
  EXPECT_TRUE(A.Context().FProgressCancel);
}

TEST(WriteChunk, WithoutHandlerAFullDiskIsNativeError65) {
  for (bool Throws : {false, true}) {
    TArkwell A;
    A.SetName(u"Archiver");
    TFullDiskStream S;
    S.Throws = Throws;
    try {
      WriteChunk(A.Context(), S, "data", 4);
      ADD_FAILURE() << "no error for a full disk";
    } catch (const EAWException& E) {
      EXPECT_EQ(E.NativeError, 65);
    }
    EXPECT_FALSE(A.Context().FProgressCancel);
  }
}

TEST(WriteChunk, WhileSpanningTheDiskFullPromptDecides) {
  TScriptedPrompts P;
  TArkwell A;
  A.SetPrompts(&P);
  A.SetSpanningMode(smSpanning);
  TFullDiskStream S;
  P.Push(true);   // OK: try again (still full)
  P.Push(false);  // Cancel
  EXPECT_FALSE(WriteChunk(A.Context(), S, "data", 4));
  EXPECT_TRUE(A.Context().FProgressCancel);
  EXPECT_EQ(P.Questions().size(), 2u);
}

TEST(WriteChunk, OtherWriteErrorsPropagate) {
  class TBrokenStream : public TMemoryStream {
   public:
    int64_t Write(const void*, int64_t) override { throw EWriteError(u"Cannot write: I/O error"); }
  };
  TArkwell A;
  A.OnDiskFull = [](TAWBaseArchiver&, int32_t, const AWString&, bool&) {
    ADD_FAILURE() << "an I/O error is not a full disk";
  };
  TBrokenStream S;
  EXPECT_THROW(WriteChunk(A.Context(), S, "data", 4), EWriteError);
}

}  // namespace
}  // namespace arkwell
