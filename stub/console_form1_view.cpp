// The terminal form of the stub window.
#include "stub/console_form1_view.h"

#include <string>

#include "platform/text.h"
#include "platform/terminal_text.h"

namespace arkwell {

namespace {
constexpr size_t MaxLine = 4096;

void Put(std::FILE* F, const std::string& S) {
  std::fwrite(S.data(), 1, S.size(), F);
  std::fflush(F);
}
}  // namespace

bool TConsoleForm1View::ReadLine(std::string& Line) {
  Line.clear();
  int C;
  while ((C = std::fgetc(FIn)) != EOF && C != '\n')
    if (Line.size() < MaxLine) Line.push_back(static_cast<char>(C));
  if (C == EOF && Line.empty()) return false;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return true;
}

void TConsoleForm1View::ShowProgress(const AWString& FileName, double) {
  if (FileName.empty() || FileName == FLastShown) return;
  FLastShown = FileName;
  AWString Shown = FileName;
#ifndef _WIN32
  for (auto& C : Shown)
    if (C == u'\\') C = u'/';
#endif
  Put(FOut, "  " + Utf16ToUtf8(TerminalText(Shown)) + "\n");
}

// The report's names are already shown as a terminal may show them.
void TConsoleForm1View::ShowSummary(const AWString& Text, bool) { Put(FOut, Utf16ToUtf8(Text)); }

std::optional<bool> TConsoleForm1View::AskSN(const std::string& Question, bool Default) {
  std::string Line;
  for (;;) {
    Put(FOut, Question + (Default ? " [S/n]: " : " [s/N]: "));
    if (!ReadLine(Line)) return std::nullopt;
    if (Line.empty()) return Default;
    if (Line == "n" || Line == "N") return false;
    if (Line == "s" || Line == "S" || Line == "y" || Line == "Y") return true;
  }
}

// The author's texts are shown as a terminal may show them: no escape sequences.
bool TConsoleForm1View::AskYesNo(const AWString& Text) {
  Put(FOut, Utf16ToUtf8(TerminalLines(Text)) + "\n");
  return AskSN("Continuar?", false).value_or(false);
}

bool TConsoleForm1View::ShowLicense(const AWString& Text) {
  Put(FOut, Utf16ToUtf8(TerminalLines(Text)) + "\n");
  return AskSN("Acepta la licencia?", false).value_or(false);
}

bool TConsoleForm1View::Run(TForm1& Form) {
  Form.Run(&TForm1::FormCreate);
  // A declined message or license ends the run here, with nothing written.
  if (!Form.Introduce()) return true;
  Put(FOut, Utf16ToUtf8(FCaption) + "\n");
  Put(FOut, "Selecionar folder destino [" + Utf16ToUtf8(FPath) + "]: ");
  std::string Line;
  if (!ReadLine(Line)) return false;
  if (!Line.empty()) FPath = Utf8ToUtf16(Line);
  const std::optional<bool> Overwrite = AskSN("Sobreescribir archivos existentes?", FOverwrite);
  if (!Overwrite) return false;
  FOverwrite = *Overwrite;
  Form.Run(&TForm1::bnExtractClick);
  return true;
}

}  // namespace arkwell
