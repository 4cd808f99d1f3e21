// The decoding chain on its own, without an archiver: both schedules — one thread, and the
// threaded one for large whole entries — give the same bytes, size, CRC-32 and verdict for the
// same input, and each stage's failure is named the same way by both. CRCs are checked
// against zlib's. Deflate64 and PPMd entries are made by 7-Zip in the test step.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/classic_cipher.h"
#include "engine/codecs/decode_chain.h"
#include "engine/codecs/entry_decoder.h"
#include "engine/codecs/inflate_stream.h"
#include "engine/codecs/transfer_control.h"
#include "platform/stream.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

std::string Deflate(const std::string& In) {
  z_stream Z{};
  EXPECT_EQ(deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string Out(deflateBound(&Z, In.size()), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  Z.avail_in = static_cast<uInt>(In.size());
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  EXPECT_EQ(deflate(&Z, Z_FINISH), Z_STREAM_END);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

// Half text, half noise: deflate neither stores it nor shrinks it to nothing.
std::string MixedData(size_t Size, unsigned Seed) {
  std::mt19937 Rng(Seed);
  std::string S(Size, '\0');
  for (size_t I = 0; I < Size; ++I)
    S[I] = (I / 4096) % 2 ? static_cast<char>(Rng()) : "the quick brown fox "[I % 20];
  return S;
}

const AWByteString Password = "p\xC3\xA4ssw\xC3\xB6rd";  // "pässwörd" in UTF-8

// Counts progress and cancels once past CancelAfter bytes (never when negative).
class TTestControl final : public TTransferControl {
 public:
  explicit TTestControl(int64_t CancelAfter = -1) : FCancelAfter(CancelAfter) {}
  bool Progress(int64_t Done) override {
    ++Reports;
    if (FCancelAfter >= 0 && Done > FCancelAfter) FCancelled = true;
    return !FCancelled;
  }
  bool RetryFullDisk() override { return false; }
  bool Cancelled() const override { return FCancelled; }
  int Reports = 0;

 private:
  int64_t FCancelAfter;
  bool FCancelled = false;
};

struct TResult {
  bool Started = true;  // the threaded schedule started its threads
  bool Ok = false;
  TEntryFault Fault = TEntryFault::efNone;
  std::string Out;
  uint32_t Crc = 0;
  int Reports = 0;
};

// Runs Stored (the entry's bytes as the archive holds them) through a chain.
TResult Decode(uint16_t Method, const std::string& Stored, bool Encrypted, int64_t Limit, bool Threaded,
               int64_t CancelAfter = -1, int64_t DeclaredStored = -1, int64_t UncompSize = -1) {
  TMemoryStream Source;
  Source.WriteBuffer(Stored.data(), static_cast<int64_t>(Stored.size()));
  Source.SetPosition(0);
  TChunkSource Chunks(Source, DeclaredStored >= 0 ? DeclaredStored : static_cast<int64_t>(Stored.size()));
  TClassicKeys Keys;
  ClassicInitKeys(Password, Keys);
  TEntryCipher Cipher;
  if (Encrypted) Cipher.Classic = &Keys;
  std::unique_ptr<TEntryDecoder> Decoder = MakeEntryDecoder(Method, UncompSize);
  TMemoryStream Dest;
  TTestControl Control(CancelAfter);
  TEntrySink Sink(Dest, Control, Limit);
  TDecodeChain Chain(Chunks, Cipher, *Decoder, Sink);
  TResult R;
  if (Threaded)
    R.Started = Chain.RunThreaded(R.Ok);
  else
    R.Ok = Chain.Run();
  R.Fault = Chain.Fault();
  R.Out.assign(reinterpret_cast<const char*>(Dest.Memory()), static_cast<size_t>(Dest.Size()));
  EXPECT_EQ(Sink.Total(), Dest.Size());
  R.Crc = Sink.Crc32();
  R.Reports = Control.Reports;
  return R;
}

std::string Encrypt(const std::string& Body) {
  TClassicKeys Keys;
  ClassicInitKeys(Password, Keys);
  std::string Out = Body;
  ClassicEncryptBuffer(Keys, reinterpret_cast<uint8_t*>(Out.data()), 0, Out.size());
  return Out;
}

uint32_t ZlibCrc(const std::string& S) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(S.data()), static_cast<uInt>(S.size())));
}

