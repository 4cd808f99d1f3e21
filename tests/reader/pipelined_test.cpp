// Whole entries larger than one chunk are decoded on a second thread. These tests hold that
// reader to the single-thread one: the same bytes for every method and cipher, the same
// verdicts on damage, exceptions and events on the caller's thread, and the disk-full retry.
#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/codecs/inflate_stream.h"
#include "platform/exceptions.h"
#include "tests/reader/reader_support.h"
#include "tests/support/encrypted_payload.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

const AWByteString Password = "pipe-password";

// Runs of random bytes between runs of text: deflate switches block kinds often, and the
// entry compresses to well over one chunk.
std::string MixedData(size_t Size) {
  std::mt19937 Gen(11);
  std::string S;
  while (S.size() < Size) {
    for (int I = 0; I < 40000; ++I) S += static_cast<char>(Gen() & 0xFF);
    const size_t TextEnd = S.size() + 50000;
    while (S.size() < TextEnd) S += "pipelined line " + std::to_string(S.size()) + "\n";
  }
  S.resize(Size);
  return S;
}

enum class TCipher { None, Classic, AES };

// One entry holding Data as Body (Data itself, or deflate data of it), plain or under either
// cipher.
TZipEntry EntryOf(const std::string& Data, const std::string& Body, bool Deflate, TCipher Cipher) {
  TZipEntry E;
  E.Name = "big.bin";
  E.Data = Data;
  E.Method = Deflate ? 8 : 0;
  E.Payload = Body;
  if (Cipher == TCipher::Classic) {
    E.Flags = 1;
    E.Payload = ClassicPayload(Password, Body, Crc32Of(Data));
  } else if (Cipher == TCipher::AES) {
    E.Flags = 1;
    E.Payload = AESPayload(Password, Body);
    E.Method = AESCompressionMethod;
    E.ExtractVersion = 51;
    E.LocalExtra = E.CentralExtra = AesBlock(2, 3, Deflate ? 8 : 0);
    E.Local.Crc = E.Central.Crc = 0;  // AE-2 leaves the CRC out
  }
  return E;
}

TZipEntry BigEntry(const std::string& Data, bool Deflate, TCipher Cipher) {
  return EntryOf(Data, Deflate ? DeflateRaw(Data) : Data, Deflate, Cipher);
}

// Bytes in front of the body in an entry's data: the classic header, or AES-256's salt and
// verifier.
size_t CipherPrefix(TCipher Cipher) { return Cipher == TCipher::Classic ? 12 : Cipher == TCipher::AES ? 18 : 0; }

struct TBigCase {
  const char* Label;
  bool Deflate;
  TCipher Cipher;
};

const TBigCase BigCases[] = {
    {"stored", false, TCipher::None},   {"deflated", true, TCipher::None},
    {"classic stored", false, TCipher::Classic}, {"classic deflated", true, TCipher::Classic},
    {"AES stored", false, TCipher::AES}, {"AES deflated", true, TCipher::AES},
};

TEST(ReaderPipeline, EveryMethodAndCipherDecodesWhole) {
  const std::string Data = MixedData(4 * DecodeChunkSize + 4321);
  for (const TBigCase& C : BigCases) {
    SCOPED_TRACE(C.Label);
    TZipBuilder B;
    B.Add(BigEntry(Data, C.Deflate, C.Cipher)).AddStored("after.txt", "next entry");
    TReaderArchiver A;
    A.SetPassword(Password);
    A.OpenBytes(B.Build());
    ASSERT_GT(A.DirManager()->CDir.GetItemPtr(0)->CompressedSize(), static_cast<int64_t>(2 * DecodeChunkSize));
    EXPECT_TRUE(A.ReadOk(0) == Data);
    EXPECT_EQ(A.ReadOk(1), "next entry");
  }
}

// Offset of the byte to damage: the middle of the entry's data.
size_t MiddleOfData(TZipBuilder& B) {
  const TZipLayout& L = B.Layout();
  return static_cast<size_t>((L.LocalHeaderOffsets[0] + L.CentralHeaderOffsets[0]) / 2);
}

TEST(ReaderPipeline, DamageFailsAsCorrupted) {
  const std::string Data = MixedData(3 * DecodeChunkSize);
  for (const TBigCase& C : BigCases) {
    SCOPED_TRACE(C.Label);
    TZipBuilder B;
    B.Add(BigEntry(Data, C.Deflate, C.Cipher));
    std::string Bytes = B.Build();
    Bytes[MiddleOfData(B)] ^= 0x20;
    TReaderArchiver A;
    A.SetPassword(Password);
    A.OpenBytes(Bytes);
    std::string Out;
    EXPECT_EQ(A.Read(0, Out), 8);
  }
}

