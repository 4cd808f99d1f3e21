// Form1's FLTK widgets; positions and sizes are the window's pixels at 96 dpi.
#include "stub/fltk/form1_fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "platform/run_program.h"
#include "platform/text.h"
#include "stub/umain.h"
#include "ui/fltk/dialog_button.h"
#include "ui/fltk/message_dialog.h"
#include "ui/fltk/skin.h"

namespace arkwell {

namespace {
// The client area in pixels; the window keeps exactly this size.
constexpr int ClientWidth = 471;
constexpr int ClientHeight = 137;
}  // namespace

TForm1Fltk::TForm1Fltk() {
  // Fl_Window's constructor makes it the current group, so every widget created with new below
  // becomes its child until end() closes the group.
  FWindow = std::make_unique<Fl_Window>(ClientWidth, ClientHeight);
  FWindow->copy_label(Utf16ToUtf8(Form1Caption).c_str());
  // Equal minimum and maximum sizes stop the user from resizing the window.
  FWindow->size_range(ClientWidth, ClientHeight, ClientWidth, ClientHeight);  // fixed border
  // Routing the close button through OnWindowClose replaces FLTK's plain hiding, so a close during
  // extraction cancels the run instead.
  FWindow->callback(OnWindowClose, this);

  // Children in tab order: Extraer, Salir, the folder edit, "...", the check box.
  bnExtract = new fltk::TDefaultButton(264, 104, 75, 25, "Extraer");
  bnExtract->callback(OnExtract, this);
  bnExit = new fltk::TDialogButton(137, 104, 75, 25, "Salir");
  bnExit->callback(OnExit, this);
  // Escape presses Salir, which runs the same exit handler as the button.
  bnExit->shortcut(FL_Escape);
  edPath = new Fl_Input(8, 32, 418, 21);
  bnSelectDestPath = new fltk::TDialogButton(432, 30, 25, 25, "...");
  bnSelectDestPath->callback(OnSelectDestPath, this);
  cboverwrite = new Fl_Check_Button(8, 64, 177, 17, "Sobreescribir archivos existentes");
  cboverwrite->value(0);
  Label1 = new Fl_Box(8, 8, 116, 13, "Selecionar folder destino");
  Label1->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);

  // Shown only while extracting, in the free band above the buttons.
  lbCurrentFile = new Fl_Box(8, 84, 250, 16);
  lbCurrentFile->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  lbCurrentFile->hide();
  pbOverall = new Fl_Progress(264, 85, 199, 14);
  pbOverall->minimum(0);
  // The 0 to 100 range matches the clamping in ShowProgress.
  pbOverall->maximum(100);
  pbOverall->selection_color(FL_SELECTION_COLOR);
  pbOverall->hide();
  FWindow->end();
}

TForm1Fltk::~TForm1Fltk() = default;

// A plain pointer: until Attach, the button callbacks do nothing, and a close only hides the
// window.
void TForm1Fltk::Attach(TForm1& Form) { FForm = &Form; }

void TForm1Fltk::Show() {
  // Centres the window on the screen before showing it.
  FWindow->position((Fl::w() - ClientWidth) / 2, (Fl::h() - ClientHeight) / 2);
  FWindow->show();
  bnExtract->take_focus();
}

AWString TForm1Fltk::PathText() const { return Utf8ToUtf16(edPath->value()); }

void TForm1Fltk::SetPathText(const AWString& Value) {
  edPath->value(Utf16ToUtf8(Value).c_str());
}

bool TForm1Fltk::OverwriteChecked() const { return cboverwrite->value() != 0; }

void TForm1Fltk::SetSkinFolder(const AWString& Folder) {
  fltk::ApplySkin(Folder);
  // The widgets took the font size current at their creation; give them the skin's.
  for (int I = 0; I < FWindow->children(); ++I) FWindow->child(I)->labelsize(FL_NORMAL_SIZE);
  // Fl_Input's typed text has its own size, apart from labelsize.
  edPath->textsize(FL_NORMAL_SIZE);
  FWindow->redraw();
}

std::optional<AWString> TForm1Fltk::SelectFolder(const AWString& Title) {
  Fl_Native_File_Chooser Chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
  const std::string TitleUtf8 = Utf16ToUtf8(Title);
  Chooser.title(TitleUtf8.c_str());
  Chooser.options(Fl_Native_File_Chooser::NO_OPTIONS);
  // show() returns 0 only when a folder was chosen; cancel, error or an empty name give no result.
  if (Chooser.show() != 0 || !Chooser.filename() || !*Chooser.filename()) return std::nullopt;
  AWString Folder = Utf8ToUtf16(Chooser.filename());
  // Strips a trailing separator except from a one-character name, so "/" stays "/" while "/tmp/"
  // becomes "/tmp".
  if (Folder.size() > 1) Folder = ExcludeTrailingPathDelimiter(Folder);
  return Folder;
}

void TForm1Fltk::ExtractionStarted() {
  bnExtract->deactivate();
  bnSelectDestPath->deactivate();
  edPath->deactivate();
  cboverwrite->deactivate();
  pbOverall->value(0);
  pbOverall->show();
  lbCurrentFile->copy_label("");
  lbCurrentFile->show();
  // Fl::check lets FLTK draw the greyed widgets and the empty bar before the extraction's work
  // begins.
  Fl::check();
}

void TForm1Fltk::ExtractionEnded() {
  bnExtract->activate();
  bnSelectDestPath->activate();
  edPath->activate();
  cboverwrite->activate();
  pbOverall->hide();
  lbCurrentFile->hide();
  FWindow->redraw();
}