struct TSoundCase {
  const char* Label;
  uint16_t Method;
  bool Encrypted;
  size_t Size;
};
const TSoundCase SoundCases[] = {
    {"stored, small", 0, false, 10000},
    {"stored, several chunks", 0, false, 3 * DecodeChunkSize + 777},
    {"deflated, small", 8, false, 10000},
    {"deflated, several chunks", 8, false, 5 * DecodeChunkSize + 13},
    {"stored, classic cipher, several chunks", 0, true, 2 * DecodeChunkSize + 5},
    {"deflated, classic cipher, several chunks", 8, true, 4 * DecodeChunkSize + 99},
    {"empty, deflated", 8, false, 0},
};

TEST(DecodeChain, BothSchedulesGiveTheSameBytesAndCrc) {
  for (const TSoundCase& C : SoundCases) {
    SCOPED_TRACE(C.Label);
    const std::string Data = MixedData(C.Size, 5);
    std::string Stored = C.Method == 8 ? Deflate(Data) : Data;
    if (C.Encrypted) Stored = Encrypt(Stored);
    for (bool Threaded : {false, true}) {
      SCOPED_TRACE(Threaded ? "threads" : "one thread");
      const TResult R = Decode(C.Method, Stored, C.Encrypted, static_cast<int64_t>(Data.size()), Threaded);
      ASSERT_TRUE(R.Started);
      EXPECT_TRUE(R.Ok);
      EXPECT_EQ(R.Fault, TEntryFault::efNone);
      EXPECT_TRUE(R.Out == Data);
      EXPECT_EQ(R.Crc, ZlibCrc(Data));
      if (!Data.empty()) {
        EXPECT_GT(R.Reports, 0);
      }
    }
  }
}

TEST(DecodeChain, EachStageFailsTheSameWayInBothSchedules) {
  const std::string Data = MixedData(3 * DecodeChunkSize, 9);
  const std::string Deflated = Deflate(Data);
  std::string Damaged = Deflated;
  // Block type 3 does not exist: the first byte's low bits 110 declare it.
  Damaged[0] = static_cast<char>(0x07);
  const auto Size = static_cast<int64_t>(Data.size());
  struct TCase {
    const char* Label;
    uint16_t Method;
    std::string Stored;
    int64_t Limit;
    int64_t Declared;  // stored bytes the entry claims (-1: what there is)
    TEntryFault Fault;
  };
  const TCase Cases[] = {
      {"stored, archive ends early", 0, Data.substr(0, Data.size() / 2), Size, Size, TEntryFault::efDataEnds},
      {"deflated, archive ends early", 8, Deflated.substr(0, Deflated.size() / 2), Size,
       static_cast<int64_t>(Deflated.size()), TEntryFault::efDataEnds},
      {"deflate data damaged", 8, Damaged, Size, -1, TEntryFault::efDataError},
      {"stored, more than declared", 0, Data, Size - 1000, -1, TEntryFault::efTooLong},
      {"deflated, more than declared", 8, Deflated, Size / 3, -1, TEntryFault::efTooLong},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    for (bool Threaded : {false, true}) {
      SCOPED_TRACE(Threaded ? "threads" : "one thread");
      const TResult R = Decode(C.Method, C.Stored, false, C.Limit, Threaded, -1, C.Declared);
      EXPECT_FALSE(R.Ok);
      EXPECT_EQ(R.Fault, C.Fault);
      // Nothing past the declared size reaches the destination, and what did is the data's start.
      EXPECT_LE(static_cast<int64_t>(R.Out.size()), C.Limit);
      EXPECT_TRUE(R.Out == Data.substr(0, R.Out.size()));
    }
  }
}

