// TInflateStream: raw deflate data decoded chunk by chunk, its end rules and its failures, the
// same for every engine this build has.
#include "engine/codecs/inflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace arkwell {
namespace {

using TBytes = std::vector<uint8_t>;

// Partly random, partly repetitive data: it compresses to well over 1 MiB, so 1 MiB input
// chunks really split it, and still has long matches that cross chunk borders.
TBytes MakePayload(size_t Size, uint32_t Seed) {
  std::mt19937 Random(Seed);
  TBytes Data;
  Data.reserve(Size);
  const std::string Text = "the quick brown fox jumps over the lazy dog 0123456789\n";
  while (Data.size() < Size) {
    if (Random() % 4 == 0) {
      Data.insert(Data.end(), Text.begin(), Text.end());
    } else {
      for (int I = 0; I < 64; ++I) Data.push_back(static_cast<uint8_t>(Random()));
    }
  }
  Data.resize(Size);
  return Data;
}

// Raw deflate data as an archive holds it, made by zlib itself. With Pieces > 1 the input is
// deflated in that many parts with a sync flush after each but the last, as the compression
// side of the engine writes it.
TBytes Deflate(const TBytes& Data, int Pieces = 1) {
  z_stream Z{};
  EXPECT_EQ(deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  TBytes Out(deflateBound(&Z, Data.size()) + 64 * Pieces);
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  const size_t Step = Data.size() / Pieces + 1;
  for (size_t P = 0; P < Data.size() || P == 0; P += Step) {
    const size_t N = std::min(Step, Data.size() - P);
    Z.next_in = const_cast<Bytef*>(Data.data() + P);
    Z.avail_in = static_cast<uInt>(N);
    const bool Last = P + N >= Data.size();
    EXPECT_EQ(deflate(&Z, Last ? Z_FINISH : Z_SYNC_FLUSH), Last ? Z_STREAM_END : Z_OK);
    if (Last) break;
  }
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

struct TDecoded {
  TBytes Data;
  bool Failed = false;
  TInflateResult LastResult = irOk;
  uint64_t TotalIn = 0;
  uint64_t TotalOut = 0;
};

// Drives the stream the way the entry reader does: feed a chunk, inflate until the chunk is
// used up, the output space is left unfilled with no input left, or the data ends.
TDecoded Decode(const TBytes& Raw, size_t ChunkSize, size_t OutputSize, TInflateEngine Engine) {
  TDecoded Result;
  TInflateStream Z(Engine);
  EXPECT_TRUE(Z.Opened());
  TBytes Out(OutputSize);
  for (size_t P = 0; P < Raw.size(); P += ChunkSize) {
    Z.SetInput(Raw.data() + P, std::min(ChunkSize, Raw.size() - P));
    for (;;) {
      size_t Produced = 0;
      Result.LastResult = Z.Inflate(Out.data(), Out.size(), Produced);
      if (Result.LastResult == irError) {
        Result.Failed = true;
        return Result;
      }
      Result.Data.insert(Result.Data.end(), Out.begin(), Out.begin() + Produced);
      if (Result.LastResult == irInputEnd || Result.LastResult == irStreamEnd) break;
      if (Produced < Out.size() && Z.InputLeft() == 0) break;
    }
  }
  Result.TotalIn = Z.TotalIn();
  Result.TotalOut = Z.TotalOut();
  return Result;
}

std::vector<TInflateEngine> Engines() {
  std::vector<TInflateEngine> List;
  for (TInflateEngine E : {TInflateEngine::Zlib, TInflateEngine::Isal})
    if (InflateEngineAvailable(E)) List.push_back(E);
  return List;
}

const char* NameOf(TInflateEngine E) { return E == TInflateEngine::Zlib ? "zlib" : "ISA-L"; }

struct TChunking {
  size_t Input;
  size_t Output;
  bool Large;  // the payload that compresses to more than one 1 MiB chunk
};

constexpr TChunking Chunkings[] = {
    {1, DecodeChunkSize, false},
    {7, 4099, false},
    {65537, 1, false},
    {DecodeChunkSize, DecodeChunkSize, true},
    {DecodeChunkSize, 13, true},
    {333333, 65535, true},
};

TEST(InflateStream, ChunkSizesDoNotChangeTheOutput) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    const TBytes Payloads[] = {MakePayload(250000, 1), MakePayload(2 * DecodeChunkSize + 12345, 1)};
    for (int Pieces : {1, 5}) {
      const TBytes Raws[] = {Deflate(Payloads[0], Pieces), Deflate(Payloads[1], Pieces)};
      ASSERT_GT(Raws[1].size(), DecodeChunkSize);
      for (int Large : {0, 1}) {
        const TDecoded Whole = Decode(Raws[Large], Raws[Large].size(), Payloads[Large].size() + 1, Engine);
        ASSERT_FALSE(Whole.Failed);
        ASSERT_TRUE(Whole.Data == Payloads[Large]) << "pieces " << Pieces;
      }
      for (const auto& C : Chunkings) {
        const TBytes& Payload = Payloads[C.Large];
        const TBytes& Raw = Raws[C.Large];
        const TDecoded D = Decode(Raw, C.Input, C.Output, Engine);
        EXPECT_FALSE(D.Failed) << "input " << C.Input << " output " << C.Output;
        EXPECT_TRUE(D.Data == Payload) << "input " << C.Input << " output " << C.Output
                                       << " pieces " << Pieces << ": " << D.Data.size()
                                       << " bytes decoded";
        EXPECT_EQ(D.TotalIn, Raw.size());
        EXPECT_EQ(D.TotalOut, Payload.size());
      }
    }
  }
}

// The data carries no trailer, so when the output space is filled exactly as the input runs
// out, its end shows up on the next call as "no progress with no input left".
TEST(InflateStream, DataEndingAtAChunkBorderEndsNormally) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    const TBytes Payload = MakePayload(DecodeChunkSize, 2);
    const TBytes Raw = Deflate(Payload);
    const size_t Half = (Raw.size() + 1) / 2;
    const struct {
      size_t Input;
      size_t Output;
      TInflateResult Last;
    } Cases[] = {
        {Raw.size(), DecodeChunkSize, irInputEnd},
        {Raw.size(), DecodeChunkSize / 4, irInputEnd},
        {Half, DecodeChunkSize, irOk},  // the last chunk leaves output space unused
    };
    for (const auto& C : Cases) {
      const TDecoded D = Decode(Raw, C.Input, C.Output, Engine);
      EXPECT_FALSE(D.Failed) << "input " << C.Input << " output " << C.Output;
      EXPECT_EQ(D.LastResult, C.Last) << "input " << C.Input << " output " << C.Output;
      EXPECT_TRUE(D.Data == Payload) << "input " << C.Input << " output " << C.Output;
    }
  }
}

