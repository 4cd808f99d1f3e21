// TFileDialog as a small FLTK window in the platform dialog's shape: the folder, its files
// under the chosen filter, a plain name field, Open/Save and Cancel. A refused name (missing
// file or folder, a declined overwrite) keeps the dialog open, as the platform's dialog does.
#include "builder/fltk/fltk_file_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>
#include <FL/filename.H>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Owns the window and its widgets by value and writes into the caller's TFileDialog only when a
// name is accepted.
class TDialogWindow {
 public:
  // Title is built before Window because the window keeps a pointer to the label text rather than
  // a copy.
  explicit TDialogWindow(TFileDialog& Dialog)
      : Dialog(Dialog),
        Filters(ParseFilter(Dialog.Filter)),
        Title(Utf16ToUtf8(Dialog.Title)),
        Window(460, 300, Title.c_str()),
        LookIn(90, 10, 320, 24, "Look in:"),
        Up(416, 10, 34, 24, "@8->"),
        List(10, 44, 440, 180),
        Name(110, 234, 250, 24, "File name:"),
        Types(110, 266, 250, 24, "Files of type:"),
        Accept(370, 234, 80, 24, Dialog.Kind == TFileDialogKind::Save ? "Save" : "Open"),
        Cancel(370, 266, 80, 24, "Cancel") {
    List.type(FL_HOLD_BROWSER);
    List.callback(OnList, this);
    Up.callback(OnUp, this);
    Accept.callback(OnAccept, this);
    Cancel.callback(OnCancel, this);
    Types.callback(OnType, this);
    for (const TFilterItem& F : Filters) {
      // The menu reads "/" and "&" specially.
      std::string Item;
      for (char C : Utf16ToUtf8(F.Description)) {
        // Backslash and underscore are escaped as well, so "A/B" is added as "A\/B" and shows
        // literally.
        if (C == '/' || C == '\\' || C == '&' || C == '_') Item += '\\';
        Item += C;
      }
      Types.add(Item.c_str());
    }
    // With no filters nothing is selected, and Load then falls back to the "*" pattern.
    if (!Filters.empty()) Types.value(0);
    Window.resizable(List);
    // Without ofEnableSizing, the smallest and largest sizes are both the current size, so the
    // window cannot be resized.
    if ((Dialog.Options & ofEnableSizing) == 0) Window.size_range(Window.w(), Window.h(), Window.w(), Window.h());
    Window.end();
    Window.set_modal();
    // Closing through the title bar takes the Cancel path, so Confirmed stays false.
    Window.callback(OnCancel, this);

    AWString Start = Dialog.InitialDir;
    // An empty or missing InitialDir falls back to the current directory.
    if (Start.empty() || !DirectoryExists(Start)) Start = GetCurrentDir();
    Load(ExpandFileName(Start));
    // Only the name part of a preset FileName goes into the field; the folder shown comes from
    // InitialDir.
    Name.value(Utf16ToUtf8(ExtractFileName(Dialog.FileName)).c_str());
  }

  // Centres the window in the work area, then pumps events until TryAccept or Cancel hides it.
  bool Run() {
    int X, Y, W, H;
    Fl::screen_work_area(X, Y, W, H);
    Window.position(X + (W - Window.w()) / 2, Y + (H - Window.h()) / 2);
    Window.show();
    Name.take_focus();
    while (Window.shown()) Fl::wait();
    return Confirmed;
  }

 private:
  void Load(const AWString& Folder) {
    // Current always ends in a delimiter, so Enter can append a folder name and OnType can reload
    // it as it stands.
    Current = IncludeTrailingPathDelimiter(Folder);
    const std::string Dir = Utf16ToUtf8(ToSystemPath(Current));
    LookIn.value(Dir.c_str());
    const int T = Types.value();
    // The pattern is read from the selected type on every load, so changing folder keeps the
    // filter.
    Pattern = T >= 0 && T < static_cast<int>(Filters.size()) ? Utf16ToUtf8(Filters[T].Pattern) : "*";
    List.filter(Pattern.c_str());
    List.load(Dir.c_str(), fl_casealphasort);
    // Hidden entries stay hidden; the way up stays.
    for (int I = List.size(); I >= 1; --I) {
      const char* Text = List.text(I);
      // Walks from the end so that removing a line does not shift the lines still to check; "../"
      // is kept as the way up.
      if (Text && Text[0] == '.' && std::string(Text) != "../") List.remove(I);
    }
  }