TEST(DecodeChain, ACancelStopsBothSchedulesWithoutAFault) {
  const std::string Data = MixedData(6 * DecodeChunkSize, 3);
  for (uint16_t Method : {uint16_t{0}, uint16_t{8}}) {
    const std::string Stored = Method == 8 ? Deflate(Data) : Data;
    for (bool Threaded : {false, true}) {
      SCOPED_TRACE(std::to_string(Method) + (Threaded ? " threads" : " one thread"));
      const TResult R = Decode(Method, Stored, false, static_cast<int64_t>(Data.size()), Threaded,
                               static_cast<int64_t>(DecodeChunkSize));
      EXPECT_TRUE(R.Ok);
      EXPECT_EQ(R.Fault, TEntryFault::efNone);
      EXPECT_GT(R.Out.size(), DecodeChunkSize);
      EXPECT_LT(R.Out.size(), 3 * DecodeChunkSize);
      EXPECT_TRUE(R.Out == Data.substr(0, R.Out.size()));
    }
  }
}

TEST(DecodeChain, TheMethodListMatchesTheDecoders) {
  // Stored and deflate everywhere; the others as the build's libraries allow.
  for (uint16_t Method = 0; Method < 256; ++Method) {
    EXPECT_EQ(DecodesMethod(Method), MakeEntryDecoder(Method) != nullptr) << Method;
    if (Method == 0 || Method == 8) {
      EXPECT_TRUE(DecodesMethod(Method));
    }
  }
  EXPECT_TRUE(std::is_sorted(DecodedMethods().begin(), DecodedMethods().end()));
  // The list every stub's marker carries (from the build's table) names the same methods.
  std::string Listed;
  for (uint16_t Method : DecodedMethods()) {
    if (!Listed.empty()) Listed += ',';
    Listed += std::to_string(Method);
  }
  EXPECT_EQ(Listed, ARKWELL_DECODED_METHODS);
}

#ifndef _WIN32
// The data of the one entry of a ZIP file that 7-Zip makes from Data with -mm=Mode, as the
// archive holds it; empty when 7-Zip is not there.
std::string SevenZipEntry(const std::string& Mode, const std::string& Data, uint16_t Method) {
  if (std::system("command -v 7zz >/dev/null 2>&1") != 0) return std::string();
  test::TTempDir Dir;
  const std::string Name = "d\xC3\xA4t\xC3\xA4.bin";
  test::WriteFileBytes(Dir.File(u"d\u00E4t\u00E4.bin"), Data);
  const std::string Command = "cd '" + Dir.FileUtf8("") + "' && LC_ALL=C.UTF-8 7zz a -tzip -bso0 -bsp0 '-mm=" + Mode + "' a.zip " +
                              Name + " >/dev/null";
  EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
  const std::string Zip = test::ReadFileBytes(Dir.File(u"a.zip"));
  const auto U16 = [&Zip](size_t At) { return static_cast<size_t>(uint8_t(Zip[At]) | uint8_t(Zip[At + 1]) << 8); };
  const auto U32 = [&Zip, &U16](size_t At) { return U16(At) | U16(At + 2) << 16; };
  EXPECT_EQ(Zip.compare(0, 4, "PK\x03\x04"), 0);
  EXPECT_EQ(U16(8), Method) << "7-Zip chose another method";
  return Zip.substr(30 + U16(26) + U16(28), U32(18));
}

