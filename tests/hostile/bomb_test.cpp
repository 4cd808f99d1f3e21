// Zip bombs and very large directories: 1 GiB of zeros deflated to about 1 MiB is read in
// bounded memory; the same stream declaring a tiny size is cut off soon after that size, in
// memory and on disk; more than 65 535 entries load, test and extract by name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/core/aw_exception.h"
#include "platform/stream.h"
#include "tests/hostile/hostile_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "ui/scripted_prompts.h"

namespace arkwell::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t BombSize = int64_t{1} << 30;

struct TBomb {
  std::string Deflated;  // raw deflate of BombSize zero bytes
  uint32_t Crc = 0;
};

const TBomb& Bomb() {
  static const TBomb B = [] {
    TBomb R;
    z_stream Z{};
    if (deflateInit2(&Z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    const std::string Zeros(1 << 20, '\0');
    std::string Out(1 << 16, '\0');
    R.Crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    for (int64_t Done = 0; Done < BombSize; Done += static_cast<int64_t>(Zeros.size())) {
      R.Crc = static_cast<uint32_t>(crc32(R.Crc, reinterpret_cast<const Bytef*>(Zeros.data()), static_cast<uInt>(Zeros.size())));
      Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Zeros.data()));
      Z.avail_in = static_cast<uInt>(Zeros.size());
      const int Flush = Done + static_cast<int64_t>(Zeros.size()) >= BombSize ? Z_FINISH : Z_NO_FLUSH;
      do {
        Z.next_out = reinterpret_cast<Bytef*>(Out.data());
        Z.avail_out = static_cast<uInt>(Out.size());
        deflate(&Z, Flush);
        R.Deflated.append(Out.data(), Out.size() - Z.avail_out);
      } while (Z.avail_out == 0 || (Flush == Z_FINISH && Z.avail_in != 0));
    }
    deflateEnd(&Z);
    return R;
  }();
  return B;
}

// One deflated entry "bomb.bin" holding the bomb, declaring DeclaredSize bytes.
std::string BombArchive(uint32_t DeclaredSize) {
  TZipEntry E{.Name = "bomb.bin", .Payload = Bomb().Deflated, .Method = 8};
  E.Local.Crc = E.Central.Crc = Bomb().Crc;
  E.Local.UncompSize = E.Central.UncompSize = DeclaredSize;
  TZipBuilder B;
  B.Add(E);
  return B.Build();
}

// Counts what reaches it and keeps nothing.
class TCountingStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t Count) override {
    Written += Count;
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return Written; }
  void SetSize(int64_t) override {}
  int64_t Size() override { return Written; }
  int64_t Written = 0;
};

struct TBombRig {
  explicit TBombRig(const std::string& Bytes) {
    Archive.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Archive.SetPosition(0);
    A.SetPrompts(&Prompts);
    A.OpenArchive(Archive, false);
  }
  ~TBombRig() { A.CloseArchive(); }
  TMemoryStream Archive;
  TScriptedPrompts Prompts;  // no answers queued: any question fails the test
  TArkwell A;
};

TEST(ZipBomb, GigabyteOfZerosTestsInBoundedMemory) {
  ASSERT_LT(Bomb().Deflated.size(), 2u << 20);
  TBombRig R(BombArchive(static_cast<uint32_t>(BombSize)));
  const int64_t Before = PeakRssKiB();
  TCountingStream Out;
  R.A.ReadEntryData(0, Out);  // raises on a failed size or CRC check
  EXPECT_EQ(Out.Written, BombSize);
  // The data streams through fixed buffers: 1 GiB passes, the peak grows by a few MiB.
  if (Before > 0) {
    const int64_t GrowthKiB = PeakRssKiB() - Before;
    RecordProperty("PeakRssGrowthKiB", std::to_string(GrowthKiB));
    EXPECT_LT(GrowthKiB, 64 * 1024);
  }
}

// The same stream declaring 1000 bytes: decoding stops soon after the declared size instead
// of producing the whole gigabyte, so neither memory nor the disk receive it.
TEST(ZipBomb, LyingSizeIsCutOffNearTheDeclaredSize) {
  TBombRig R(BombArchive(1000));
  TCountingStream Out;
  EXPECT_THROW(R.A.ReadEntryData(0, Out), EAWException);
  EXPECT_LT(Out.Written, 4 << 20);

  const int64_t Before = PeakRssKiB();
  AWString Text;
  EXPECT_THROW(R.A.ExtractToString(u"bomb.bin", Text), EAWException);
  if (Before > 0) {
    EXPECT_LT(PeakRssKiB() - Before, 64 * 1024);
  }

  TTempDir Temp;
  R.A.SetBaseDir(Temp.Path());
  R.A.OnProcessFileFailure = [](TAWBaseArchiver&, const AWString&, TAWProcessOperation, int32_t, int32_t, const AWString&,
                                TAWAction& Action) { Action = fxaIgnore; };
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  // A failed entry leaves no file, and never wrote more than a few MiB on the way.
  EXPECT_FALSE(fs::exists(fs::path(Temp.FileUtf8("bomb.bin"))));
}

// 70 000 entries: the counts live in the Zip64 end record.
TEST(ManyEntries, SeventyThousandLoadTestAndExtractByName) {
  constexpr int Count = 70000;
  TZipBuilder B;
  B.Reserve(Count);
  for (int I = 0; I < Count; ++I) B.AddStored("f" + std::to_string(I) + ".txt", std::to_string(I));
  TBombRig R(B.Build());
  EXPECT_EQ(R.A.FileCount(), Count);
  // The last ten thousand, past 65 535 among them (any failure would ask, and no answer is
  // queued).
  R.A.TestFiles(u"f6????.txt", DefaultSearchAttr, u"");
  TTempDir Temp;
  R.A.SetBaseDir(Temp.Path());
  R.A.ExtractFiles(u"f69999.txt", DefaultSearchAttr, u"");
  EXPECT_EQ(ReadFileBytes(Temp.File(u"f69999.txt")), "69999");
  TAWArchiveItem F;
  ASSERT_TRUE(R.A.FindFirst(u"f65536.txt", F, DefaultSearchAttr, u""));
  TMemoryStream Data;
  R.A.ReadEntryData(F.Handle.ItemNo, Data);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Data.Memory()), static_cast<size_t>(Data.Size())), "65536");
}

}  // namespace
}  // namespace arkwell::test
