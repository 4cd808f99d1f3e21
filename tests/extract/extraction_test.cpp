// ExtractFiles on crafted archives: hostile names, overwrite modes and prompts, replacement
// that keeps the old file on failure, failures with their native errors and answers, event
// order, folders, times and permission bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/entry_decoder.h"
#include "engine/core/aw_exception.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/extract/extract_rig.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace arkwell::test {
namespace {

namespace fs = std::filesystem;

std::string U8(const AWString& S) { return Utf16ToUtf8(S); }

// A fixed seed gives the same bytes on every run, and only the low byte of each 32-bit draw is
// kept.
std::string RandomBytes(size_t Count, unsigned Seed) {
  std::mt19937 Gen(Seed);
  std::string S(Count, '\0');
  for (char& C : S) C = static_cast<char>(Gen() & 0xFF);
  return S;
}

// Puts the date in the high half and the time in the low half: DosOf(0x5821, 0x6000) is
// 0x58216000, the form FileGetDosTime returns.
int32_t DosOf(uint16_t Date, uint16_t Time) {
  return static_cast<int32_t>((static_cast<uint32_t>(Date) << 16) | Time);
}

// ---- Names ----

TEST(Extract, HostileNamesStayInsideTheDestination) {
  TExtractRig R;
  // The destination lies two levels down, so that an escape would land inside the
  // temporary folder where the walk below sees it.
  R.Dest = R.Temp.File(u"a") + u"/b/dest/";
  // The constructor already handed the old Dest to the archiver, so the changed one must be set
  // again.
  R.A.SetBaseDir(R.Dest);
  struct TCase {
    std::string Name;
    std::string Lands;  // where the entry must end up, relative to the destination
  };
#ifdef _WIN32
  // Windows refuses control characters in names: they become "_", as ":" does.
  const std::string Controlled = "ctl__[0mname";
#else
  // Elsewhere the bytes \x01 and \x1b are dropped, so "ctl\x01\x1b[0mname" becomes "ctl[0mname".
  const std::string Controlled = "ctl[0mname";
#endif
  // ".." parts are dropped rather than applied, so "a/../../x6" keeps "a" and lands as "a/x6".
  // Drive, UNC and root prefixes are stripped, and "." parts vanish.
  const TCase Cases[] = {
      {"../x1", "x1"},
      {"../../x2", "x2"},
      {"/abs/x3", "abs/x3"},
      {"C:\\x4", "x4"},
      {"\\\\server\\share\\x5", "x5"},
      {"a/../../x6", "a/x6"},
      {"..\\..\\x7", "x7"},
      {"C:x8", "x8"},
      {"ctl\x01\x1b[0mname", Controlled},
      {"d/./e/x9", "d/e/x9"},
  };
  TZipBuilder B;
  // Each entry's data names where it should land, so a file found elsewhere shows which name
  // escaped.
  for (const auto& C : Cases) B.AddStored(C.Name, "data of " + C.Lands);
  // Nothing is left of these names: they are passed over without an error.
  B.AddStored("..", "dots only");
  B.AddStored("", "empty name");
  R.Open(B);
  R.RecordFailures();
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");

  // RecordFailures answers Ignore, so an error would not stop the run; the empty list shows no
  // name, ".." and "" included, raised one.
  EXPECT_TRUE(R.Failures.empty());
  std::map<std::string, std::string> Expected;
  // Keys are relative to the temporary folder, hence the "a/b/dest/" prefix on each.
  for (const auto& C : Cases) Expected["a/b/dest/" + C.Lands] = "data of " + C.Lands;
  // The walk covers the whole temporary folder: nothing exists outside the destination.
  EXPECT_EQ(FilesUnder(R.Temp.Path()), Expected);
#ifdef _WIN32
  // Absolute targets lie outside the temporary folder, where the walk above cannot see them, so
  // they are checked directly.
  EXPECT_FALSE(fs::exists(fs::path(u"C:\\x4")));
#else
  EXPECT_FALSE(fs::exists("/abs/x3"));
#endif
}

// Device names and streams are Windows' own: there they land in files of their own, elsewhere
// they are ordinary names.
TEST(Extract, DeviceNamesAndStreamsLandInFiles) {
  TExtractRig R;
  const char* Names[] = {"con.txt", "NUL", "sub/com1.log", "a.txt:hidden"};
#ifdef _WIN32
  // On Windows, device names get a leading "_" and the stream colon becomes "_".
  const char* Lands[] = {"_con.txt", "_NUL", "sub/_com1.log", "a.txt_hidden"};
#else
  const char* Lands[] = {"con.txt", "NUL", "sub/com1.log", "a.txt:hidden"};
#endif
  TZipBuilder B;
  for (const char* N : Names) B.AddStored(N, std::string("data of ") + N);
  R.Open(B);
  R.RecordFailures();
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  EXPECT_TRUE(R.Failures.empty());
  std::map<std::string, std::string> Expected;
  // Names and Lands are parallel arrays indexed together.
  for (size_t I = 0; I < std::size(Names); ++I) Expected[Lands[I]] = std::string("data of ") + Names[I];
  EXPECT_EQ(FilesUnder(R.Dest), Expected);
}

// ---- Overwriting ----

constexpr uint16_t EntryDate = 0x5821;  // 2024-01-01
constexpr uint16_t EntryTime = 0x6000;  // 12:00:00

// The archive: "f.txt" with "new", entry time 2024-01-01 12:00:00.
std::string OneEntry() {
  TZipBuilder B;
  TZipEntry E;
  E.Name = "f.txt";
  E.Data = "new";
  // An explicit date and time give the overwrite comparisons a known reference point.
  E.DosDate = EntryDate;
  E.DosTime = EntryTime;
  B.Add(E);
  return B.Build();
}

// An existing "f.txt" holding "old" whose time is the entry's moved by Minutes.
void PlaceOld(TExtractRig& R, int Minutes) {
  // The rig does not create Dest, so it is made before the old file is written.
  ASSERT_TRUE(ForceDirectories(R.Dest));
  const AWString F = R.DestFile("f.txt");
  WriteFileBytes(F, "old");
  int64_t Unix = 0;
  // The old file's time goes through the DOS conversions, so both sides have DOS resolution.
  // Minutes = -60 makes the file an hour older than the entry.
  ASSERT_TRUE(DosToUnixTime(DosOf(EntryDate, EntryTime), Unix));
  ASSERT_TRUE(FileSetDosTime(F, UnixToDosTime(Unix + Minutes * 60)));
}

TEST(Extract, OverwriteModes) {
  struct TCase {
    TAWOverwriteMode Mode;
    int ExistingMinutes;  // existing file's time relative to the entry's
    bool Replaced;
  };
  // omIfNewer replaces only when the entry is newer (the file 60 minutes earlier), and omIfOlder
  // only when the entry is older. Equal times replace under neither mode.
  const TCase Cases[] = {
      {omAlways, 0, true},     {omNever, -60, false},   {omIfNewer, -60, true},
      {omIfNewer, 0, false},   {omIfNewer, 60, false},  {omIfOlder, 60, true},
      {omIfOlder, 0, false},   {omIfOlder, -60, false},
  };
  for (const auto& C : Cases) {
    TExtractRig R;
    R.Open(OneEntry());
    PlaceOld(R, C.ExistingMinutes);
    R.A.Options().SetOverwriteMode(C.Mode);
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    EXPECT_EQ(R.Read("f.txt"), C.Replaced ? "new" : "old")
        << "mode " << int(C.Mode) << " minutes " << C.ExistingMinutes;
    // Passed over or not, the entry counts as processed, and no question was asked.
    EXPECT_EQ(R.A.Context().FProcessedFileNo, 1);
    EXPECT_TRUE(R.Prompts.Questions().empty());
  }
}

TEST(Extract, OverwritePromptAnswers) {
  struct TCase {
    TOverwriteAnswer Answer;
    bool Replaced;
    TAWOverwriteMode ModeAfter;
  };
  const TCase Cases[] = {
      {TOverwriteAnswer::Yes, true, omPrompt},
      {TOverwriteAnswer::No, false, omPrompt},
      {TOverwriteAnswer::YesToAll, true, omAlways},
      {TOverwriteAnswer::NoToAll, false, omNever},
      {TOverwriteAnswer::Closed, false, omPrompt},
  };
  for (const auto& C : Cases) {
    TExtractRig R;
    TZipBuilder B;
    // AddStored returns the builder, so the calls chain; f.txt is added first and is asked about
    // first.
    B.AddStored("f.txt", "new").AddStored("g.txt", "new g");
    R.Open(B);
    PlaceOld(R, 0);
    WriteFileBytes(R.DestFile("g.txt"), "old g");
    R.A.Options().SetOverwriteMode(omPrompt);
    // Answers are taken in the order pushed, one per question.
    R.Prompts.Push(C.Answer);
    // A to-All answer settles g.txt too; otherwise it is asked about (and kept).
    const bool ToAll = C.ModeAfter != omPrompt;
    // Yes, No and Closed leave omPrompt, so g.txt is asked about too, and the extra No keeps it.
    if (!ToAll) R.Prompts.Push(TOverwriteAnswer::No);
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    EXPECT_EQ(R.Read("f.txt"), C.Replaced ? "new" : "old") << int(C.Answer);
    // Only YesToAll replaces g.txt; NoToAll sets omNever, so g.txt is kept without a question.
    EXPECT_EQ(R.Read("g.txt"), C.Answer == TOverwriteAnswer::YesToAll ? "new g" : "old g");
    // To-All answers change the option itself, so they last beyond this call.
    EXPECT_EQ(R.A.Options().OverwriteMode(), C.ModeAfter);
    // ASSERT rather than EXPECT stops the test before indexing an empty Questions().
    ASSERT_EQ(R.Prompts.Questions().size(), ToAll ? 1u : 2u);
    // The existing file first, then the entry name.
    EXPECT_EQ(U8(R.Prompts.Questions()[0].Text),
              "Overwrite file \"" + U8(R.DestFile("f.txt")) + "\" with \"f.txt\"");
  }
}

TEST(Extract, ReadOnlyExistingFile) {
  for (const bool ReplaceReadOnly : {false, true}) {
    TExtractRig R;
    TZipBuilder B;
    TZipEntry E;
    E.Name = "f.txt";
    E.Data = "new";
    E.ExternalAttr = 0x21;  // the entry is read-only itself
    B.Add(E);
    R.Open(B);
    PlaceOld(R, 0);
    ASSERT_TRUE(FileSetAttr(R.DestFile("f.txt"), faReadOnly));
    R.A.Options().SetReplaceReadOnly(ReplaceReadOnly);
    R.RecordFailures();
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    // With ReplaceReadOnly off, the file is passed over silently rather than reported as a
    // failure.
    EXPECT_TRUE(R.Failures.empty());
    EXPECT_EQ(R.Read("f.txt"), ReplaceReadOnly ? "new" : "old");
    // The result is read-only either way: the old file's own bit when it is kept, the entry's 0x21
    // attribute when it is replaced.
    EXPECT_EQ(FileGetAttr(R.DestFile("f.txt")) & faReadOnly, faReadOnly);
  }
}

// ---- Failures ----

// "good.txt", then "bad.txt" whose CRC was altered in both headers, then "after.txt".
std::string WithBadCrc() {
  TZipBuilder B;
  B.AddStored("good.txt", "good");
  B.AddDeflated("bad.txt", std::string(5000, 'n'));
  B.AddStored("after.txt", "after");
  // Index 1 is bad.txt by order of adding; changing the CRC in both headers makes the check fail
  // whichever header is read.
  B.Entries()[1].Central.Crc = 0x12345678;
  B.Entries()[1].Local.Crc = 0x12345678;
  return B.Build();
}

TEST(Extract, FailedReplacementKeepsTheOldFile) {
  TExtractRig R;
  R.Open(WithBadCrc());
  ASSERT_TRUE(ForceDirectories(R.Dest));
  WriteFileBytes(R.DestFile("bad.txt"), "precious");
  // omAlways removes the overwrite question, so the one question asked is the failure box.
  R.A.Options().SetOverwriteMode(omAlways);
  // No handler: the built-in box names the failure.
  R.Prompts.Push(TFailureAnswer::Ignore);
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");

  ASSERT_EQ(R.Prompts.Questions().size(), 1u);
  const std::string Text = U8(R.Prompts.Questions()[0].Text);
  // The text carries native error 8, padded to five digits.
  EXPECT_NE(Text.find("Native error: 00008"), std::string::npos) << Text;
  EXPECT_TRUE(Text.ends_with(". File processing error, possibly disk is full")) << Text;
  EXPECT_TRUE(R.Prompts.Questions()[0].AllowRetry);
  // The old file is intact and no temporary file is left beside it; Ignore went on.
  const std::map<std::string, std::string> Expected = {
      {"after.txt", "after"}, {"bad.txt", "precious"}, {"good.txt", "good"}};
  // bad.txt still holds "precious" and after.txt exists, so Ignore went on to the next entry.
  EXPECT_EQ(FilesUnder(R.Dest), Expected);
}

// Without RecordFailures, failures go to the built-in box and are answered from the pushed list.
TEST(Extract, FailureAnswers) {
  struct TCase {
    std::vector<TFailureAnswer> Answers;
    bool AfterExtracted;
    int Attempts;  // times bad.txt was confirmed
  };
  const TCase Cases[] = {
      {{TFailureAnswer::Ignore}, true, 1},
      {{TFailureAnswer::Abort}, false, 1},
      {{TFailureAnswer::Retry, TFailureAnswer::Retry, TFailureAnswer::Ignore}, true, 3},
  };
  for (const auto& C : Cases) {
    TExtractRig R;
    R.Open(WithBadCrc());
    for (const auto A : C.Answers) R.Prompts.Push(A);
    int Attempts = 0;
    // Each Retry processes bad.txt again and fires OnConfirmProcessFile once more, so Retry,
    // Retry, Ignore counts 3.
    R.A.OnConfirmProcessFile = [&](TAWBaseArchiver&, const AWString& Name, TAWProcessOperation,
                                   bool&) { Attempts += Name == u"bad.txt"; };
    bool OverallEnd = false;
    R.A.OnOverallProgress = [&](TAWBaseArchiver&, double, TAWProcessOperation,
                                TAWProgressPhase Phase, bool&) { OverallEnd |= Phase == ppEnd; };
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    EXPECT_EQ(Attempts, C.Attempts);
    EXPECT_EQ(R.Exists("after.txt"), C.AfterExtracted);
    // No answer leaves a partial bad.txt behind.
    EXPECT_FALSE(R.Exists("bad.txt"));
    EXPECT_EQ(R.Read("good.txt"), "good");
    EXPECT_TRUE(OverallEnd);
    // Every pushed answer is used up, one question per attempt.
    EXPECT_EQ(R.Prompts.Remaining(), 0u);
  }
}

TEST(Extract, UnsupportedAndCorruptEntriesLeaveNoFile) {
  struct TCase {
    const char* What;
    uint16_t Method;
    bool BreakData;
    // Native is the single error each case expects; for Deflate64 it depends on whether
    // DecodesMethod(9) reports a decoder.
    int32_t Native;
  };
  const TCase Cases[] = {
      // Deflate data read as Deflate64: its runs of 258 bytes (length code 285) mean something
      // else there. Without a Deflate64 decoder, the component's own refusal.
      {"deflate64", 9, false, DecodesMethod(9) ? 8 : 55},
      {"bzip2", 12, false, 8},
      {"lzma", 14, false, 8},
      {"ppmd", 98, false, 8},
      {"deflate with broken data", 8, true, 8},
  };
  for (const auto& C : Cases) {
    TExtractRig R;
    TZipBuilder B;
    TZipEntry E;
    E.Name = "x.bin";
    E.Data = std::string(3000, 'q');
    // The builder deflates only method 8 itself; every other method gets raw Deflate data under
    // its own method number.
    E.Deflate = C.Method == 8;
    E.Method = C.Method;
    // 200 bytes of 0xFF stand in for the compressed data in the broken Deflate case.
    if (C.BreakData) E.Payload = std::string(200, '\xFF');
    else if (C.Method != 8) E.Payload = DeflateRaw(E.Data);
    B.Add(E);
    R.Open(B);
    R.RecordFailures();
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    EXPECT_EQ(R.Failures, std::vector<int32_t>{C.Native}) << C.What;
    EXPECT_FALSE(R.Exists("x.bin")) << C.What;
    // Entries that fail are not counted as processed.
    EXPECT_EQ(R.A.Context().FProcessedFileNo, 0) << C.What;
  }
}

TEST(Extract, CorruptedFilesKeptWhenAsked) {
  TExtractRig R;
  R.Open(WithBadCrc());
  // With SetExtractCorruptedFiles on, the CRC mismatch is not reported and the decoded bytes are
  // kept.
  R.A.SetExtractCorruptedFiles(true);
  R.RecordFailures();
  R.A.ExtractFiles(u"bad.txt", DefaultSearchAttr, u"");
  EXPECT_TRUE(R.Failures.empty());
  EXPECT_EQ(R.Read("bad.txt"), std::string(5000, 'n'));
  // The kept file also gets its time, the pair 0x5821/0x6000, the same values as EntryDate and
  // EntryTime.
  EXPECT_EQ(FileGetDosTime(R.DestFile("bad.txt")), DosOf(0x5821, 0x6000));
}

TEST(Extract, ClosedOrUpdatingArchiveIsRefused) {
  TExtractRig R;
  // With no archive open, both ExtractFiles forms and TestFiles raise native error 13.
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u""); }), 13);
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractFiles(); }), 13);
  EXPECT_EQ(NativeErrorOf([&] { R.A.TestFiles(u"*.*", DefaultSearchAttr, u""); }), 13);
  TZipBuilder B;
  B.AddStored("a.txt", "a");
  R.Open(B);
  R.A.BeginUpdate();
  // While an update is open, extraction raises 26; CancelUpdate then ends the update.
  EXPECT_EQ(NativeErrorOf([&] { R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u""); }), 26);
  R.A.CancelUpdate();
  // None of the refused calls created the destination.
  EXPECT_FALSE(fs::exists(fs::path(R.Dest)));
}