// Deflate64 and PPMd entries as 7-Zip writes them, whole, cut short, damaged and cancelled,
// in both schedules, with and without the size the directory gives.
TEST(DecodeChain, DecodesDeflate64AndPpmdAs7ZipWritesThem) {
  // Noise repeated 50 KiB apart: only a 64 KiB window finds the repeats.
  std::mt19937 Rng(11);
  std::string Far;
  std::string A(20000, '\0'), B(30000, '\0');
  for (char& C : A) C = static_cast<char>(Rng());
  for (char& C : B) C = static_cast<char>(Rng());
  while (Far.size() < 400000) Far += A + B;
  std::string Text;
  for (int I = 0; Text.size() < 2 * DecodeChunkSize + 12345; ++I)
    Text += "z\xC3\xA9ile " + std::to_string(I * 7919 % 1000) + " \xE6\x97\xA5\xE6\x9C\xAC\n";
  struct TCase {
    const char* Mode;
    uint16_t Method;
    std::string Data;
    bool LongDistance = false;
  };
  const TCase Cases[] = {
      {"Deflate64", 9, std::string(40, 'x')},
      {"Deflate64", 9, Far, true},
      {"Deflate64", 9, Text},
      {"PPMd:o=4:mem=1m", 98, std::string(40, 'x')},
      {"PPMd:o=4:mem=1m", 98, Text},
      {"PPMd:o=16:mem=16m", 98, MixedData(300000, 4)},
  };
  bool Ran = false;
  for (const TCase& C : Cases) {
    if (!DecodesMethod(C.Method)) continue;
    SCOPED_TRACE(std::string(C.Mode) + ", " + std::to_string(C.Data.size()) + " bytes");
    const std::string Stored = SevenZipEntry(C.Mode, C.Data, C.Method);
    if (Stored.empty()) GTEST_SKIP() << "7zz is not installed";
    Ran = true;
    if (C.LongDistance) {
      EXPECT_LT(Stored.size(), C.Data.size() / 4);
    }
    const auto Size = static_cast<int64_t>(C.Data.size());
    for (bool Threaded : {false, true}) {
      SCOPED_TRACE(Threaded ? "threads" : "one thread");
      for (int64_t Declared : {int64_t{-1}, Size}) {
        const TResult R = Decode(C.Method, Stored, false, Size, Threaded, -1, -1, Declared);
        EXPECT_TRUE(R.Ok);
        EXPECT_EQ(R.Fault, TEntryFault::efNone);
        EXPECT_TRUE(R.Out == C.Data);
        EXPECT_EQ(R.Crc, ZlibCrc(C.Data));
      }
      // Cut short: the archive ends before the entry's data.
      const TResult Cut = Decode(C.Method, Stored.substr(0, Stored.size() / 2), false, Size, Threaded, -1,
                                 static_cast<int64_t>(Stored.size()), Size);
      EXPECT_FALSE(Cut.Ok);
      EXPECT_EQ(Cut.Fault, TEntryFault::efDataEnds);
      EXPECT_TRUE(Cut.Out == C.Data.substr(0, Cut.Out.size()));
      // Damaged at the start: block type 3 / restore method 3 do not exist.
      std::string Damaged = Stored;
      if (C.Method == 9) Damaged[0] = static_cast<char>(0x07);
      if (C.Method == 98) Damaged[1] = static_cast<char>(0x30 | (Damaged[1] & 0x0F));
      const TResult Bad = Decode(C.Method, Damaged, false, Size, Threaded, -1, -1, Size);
      EXPECT_FALSE(Bad.Ok);
      EXPECT_EQ(Bad.Fault, TEntryFault::efDataError);
      EXPECT_TRUE(Bad.Out.empty());
      // Cancelled after the first chunk: the decoder goes while its thread waits for room.
      if (C.Data.size() > 2 * DecodeChunkSize) {
        const TResult Stop = Decode(C.Method, Stored, false, Size, Threaded, DecodeChunkSize, -1, Size);
        EXPECT_TRUE(Stop.Ok);
        EXPECT_EQ(Stop.Fault, TEntryFault::efNone);
        EXPECT_GT(Stop.Out.size(), DecodeChunkSize);
        EXPECT_LT(Stop.Out.size(), C.Data.size());
        EXPECT_TRUE(Stop.Out == C.Data.substr(0, Stop.Out.size()));
      }
    }
  }
  if (!Ran) GTEST_SKIP() << "this build decodes neither Deflate64 nor PPMd";
}
#endif

}  // namespace
}  // namespace arkwell
