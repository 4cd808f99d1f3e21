// The stub window's questions asked in a terminal, for a system without a display: the
// destination folder (Enter keeps the default) and whether to overwrite, then the extraction
// with one line per entry.
#pragma once

#include <cstdio>

#include "stub/form1_view.h"
#include "stub/umain.h"

namespace arkwell {

class TConsoleForm1View : public TForm1View {
 public:
  TConsoleForm1View(std::FILE* In, std::FILE* Out) : FIn(In), FOut(Out) {}

  AWString PathText() const override { return FPath; }
  void SetPathText(const AWString& Value) override { FPath = Value; }
  bool OverwriteChecked() const override { return FOverwrite; }
  void SetSkinFolder(const AWString&) override {}
  std::optional<AWString> SelectFolder(const AWString&) override { return std::nullopt; }
  void ExtractionStarted() override {}
  void ExtractionEnded() override {}
  void ShowProgress(const AWString& FileName, double Overall) override;
  void ShowSummary(const AWString& Text, bool Troubled) override;
  void Close() override { FClosed = true; }
  void SetCaption(const AWString& Caption) override { FCaption = Caption; }
  void SetOverwriteChecked(bool Checked) override { FOverwrite = Checked; }
  bool AskYesNo(const AWString& Text) override;
  bool ShowLicense(const AWString& Text) override;

  // Asks both questions, then presses the extract button. Returns false when the input ended
  // before an answer (nothing is extracted then).
  bool Run(TForm1& Form);
  bool Closed() const { return FClosed; }

 private:
  bool ReadLine(std::string& Line);
  // Question with [s/N] (or [S/n] when Default); nothing when the input ended.
  std::optional<bool> AskSN(const std::string& Question, bool Default);
  std::FILE* FIn;
  std::FILE* FOut;
  AWString FPath;
  AWString FCaption = Form1Caption;
  bool FOverwrite = false;
  bool FClosed = false;
  AWString FLastShown;
};

}  // namespace arkwell
