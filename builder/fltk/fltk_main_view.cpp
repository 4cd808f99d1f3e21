// TfmMainView on FLTK: the fixed window with its two edits, the target list beside the stub
// row, four buttons (the build button answers Enter, the exit button Esc), the builder's file dialog for the three dialogs,
// the engine's FLTK prompts and error box, and the skin read from the "Skins" folder beside the
// program. Texts keep the window's 8-point size (11 pixels) whatever the skin's font size.
#include "builder/fltk/fltk_main_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_ask.H>

#include <functional>
#include <memory>
#include <string>

#include "builder/fltk/fltk_file_dialog.h"
#include "builder/fltk/glyphs.h"
#include "builder/main_unit.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/fltk/error_box.h"
#include "ui/fltk/fltk_prompts.h"
#include "ui/fltk/skin.h"

namespace arkwell {

namespace {

// "MS Sans Serif", 8 points at 96 dots per inch.
constexpr int FontSize = 11;

// A button that also answers one key anywhere in its window: Enter for the OK kind, Esc for
// the Cancel kind, none (0) for a plain push button.
class TKindButton : public Fl_Button {
 public:
  TKindButton(const TfmMain::TBounds& B, const char* Label, int Key)
      : Fl_Button(B.Left, B.Top, B.Width, B.Height, Label), FKey(Key) {}

  int handle(int Event) override {
    if (Event == FL_SHORTCUT && FKey != 0) {
      const int K = Fl::event_key();
      if (K == FKey || (FKey == FL_Enter && K == FL_KP_Enter)) {
        simulate_key_action();
        do_callback();
        return 1;
      }
    }
    return Fl_Button::handle(Event);
  }

 private:
  int FKey;
};

class TFltkMainView : public TfmMainView {
 public:
  TFltkMainView()
      : Window(TfmMain::ClientWidth, TfmMain::ClientHeight),
        CheckGlyph(CheckGlyphXpm),
        CrossGlyph(CrossGlyphXpm),
        Icon(VostrelIconXpm) {
    Window.color(FL_BACKGROUND_COLOR);
    Window.size_range(TfmMain::ClientWidth, TfmMain::ClientHeight, TfmMain::ClientWidth,
                      TfmMain::ClientHeight);
    CaptionText = Utf16ToUtf8(TfmMain::Caption);
    Window.label(CaptionText.c_str());

    Label1 = MakeLabel(TfmMain::Label1Bounds, TfmMain::Label1Caption, Label1Text);
    Label2 = MakeLabel(TfmMain::Label2Bounds, TfmMain::Label2Caption, Label2Text);
    // Created in tab order.
    ArcName = MakeEdit(TfmMain::ArcNameBounds);
    bnChooseArchive = MakeButton(TfmMain::bnChooseArchiveBounds, BrowseText, 0,
                                 [this] { Run([this] { Logic->bnChooseArchiveClick(); }); });
    StubName = MakeEdit(TfmMain::StubNameBounds);
    bnChooseStub = MakeButton(TfmMain::bnChooseStubBounds, BrowseText, 0,
                              [this] { Run([this] { Logic->bnChooseStubClick(); }); });
    const TfmMain::TBounds& T = TfmMain::cbTargetBounds;
    cbTarget = new Fl_Choice(T.Left, T.Top, T.Width, T.Height);
    cbTarget->textsize(FontSize);
    cbTarget->callback(
        [](Fl_Widget*, void* Self) {
          auto* V = static_cast<TFltkMainView*>(Self);
          V->Run([V] { V->Logic->cbTargetChange(); });
        },
        this);
    bnMakeSFX = MakeButton(TfmMain::bnMakeSFXBounds, MakeSFXText, FL_Enter,
                           [this] { Run([this] { Logic->bnMakeSFXClick(); }); });
    bnMakeSFX->image(CheckGlyph);
    bnExit = MakeButton(TfmMain::bnExitBounds, ExitText, FL_Escape,
                        [this] { Run([this] { Logic->bnExitClick(); }); });
    bnExit->image(CrossGlyph);
    for (Fl_Button* Glyphed : {bnMakeSFX, bnExit})
      Glyphed->align(FL_ALIGN_IMAGE_NEXT_TO_TEXT | FL_ALIGN_INSIDE);
    const TfmMain::TBounds& P = TfmMain::ProgressBounds;
    Progress = new Fl_Progress(P.Left, P.Top, P.Width, P.Height);
    Progress->minimum(0);
    Progress->maximum(100);
    Progress->selection_color(FL_SELECTION_COLOR);
    Progress->labelsize(FontSize);
    Progress->hide();
    Window.end();

    // The title bar's close box and Esc both leave through the exit handler.
    Window.callback(
        [](Fl_Widget*, void* Self) {
          auto* V = static_cast<TFltkMainView*>(Self);
          // A build in progress runs to its end: closing now would leave it without a window.
          if (V->Progress->visible()) return;
          V->Run([V] { V->Logic->bnExitClick(); });
        },
        this);
  }

  void Attach(TfmMain& Main) { Logic = &Main; }