// ---- Events ----

TEST(Extract, EventOrderForOneEntry) {
  TExtractRig R;
  TZipBuilder B;
  // 3 << 20 is 3 MiB of random bytes, enough for several chunks and several process events.
  B.AddDeflated("docs/f.txt", RandomBytes(3 << 20, 7));  // several chunks of data
  R.Open(B);
  // Dest ends with a separator, so "docs" is appended directly.
  ASSERT_TRUE(ForceDirectories(R.Dest + u"docs"));
  WriteFileBytes(R.DestFile("docs/f.txt"), "old");
  R.A.Options().SetOverwriteMode(omPrompt);
  R.Prompts.Push(TOverwriteAnswer::Yes);

  // Each event is logged with the number of overwrite questions asked so far; runs of
  // progress events during the data fold into one line.
  std::vector<std::string> Log;
  int FileProcess = 0;
  int OverallProcess = 0;
  // Add skips a line equal to the last one, so a run of progress events becomes one line.
  auto Add = [&](const std::string& Line) {
    if (Log.empty() || Log.back() != Line) Log.push_back(Line);
  };
  auto Asked = [&] { return " asked " + std::to_string(R.Prompts.Questions().size()); };
  auto Phase = [](TAWProgressPhase P) {
    return std::string(P == ppStart ? "start" : P == ppEnd ? "end" : "process");
  };
  R.A.OnOverallProgress = [&](TAWBaseArchiver&, double P, TAWProcessOperation Op,
                              TAWProgressPhase Ph, bool&) {
    EXPECT_EQ(Op, poExtract);
    if (Ph == ppProcess) {
      ++OverallProcess;
      // Overall and file process events give the same line, so interleaved runs of both fold
      // together.
      Add("process" + Asked());
    } else {
      Add("overall " + Phase(Ph) + " " + std::to_string(int(P)));
    }
  };
  R.A.OnFileProgress = [&](TAWBaseArchiver&, const AWString& Name, double P, TAWProcessOperation,
                           TAWProgressPhase Ph, bool&) {
    // Handlers receive entry names with "\\" separators.
    EXPECT_EQ(Name, u"docs\\f.txt");
    if (Ph == ppProcess) {
      ++FileProcess;
      Add("process" + Asked());
    } else {
      Add("file " + Phase(Ph) + " " + std::to_string(int(P)) + Asked());
    }
  };
  R.A.OnConfirmProcessFile = [&](TAWBaseArchiver&, const AWString& Name, TAWProcessOperation Op,
                                 bool&) {
    EXPECT_EQ(Name, u"docs\\f.txt");
    EXPECT_EQ(Op, poExtract);
    Add("confirm");
  };
  // OnExtractFile fires before the overwrite question (asked 0), and the question comes before the
  // data (asked 1 at process).
  R.A.OnExtractFile = [&](TAWBaseArchiver&, AWString& Name, uint32_t&, const AWByteString&) {
    EXPECT_EQ(Name, u"docs\\f.txt");
    Add("extract" + Asked());
  };
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");

  const std::vector<std::string> Expected = {
      "overall start 0",   "confirm",           "file start 0 asked 0", "extract asked 0",
      "process asked 1",   "file end 100 asked 1", "overall end 100"};
  EXPECT_EQ(Log, Expected);
  EXPECT_GT(FileProcess, 1);
  // Each file progress step is paired with an overall one.
  EXPECT_EQ(FileProcess, OverallProcess);
  EXPECT_EQ(R.Read("docs/f.txt").size(), size_t{3} << 20);
}