void TForm1Fltk::ShowProgress(const AWString& FileName, double Overall) {
  AWString Shown = FileName;
  for (auto& C : Shown)
    if (C == u'\\') C = u'/';
  const std::string Label = Utf16ToUtf8(Shown);
  // label() is null before the first copy_label; copying only on change avoids relabelling on
  // every progress step of the same file.
  if (!lbCurrentFile->label() || Label != lbCurrentFile->label()) lbCurrentFile->copy_label(Label.c_str());
  // Overall is clamped to the bar's range: -5 shows as 0, 120 as 100.
  pbOverall->value(static_cast<float>(Overall < 0 ? 0 : Overall > 100 ? 100 : Overall));
  // Handles pending events during the run, which is how a close click reaches OnWindowClose and
  // RequestCancel.
  Fl::check();
}

void TForm1Fltk::ShowSummary(const AWString& Text, bool Troubled) {
  const std::string Utf8 = Utf16ToUtf8(Text);
  // The summary is written to stderr as well as shown in the box.
  std::fputs(Utf8.c_str(), stderr);
  std::fflush(stderr);
  fltk::TMessageDialog D;
  D.Title = StubApplicationTitle;
  // The box's text without the last line break, which would only add an empty line.
  D.Text = Text.empty() || Text.back() != u'\n' ? Text : Text.substr(0, Text.size() - 1);
  D.Icon = Troubled ? fltk::TDialogIcon::Error : fltk::TDialogIcon::Information;
  D.Buttons = {u"OK"};
  fltk::RunMessageDialog(D);
}

void TForm1Fltk::Close() { FWindow->hide(); }

void TForm1Fltk::SetCaption(const AWString& Caption) { FWindow->copy_label(Utf16ToUtf8(Caption).c_str()); }

void TForm1Fltk::SetOverwriteChecked(bool Checked) { cboverwrite->value(Checked ? 1 : 0); }

bool TForm1Fltk::AskYesNo(const AWString& Text) {
  fltk::TMessageDialog D;
  D.Title = FWindow->label() ? Utf8ToUtf16(FWindow->label()) : AWString(StubApplicationTitle);
  D.Text = Text;
  D.Icon = fltk::TDialogIcon::Confirmation;
  D.Buttons = {u"S\u00ED", u"No"};
  // Index 0 is the "Sí" button; any other result answers false.
  return fltk::RunMessageDialog(D) == 0;
}

bool TForm1Fltk::ShowLicense(const AWString& Text) {
  // The text in a read-only, scrolling view; Decline is the default, so that Enter alone
  // accepts nothing.
  Fl_Window W(560, 420);
  W.copy_label("Licencia");
  // Modal, so the main window takes no input while the license is open.
  W.set_modal();
  Fl_Box Prompt(10, 8, 540, 20, "Lea el acuerdo de licencia:");
  Prompt.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  Fl_Text_Buffer Buffer;
  Buffer.text(Utf16ToUtf8(Text).c_str());
  Fl_Text_Display View(10, 32, 540, 340);
  View.buffer(&Buffer);
  View.wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
  fltk::TDialogButton Accept(370, 384, 85, 25, "Acepto");
  fltk::TDefaultButton Decline(465, 384, 85, 25, "No acepto");
  int Answer = -1;
  // Each button stores its answer through the data pointer and hides W, ending the wait loop;
  // closing W by its frame leaves -1, which counts as declined.
  Accept.callback([](Fl_Widget* B, void* A) { *static_cast<int*>(A) = 1; B->window()->hide(); }, &Answer);
  Decline.callback([](Fl_Widget* B, void* A) { *static_cast<int*>(A) = 0; B->window()->hide(); }, &Answer);
  W.end();
  W.position((Fl::w() - W.w()) / 2, (Fl::h() - W.h()) / 2);
  W.show();
  Decline.take_focus();
  while (W.shown()) Fl::wait();
  // Detaches the view from Buffer before the local widgets are destroyed.
  View.buffer(nullptr);
  return Answer == 1;
}

void TForm1Fltk::HideWindow() {
  FWindow->hide();
  // Fl::check makes the hide take effect at once.
  Fl::check();
}

void TForm1Fltk::ShowFolder(const AWString& Folder) {
  // The desktop's own choice of file manager; not waited for past its start.
  RunProgram(u"xdg-open", {Folder}, AWString());
}

void TForm1Fltk::OnWindowClose(Fl_Widget*, void* Self) {
  auto* V = static_cast<TForm1Fltk*>(Self);
  // Closing or Esc while extracting cancels the run; the window then ends as after any run.
  if (V->FForm && V->FForm->Extracting()) {
    // The window stays up; RequestCancel only asks the running extraction to stop.
    V->FForm->RequestCancel();
    return;
  }
  if (V->FForm) V->FForm->Run(&TForm1::bnExitClick);
  else V->Close();
}

void TForm1Fltk::OnExtract(Fl_Widget*, void* Self) {
  auto* V = static_cast<TForm1Fltk*>(Self);
  // An extract click delivered while a run is in progress, for instance through the Fl::check
  // calls during progress, is ignored.
  if (V->FForm && !V->FForm->Extracting()) V->FForm->Run(&TForm1::bnExtractClick);
}

void TForm1Fltk::OnExit(Fl_Widget*, void* Self) {
  auto* V = static_cast<TForm1Fltk*>(Self);
  if (V->FForm) V->FForm->Run(&TForm1::bnExitClick);
}

void TForm1Fltk::OnSelectDestPath(Fl_Widget*, void* Self) {
  auto* V = static_cast<TForm1Fltk*>(Self);
  if (V->FForm) V->FForm->Run(&TForm1::bnSelectDestPathClick);
}

}  // namespace arkwell
