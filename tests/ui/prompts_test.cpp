// The prompt implementations: scripted answers and their checks, the console dialogue read
// from a stream, the unattended answers, and the process-wide default.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/text.h"
#include "ui/console_prompts.h"
#include "engine/core/non_interactive_prompts.h"
#include "ui/scripted_prompts.h"
#include "ui/typed_password.h"

namespace arkwell {
namespace {

// A console whose input is Typed and whose output is kept for inspection.
class TConsole {
 public:
  // Exercises the prompt implementations against fixed input. TConsole writes the typed text to a
  // temporary file that serves as the console's input and keeps the output in a second one, so a
  // test can read exactly what the dialogue printed; the prompts it returns use those handles and
  // must not outlive it. Scripted prompts are loaded with Push, questions consume the answers in
  // order, and each question is recorded. The last tests cover how TypedPassword cuts and wipes
  // the text, the logged unattended answers, and swapping the process-wide default prompts.
  explicit TConsole(const std::string& Typed) : FIn(std::tmpfile()), FOut(std::tmpfile()) {
    if (!FIn || !FOut) throw std::runtime_error("tmpfile failed");
    std::fwrite(Typed.data(), 1, Typed.size(), FIn);
    std::rewind(FIn);
  }
  // Closes both streams, after which the TConsolePrompts returned by Prompts() can no longer be
  // used.
  ~TConsole() {
    std::fclose(FIn);
    std::fclose(FOut);
  }
  TConsolePrompts Prompts() { return TConsolePrompts(FIn, FOut); }
  // Flushes first so buffered output reaches the file, then rewinds to read all of it from the
  // start.
  std::string Shown() {
    std::fflush(FOut);
    std::rewind(FOut);
    std::string Text;
    char Buf[512];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, FOut)) > 0) Text.append(Buf, N);
    return Text;
  }

 private:
  std::FILE* FIn;
  std::FILE* FOut;
};

TEST(ScriptedPrompts, AnswersInOrderAndRecordsQuestions) {
  // Four answers for five questions: ShowError takes no answer but is still recorded, so Remaining
  // is 0 and Questions holds 5.
  TScriptedPrompts P;
  P.Push(TOverwriteAnswer::NoToAll);
  P.Push(TPasswordAnswer{AWByteString("pw")});
  P.Push(TFailureAnswer::Retry);
  P.Push(false);
  EXPECT_EQ(P.ConfirmOverwrite(u"q1"), TOverwriteAnswer::NoToAll);
  EXPECT_EQ(P.AskPassword(u"caption", u"label", u"").Password, AWByteString("pw"));
  EXPECT_EQ(P.ProcessFailure(u"q3", true), TFailureAnswer::Retry);
  EXPECT_FALSE(P.ConfirmVolume(u"q4"));
  P.ShowError(u"Title", u"message");
  EXPECT_EQ(P.Remaining(), 0u);
  ASSERT_EQ(P.Questions().size(), 5u);
  EXPECT_EQ(P.Questions()[1].Kind, TPromptKind::Password);
  // A password question keeps its caption as Text and its label as Label; an error keeps its title
  // as Label.
  EXPECT_EQ(P.Questions()[1].Text, u"caption");
  EXPECT_EQ(P.Questions()[1].Label, u"label");
  EXPECT_TRUE(P.Questions()[2].AllowRetry);
  EXPECT_EQ(P.Questions()[4].Kind, TPromptKind::Error);
  EXPECT_EQ(P.Questions()[4].Label, u"Title");
}

TEST(ScriptedPrompts, UnexpectedQuestionsFailLoudly) {
  TScriptedPrompts Empty;
  // An empty script throws logic_error rather than inventing an answer.
  EXPECT_THROW(Empty.ConfirmOverwrite(u"unexpected"), std::logic_error);
  EXPECT_EQ(Empty.Questions().size(), 1u);  // still recorded, for the failure message

  TScriptedPrompts WrongKind;
  WrongKind.Push(true);
  // The next answer must match the question's kind: a bool cannot answer a password question.
  EXPECT_THROW(WrongKind.AskPassword(u"c", u"l", u""), std::logic_error);

  TScriptedPrompts NoRetryButton;
  NoRetryButton.Push(TFailureAnswer::Retry);
  // Retry is refused when the question offered no Retry button.
  EXPECT_THROW(NoRetryButton.ProcessFailure(u"too long", false), std::logic_error);
}