TEST(Extract, CancelInFileStartTouchesNothing) {
  TExtractRig R;
  TZipBuilder B;
  B.AddStored("f.txt", "new").AddStored("g.txt", "g");
  R.Open(B);
  PlaceOld(R, 0);
  bool OverallEnd = false;
  R.A.OnOverallProgress = [&](TAWBaseArchiver&, double, TAWProcessOperation,
                              TAWProgressPhase Ph, bool&) { OverallEnd |= Ph == ppEnd; };
  // Cancel is set only at file start, so f.txt is untouched and g.txt never starts, yet ppEnd
  // still fires and FProgressCancel stays set.
  R.A.OnFileProgress = [&](TAWBaseArchiver&, const AWString&, double, TAWProcessOperation,
                           TAWProgressPhase Ph, bool& Cancel) { Cancel = Ph == ppStart; };
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  EXPECT_TRUE(OverallEnd);
  EXPECT_EQ(R.Read("f.txt"), "old");
  EXPECT_FALSE(R.Exists("g.txt"));
  EXPECT_TRUE(R.A.Context().FProgressCancel);
}

TEST(Extract, CancelDuringTheDataKeepsTheOldFile) {
  TExtractRig R;
  TZipBuilder B;
  B.AddDeflated("f.txt", RandomBytes(3 << 20, 3));
  R.Open(B);
  PlaceOld(R, 0);
  // Cancelling at the first data step must leave only the old file: the exact map shows no
  // temporary file beside it.
  R.A.OnFileProgress = [&](TAWBaseArchiver&, const AWString&, double, TAWProcessOperation,
                           TAWProgressPhase Ph, bool& Cancel) { Cancel = Ph == ppProcess; };
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  const std::map<std::string, std::string> Expected = {{"f.txt", "old"}};
  EXPECT_EQ(FilesUnder(R.Dest), Expected);
}