TEST(InflateStream, TruncatedDataStopsWithoutError) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    const TBytes Payload = MakePayload(300000, 3);
    const TBytes Raw = Deflate(Payload);
    for (size_t Keep : {size_t{1}, Raw.size() / 3, Raw.size() * 2 / 3}) {
      const TBytes Cut(Raw.begin(), Raw.begin() + Keep);
      const TDecoded D = Decode(Cut, 4096, 65535, Engine);
      EXPECT_FALSE(D.Failed) << "kept " << Keep;
      EXPECT_LT(D.Data.size(), Payload.size()) << "kept " << Keep;
      EXPECT_TRUE(std::equal(D.Data.begin(), D.Data.end(), Payload.begin())) << "kept " << Keep;
    }
  }
}

// Bytes after the final block (slack inside the recorded compressed size) are not a
// trailer to verify: the data decodes as it would without them.
TEST(InflateStream, BytesAfterTheFinalBlockAreIgnored) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    const TBytes Payload = MakePayload(100000, 4);
    const TBytes Raw = Deflate(Payload);
    for (size_t Extra : {2, 4, 9}) {
      TBytes Padded = Raw;
      for (size_t I = 0; I < Extra; ++I) Padded.push_back(static_cast<uint8_t>(0xA5 + I));
      // A tiny output space makes the decoder take the end of the data in one call and
      // deliver the last bytes in a later one.
      for (size_t Output : {size_t{65535}, size_t{8}}) {
        const TDecoded D = Decode(Padded, 1000, Output, Engine);
        EXPECT_FALSE(D.Failed) << Extra << " extra bytes, output " << Output;
        EXPECT_TRUE(D.Data == Payload) << Extra << " extra bytes, output " << Output;
        // Four bytes after the final block stand where zlib's trailer would: the data is
        // complete. Fewer leave it waiting for them; the reader ends there all the same.
        EXPECT_EQ(D.LastResult == irStreamEnd, Extra >= 4) << Extra << " extra bytes, output " << Output;
      }
    }
  }
}

struct TCorruptCase {
  const char* Defect;
  TBytes Raw;
};