TEST(ConsolePrompts, OverwriteAnswers) {
  struct TCase {
    const char* Typed;
    TOverwriteAnswer Answer;
  };
  // y and Y both mean Yes, but lowercase n is No and uppercase N is NoToAll, so case matters for
  // n; spaces and a trailing CR are trimmed, and end of input, even after unusable text, gives
  // Closed.
  const TCase Cases[] = {
      {"y\n", TOverwriteAnswer::Yes},       {"Y\r\n", TOverwriteAnswer::Yes},
      {"n\n", TOverwriteAnswer::No},        {"A\n", TOverwriteAnswer::YesToAll},
      {" N \n", TOverwriteAnswer::NoToAll}, {"", TOverwriteAnswer::Closed},
      {"maybe\nx\nA\n", TOverwriteAnswer::YesToAll},  // asked again until it fits
      {"what", TOverwriteAnswer::Closed},
  };
  for (const auto& C : Cases) {
    TConsole Con(C.Typed);
    auto P = Con.Prompts();
    EXPECT_EQ(P.ConfirmOverwrite(u"Overwrite file \"a\" with \"b\""), C.Answer)
        << '"' << C.Typed << '"';
  }
  TConsole Con("maybe\ny\n");
  auto P = Con.Prompts();
  P.ConfirmOverwrite(u"Overwrite file \"a\" with \"b\"");
  const std::string Question = "Overwrite file \"a\" with \"b\"\n[y]es, [n]o, [A]ll, [N]one: ";
  // An unusable answer repeats the full question, so the output holds it twice.
  EXPECT_EQ(Con.Shown(), Question + Question);
}

TEST(ConsolePrompts, FailureAnswers) {
  struct TCase {
    const char* Typed;
    bool AllowRetry;
    TFailureAnswer Answer;
  };
  // Whole words such as ignore are accepted, as are letters in either case; end of input gives
  // Abort.
  const TCase Cases[] = {
      {"a\n", true, TFailureAnswer::Abort},     {"R\n", true, TFailureAnswer::Retry},
      {"ignore\n", true, TFailureAnswer::Ignore}, {"", true, TFailureAnswer::Abort},
      // No Retry button: "r" is not an answer, so the question comes again.
      {"r\ni\n", false, TFailureAnswer::Ignore}, {"r\n", false, TFailureAnswer::Abort},
  };
  for (const auto& C : Cases) {
    TConsole Con(C.Typed);
    auto P = Con.Prompts();
    EXPECT_EQ(P.ProcessFailure(u"x failed", C.AllowRetry), C.Answer) << '"' << C.Typed << '"';
  }
  TConsole Con("i\n");
  auto P = Con.Prompts();
  P.ProcessFailure(u"File name too long", false);
  // Without a retry option, retry is left out of the choices line.
  EXPECT_EQ(Con.Shown(), "File name too long\n[a]bort, [i]gnore: ");
}

TEST(ConsolePrompts, VolumeAnswers) {
  struct TCase {
    const char* Typed;
    bool Ok;
  };
  // An empty line or o/OK confirms; c or end of input declines; anything else asks again.
  const TCase Cases[] = {{"\n", true}, {"o\n", true}, {"OK\n", true},
                         {"c\n", false}, {"", false}, {"?\nc\n", false}};
  for (const auto& C : Cases) {
    TConsole Con(C.Typed);
    auto P = Con.Prompts();
    EXPECT_EQ(P.ConfirmVolume(u"Please insert disk #2"), C.Ok) << '"' << C.Typed << '"';
  }
}

TEST(ConsolePrompts, PasswordComesBackAsUtf8AndIsNeverShown) {
  {
    TConsole Con("s\xC3\xBCper secret\n");  // UTF-8 as a terminal sends it
    auto P = Con.Prompts();
    auto Password = P.AskPassword(u"Password for \"a.txt\"", u"Enter password: ", u"").Password;
    // The bytes come back exactly as typed, without the newline.
    EXPECT_EQ(Password, AWByteString("s\xC3\xBCper secret"));
    const std::string Shown = Con.Shown();
    EXPECT_EQ(Shown, "Password for \"a.txt\"\nEnter password: ");
    // Nothing that was typed is echoed into the output.
    EXPECT_EQ(Shown.find("secret"), std::string::npos);
  }
  {
    // A character no single-byte page holds is kept: the engine tries the UTF-8 bytes.
    TConsole Con("\xE4\xB8\xAD\n");
    auto P = Con.Prompts();
    EXPECT_EQ(P.AskPassword(u"c", u"l", u"").Password, AWByteString("\xE4\xB8\xAD"));
  }
  {
    TConsole Con("\n");
    auto P = Con.Prompts();
    EXPECT_EQ(P.AskPassword(u"c", u"l", u"").Password, AWByteString());  // empty, not cancelled
  }
  {
    TConsole Con("");
    auto P = Con.Prompts();
    TPasswordReply Reply = P.AskPassword(u"c", u"l", u"");
    EXPECT_FALSE(Reply.Password.has_value());  // end of input cancels
    EXPECT_TRUE(Reply.SkipAll);                // and would cancel every later question too
  }
  {
    TConsole Con(std::string(300, 'x') + "\n");
    auto P = Con.Prompts();
    // Input longer than MaxPasswordLength is cut to that many characters, here one byte each.
    EXPECT_EQ(P.AskPassword(u"c", u"l", u"").Password, AWByteString(MaxPasswordLength, 'x'));
  }
}