// ---- Where files go ----

std::string SmallTree() {
  TZipBuilder B;
  B.AddFolder("docs/");
  B.AddStored("docs/a.txt", "a");
  B.AddDeflated("docs/sub/b.txt", std::string(100, 'b'));
  B.AddStored("top.txt", "top");
  // A folder entry without the trailing "/", marked by its attribute only.
  TZipEntry F;
  F.Name = "marked";
  // The entry is marked as a folder only by the 0x10 attribute, with no trailing "/".
  F.ExternalAttr = 0x10;
  B.Add(F);
  return B.Build();
}

TEST(Extract, FoldersAndCreateDirs) {
  {
    TExtractRig R;
    // No trailing separator; the missing destination is created.
    R.A.SetBaseDir(R.Temp.File(u"new/dest"));
    R.Open(SmallTree());
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    const std::map<std::string, std::string> Expected = {
        {"new/dest/docs/a.txt", "a"},
        {"new/dest/docs/sub/b.txt", std::string(100, 'b')},
        {"new/dest/top.txt", "top"}};
    EXPECT_EQ(FilesUnder(R.Temp.Path()), Expected);
    // "marked" is made as a folder, not a file.
    const std::vector<std::string> Folders = {"new", "new/dest", "new/dest/docs",
                                              "new/dest/docs/sub", "new/dest/marked"};
    EXPECT_EQ(FoldersUnder(R.Temp.Path()), Folders);
  }
  {
    TExtractRig R;
    R.Open(SmallTree());
    // Without CreateDirs, entries land flat under Dest by base name and no folders are made,
    // "marked" included.
    R.A.Options().SetCreateDirs(false);
    ASSERT_TRUE(ForceDirectories(R.Dest));
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    const std::map<std::string, std::string> Expected = {
        {"a.txt", "a"}, {"b.txt", std::string(100, 'b')}, {"top.txt", "top"}};
    EXPECT_EQ(FilesUnder(R.Dest), Expected);
    EXPECT_TRUE(FoldersUnder(R.Dest).empty());
  }
  {
    // Without CreateDirs a missing destination is not made: the file cannot be created.
    TExtractRig R;
    R.Open(SmallTree());
    R.A.Options().SetCreateDirs(false);
    R.RecordFailures();
    R.A.ExtractFiles(u"top.txt", DefaultSearchAttr, u"");
    // With Dest missing and CreateDirs off, top.txt cannot be created and fails with 19.
    EXPECT_EQ(R.Failures, std::vector<int32_t>{19});
  }
}