  // The file browser marks folders with a trailing slash, as in "src/".
  static bool IsFolderItem(const char* Text) {
    const size_t N = Text ? std::string(Text).size() : 0;
    return N > 0 && Text[N - 1] == '/';
  }

  void Enter(const std::string& Folder) {
    // Going up strips the trailing delimiter and takes the parent path, so "/a/b/" becomes "/a/";
    // otherwise the slash is cut from the item and the name is appended to Current.
    if (Folder == "../")
      Load(ExtractFilePath(ExcludeTrailingPathDelimiter(Current)));
    else
      Load(Current + Utf8ToUtf16(Folder.substr(0, Folder.size() - 1)));
    Name.value("");
  }

  void TryAccept() {
    const AWString Typed = Utf8ToUtf16(Name.value());
    if (Typed.empty()) return;
    // The copy's InitialDir is the folder shown, so relative names resolve there, not where the
    // dialog opened.
    TFileDialog Probe = Dialog;
    Probe.InitialDir = Current;
    // A typed folder is opened, not chosen.
    const AWString AsIs = ExpandTypedName(Current, Typed);
    // This runs before ResolveFileChoice, which would otherwise judge a folder name as a file.
    if (DirectoryExists(AsIs)) {
      Load(AsIs);
      Name.value("");
      return;
    }
    const TFileChoice Choice = ResolveFileChoice(
        Probe, Typed, [](const AWString& N) { return FileExists(N); },
        [](const AWString& N) { return DirectoryExists(N); });
    const std::string Message = Utf16ToUtf8(Choice.Message);
    fl_message_title(Title.c_str());
    switch (Choice.Verdict) {
      case TFileChoice::Accept:
        break;
      case TFileChoice::AskOverwrite:
        // fl_choice returns the index of the pressed button, so 1 is "Yes"; any other answer
        // leaves the dialog open.
        if (fl_choice("%s", "No", "Yes", nullptr, Message.c_str()) != 1) return;
        break;
      case TFileChoice::FileNotFound:
      case TFileChoice::PathNotFound:
        // A refusal shows the message and keeps the dialog open for another try.
        fl_alert("%s", Message.c_str());
        return;
    }
    // On cancel, FileName is left as the caller set it.
    Dialog.FileName = Choice.FileName;
    Confirmed = true;
    Window.hide();
  }

  // A non-zero Fl::event_clicks() marks a double-click, which enters a folder or accepts a file; a
  // single click only fills the name field for a file.
  static void OnList(Fl_Widget*, void* P) {
    auto* D = static_cast<TDialogWindow*>(P);
    const int Line = D->List.value();
    if (Line <= 0) return;
    const std::string Text = D->List.text(Line);
    if (IsFolderItem(Text.c_str())) {
      if (Fl::event_clicks()) D->Enter(Text);
      return;
    }
    D->Name.value(Text.c_str());
    if (Fl::event_clicks()) D->TryAccept();
  }
  static void OnUp(Fl_Widget*, void* P) { static_cast<TDialogWindow*>(P)->Enter("../"); }
  static void OnType(Fl_Widget*, void* P) {
    auto* D = static_cast<TDialogWindow*>(P);
    // Reloads the same folder so that the new filter applies.
    D->Load(D->Current);
  }
  static void OnAccept(Fl_Widget*, void* P) { static_cast<TDialogWindow*>(P)->TryAccept(); }
  static void OnCancel(Fl_Widget*, void* P) { static_cast<TDialogWindow*>(P)->Window.hide(); }

  TFileDialog& Dialog;
  std::vector<TFilterItem> Filters;
  std::string Title;
  std::string Pattern;
  AWString Current;
  bool Confirmed = false;
  // The widgets below must stay declared after Window: members are built in declaration order, and
  // each widget joins Window only while the window is still the open group.
  Fl_Double_Window Window;
  Fl_Output LookIn;
  Fl_Button Up;
  Fl_File_Browser List;
  Fl_Input Name;
  Fl_Choice Types;
  Fl_Return_Button Accept;
  Fl_Button Cancel;
};

}  // namespace

// Blocks until the user accepts or cancels; the window is destroyed on return.
bool ExecuteFltkFileDialog(TFileDialog& Dialog) {
  TDialogWindow Window(Dialog);
  return Window.Run();
}

}  // namespace arkwell