std::string Repeated(const std::string& Piece, size_t Count) {
  std::string S;
  for (size_t I = 0; I < Count; ++I) S += Piece;
  return S;
}

// What every dialog hands over: the typed text, cut to the limit, as UTF-8.
TEST(TypedPassword, TextCutAndConverted) {
  struct Case {
    const char* Name;
    AWString Typed;
    std::string Expected;
  };
  // One character that takes two UTF-16 units and four UTF-8 bytes.
  const AWString Key = u"\U0001F511";  // a surrogate pair
  // The limit counts UTF-16 units, not bytes: 300 ä's cut to MaxPasswordLength units give twice as
  // many bytes. A surrogate pair that would straddle the limit is dropped whole; one that ends
  // exactly at the limit stays, and what follows it is cut.
  const Case Cases[] = {
      {"ascii", u"secret", "secret"},
      {"latin-1", u"p\u00E4ssw\u00F6rd", "p\xC3\xA4ssw\xC3\xB6rd"},
      {"cyrillic", u"\u043F\u0430\u0440\u043E\u043B\u044C", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
      {"cjk", u"\u5BC6\u7801", "\xE5\xAF\x86\xE7\xA0\x81"},
      {"empty", u"", ""},
      {"cut at the limit", AWString(300, u'\u00E4'), Repeated("\xC3\xA4", MaxPasswordLength)},
      {"a pair at the limit is not split", AWString(MaxPasswordLength - 1, u'a') + Key,
       std::string(MaxPasswordLength - 1, 'a')},
      {"a pair before the limit stays", AWString(MaxPasswordLength - 2, u'a') + Key + u"b",
       std::string(MaxPasswordLength - 2, 'a') + "\xF0\x9F\x94\x91"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    AWString Typed = C.Typed;
    // TypedPassword clears the caller's string after converting it.
    EXPECT_EQ(TypedPassword(Typed), C.Expected);
    EXPECT_TRUE(Typed.empty());  // wiped
  }
}

TEST(ConsolePrompts, ErrorBoxShowsTheMessageUnchanged) {
  TConsole Con("");
  auto P = Con.Prompts();
  // The title and ": " are printed, then the message as given; the %s is not treated as a format.
  P.ShowError(u"Vostrel", u"Archiver: File \"%s\" not found - Native error: 00012");
  EXPECT_EQ(Con.Shown(), "Vostrel: Archiver: File \"%s\" not found - Native error: 00012\n");
}

TEST(NonInteractivePrompts, KeepSkipAbortCancel) {
  // Answers are logged to this file, which is read back after the four questions.
  std::FILE* Log = std::tmpfile();
  ASSERT_NE(Log, nullptr);
  TNonInteractivePrompts P(Log);
  // The unattended answers keep existing files, give no password, abort on failure and decline the
  // volume.
  EXPECT_EQ(P.ConfirmOverwrite(u"Overwrite file \"a\" with \"b\""), TOverwriteAnswer::No);
  EXPECT_FALSE(P.AskPassword(u"Password for \"a\"", u"Enter password: ", u"").Password.has_value());
  EXPECT_EQ(P.ProcessFailure(u"failed", true), TFailureAnswer::Abort);
  EXPECT_FALSE(P.ConfirmVolume(u"Please insert the last disk"));
  std::rewind(Log);
  // The buffer is zero-filled and the read is one byte short, so Buf stays terminated for
  // std::string.
  char Buf[1024] = {};
  std::fread(Buf, 1, sizeof Buf - 1, Log);
  std::fclose(Log);
  EXPECT_NE(std::string(Buf).find("Overwrite file \"a\" with \"b\" -> No"), std::string::npos)
      << Buf;
}

TEST(DefaultPrompts, InstalledOnesReplaceTheAutomaticChoice) {
  auto Mine = std::make_unique<TScriptedPrompts>();
  TScriptedPrompts* Raw = Mine.get();
  // SetDefaultPrompts returns the previous default; handing it back restores the automatic choice
  // for later tests.
  auto Before = SetDefaultPrompts(std::move(Mine));
  EXPECT_EQ(&DefaultPrompts(), Raw);
  auto Back = SetDefaultPrompts(std::move(Before));
  EXPECT_EQ(Back.get(), Raw);
  EXPECT_NE(&DefaultPrompts(), Raw);
}

}  // namespace
}  // namespace arkwell