TEST(Extract, EmptyBaseDirUsesTheCapturedCurrentFolder) {
  TExtractRig R;
  R.A.SetBaseDir(u"");
  // The empty base dir resolves to FCurrentDir, set directly here, and the file lands in
  // cwd/top.txt.
  R.A.FCurrentDir = R.Temp.File(u"cwd");
  ASSERT_TRUE(ForceDirectories(R.A.FCurrentDir));
  R.Open(SmallTree());
  R.A.ExtractFiles(u"top.txt", DefaultSearchAttr, u"");
  EXPECT_EQ(ReadFileBytes(R.Temp.File(u"cwd/top.txt")), "top");
}

TEST(Extract, PlainNameWithoutRecurseTakesOnlyThatEntry) {
  TExtractRig R;
  R.Open(SmallTree());
  R.A.Options().SetRecurse(false);
  // "docs\\A.TXT" matches docs/a.txt despite the backslash and the letter case.
  R.A.ExtractFiles(u"docs\\A.TXT", DefaultSearchAttr, u"");
  const std::map<std::string, std::string> Expected = {{"docs/a.txt", "a"}};
  EXPECT_EQ(FilesUnder(R.Dest), Expected);
  // No hit: nothing happens, not even an event.
  bool Any = false;
  // The handler is attached after the first extraction, so only the call that misses is observed.
  R.A.OnOverallProgress = [&](TAWBaseArchiver&, double, TAWProcessOperation, TAWProgressPhase,
                              bool&) { Any = true; };
  R.A.ExtractFiles(u"missing.txt", DefaultSearchAttr, u"");
  EXPECT_FALSE(Any);
}

