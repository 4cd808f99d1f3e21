// Console prompts: line-based questions and answers, with echo switched off for passwords.
#include "ui/console_prompts.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "platform/terminal_text.h"
#include "ui/typed_password.h"
#include "platform/wipe_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace arkwell {

namespace {

// Longer lines are cut: no answer needs more, and input must not grow memory without bound.
constexpr size_t MaxLine = 4096;

#ifdef _WIN32
// Returns the OS handle only when F is attached to a console; for files and pipes it returns
// nullptr, which sends callers to byte I/O.
HANDLE ConsoleOf(std::FILE* F) {
  if (!_isatty(_fileno(F))) return nullptr;
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(F)));
}

// Switches the console's echo off for one read, and back on afterwards.
class TEchoOff {
 public:
  // Echo is cleared only if the current mode could be read. FChanged records whether
  // SetConsoleMode succeeded, so the destructor restores the saved mode only after a real change.
  // A null handle leaves everything untouched.
  explicit TEchoOff(HANDLE Console) : FConsole(Console) {
    if (FConsole && GetConsoleMode(FConsole, &FMode))
      FChanged = SetConsoleMode(FConsole, FMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
  }
  ~TEchoOff() {
    if (FChanged) SetConsoleMode(FConsole, FMode);
  }
  bool Changed() const { return FChanged; }

 private:
  HANDLE FConsole;
  DWORD FMode = 0;
  bool FChanged = false;
};
#else
class TEchoOff {
 public:
  // A descriptor that is not a terminal, including the -1 passed for non-secret reads, leaves
  // FChanged false. TCSAFLUSH discards input typed but not yet read, both when echo goes off and
  // when it is restored.
  explicit TEchoOff(int Fd) : FFd(Fd) {
    if (isatty(FFd) && tcgetattr(FFd, &FSaved) == 0) {
      termios Quiet = FSaved;
      Quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      FChanged = tcsetattr(FFd, TCSAFLUSH, &Quiet) == 0;
    }
  }
  ~TEchoOff() {
    if (FChanged) tcsetattr(FFd, TCSAFLUSH, &FSaved);
  }
  bool Changed() const { return FChanged; }

 private:
  int FFd;
  termios FSaved{};
  bool FChanged = false;
};
#endif

// Reads bytes up to a line break; false when the input ended before any byte.
bool ReadByteLine(std::FILE* In, std::string& Line) {
  Line.clear();
  int C;
  bool Any = false;
  // Reads up to '\n' or EOF. Bytes past MaxLine are consumed but dropped, so the next read starts
  // at the following line. Any tells an empty line (true) from end of input (false): "abc\r\n"
  // gives "abc" and true, while an ended stream gives "" and false.
  while ((C = std::fgetc(In)) != EOF) {
    Any = true;
    if (C == '\n') break;
    if (Line.size() < MaxLine) Line.push_back(static_cast<char>(C));
  }
  // Only one trailing CR is removed, turning CRLF into a bare line end; a CR elsewhere in the line
  // stays.
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return Any;
}

AWString Trimmed(const AWString& S) {
  // Strips only spaces and tabs at both ends; an all-blank string becomes empty because E stops at
  // B.
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == u' ' || S[B] == u'\t')) ++B;
  while (E > B && (S[E - 1] == u' ' || S[E - 1] == u'\t')) --E;
  return S.substr(B, E - B);
}

}  // namespace

bool StdinIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