  void Show() {
    Fl_RGB_Image IconImage(&Icon, FL_BACKGROUND_COLOR);
    Window.icon(&IconImage);
    int X, Y, W, H;
    Fl::screen_work_area(X, Y, W, H);
    Window.position(X + (W - Window.w()) / 2, Y + (H - Window.h()) / 2);
    Window.show();
    ArcName->take_focus();
  }

  AWString ArcNameText() const override { return Utf8ToUtf16(ArcName->value()); }
  void SetArcNameText(const AWString& Text) override { ArcName->value(Utf16ToUtf8(Text).c_str()); }
  AWString StubNameText() const override { return Utf8ToUtf16(StubName->value()); }
  void SetStubNameText(const AWString& Text) override {
    StubName->value(Utf16ToUtf8(Text).c_str());
  }
  void SetTargetItems(const std::vector<AWString>& Items, int Selected) override {
    cbTarget->clear();
    // Target names are plain ASCII words: nothing add() would read as menu syntax.
    for (const AWString& I : Items) cbTarget->add(Utf16ToUtf8(I).c_str());
    cbTarget->value(Selected);
  }
  int TargetIndex() const override { return cbTarget->value(); }
  bool Execute(TFileDialog& Dialog) override { return ExecuteFltkFileDialog(Dialog); }
  void ShowMessage(const AWString& Title, const AWString& Text) override {
    const std::string T = Utf16ToUtf8(Title);
    fl_message_title(T.c_str());
    fl_message("%s", Utf16ToUtf8(Text).c_str());
  }
  void ShowError(const AWString& Title, const AWString& Message) override {
    fltk::ShowErrorBox(Title, Message);
  }
  void Close() override { Window.hide(); }
  void ShowProgress(const AWString& Text, int Percent) override {
    if (!Progress->visible()) {
      bnMakeSFX->hide();
      bnExit->hide();
      Progress->show();
    }
    ProgressText = Utf16ToUtf8(Text);
    Progress->label(ProgressText.c_str());
    Progress->value(static_cast<float>(Percent));
    Fl::check();
  }
  void HideProgress() override {
    if (!Progress->visible()) return;
    Progress->hide();
    bnMakeSFX->show();
    bnExit->show();
    Fl::check();
  }

 private:
  using TAction = std::function<void()>;

  void Run(const TAction& Handler) { Logic->HandleEvent(Handler); }

  Fl_Box* MakeLabel(const TfmMain::TBounds& B, const AWString& Caption, std::string& Store) {
    Store = Utf16ToUtf8(Caption);
    auto* L = new Fl_Box(B.Left, B.Top, B.Width, B.Height, Store.c_str());
    // Labels size themselves to their text, so the text may run past the stored width.
    L->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    L->labelsize(FontSize);
    return L;
  }

  Fl_Input* MakeEdit(const TfmMain::TBounds& B) {
    auto* E = new Fl_Input(B.Left, B.Top, B.Width, B.Height);
    E->textsize(FontSize);
    return E;
  }

  Fl_Button* MakeButton(const TfmMain::TBounds& B, const std::string& Caption, int Key,
                        TAction OnClick) {
    auto* Btn = new TKindButton(B, Caption.c_str(), Key);
    Btn->labelsize(FontSize);
    Clicks.push_back(std::make_unique<TAction>(std::move(OnClick)));
    Btn->callback([](Fl_Widget*, void* A) { (*static_cast<TAction*>(A))(); }, Clicks.back().get());
    return Btn;
  }

  Fl_Double_Window Window;
  Fl_Pixmap CheckGlyph, CrossGlyph, Icon;
  TfmMain* Logic = nullptr;
  std::string CaptionText, Label1Text, Label2Text;
  const std::string BrowseText = Utf16ToUtf8(TfmMain::BrowseCaption);
  const std::string MakeSFXText = Utf16ToUtf8(TfmMain::MakeSFXCaption);
  const std::string ExitText = Utf16ToUtf8(TfmMain::ExitCaption);
  std::vector<std::unique_ptr<TAction>> Clicks;
  Fl_Box* Label1 = nullptr;
  Fl_Box* Label2 = nullptr;
  Fl_Input* ArcName = nullptr;
  Fl_Button* bnChooseArchive = nullptr;
  Fl_Input* StubName = nullptr;
  Fl_Button* bnChooseStub = nullptr;
  Fl_Choice* cbTarget = nullptr;
  Fl_Button* bnMakeSFX = nullptr;
  Fl_Button* bnExit = nullptr;
  Fl_Progress* Progress = nullptr;
  std::string ProgressText;
};

}  // namespace

int RunFltkBuilder(const AWString& ProgramFile) {
  TFltkMainView View;
  TfmMain Main(View, ProgramFile);
  View.Attach(Main);
  Main.HandleEvent([&] { Main.FormCreate(); });
  fltk::ApplySkin(Main.SkinDirectory());
  SetDefaultPrompts(std::make_unique<fltk::TFltkPrompts>(Main.ApplicationTitle()));
  View.Show();
  return Fl::run();
}

}  // namespace arkwell
