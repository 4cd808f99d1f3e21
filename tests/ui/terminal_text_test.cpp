// What reaches a terminal: control characters of names and messages shown as "?", everything
// else unchanged, in every console question.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/text.h"
#include "ui/console_prompts.h"
#include "engine/core/non_interactive_prompts.h"
#include "platform/terminal_text.h"

namespace arkwell {
namespace {

// The title-and-clear sequence a hostile entry name carries.
const AWString Hostile = u"\x1B]0;owned\x07\x1B[2Jevil.txt";

// Both sides go through Utf16ToUtf8 before the comparison, so gtest prints a failing pair as UTF-8
// strings. The cases cover what is replaced (C0 controls, DEL, the C1 U+009B) and what stays
// (U+00A0, letters of several scripts, a surrogate pair).
TEST(TerminalText, ControlsBecomeQuestionMarksAndTheRestStays) {
  struct TCase {
    const char* What;
    AWString Text;
    AWString Shown;
  };
  const TCase Cases[] = {
      {"plain ASCII", u"docs/readme.txt", u"docs/readme.txt"},
      {"OSC title and clear screen", Hostile, u"?]0;owned??[2Jevil.txt"},
      {"line breaks and tab", u"a\r\nb\tc", u"a??b?c"},
      {"NUL and DEL", AWString(u"a\0b", 3) + u"\x7F", u"a?b?"},
      {"C1 CSI (U+009B)", u"x\x9B" u"2Jy", u"x?2Jy"},
      {"U+00A0 is a space, not a control", u"a\u00A0b", u"a\u00A0b"},
      {"Latin accents", u"r\u00E9sum\u00E9 \u00FCber.txt", u"r\u00E9sum\u00E9 \u00FCber.txt"},
      {"Cyrillic", u"\u0444\u0430\u0439\u043B.txt", u"\u0444\u0430\u0439\u043B.txt"},
      {"CJK", u"\u4E2D\u6587/\u6587\u4EF6.txt", u"\u4E2D\u6587/\u6587\u4EF6.txt"},
      {"emoji (a surrogate pair)", u"\U0001F511key", u"\U0001F511key"},
      {"Greek with an escape inside", u"\u03B1\x1B[31m\u03B2", u"\u03B1?[31m\u03B2"},
  };
  for (const auto& C : Cases) {
    // One loop covers every case, so SCOPED_TRACE tags any failure with that case's What label.
    SCOPED_TRACE(C.What);
    EXPECT_EQ(Utf16ToUtf8(TerminalText(C.Text)), Utf16ToUtf8(C.Shown));
  }
}

// An author's message or license keeps its lines and tabs; every other control still goes.
TEST(TerminalText, LinesKeepTheirBreaksAndTabs) {
  // TerminalLines keeps "\n" and "\t", but the "\r" before "\n" still becomes "?", so a CRLF pair
  // shows as "?\n". The hostile name's ESC and BEL become "?" just as TerminalText makes them.
  EXPECT_EQ(Utf16ToUtf8(TerminalLines(u"Licencia de \u00D1and\u00FA\n\tl\u00EDnea 2\r\n" + Hostile)),
            Utf16ToUtf8(u"Licencia de \u00D1and\u00FA\n\tl\u00EDnea 2?\n?]0;owned??[2Jevil.txt"));
}

// Output of one console question, its input given.
class TConsole {
 public:
  // Both streams are anonymous temporary files. Typed is written to FIn and rewound, so the prompt
  // reads it as typed input, and FOut collects what the prompt writes. The constructor throws when
  // either tmpfile call fails.
  explicit TConsole(const std::string& Typed) : FIn(std::tmpfile()), FOut(std::tmpfile()) {
    if (!FIn || !FOut) throw std::runtime_error("tmpfile failed");
    std::fwrite(Typed.data(), 1, Typed.size(), FIn);
    std::rewind(FIn);
  }
  ~TConsole() {
    std::fclose(FIn);
    std::fclose(FOut);
  }
  // TConsolePrompts keeps the raw FILE pointers, and this object's destructor closes both files,
  // so the returned prompts must not outlive it.
  TConsolePrompts Prompts() { return TConsolePrompts(FIn, FOut); }
  std::FILE* Out() { return FOut; }
  // Flushes and rewinds FOut, then reads it back in 512-byte chunks until fread returns 0, giving
  // everything written since construction.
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

TEST(TerminalText, EveryConsoleQuestionEscapesTheName) {
  // The hostile name appears twice in one text, so a question passes the ESC and BEL checks only
  // if every occurrence is replaced.
  const AWString Quoted = u"Overwrite file \"" + Hostile + u"\" with \"" + Hostile + u"\"";
  struct TCase {
    const char* What;
    // Captureless lambdas convert to this function pointer; each one puts T into a different
    // argument of a different question.
    void (*Ask)(TConsolePrompts&, const AWString&);
  };
  const TCase Cases[] = {
      {"overwrite", [](TConsolePrompts& P, const AWString& T) { P.ConfirmOverwrite(T); }},
      {"password caption", [](TConsolePrompts& P, const AWString& T) { P.AskPassword(T, u"Enter password: ", u""); }},
      {"wrong-password notice", [](TConsolePrompts& P, const AWString& T) { P.AskPassword(u"c", u"l", T); }},
      {"failure", [](TConsolePrompts& P, const AWString& T) { P.ProcessFailure(T, true); }},
      {"volume", [](TConsolePrompts& P, const AWString& T) { P.ConfirmVolume(T); }},
      {"error", [](TConsolePrompts& P, const AWString& T) { P.ShowError(u"Vostrel", T); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Each case gets fresh input "n\n". Overwrite takes it as No. The failure and volume questions
    // reject "n", ask again, meet the end of input and return Abort or false. The password
    // questions take "n" as the password. ShowError reads nothing.
    TConsole Con("n\n");
    auto P = Con.Prompts();
    C.Ask(P, Quoted);
    const std::string Shown = Con.Shown();
    // No ESC or BEL byte may survive, while the escaped form must be present, which shows the name
    // was printed rather than dropped.
    EXPECT_EQ(Shown.find('\x1B'), std::string::npos) << Shown;
    EXPECT_EQ(Shown.find('\x07'), std::string::npos) << Shown;
    EXPECT_NE(Shown.find("?]0;owned??[2Jevil.txt"), std::string::npos) << Shown;
  }
}

TEST(TerminalText, UnattendedNotesEscapeTheName) {
  TConsole Con("");
  // Only the absence of ESC and the presence of the escaped tail are checked here; BEL is not.
  TNonInteractivePrompts P(Con.Out());
  P.ConfirmOverwrite(u"Overwrite file \"" + Hostile + u"\"");
  P.ShowError(u"Vostrel", Hostile);
  const std::string Shown = Con.Shown();
  EXPECT_EQ(Shown.find('\x1B'), std::string::npos) << Shown;
  EXPECT_NE(Shown.find("?[2Jevil.txt"), std::string::npos) << Shown;
}

TEST(ConsolePrompts, WrongPasswordNoticeComesBeforeTheQuestion) {
  // The input is not a terminal, so echo stays on and no extra "\n" follows the answer. The
  // expected text is the notice line, then the caption line, then the label without a newline,
  // with each é as the UTF-8 bytes C3 A9.
  TConsole Con("again\n");
  auto P = Con.Prompts();
  TPasswordReply Reply = P.AskPassword(u"Password for \"\u00E9t\u00E9.txt\"", u"Enter password: ",
                                       u"Wrong password for \u00E9t\u00E9.txt; try again.");
  // The typed line comes back as the password without its line break. SkipAll stays false because
  // input did not end.
  EXPECT_EQ(Reply.Password, AWByteString("again"));
  EXPECT_FALSE(Reply.SkipAll);
  EXPECT_EQ(Con.Shown(),
            "Wrong password for \xC3\xA9t\xC3\xA9.txt; try again.\n"
            "Password for \"\xC3\xA9t\xC3\xA9.txt\"\nEnter password: ");
}

}  // namespace
}  // namespace arkwell