void UseConsolePromptsOnTerminal() {
  // When stdin is redirected, the current default prompts stay in place.
  if (StdinIsTerminal()) SetDefaultPrompts(std::make_unique<TConsolePrompts>());
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

void TConsolePrompts::Write(const AWString& Text) {
#ifdef _WIN32
  // On a Windows console, pending FILE output is flushed first so it appears before the
  // WriteConsoleW text, which takes UTF-16 directly. If that call fails, or on other platforms,
  // the text is written as UTF-8 and flushed so the question shows before the read.
  if (HANDLE Console = ConsoleOf(FOut)) {
    std::fflush(FOut);
    DWORD Written = 0;
    if (WriteConsoleW(Console, reinterpret_cast<const wchar_t*>(Text.data()),
                      static_cast<DWORD>(Text.size()), &Written, nullptr))
      return;
  }
#endif
  std::string Bytes = Utf16ToUtf8(Text);
  std::fwrite(Bytes.data(), 1, Bytes.size(), FOut);
  std::fflush(FOut);
}

bool TConsolePrompts::ReadLine(AWString& Line, bool Secret) {
  Line.clear();
  bool Got;
#ifdef _WIN32
  HANDLE Console = ConsoleOf(FIn);
  // Echo goes off only for Secret reads; other reads pass nullptr, which makes TEchoOff do
  // nothing.
  TEchoOff Quiet(Secret ? Console : nullptr);
  if (Console) {
    // The console hands out UTF-16 directly; a byte read would see only its code page.
    std::vector<wchar_t> Buffer(MaxLine);
    Got = false;
    // Reads repeat until a '\n' arrives or MaxLine units are collected. Got becomes true once any
    // read returns units, and a failed or empty read ends the loop.
    for (;;) {
      DWORD Read = 0;
      if (!ReadConsoleW(Console, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Read,
                        nullptr) ||
          Read == 0)
        break;
      Got = true;
      Line.append(reinterpret_cast<const char16_t*>(Buffer.data()), Read);
      if (Line.find(u'\n') != AWString::npos || Line.size() >= MaxLine) break;
    }
    // The buffer may still hold a typed password, so it is zeroed before it is freed.
    std::fill(Buffer.begin(), Buffer.end(), 0);
    // The line is cut at its first CR or LF, then capped at MaxLine units, since the last read can
    // overshoot.
    size_t End = Line.find_first_of(u"\r\n");
    if (End != AWString::npos) Line.resize(End);
    if (Line.size() > MaxLine) Line.resize(MaxLine);
  } else {
    std::string Bytes;
    Got = ReadByteLine(FIn, Bytes);
    Line = Utf8ToUtf16(Bytes);
    WipeText(Bytes);
  }
#else
  // The descriptor is passed only for secret reads; -1 makes TEchoOff a no-op.
  TEchoOff Quiet(Secret ? fileno(FIn) : -1);
  std::string Bytes;
  Got = ReadByteLine(FIn, Bytes);
  Line = Utf8ToUtf16(Bytes);
  // Bytes held the raw input, possibly a password, so it is wiped once converted.
  WipeText(Bytes);
#endif
  // With echo off the user's Enter was not shown either.
  if (Quiet.Changed()) Write(u"\n");
  return Got;
}

TOverwriteAnswer TConsolePrompts::ConfirmOverwrite(const AWString& Text) {
  for (;;) {
    // Any other answer, an empty one included, repeats the question. Case matters for n: "n" is No
    // and "N" is None, while both "y" and "Y" mean Yes.
    Write(TerminalText(Text) + u"\n[y]es, [n]o, [A]ll, [N]one: ");
    AWString Answer;
    if (!ReadLine(Answer, false)) return TOverwriteAnswer::Closed;
    Answer = Trimmed(Answer);
    if (Answer == u"y" || Answer == u"Y") return TOverwriteAnswer::Yes;
    if (Answer == u"n") return TOverwriteAnswer::No;
    if (Answer == u"A") return TOverwriteAnswer::YesToAll;
    if (Answer == u"N") return TOverwriteAnswer::NoToAll;
  }
}

TPasswordReply TConsolePrompts::AskPassword(const AWString& Caption, const AWString& Label,
                                            const AWString& Notice) {
  if (!Notice.empty()) Write(TerminalText(Notice) + u"\n");
  Write(TerminalText(Caption) + u"\n" + TerminalText(Label));
  AWString Typed;
  if (!ReadLine(Typed, true)) {
    WipeText(Typed);
    // Nothing more can be read: every later question would end the same way.
    return {std::nullopt, true};
  }
  // An empty line reaches TypedPassword as an empty string; only the end of input takes the skip
  // path.
  return {TypedPassword(Typed), false};
}

TFailureAnswer TConsolePrompts::ProcessFailure(const AWString& Text, bool AllowRetry) {
  for (;;) {
    // The retry choice is shown and accepted only when AllowRetry is set. Answers are trimmed and
    // lowercased, so " Retry " works; anything else asks again.
    Write(TerminalText(Text) +
          (AllowRetry ? u"\n[a]bort, [r]etry, [i]gnore: " : u"\n[a]bort, [i]gnore: "));
    AWString Answer;
    if (!ReadLine(Answer, false)) return TFailureAnswer::Abort;
    Answer = AsciiLowerCase(Trimmed(Answer));
    if (Answer == u"a" || Answer == u"abort") return TFailureAnswer::Abort;
    if (AllowRetry && (Answer == u"r" || Answer == u"retry")) return TFailureAnswer::Retry;
    if (Answer == u"i" || Answer == u"ignore") return TFailureAnswer::Ignore;
  }
}

bool TConsolePrompts::ConfirmVolume(const AWString& Text) {
  for (;;) {
    Write(TerminalText(Text) + u"\n[o]k, [c]ancel: ");
    AWString Answer;
    if (!ReadLine(Answer, false)) return false;
    Answer = AsciiLowerCase(Trimmed(Answer));
    // Enter alone counts as OK; only the end of input or c/cancel gives false.
    if (Answer.empty() || Answer == u"o" || Answer == u"ok") return true;
    if (Answer == u"c" || Answer == u"cancel") return false;
  }
}

void TConsolePrompts::ShowError(const AWString& Title, const AWString& Message) {
  // Title and Message both pass through TerminalText, so a control character in either shows as
  // "?".
  Write(TerminalText(Title) + u": " + TerminalText(Message) + u"\n");
}

}  // namespace arkwell