TEST(Extract, OverwriteFolderInTheWayIsAFailure) {
  TExtractRig R;
  R.Open(SmallTree());
  // A folder named top.txt stands where the file would go, and the result is failure 19.
  ASSERT_TRUE(ForceDirectories(R.Dest + u"top.txt"));
  R.RecordFailures();
  R.A.ExtractFiles(u"top.txt", DefaultSearchAttr, u"");
  EXPECT_EQ(R.Failures, std::vector<int32_t>{19});
}

// ---- Data layouts ----

TEST(Extract, DescriptorsZip64AndChunkBorders) {
  TExtractRig R;
  TZipBuilder B;
  const std::string Big = RandomBytes(2621440 + 17, 1);  // stored: 2.5 MiB and a bit
  const std::string Random = RandomBytes(3 << 20, 2);      // deflated but incompressible
  std::string Text;
  while (Text.size() < (5u << 20)) Text += "line " + std::to_string(Text.size()) + "\n";
  B.AddStored("stored.bin", Big);
  B.AddDeflated("random.bin", Random);
  B.AddDeflated("text.txt", Text);
  TZipEntry D;
  D.Name = "descriptor.txt";
  D.Data = std::string(70000, 'd') + "end";
  D.Deflate = true;
  // Flags 0x08 moves the CRC and sizes into a data descriptor after the data.
  D.Flags = 0x08;
  B.Add(D);
  // U copies D, its data and flag included, and differs only in the descriptor kind.
  TZipEntry U = D;
  U.Name = "unsigned-descriptor.txt";
  U.Descriptor = TDescriptorKind::dkUnsigned;
  B.Add(U);
  TZipEntry Z;
  Z.Name = "zip64.txt";
  Z.Data = "zip64 sizes";
  // Sets ZIP64 size fields in both headers.
  Z.Zip64Local = true;
  Z.Zip64Central = true;
  B.Add(Z);
  B.AddStored("empty.txt", "");
  R.Open(B);
  R.RecordFailures();
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  EXPECT_TRUE(R.Failures.empty());
  const std::map<std::string, std::string> Expected = {
      {"stored.bin", Big},         {"random.bin", Random},
      {"text.txt", Text},          {"descriptor.txt", D.Data},
      {"unsigned-descriptor.txt", U.Data}, {"zip64.txt", Z.Data},
      {"empty.txt", ""}};
  // Testing == inside EXPECT_TRUE keeps a failure from printing the multi-megabyte contents.
  EXPECT_TRUE(FilesUnder(R.Dest) == Expected);
}