TEST(InflateStream, CorruptDataFails) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    // A good non-final part, as a sync flush leaves it, so a defect can follow real output.
    const TBytes Payload = MakePayload(50000, 5);
    z_stream Z{};
    ASSERT_EQ(deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    TBytes Prefix(deflateBound(&Z, Payload.size()) + 16);
    Z.next_in = const_cast<Bytef*>(Payload.data());
    Z.avail_in = static_cast<uInt>(Payload.size());
    Z.next_out = Prefix.data();
    Z.avail_out = static_cast<uInt>(Prefix.size());
    ASSERT_EQ(deflate(&Z, Z_SYNC_FLUSH), Z_OK);
    Prefix.resize(Z.total_out);
    deflateEnd(&Z);
    auto After = [&](TBytes Tail) {
      TBytes Raw = Prefix;
      Raw.insert(Raw.end(), Tail.begin(), Tail.end());
      return Raw;
    };

    const TCorruptCase Cases[] = {
        {"reserved block type", {0x07, 0x00}},
        {"stored block lengths disagree", {0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}},
        // Fixed codes: literal "a", then a match of length 3 at distance 2, one byte before
        // anything was written.
        {"distance too far back", {0x4B, 0x04, 0x42, 0x00}},
        {"reserved block type after good output", After({0x07, 0x00})},
    };
    for (const auto& C : Cases) {
      for (size_t ChunkSize : {size_t{1}, size_t{4096}}) {
        const TDecoded D = Decode(C.Raw, ChunkSize, 65535, Engine);
        EXPECT_TRUE(D.Failed) << C.Defect << ", chunk " << ChunkSize;
      }
    }
  }
}

TEST(InflateStream, FailureIsFinal) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    TInflateStream Z(Engine);
    ASSERT_TRUE(Z.Opened());
    TBytes Out(64);
    size_t Produced = 0;
    const uint8_t Bad[] = {0x07, 0x00};
    Z.SetInput(Bad, sizeof Bad);
    ASSERT_EQ(Z.Inflate(Out.data(), Out.size(), Produced), irError);
    const TBytes Good = Deflate(TBytes(10, 'x'));
    Z.SetInput(Good.data(), Good.size());
    EXPECT_EQ(Z.Inflate(Out.data(), Out.size(), Produced), irError);
    EXPECT_EQ(Produced, 0u);
  }
}

// The end-of-input rule must not swallow a stall while input is still waiting.
TEST(InflateStream, NoOutputSpaceWithInputLeftFails) {
  for (const TInflateEngine Engine : Engines()) {
    SCOPED_TRACE(NameOf(Engine));
    TInflateStream Z(Engine);
    ASSERT_TRUE(Z.Opened());
    const TBytes Good = Deflate(TBytes(1000, 'x'));
    uint8_t Out[1];
    size_t Produced = 0;
    Z.SetInput(Good.data(), Good.size());
    TInflateResult R = irOk;
    for (int Call = 0; Call < 100 && R == irOk; ++Call) R = Z.Inflate(Out, 0, Produced);
    // zlib stalls with the input still waiting; ISA-L may have taken it all into its own
    // buffer, with the output still inside. Neither may pass for the end of the data.
    EXPECT_EQ(R, irError);
  }
}

TEST(ZlibHeaderForLevel, Table) {
  const struct {
    int Mode;
    uint8_t Second;
  } Cases[] = {{0, 0xDA}, {1, 0x01}, {2, 0x01}, {3, 0x5E}, {4, 0x5E}, {5, 0x9C},
               {6, 0x9C}, {7, 0xDA}, {8, 0xDA}, {9, 0xDA}};
  for (const auto& C : Cases) {
    const auto H = ZlibHeaderForLevel(C.Mode);
    EXPECT_EQ(H[0], 0x78) << "mode " << C.Mode;
    EXPECT_EQ(H[1], C.Second) << "mode " << C.Mode;
    // Every header given out must be one inflate accepts.
    EXPECT_EQ((H[0] * 256 + H[1]) % 31, 0) << "mode " << C.Mode;
  }
  for (int Mode : {-1, 10, 255}) {
    EXPECT_EQ(ZlibHeaderForLevel(Mode), (std::array<uint8_t, 2>{0, 0})) << "mode " << Mode;
  }
}

TEST(CompressionChunkSize, Table) {
  const struct {
    int Mode;
    size_t Size;
  } Cases[] = {{-1, 1048576}, {0, 1048576}, {1, 524288},   {3, 524288},   {4, 1048576},
               {6, 1048576},  {7, 1572864}, {9, 1572864}, {10, 1048576}};
  for (const auto& C : Cases) EXPECT_EQ(CompressionChunkSize(C.Mode), C.Size) << "mode " << C.Mode;
}

}  // namespace
}  // namespace arkwell