// Data that inflates to more than the directory declares stops soon after the declared size.
TEST(ReaderPipeline, OverlongDataFailsWithoutDecodingItAll) {
  const std::string Data = MixedData(8 * DecodeChunkSize);
  for (TCipher Cipher : {TCipher::None, TCipher::Classic}) {
    TZipEntry E = BigEntry(Data, true, Cipher);
    E.Local.UncompSize = E.Central.UncompSize = 2 * DecodeChunkSize;
    TZipBuilder B;
    B.Add(E);
    TReaderArchiver A;
    A.SetPassword(Password);
    A.OpenBytes(B.Build());
    std::string Out;
    EXPECT_EQ(A.Read(0, Out), 8);
    EXPECT_LE(Out.size(), 3 * DecodeChunkSize);
  }
}

// Each kind of damage is named the same by the single-thread reader (an entry within one
// chunk) and by the threaded one (an entry of several chunks). Deflated bodies are stored
// deflate blocks, so that a changed byte lands in data and not in a code.
TEST(ReaderPipeline, FailuresNameTheSameCauseAsTheSingleThreadReader) {
  enum class TDamage { ChangedByte, UnknownBlockType, LargerInDirectory, SmallerInDirectory, CutShort };
  struct TCase {
    const char* What;
    bool Deflate;
    TCipher Cipher;
    TDamage Damage;
  };
  const TCase Cases[] = {
      {"stored, a data byte changed", false, TCipher::None, TDamage::ChangedByte},
      {"deflated, a data byte changed", true, TCipher::None, TDamage::ChangedByte},
      {"classic stored, a data byte changed", false, TCipher::Classic, TDamage::ChangedByte},
      {"AES deflated, a data byte changed", true, TCipher::AES, TDamage::ChangedByte},
      {"deflated, a block of a type that does not exist", true, TCipher::None, TDamage::UnknownBlockType},
      {"classic deflated, a block of a type that does not exist", true, TCipher::Classic,
       TDamage::UnknownBlockType},
      {"stored, larger in the directory", false, TCipher::None, TDamage::LargerInDirectory},
      {"deflated, larger in the directory", true, TCipher::None, TDamage::LargerInDirectory},
      {"stored, smaller in the directory", false, TCipher::None, TDamage::SmallerInDirectory},
      {"deflated, smaller in the directory", true, TCipher::None, TDamage::SmallerInDirectory},
      {"AES stored, smaller in the directory", false, TCipher::AES, TDamage::SmallerInDirectory},
      {"stored, archive cut in the data", false, TCipher::None, TDamage::CutShort},
      {"deflated, archive cut in the data", true, TCipher::None, TDamage::CutShort},
      {"classic deflated, archive cut in the data", true, TCipher::Classic, TDamage::CutShort},
  };
  for (const size_t Size : {size_t{200000}, 3 * DecodeChunkSize + 1234}) {
    const std::string Data = MixedData(Size);
    // Half way through the data, in the data of a stored block.
    const size_t Block = Size / StoredBlockData / 2;
    const size_t InBody = Block * StoredBlockStep + 5 + 100;
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << C.What << ", " << Size << " bytes");
      std::string Body = C.Deflate ? StoredBlocks(Data) : Data;
      if (C.Damage == TDamage::UnknownBlockType) Body[Block * StoredBlockStep] = '\x06';
      TZipEntry E = EntryOf(Data, Body, C.Deflate, C.Cipher);
      const auto Declared = static_cast<uint32_t>(C.Damage == TDamage::LargerInDirectory    ? Size + 100
                                                  : C.Damage == TDamage::SmallerInDirectory ? Size - 100
                                                                                            : Size);
      E.Local.UncompSize = E.Central.UncompSize = Declared;
      TZipBuilder B;
      B.Add(E);
      std::string Bytes = B.Build();
      const size_t DataAt = static_cast<size_t>(B.Layout().LocalHeaderOffsets[0]) + 30 + E.Name.size() +
                            E.LocalExtra.size() + CipherPrefix(C.Cipher);
      if (C.Damage == TDamage::ChangedByte) Bytes[DataAt + InBody] ^= 0x20;
      TShortStream Source;
      Source.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
      Source.SetPosition(0);
      TReaderArchiver A;
      A.SetPassword(Password);
      A.OpenArchive(Source, false);
      const int64_t Compressed = A.DirManager()->CDir.GetItemPtr(0)->CompressedSize();
      ASSERT_EQ(Compressed > static_cast<int64_t>(DecodeChunkSize), Size > DecodeChunkSize);
      if (C.Damage == TDamage::CutShort) Source.Limit = static_cast<int64_t>(DataAt + InBody);

      std::string Cause;
      switch (C.Damage) {
        case TDamage::ChangedByte: Cause = C.Cipher == TCipher::AES ? "authentication code mismatch" : "CRC mismatch"; break;
        case TDamage::UnknownBlockType: Cause = "data error in deflate stream"; break;
        case TDamage::LargerInDirectory:
          Cause = "size mismatch: " + std::to_string(Size) + " bytes instead of " + std::to_string(Declared);
          break;
        case TDamage::SmallerInDirectory:
          Cause = "size mismatch: more than " + std::to_string(Declared) + " bytes instead of " + std::to_string(Declared);
          break;
        case TDamage::CutShort: Cause = "the data ends early"; break;
      }
      std::string Out;
      EXPECT_EQ(A.Read(0, Out), 8);
      EXPECT_EQ(A.Message, CorruptMessage(Cause));
      A.CloseArchive();
    }
  }
}