// ---- Times and permissions ----

TEST(Extract, TimesAndAttributes) {
  TExtractRig R;
  TZipBuilder B;
  struct TCase {
    const char* Name;
    uint16_t Date, Time;
    uint32_t Attr;
    bool ReadOnly;
  };
  // The seconds are even because DOS time keeps seconds in 2-second steps; 1980-01-01 00:00:00 is
  // the earliest DOS date.
  const TCase Cases[] = {
      {"plain.txt", DosDateOf(2001, 2, 3), DosTimeOf(4, 5, 6), 0x20, false},
      {"ro.txt", DosDateOf(2024, 7, 31), DosTimeOf(23, 59, 58), 0x21, true},
      {"old.txt", DosDateOf(1980, 1, 1), DosTimeOf(0, 0, 0), 0x00, false},
  };
  for (const auto& C : Cases) {
    TZipEntry E;
    E.Name = C.Name;
    E.Data = C.Name;
    E.DosDate = C.Date;
    E.DosTime = C.Time;
    E.ExternalAttr = C.Attr;
    B.Add(E);
  }
  R.Open(B);
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  for (const auto& C : Cases) {
    EXPECT_EQ(FileGetDosTime(R.DestFile(C.Name)), DosOf(C.Date, C.Time)) << C.Name;
    // Only the read-only attribute bit is compared.
    EXPECT_EQ((FileGetAttr(R.DestFile(C.Name)) & faReadOnly) != 0, C.ReadOnly) << C.Name;
  }
}

