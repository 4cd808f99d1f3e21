// Single entries into streams, buffers and strings, and TestFiles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/entry_decoder.h"
#include "engine/core/aw_exception.h"
#include "platform/text.h"
#include "tests/extract/extract_rig.h"

namespace arkwell::test {
namespace {

std::string Pattern(size_t Count) {
  std::mt19937 Gen(11);
  std::string S(Count, '\0');
  for (char& C : S) C = static_cast<char>('a' + Gen() % 26);
  return S;
}

// "text.txt" deflated over several chunks, "docs/Caf\xC3\xA9.txt", "bom.txt", "ansi.txt".
std::string Archive(const std::string& Big) {
  TZipBuilder B;
  B.AddDeflated("text.txt", Big);
  B.AddStored("docs/utf8.txt", "Caf\xC3\xA9 \xE2\x82\xAC");
  B.AddStored("bom.txt", "\xEF\xBB\xBFhi");
  B.AddStored("ansi.txt", "Caf\xE9");
  B.AddStored("empty.txt", "");
  return B.Build();
}

TEST(ExtractToMemory, StreamBufferAndString) {
  TExtractRig R;
  const std::string Big = Pattern(5 << 20);
  R.Open(Archive(Big));

  TMemoryStream S;
  S.WriteBuffer("head", 4);
  R.A.ExtractToStream(u"text.txt", S);
  ASSERT_EQ(S.Size(), static_cast<int64_t>(Big.size() + 4));
  EXPECT_EQ(std::memcmp(S.Memory() + 4, Big.data(), Big.size()), 0);

  // Found through the index whatever the case and separator.
  TMemoryStream S2;
  R.A.ExtractToStream(u"DOCS\\UTF8.TXT", S2);
  EXPECT_EQ(S2.Size(), 9);

  AWString Text;
  R.A.ExtractToString(u"docs/utf8.txt", Text);
  EXPECT_EQ(Text, u"Caf\u00E9 \u20AC");
  R.A.ExtractToString(u"bom.txt", Text);
  EXPECT_EQ(Text, u"hi");
  R.A.ExtractToString(u"empty.txt", Text);
  EXPECT_EQ(Text, u"");
  // Not UTF-8: the ANSI code page (1252 by default: E9 is e-acute).
  R.A.ExtractToString(u"ansi.txt", Text);
  EXPECT_EQ(Text.size(), 4u);
  EXPECT_EQ(Text.substr(0, 3), u"Caf");
}

TEST(ExtractToMemory, BufferRanges) {
  TExtractRig R;
  const std::string Big = Pattern(5 << 20);
  R.Open(Archive(Big));
  struct TCase {
    int64_t Start;
    int32_t Count;
    size_t Copied;  // bytes the buffer receives
  };
  const TCase Cases[] = {
      {0, 0, Big.size()},                          // the whole entry
      {0, 100, 100},
      {1000, 5000, 5000},
      {(1 << 20) - 10, 70000, 70000},              // across a chunk of decoded data
      {(3 << 20) + 7, 1 << 20, 1 << 20},
      {int64_t(Big.size()) - 10, 100, 10},         // the entry ends first
      {int64_t(Big.size()), 100, 0},               // nothing from the end on
      {int64_t(Big.size()) + 50, 100, 0},
  };
  for (const auto& C : Cases) {
    const size_t Room = C.Count == 0 ? Big.size() : size_t(C.Count);
    std::vector<char> Buffer(Room + 16, '#');
    R.A.ExtractToBuffer(u"text.txt", Buffer.data(), C.Count, C.Start);
    const std::string Got(Buffer.data(), C.Copied);
    EXPECT_TRUE(Got == Big.substr(size_t(std::min<int64_t>(C.Start, Big.size())), C.Copied))
        << "start " << C.Start << " count " << C.Count;
    // Nothing beyond what was asked for is touched.
    EXPECT_EQ(std::string(Buffer.data() + C.Copied, Buffer.size() - C.Copied),
              std::string(Buffer.size() - C.Copied, '#'))
        << "start " << C.Start << " count " << C.Count;
  }
  EXPECT_THROW(R.A.ExtractToBuffer(u"text.txt", nullptr, -1, 0), Exception);
}

TEST(ExtractToMemory, CorruptedDataNeverOverrunsTheBuffer) {
  // The directory says 10 bytes; the data decodes to 4000.
  TZipBuilder B;
  TZipEntry E;
  E.Name = "liar.txt";
  E.Data = std::string(4000, 'L');
  E.Deflate = true;
  E.Central.UncompSize = 10;
  E.Local.UncompSize = 10;
  B.Add(E);
  TExtractRig R;
  R.Open(B);
  std::vector<char> Buffer(10 + 16, '#');
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractToBuffer(u"liar.txt", Buffer.data(), 0, 0); }), 8);
  R.A.SetExtractCorruptedFiles(true);
  R.A.ExtractToBuffer(u"liar.txt", Buffer.data(), 0, 0);
  EXPECT_EQ(std::string(Buffer.data(), Buffer.size()), std::string(10, 'L') + std::string(16, '#'));
}

TEST(ExtractToMemory, Errors) {
  TExtractRig R;
  TMemoryStream S;
  AWString Text;
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractToStream(u"a.txt", S); }), 13);
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractToString(u"a.txt", Text); }), 13);
  R.Open(Archive("x"));
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractToStream(u"missing.txt", S); }), 15);
  char C = 0;
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractToBuffer(u"missing.txt", &C, 1, 0); }), 15);
  // A cancel left over from an earlier run does not cut a read short.
  R.A.Context().FProgressCancel = true;
  R.A.ExtractToString(u"docs/utf8.txt", Text);
  EXPECT_EQ(Text, u"Caf\u00E9 \u20AC");
}

TEST(TestFiles, ReportsCorruptEntriesAndWritesNothing) {
  TExtractRig R;
  TZipBuilder B;
  B.AddFolder("docs/");
  B.AddDeflated("docs/good.txt", Pattern(3 << 20));
  B.AddDeflated("bad.txt", Pattern(1000));
  B.AddStored("method9.bin", "x");
  B.Entries()[2].Central.Crc = 1;
  B.Entries()[3].Method = 9;
  R.Open(B);
  std::vector<std::pair<std::string, int32_t>> Failures;
  std::vector<TAWProcessOperation> Ops;
  R.A.OnProcessFileFailure = [&](TAWBaseArchiver&, const AWString& Name, TAWProcessOperation Op,
                                 int32_t Native, int32_t, const AWString&, TAWAction& Action) {
    Failures.emplace_back(Utf16ToUtf8(Name), Native);
    Ops.push_back(Op);
    Action = fxaIgnore;
  };
  R.A.TestFiles(u"*.*", DefaultSearchAttr, u"");
  // "x" read as Deflate64 opens a stored block that never comes; a build without a Deflate64
  // decoder refuses the method with its own error.
  const std::vector<std::pair<std::string, int32_t>> Expected = {{"bad.txt", 8},
                                                                 {"method9.bin", DecodesMethod(9) ? 8 : 55}};
  EXPECT_EQ(Failures, Expected);
  EXPECT_EQ(Ops, (std::vector<TAWProcessOperation>{poTest, poTest}));
  EXPECT_EQ(R.A.Context().FProcessedFileNo, 2);  // the folder and the good file
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(R.Dest)));
}

}  // namespace
}  // namespace arkwell::test
