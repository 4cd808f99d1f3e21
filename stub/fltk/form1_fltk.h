// The stub window in FLTK: Form1's controls at their places and in their tab order, the
// folder chooser, and a current-file line with an overall progress bar while extracting.
#pragma once

#include <memory>

#include "stub/form1_view.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Input;
class Fl_Progress;
class Fl_Widget;
class Fl_Window;

namespace arkwell {

class TForm1;

class TForm1Fltk : public TForm1View {
 public:
  TForm1Fltk();
  ~TForm1Fltk() override;

  // Connects the controls to Form's handlers; call before Show.
  void Attach(TForm1& Form);
  void Show();
  Fl_Window& Window() { return *FWindow; }

  AWString PathText() const override;
  void SetPathText(const AWString& Value) override;
  bool OverwriteChecked() const override;
  void SetSkinFolder(const AWString& Folder) override;
  std::optional<AWString> SelectFolder(const AWString& Title) override;
  void ExtractionStarted() override;
  void ExtractionEnded() override;
  void ShowProgress(const AWString& FileName, double Overall) override;
  // The report in a box, and on standard error for whoever started the program from a
  // terminal or a script.
  void ShowSummary(const AWString& Text, bool Troubled) override;
  void Close() override;
  void SetCaption(const AWString& Caption) override;
  void SetOverwriteChecked(bool Checked) override;
  bool AskYesNo(const AWString& Text) override;
  bool ShowLicense(const AWString& Text) override;
  void ShowFolder(const AWString& Folder) override;
  void HideWindow() override;

 private:
  static void OnWindowClose(Fl_Widget*, void* Self);
  static void OnExtract(Fl_Widget*, void* Self);
  static void OnExit(Fl_Widget*, void* Self);
  static void OnSelectDestPath(Fl_Widget*, void* Self);

  TForm1* FForm = nullptr;
  std::unique_ptr<Fl_Window> FWindow;
  Fl_Button* bnExtract = nullptr;
  Fl_Button* bnExit = nullptr;
  Fl_Input* edPath = nullptr;
  Fl_Button* bnSelectDestPath = nullptr;
  Fl_Box* Label1 = nullptr;
  Fl_Check_Button* cboverwrite = nullptr;
  Fl_Box* lbCurrentFile = nullptr;
  Fl_Progress* pbOverall = nullptr;
};

}  // namespace arkwell