#ifndef _WIN32
TEST(Extract, UnixPermissionBits) {
  // Reads the umask by setting it and restoring it at once.
  const mode_t Umask = [] {
    const mode_t M = umask(022);
    umask(M);
    return M;
  }();
  struct TCase {
    const char* Name;
    uint16_t MadeBy;
    uint32_t Attr;
    mode_t Expected;  // before the umask
  };
  // Setuid and setgid are dropped, so 0104755 lands as 0755 and 0102775 as 0775. The DOS-only
  // entry's read-only attribute gives 0444.
  const TCase Cases[] = {
      {"tool.sh", 0x031E, (0100755u << 16) | 0x20, 0755},
      {"private.txt", 0x031E, (0100600u << 16), 0600},
      {"setuid", 0x031E, (0104755u << 16), 0755},
      {"sticky-setgid", 0x031E, (0102775u << 16) | 0x01, 0775},
      {"readonly-unix", 0x031E, (0100444u << 16) | 0x01, 0444},
      {"dos-readonly", 0x0014, 0x21, 0444},
  };
  TExtractRig R;
  TZipBuilder B;
  for (const auto& C : Cases) {
    TZipEntry E;
    E.Name = C.Name;
    E.Data = C.Name;
    E.VersionMadeBy = C.MadeBy;
    E.ExternalAttr = C.Attr;
    B.Add(E);
  }
  // A symbolic link becomes a plain file holding the link's target.
  TZipEntry L;
  L.Name = "link";
  L.Data = "../../etc/passwd";
  L.VersionMadeBy = 0x031E;
  // 0120777 in the high word marks a symbolic link with all permission bits set.
  L.ExternalAttr = 0120777u << 16;
  B.Add(L);
  R.Open(B);
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  for (const auto& C : Cases) {
    struct stat St {};
    ASSERT_EQ(stat(U8(R.DestFile(C.Name)).c_str(), &St), 0) << C.Name;
    // The umask is taken off the expected bits; under 022, for example, 0775 becomes 0755.
    const mode_t Expected =
        C.Expected == 0444 ? 0444 & ~Umask : C.Expected & ~Umask;  // read-only: no write bits at all
    EXPECT_EQ(St.st_mode & 07777, Expected) << C.Name;
  }
  struct stat St {};
  // lstat sees a link as a link instead of following it.
  ASSERT_EQ(lstat(U8(R.DestFile("link")).c_str(), &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  // The link's target becomes the file's content.
  EXPECT_EQ(R.Read("link"), "../../etc/passwd");
}
#endif

}  // namespace
}  // namespace arkwell::test
