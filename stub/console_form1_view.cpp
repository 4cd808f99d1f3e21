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

bool TConsoleForm1View::Run(TForm1& Form) {
  Form.Run(&TForm1::FormCreate);
  Put(FOut, Utf16ToUtf8(Form1Caption) + "\n");
  Put(FOut, "Selecionar folder destino [" + Utf16ToUtf8(FPath) + "]: ");
  std::string Line;
  if (!ReadLine(Line)) return false;
  if (!Line.empty()) FPath = Utf8ToUtf16(Line);
  for (;;) {
    Put(FOut, "Sobreescribir archivos existentes? [s/N]: ");
    if (!ReadLine(Line)) return false;
    if (Line.empty() || Line == "n" || Line == "N") break;
    if (Line == "s" || Line == "S" || Line == "y" || Line == "Y") {
      FOverwrite = true;
      break;
    }
  }
  Form.Run(&TForm1::bnExtractClick);
  return true;
}

}  // namespace arkwell
