// The event dispatchers: their defaults, the built-in prompts with their exact texts and
// answers, handlers receiving the right arguments, and overrides being honoured.
#include <gtest/gtest.h>

#include <vector>

#include "engine/archiver/arkwell.h"
#include "engine/core/aw_exception.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "ui/scripted_prompts.h"

namespace arkwell {
namespace {

// Converts to UTF-8 so that prompt texts compare as std::string and a failed EXPECT_EQ prints
// readable text.
std::string U8(const AWString& S) { return Utf16ToUtf8(S); }

// An archiver whose prompts are scripted: a prompt without a queued answer fails the test.
struct TPromptedArchiver {
  // P is declared before A, so it is built before A takes its address and destroyed after A, and
  // the archiver's prompt pointer stays valid for as long as A exists.
  TPromptedArchiver() { A.SetPrompts(&P); }
  TScriptedPrompts P;
  TArkwell A;
};

TEST(Dispatchers, DefaultsWithoutHandlersAskNothing) {
  TPromptedArchiver T;
  TArkwell& A = T.A;

  // Each flag starts at the opposite of the expected result, so a dispatcher that left it alone
  // would fail the check; here every progress dispatcher must clear Cancel.
  bool Cancel = true;
  A.DoOverallProgress(50, poExtract, ppProcess, Cancel);
  EXPECT_FALSE(Cancel);
  Cancel = true;
  A.DoFileProgress(u"a/b.txt", 50, poExtract, ppProcess, Cancel);
  EXPECT_FALSE(Cancel);
  Cancel = true;
  A.DoCopyTempFileProgress(50, ppEnd, Cancel);
  EXPECT_FALSE(Cancel);

  bool Confirm = false;
  // With no handler the confirmation is set to true, so the entry is processed.
  A.DoConfirmProcessFile(u"a\\b.txt", poExtract, Confirm);
  EXPECT_TRUE(Confirm);

  // Stored names keep "/" unless a handler is there to see them.
  AWString Stored = u"dir/sub/file.txt";
  int32_t Attr = 0x20;
  AWByteString Comment = "note";
  A.DoStoreFile(Stored, Attr, Comment, u"C:\\src\\file.txt");
  EXPECT_EQ(Stored, u"dir/sub/file.txt");

  // Extraction always receives the "\" form.
  AWString Extracted = u"dir/sub/file.txt";
  // Without a handler the attribute comes back unchanged (0x20 in, 0x20 out); only the separators
  // of the name are rewritten.
  uint32_t XAttr = 0x20;
  A.DoExtractFile(Extracted, XAttr, "note");
  EXPECT_EQ(Extracted, u"dir\\sub\\file.txt");
  EXPECT_EQ(XAttr, 0x20u);

  // A volume failure with no handler sets Cancel, unlike the progress dispatchers above, which
  // clear it.
  Cancel = true;
  A.DoProcessVolumeFailure(poExtract, 0, u"x.zip", Cancel);
  EXPECT_TRUE(Cancel);

  // Not spanning: a blank volume needs no disk change.
  AWString Volume;
  Cancel = true;
  A.DoRequestBlankVolume(0, Volume, Cancel);
  EXPECT_FALSE(Cancel);

  // No answer was queued in this test, so an empty question list shows that no dispatcher reached
  // the prompts.
  EXPECT_TRUE(T.P.Questions().empty());
}

TEST(Dispatchers, OverwritePromptAnswers) {
  struct TCase {
    TOverwriteAnswer Answer;
    bool Confirm;
    TAWOverwriteMode ModeAfter;
  };
  // Only the two "to all" answers change the archiver's overwrite mode; Closed behaves as No,
  // declining the file and keeping omPrompt.
  constexpr TCase Cases[] = {
      {TOverwriteAnswer::Yes, true, omPrompt},
      {TOverwriteAnswer::No, false, omPrompt},
      {TOverwriteAnswer::NoToAll, false, omNever},
      {TOverwriteAnswer::YesToAll, true, omAlways},
      {TOverwriteAnswer::Closed, false, omPrompt},
  };
  for (const auto& C : Cases) {
    // A fresh archiver per case, since YesToAll and NoToAll change the mode the next case would
    // otherwise start from.
    TPromptedArchiver T;
    T.A.Options().SetOverwriteMode(omPrompt);
    T.P.Push(C.Answer);
    AWString Dest = u"C:\\out\\docs\\a.txt";
    // Starts inverted, so the check passes only if the dispatcher writes the answer.
    bool Confirm = !C.Confirm;
    T.A.DoConfirmOverwrite(u"docs\\a.txt", Dest, Confirm);
    EXPECT_EQ(Confirm, C.Confirm) << int(C.Answer);
    EXPECT_EQ(T.A.Options().OverwriteMode(), C.ModeAfter) << int(C.Answer);
    // No answer renames the destination; Dest comes back exactly as given.
    EXPECT_EQ(Dest, u"C:\\out\\docs\\a.txt");
    ASSERT_EQ(T.P.Questions().size(), 1u);
    // The existing file is named first.
    EXPECT_EQ(T.P.Questions()[0].Kind, TPromptKind::Overwrite);
    // The destination path is quoted first, then the stored name as it was passed.
    EXPECT_EQ(U8(T.P.Questions()[0].Text),
              "Overwrite file \"C:\\out\\docs\\a.txt\" with \"docs\\a.txt\"");
  }
}

TEST(Dispatchers, PasswordPrompt) {
  {
    TPromptedArchiver T;
    // The answer's bytes, including one outside ASCII, land in Password unchanged, since
    // AWByteString holds bytes rather than UTF-16.
    T.P.Push(TPasswordAnswer{AWByteString("s\xFCpersecret")});
    AWByteString Password = "old";
    bool Skip = true;
    T.A.DoPassword(u"dir\\secret.txt", Password, Skip);
    EXPECT_EQ(Password, "s\xFCpersecret");
    EXPECT_FALSE(Skip);
    ASSERT_EQ(T.P.Questions().size(), 1u);
    EXPECT_EQ(T.P.Questions()[0].Kind, TPromptKind::Password);
    EXPECT_EQ(U8(T.P.Questions()[0].Text), "Password for \"dir\\secret.txt\"");
    EXPECT_EQ(U8(T.P.Questions()[0].Label), "Enter password: ");
  }
  {
    // Cancel skips the entry and keeps the password.
    TPromptedArchiver T;
    // nullopt is the scripted Cancel: Skip becomes true and the previous password stays.
    T.P.Push(TPasswordAnswer{std::nullopt});
    AWByteString Password = "old";
    bool Skip = false;
    T.A.DoPassword(u"secret.txt", Password, Skip);
    EXPECT_EQ(Password, "old");
    EXPECT_TRUE(Skip);
  }
  {
    // OK with an empty field is an empty password, not a skip.
    TPromptedArchiver T;
    // An engaged but empty answer differs from nullopt: the password becomes "" and the entry is
    // not skipped.
    T.P.Push(TPasswordAnswer{AWByteString()});
    AWByteString Password = "old";
    bool Skip = true;
    T.A.DoPassword(u"secret.txt", Password, Skip);
    EXPECT_EQ(Password, "");
    EXPECT_FALSE(Skip);
  }
}

TEST(Dispatchers, FailurePromptPerNativeError) {
  // The dispatcher gets this message; for some native codes the prompt shows it extended as in
  // Composed, for others unchanged.
  const AWString Message = u"Archiver: Cannot create file \"x\" - Native error: 00019";
  const std::string Composed =
      "Archiver: Cannot create file \"x\" - Native error: 00019. File processing error, "
      "possibly disk is full";
  struct TCase {
    int32_t Native;
    std::optional<TFailureAnswer> Answer;  // none: no prompt expected
    TAWAction Action;
    bool AllowRetry;
    bool Composed;  // the message inside the failure text, else shown unchanged
  };
  // By row: native 45 asks nothing and aborts; 61 asks without Retry and shows the message as
  // given; 19, 8 and 65 allow Retry and show the composed text. In every prompted row the answer
  // becomes the action.
  const TCase Cases[] = {
      {45, std::nullopt, fxaAbort, false, false},
      {61, TFailureAnswer::Abort, fxaAbort, false, false},
      {61, TFailureAnswer::Ignore, fxaIgnore, false, false},
      {19, TFailureAnswer::Abort, fxaAbort, true, true},
      {19, TFailureAnswer::Retry, fxaRetry, true, true},
      {8, TFailureAnswer::Ignore, fxaIgnore, true, true},
      {65, TFailureAnswer::Retry, fxaRetry, true, true},
  };
  for (const auto& C : Cases) {
    TPromptedArchiver T;
    if (C.Answer) T.P.Push(*C.Answer);
    // Starts as fxaRetry, so the native 45 row, which expects fxaAbort with no prompt, proves the
    // dispatcher set it.
    TAWAction Action = fxaRetry;
    T.A.DoProcessFileFailure(u"x", poExtract, C.Native, 9, Message, Action);
    EXPECT_EQ(Action, C.Action) << "native " << C.Native;
    if (!C.Answer) {
      EXPECT_TRUE(T.P.Questions().empty()) << "native " << C.Native;
      continue;
    }
    ASSERT_EQ(T.P.Questions().size(), 1u);
    const TPromptQuestion& Q = T.P.Questions()[0];
    EXPECT_EQ(Q.Kind, TPromptKind::Failure);
    EXPECT_EQ(Q.AllowRetry, C.AllowRetry) << "native " << C.Native;
    EXPECT_EQ(U8(Q.Text), C.Composed ? Composed : U8(Message)) << "native " << C.Native;
  }
}

TEST(Dispatchers, VolumePromptsWhileSpanning) {
  for (bool Ok : {true, false}) {
    TPromptedArchiver T;
    // Only in spanning mode do the volume requests prompt; the non-spanning test below shows them
    // checking the file instead.
    T.A.SetSpanningMode(smSpanning);
    // Three answers, one per request below; Cancel comes back as the negation of each answer.
    for (int I = 0; I < 3; ++I) T.P.Push(Ok);
    AWString Name;
    bool Cancel = Ok;
    T.A.DoRequestBlankVolume(2, Name, Cancel);
    EXPECT_EQ(Cancel, !Ok);
    Cancel = Ok;
    T.A.DoRequestFirstVolume(Name, Cancel);
    EXPECT_EQ(Cancel, !Ok);
    Cancel = Ok;
    T.A.DoRequestMiddleVolume(4, Name, Cancel);
    EXPECT_EQ(Cancel, !Ok);
    ASSERT_EQ(T.P.Questions().size(), 3u);
    // Volume numbers are 0-based in the call and 1-based in the text: blank volume 2 shows "#3",
    // middle volume 4 shows "#5".
    EXPECT_EQ(U8(T.P.Questions()[0].Text), "Please insert a blank disk #3");
    EXPECT_EQ(U8(T.P.Questions()[1].Text), "Please insert the first disk");
    EXPECT_EQ(U8(T.P.Questions()[2].Text), "Please insert disk #5");
  }
}

TEST(Dispatchers, LastVolumeAsksUntilTheFileIsThere) {
  test::TTempDir Dir;
  const AWString Missing = Dir.File(u"missing.zip");
  {
    // OK without the file asks again with the file named; Cancel ends it.
    TPromptedArchiver T;
    T.A.SetSpanningMode(smSpanning);
    // An OK while the file is missing makes the dispatcher ask again, this time naming the file;
    // the second answer, false, ends the loop with Cancel set.
    T.P.Push(true);
    T.P.Push(false);
    AWString Name = Missing;
    bool Cancel = false;
    T.A.DoRequestLastVolume(Name, Cancel);
    EXPECT_TRUE(Cancel);
    ASSERT_EQ(T.P.Questions().size(), 2u);
    EXPECT_EQ(U8(T.P.Questions()[0].Text), "Please insert the last disk");
    EXPECT_EQ(U8(T.P.Questions()[1].Text),
              "File '" + U8(Missing) +
                  "' not found on inserted disk. Please insert last disk with required file");
  }
  {
    const AWString Present = Dir.File(u"present.zip");
    // The dispatcher needs only the file to exist, so one OK ends the request after a single
    // question with Cancel false.
    test::WriteFileBytes(Present, "PK");
    TPromptedArchiver T;
    T.A.SetSpanningMode(smSpanning);
    T.P.Push(true);
    AWString Name = Present;
    bool Cancel = true;
    T.A.DoRequestLastVolume(Name, Cancel);
    EXPECT_FALSE(Cancel);
    EXPECT_EQ(T.P.Questions().size(), 1u);
  }
}

TEST(Dispatchers, VolumeRequestsWithoutSpanningCheckTheFile) {
  test::TTempDir Dir;
  const AWString Present = Dir.File(u"present.zip");
  test::WriteFileBytes(Present, "PK");
  const AWString Missing = Dir.File(u"missing.zip");
  // One archiver serves both names, without spanning: each request reports Cancel exactly when the
  // named file is missing, and no prompt is asked.
  TPromptedArchiver T;
  for (const AWString& Name0 : {Present, Missing}) {
    const bool Exists = Name0 == Present;
    AWString Name = Name0;
    bool Cancel = Exists;
    T.A.DoRequestFirstVolume(Name, Cancel);
    EXPECT_EQ(Cancel, !Exists);
    Cancel = Exists;
    T.A.DoRequestLastVolume(Name, Cancel);
    EXPECT_EQ(Cancel, !Exists);
    Cancel = Exists;
    T.A.DoRequestMiddleVolume(1, Name, Cancel);
    EXPECT_EQ(Cancel, !Exists);
  }
  // With no volume name worked out, the archive file itself is meant.
  T.A.SetFileName(Present);
  AWString Name;
  bool Cancel = true;
  T.A.DoRequestLastVolume(Name, Cancel);
  EXPECT_FALSE(Cancel);
  EXPECT_EQ(Name, Present);
  EXPECT_TRUE(T.P.Questions().empty());
}

TEST(Dispatchers, DiskFullWithoutHandler) {
  {
    // Not spanning: an engine error without the component's name.
    TPromptedArchiver T;
    // The name is set so that the message check below shows it is left out of the error text.
    T.A.SetName(u"Archiver");
    bool Cancel = true;
    // Without a handler and without spanning, a full disk throws EAWException with native error 65
    // instead of prompting.
    try {
      T.A.DoDiskFull(-1, u"a.zip", Cancel);
      ADD_FAILURE() << "no error for a full disk";
    } catch (const EAWException& E) {
      EXPECT_EQ(E.NativeError, 65);
      EXPECT_EQ(U8(E.Message()),
                "Disk is full. There is not enough free space on disk. - Native error: 00065");
    }
    // Cancel entered as true and comes back false, so the dispatcher clears it before throwing.
    EXPECT_FALSE(Cancel);
  }
  {
    test::TTempDir Dir;
    TPromptedArchiver T;
    T.A.SetSpanningMode(smSpanning);
    // The custom volume size, 65536, is the required free space quoted in the prompt; the
    // available figure depends on the disk, so only the text's start and tail are matched.
    T.A.SpanningOptions().SetVolumeSize(vsCustom);
    T.A.SpanningOptions().SetCustomVolumeSize(65536);
    // Declining the prompt leaves Cancel set.
    T.P.Push(false);
    bool Cancel = false;
    T.A.DoDiskFull(0, Dir.File(u"a.zip"), Cancel);
    EXPECT_TRUE(Cancel);
    ASSERT_EQ(T.P.Questions().size(), 1u);
    const std::string Text = U8(T.P.Questions()[0].Text);
    EXPECT_EQ(Text.rfind("Disk is full. Required free space: 65536 bytes, but available only: ", 0),
              0u)
        << Text;
    EXPECT_NE(Text.find(" bytes. Clean the disk or find another blank disk"), std::string::npos)
        << Text;
  }
}

// Every handler receives the archiver, its arguments as the dispatcher was given them (names
// in "\" form, volume numbers 1-based), and its answer reaches the caller.
TEST(Dispatchers, HandlersReceiveTheirArguments) {
  TPromptedArchiver T;  // no answers queued: a handler must replace every prompt
  TArkwell& A = T.A;
  std::vector<std::string> Calls;
  // Every handler checks that its sender is this archiver, by address.
  auto Same = [&](TAWBaseArchiver& Sender) { EXPECT_EQ(&Sender, &A); };

  A.OnOverallProgress = [&](TAWBaseArchiver& S, double P, TAWProcessOperation O,
                            TAWProgressPhase Ph, bool& Cancel) {
    Same(S);
    Calls.push_back("overall " + std::to_string(int(P)) + " " + std::to_string(O) + " " +
                    std::to_string(Ph) + " " + std::to_string(Cancel));
    // Each handler writes an output the caller then checks, so the expectations below show every
    // answer reaching its caller.
    Cancel = true;
  };
  A.OnFileProgress = [&](TAWBaseArchiver& S, const AWString& F, double P,
                         TAWProcessOperation O, TAWProgressPhase Ph, bool& Cancel) {
    Same(S);
    Calls.push_back("file " + U8(F) + " " + std::to_string(int(P)) + " " + std::to_string(O) +
                    " " + std::to_string(Ph));
    Cancel = true;
  };
  A.OnCopyTempFileProgress = [&](TAWBaseArchiver& S, double P, TAWProgressPhase Ph,
                                 bool& Cancel) {
    Same(S);
    Calls.push_back("copy " + std::to_string(int(P)) + " " + std::to_string(Ph) + " " +
                    std::to_string(Cancel));
  };
  A.OnConfirmOverwrite = [&](TAWBaseArchiver& S, const AWString& Src, AWString& Dest,
                             bool& Confirm) {
    Same(S);
    Calls.push_back("overwrite " + U8(Src) + " " + U8(Dest));
    Dest = u"renamed.txt";
    Confirm = true;
  };
  A.OnConfirmProcessFile = [&](TAWBaseArchiver& S, const AWString& F, TAWProcessOperation O,
                               bool& Confirm) {
    Same(S);
    Calls.push_back("process " + U8(F) + " " + std::to_string(O) + " " +
                    std::to_string(Confirm));
    Confirm = false;
  };
  A.OnPassword = [&](TAWBaseArchiver& S, const AWString& F, AWByteString& P, bool& Skip) {
    Same(S);
    Calls.push_back("password " + U8(F) + " " + P);
    P = "new";
    Skip = false;
  };
  A.OnProcessFileFailure = [&](TAWBaseArchiver& S, const AWString& F, TAWProcessOperation O,
                               int32_t N, int32_t C, const AWString& M, TAWAction& Act) {
    Same(S);
    Calls.push_back("failure " + U8(F) + " " + std::to_string(O) + " " + std::to_string(N) +
                    " " + std::to_string(C) + " " + U8(M) + " " + std::to_string(Act));
    Act = fxaRetry;
  };
  A.OnRequestBlankVolume = [&](TAWBaseArchiver& S, int32_t N, AWString& V, bool& Cancel) {
    Same(S);
    Calls.push_back("blank " + std::to_string(N) + " " + U8(V) + " " + std::to_string(Cancel));
    Cancel = true;
  };
  A.OnRequestFirstVolume = [&](TAWBaseArchiver& S, AWString& V, bool& Cancel) {
    Same(S);
    Calls.push_back("first " + U8(V));
    Cancel = true;
  };
  A.OnRequestLastVolume = [&](TAWBaseArchiver& S, AWString& V, bool& Cancel) {
    Same(S);
    Calls.push_back("last " + U8(V));
    V = u"other.zip";
    Cancel = false;
  };
  A.OnRequestMiddleVolume = [&](TAWBaseArchiver& S, int32_t N, AWString& V, bool& Cancel) {
    Same(S);
    Calls.push_back("middle " + std::to_string(N) + " " + U8(V));
    Cancel = true;
  };
  A.OnDiskFull = [&](TAWBaseArchiver& S, int32_t N, const AWString& V, bool& Cancel) {
    Same(S);
    Calls.push_back("diskfull " + std::to_string(N) + " " + U8(V) + " " +
                    std::to_string(Cancel));
    Cancel = true;
  };
  A.OnStoreFile = [&](TAWBaseArchiver& S, AWString& F, int32_t& Attr, AWByteString& C,
                      const AWString& Orig) {
    Same(S);
    Calls.push_back("store " + U8(F) + " " + std::to_string(Attr) + " " + C + " " + U8(Orig));
    F = u"moved\\into\\here.txt";
    Attr = 1;
    C = "changed";
  };
  A.OnExtractFile = [&](TAWBaseArchiver& S, AWString& F, uint32_t& Attr,
                        const AWByteString& C) {
    Same(S);
    Calls.push_back("extract " + U8(F) + " " + std::to_string(Attr) + " " + C);
    F = u"elsewhere.txt";
    Attr = 0x21;
  };
  // This file name is what the volume handlers see when the caller passes an empty volume name
  // ("blank 1 arc.zip", "last arc.zip").
  A.SetFileName(u"arc.zip");

  bool Flag = false;
  A.DoOverallProgress(25, poTest, ppStart, Flag);
  EXPECT_TRUE(Flag);
  Flag = false;
  A.DoFileProgress(u"d/e.txt", 75, poExtract, ppProcess, Flag);
  EXPECT_TRUE(Flag);
  Flag = true;
  // Flag is true on entry yet the handler records 0, so the dispatcher resets Cancel to false
  // before calling it, and the handler leaves it false.
  A.DoCopyTempFileProgress(10, ppProcess, Flag);
  EXPECT_FALSE(Flag);
  AWString Dest = u"C:\\o\\e.txt";
  bool Confirm = false;
  A.DoConfirmOverwrite(u"d\\e.txt", Dest, Confirm);
  EXPECT_TRUE(Confirm);
  EXPECT_EQ(Dest, u"renamed.txt");
  Confirm = false;
  // Confirm is false on entry yet the handler records 1: the dispatcher presets true before the
  // handler decides.
  A.DoConfirmProcessFile(u"d\\e.txt", poExtract, Confirm);
  EXPECT_FALSE(Confirm);
  AWByteString Password = "old";
  bool Skip = true;
  A.DoPassword(u"d\\e.txt", Password, Skip);
  EXPECT_EQ(Password, "new");
  EXPECT_FALSE(Skip);
  TAWAction Action = fxaIgnore;
  A.DoProcessFileFailure(u"d\\e.txt", poExtract, 45, 29, u"msg", Action);
  EXPECT_EQ(Action, fxaRetry);  // the handler decides, even for native error 45
  AWString Volume;
  Flag = false;
  A.DoRequestBlankVolume(0, Volume, Flag);
  EXPECT_TRUE(Flag);
  Volume = u"v.z01";
  A.DoRequestFirstVolume(Volume, Flag);
  Volume.clear();
  A.DoRequestLastVolume(Volume, Flag);
  EXPECT_FALSE(Flag);
  EXPECT_EQ(Volume, u"other.zip");
  Volume = u"v.z03";
  A.DoRequestMiddleVolume(2, Volume, Flag);
  EXPECT_TRUE(Flag);
  Flag = true;
  // Disk number -1 reaches the handler as 0, the same +1 shift as the volume requests, and Flag is
  // reset to false first, hence the trailing 0.
  A.DoDiskFull(-1, u"arc.zip", Flag);
  EXPECT_TRUE(Flag);
  AWString Stored = u"a/b.txt";
  int32_t Attr = 0x20;
  AWByteString Comment = "c";
  // The handler receives "a\b.txt" and answers with "\" separators; the dispatcher turns its
  // answer back into "/" form.
  A.DoStoreFile(Stored, Attr, Comment, u"C:\\src\\b.txt");
  EXPECT_EQ(Stored, u"moved/into/here.txt");
  EXPECT_EQ(Attr, 1);
  EXPECT_EQ(Comment, "changed");
  AWString Extracted = u"a/b.txt";
  uint32_t XAttr = 0x20;
  // The extract handler's name is kept as it returns it, with no separator change.
  A.DoExtractFile(Extracted, XAttr, "c");
  EXPECT_EQ(Extracted, u"elsewhere.txt");
  EXPECT_EQ(XAttr, 0x21u);

  // Enumerators print as integers: poTest as 5, poExtract as 4, ppStart as 0, ppProcess as 1, and
  // fxaIgnore, the action on entry to the failure handler, as 1.
  const std::vector<std::string> Expected = {
      "overall 25 5 0 0",
      "file d\\e.txt 75 4 1",
      "copy 10 1 0",
      "overwrite d\\e.txt C:\\o\\e.txt",
      "process d\\e.txt 4 1",
      "password d\\e.txt old",
      "failure d\\e.txt 4 45 29 msg 1",
      "blank 1 arc.zip 0",
      "first v.z01",
      "last arc.zip",
      "middle 3 v.z03",
      "diskfull 0 arc.zip 0",
      "store a\\b.txt 32 c C:\\src\\b.txt",
      "extract a\\b.txt 32 c",
  };
  EXPECT_EQ(Calls, Expected);
  EXPECT_TRUE(T.P.Questions().empty());
}

// Callers reach the dispatchers through the base class; a class that replaces one must be
// the one that answers.
class TRecordingArchiver : public TArkwell {
 public:
  // The order of calls, compared with a fixed list in the test below.
  std::vector<std::string> Calls;
  // Each override only records its name and leaves the out parameters untouched.
  void DoOverallProgress(double, TAWProcessOperation, TAWProgressPhase, bool&) override {
    Calls.push_back("overall");
  }
  void DoFileProgress(const AWString&, double, TAWProcessOperation, TAWProgressPhase,
                      bool&) override {
    Calls.push_back("file");
  }
  void DoCopyTempFileProgress(double, TAWProgressPhase, bool&) override {
    Calls.push_back("copy");
  }
  void DoConfirmOverwrite(const AWString&, AWString&, bool&) override {
    Calls.push_back("overwrite");
  }
  void DoConfirmProcessFile(const AWString&, TAWProcessOperation, bool&) override {
    Calls.push_back("process");
  }
  void DoPassword(const AWString&, AWByteString&, bool&) override { Calls.push_back("password"); }
  void DoProcessFileFailure(const AWString&, TAWProcessOperation, int32_t, int32_t,
                            const AWString&, TAWAction&) override {
    Calls.push_back("failure");
  }
  void DoRequestBlankVolume(int32_t, AWString&, bool&) override { Calls.push_back("blank"); }
  void DoRequestFirstVolume(AWString&, bool&) override { Calls.push_back("first"); }
  void DoRequestLastVolume(AWString&, bool&) override { Calls.push_back("last"); }
  void DoRequestMiddleVolume(int32_t, AWString&, bool&) override { Calls.push_back("middle"); }
  void DoDiskFull(int32_t, const AWString&, bool&) override { Calls.push_back("diskfull"); }
  void DoProcessVolumeFailure(TAWProcessOperation, int32_t, const AWString&, bool&) override {
    Calls.push_back("volumefailure");
  }
  void DoStoreFile(AWString&, int32_t&, AWByteString&, const AWString&) override {
    Calls.push_back("store");
  }
  void DoExtractFile(AWString&, uint32_t&, const AWByteString&) override {
    Calls.push_back("extract");
  }
  // Replacing SetPassword means the base never stores the password, which the final check on
  // Password() relies on.
  void SetPassword(const AWByteString&) override { Calls.push_back("setpassword"); }
  // SetCompressionMode reaches this through the virtual call, recorded as "method".
  void UpdateCompressionMethod() override { Calls.push_back("method"); }
};

TEST(Dispatchers, OverridesAreHonoured) {
  TRecordingArchiver R;
  R.Calls.clear();  // the constructor already chose a method
  // Calls go through a base reference, so only virtual dispatch can reach the recording overrides.
  TAWBaseArchiver& A = R;
  bool B = false;
  AWString S;
  AWByteString Bytes;
  int32_t I = 0;
  uint32_t U = 0;
  TAWAction Act = fxaIgnore;
  A.DoOverallProgress(0, poExtract, ppStart, B);
  A.DoFileProgress(S, 0, poExtract, ppStart, B);
  A.DoCopyTempFileProgress(0, ppStart, B);
  A.DoConfirmOverwrite(S, S, B);
  A.DoConfirmProcessFile(S, poExtract, B);
  A.DoPassword(S, Bytes, B);
  A.DoProcessFileFailure(S, poExtract, 45, 0, S, Act);
  A.DoRequestBlankVolume(0, S, B);
  A.DoRequestFirstVolume(S, B);
  A.DoRequestLastVolume(S, B);
  A.DoRequestMiddleVolume(0, S, B);
  A.DoDiskFull(0, S, B);
  A.DoProcessVolumeFailure(poExtract, 0, S, B);
  A.DoStoreFile(S, I, Bytes, S);
  A.DoExtractFile(S, U, Bytes);
  A.SetPassword("x");
  A.SetCompressionMode(3);  // the setter goes through the replaced method rule
  const std::vector<std::string> Expected = {
      "overall", "file",  "copy",   "overwrite", "process",       "password",
      "failure", "blank", "first",  "last",      "middle",        "diskfull",
      "volumefailure", "store", "extract", "setpassword", "method"};
  EXPECT_EQ(R.Calls, Expected);
  // SetPassword was replaced and stored nothing, so the base's Password() is still empty.
  EXPECT_TRUE(A.Password().empty());
}

}  // namespace
}  // namespace arkwell