// A memory stream whose reads fail once they reach FailAt.
class TFailingReadStream : public TMemoryStream {
 public:
  int64_t FailAt = -1;
  int64_t Read(void* Buffer, int64_t Count) override {
    if (FailAt >= 0 && Position() + Count > FailAt) throw EReadError(u"Cannot read from \"archive\". I/O error");
    return TMemoryStream::Read(Buffer, Count);
  }
};

TEST(ReaderPipeline, ReadErrorOnTheDecodingThreadReachesTheCaller) {
  const std::string Data = MixedData(4 * DecodeChunkSize);
  TZipBuilder B;
  B.Add(BigEntry(Data, true, TCipher::None));
  const std::string Bytes = B.Build();
  TFailingReadStream Source;
  Source.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Source.SetPosition(0);
  TReaderArchiver A;
  A.OpenArchive(Source, false);
  Source.FailAt = static_cast<int64_t>(MiddleOfData(B));
  TMemoryStream Dest;
  EXPECT_THROW(A.ReadEntryData(0, Dest), EReadError);
  EXPECT_LT(Dest.Size(), static_cast<int64_t>(Data.size()));
  A.CloseArchive();
}

// A destination that is "full" once, after its first megabyte.
class TFillingStream : public TMemoryStream {
 public:
  bool Full = true;
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Full && Position() + Count > static_cast<int64_t>(DecodeChunkSize)) return 0;
    return TMemoryStream::Write(Buffer, Count);
  }
};

TEST(ReaderPipeline, EventsAndDiskFullRetryStayOnTheCallersThread) {
  const std::string Data = MixedData(4 * DecodeChunkSize);
  for (const TBigCase& C : BigCases) {
    SCOPED_TRACE(C.Label);
    TZipBuilder B;
    B.Add(BigEntry(Data, C.Deflate, C.Cipher));
    TReaderArchiver A;
    A.SetPassword(Password);
    A.OpenBytes(B.Build());
    A.Context().FProgressEnabled = true;
    A.Context().FProcessedFileCount = 1;
    const std::thread::id Caller = std::this_thread::get_id();
    int Progress = 0, DiskFull = 0;
    double Last = -1;
    A.OnFileProgress = [&](TAWBaseArchiver&, const AWString&, double Percent, TAWProcessOperation,
                           TAWProgressPhase, bool&) {
      EXPECT_EQ(std::this_thread::get_id(), Caller);
      EXPECT_GE(Percent, Last);
      Last = Percent;
      ++Progress;
    };
    TFillingStream Dest;
    A.OnDiskFull = [&](TAWBaseArchiver&, int32_t, const AWString&, bool& Cancel) {
      EXPECT_EQ(std::this_thread::get_id(), Caller);
      ++DiskFull;
      Dest.Full = false;
      Cancel = false;
    };
    A.ReadEntryData(0, Dest);
    EXPECT_EQ(DiskFull, 1);
    EXPECT_GT(Progress, 3);
    EXPECT_EQ(Last, 100);
    EXPECT_TRUE(StreamBytes(Dest) == Data);
  }
}

}  // namespace
}  // namespace arkwell::test
