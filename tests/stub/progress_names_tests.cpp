// Entry names as the stub window shows them: archives made by real producers (see
// make_name_fixtures.py, run by CTest before this test) are made self-extracting, extracted
// through TForm1, and every name the view's progress label received must be the expected
// Unicode name, which is also 7-Zip's; the extracted tree must carry the same names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/archiver/arkwell.h"
#include "platform/files.h"
#include "platform/text.h"
#include "stub/umain.h"
#include "tests/stub/fake_form1_view.h"
#include "tests/support/stub_image.h"
#include "tests/support/temp_dir.h"
#include "ui/scripted_prompts.h"

namespace arkwell::test {
namespace {

std::vector<std::string> Lines(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  std::vector<std::string> Result;
  for (std::string L; std::getline(In, L);) {
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Result.push_back(L);
  }
  return Result;
}

std::vector<std::string> Split(const std::string& Line, char Sep) {
  std::vector<std::string> Parts;
  std::stringstream S(Line);
  for (std::string P; std::getline(S, P, Sep);) Parts.push_back(P);
  return Parts;
}

std::string Joined(const std::vector<std::string>& Names) {
  std::string S;
  for (const auto& N : Names) S += "\n  " + N;
  return S;
}

// The files below Root, as "/"-separated UTF-8 paths, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& Root) {
  std::vector<std::string> Files;
  if (!std::filesystem::is_directory(Root)) return Files;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Root)) {
    if (!E.is_regular_file()) continue;
    const std::u8string Rel = std::filesystem::relative(E.path(), Root).generic_u8string();
    Files.emplace_back(Rel.begin(), Rel.end());
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

struct TRow {
  std::string Name;
  std::string Names;  // the names choice stored with the self-extracting file, "-" for none
  std::string Note;
};

TEST(Form1Names, ProgressLabelAndTreeCarryTheProducersNames) {
  const char* Dir = std::getenv("ARKWELL_NAME_FIXTURES");
  if (!Dir || !*Dir) GTEST_SKIP() << "ARKWELL_NAME_FIXTURES is not set (CTest's fixture step makes the archives)";
  const std::string Fixtures = std::string(Dir) + "/";
  std::vector<TRow> Rows;
  for (const std::string& L : Lines(Fixtures + "rows.tsv")) {
    const auto P = Split(L, '\t');
    ASSERT_GE(P.size(), 2u) << L;
    Rows.push_back({P[0], P[1], P.size() > 2 ? P[2] : ""});
  }
  ASSERT_GE(Rows.size(), 5u) << "the fixture step made too few rows";

  int Passed = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::vector<std::string> Expected = Lines(Fixtures + R.Name + ".names");
    ASSERT_FALSE(Expected.empty());
    // The expectation is checked against a peer first, so that a wrong table cannot pass.
    EXPECT_EQ(Lines(Fixtures + R.Name + ".7zz"), Expected) << "7-Zip lists other names";

    TTempDir Tmp;
    const AWString Stub = Tmp.File(u"kelvane");
    WriteFileBytes(Stub, StubImage(2048));
    const AWString Exe = Tmp.File(u"setup.fxc");
    {
      TArkwell Builder;
      Builder.SetFileName(Utf8ToUtf16(Fixtures + R.Name + ".zip"));
      Builder.SetKelvane(Stub);
      if (R.Names != "-") Builder.SetSFXConfig("names = " + R.Names + "\n");
      Builder.MakeSFX(Exe);
    }

    TFakeForm1View View;
    TScriptedPrompts Prompts;
    TForm1 Form(View, Exe);
    Form.Archiver().SetPrompts(&Prompts);
    Form.Run(&TForm1::FormCreate);
    View.Path = Tmp.File(u"out");
    View.Overwrite = true;
    Form.Run(&TForm1::bnExtractClick);
    EXPECT_EQ(View.Closed, 1) << "the run did not end normally";
    EXPECT_TRUE(Prompts.Questions().empty());

    // Each file entry as the label showed it as it started; folders end in "\".
    std::vector<std::string> Shown;
    for (const auto& P : View.Progress) {
      if (P.FileName.empty() || P.FileName.back() == u'\\') continue;
      std::string N = Utf16ToUtf8(P.FileName);
      std::replace(N.begin(), N.end(), '\\', '/');
      if (Shown.empty() || Shown.back() != N) Shown.push_back(N);
    }
    std::vector<std::string> SortedExpected = Expected;
    std::sort(SortedExpected.begin(), SortedExpected.end());
    const std::vector<std::string> Tree = FilesBelow(std::filesystem::path(Tmp.File(u"out")));
    const bool Right = Shown == Expected && Tree == SortedExpected;
    EXPECT_EQ(Shown, Expected) << "label showed:" << Joined(Shown) << "\nexpected:" << Joined(Expected);
    EXPECT_EQ(Tree, SortedExpected) << "tree:" << Joined(Tree) << "\nexpected:" << Joined(SortedExpected);
    Passed += Right;
  }
  EXPECT_GE(Passed, 5) << "too few rows were checked";
}

}  // namespace
}  // namespace arkwell::test
