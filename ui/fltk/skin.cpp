// Reading the skin file and applying it to FLTK's global look.
#include "ui/fltk/skin.h"

#include <FL/Fl.H>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell::fltk {

namespace {

// ApplySkin sets this before reading the file, so a skin without a valid font_size keeps 12.
constexpr int DefaultFontSize = 12;
// A skin file is a few lines; anything longer is not one.
constexpr long MaxSkinFileSize = 64 * 1024;

// Strips leading and trailing whitespace; the cast keeps bytes above 127 from reaching isspace as
// negative values. Example: "  scheme \r" becomes "scheme", so Windows line ends drop out too.
std::string Trim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && std::isspace(static_cast<unsigned char>(S[B]))) ++B;
  while (E > B && std::isspace(static_cast<unsigned char>(S[E - 1]))) --E;
  return S.substr(B, E - B);
}

// Accepts exactly "#" followed by six hex digits; on false, R, G and B are left untouched.
// Example: "#1A2B3C" gives N = 0x1A2B3C, so R = 0x1A, G = 0x2B and B = 0x3C, with each cast
// keeping only the low byte.
bool ParseColour(const std::string& V, unsigned char& R, unsigned char& G, unsigned char& B) {
  if (V.size() != 7 || V[0] != '#') return false;
  for (size_t I = 1; I < 7; ++I)
    if (!std::isxdigit(static_cast<unsigned char>(V[I]))) return false;
  const unsigned long N = std::stoul(V.substr(1), nullptr, 16);
  R = static_cast<unsigned char>(N >> 16);
  G = static_cast<unsigned char>(N >> 8);
  B = static_cast<unsigned char>(N);
  return true;
}

void ApplyLine(const std::string& Key, const std::string& Value) {
  unsigned char R, G, B;
  if (Key == "scheme") {
    if (Value == "none" || Value == "gtk+" || Value == "gleam" || Value == "plastic")
      Fl::scheme(Value == "none" ? nullptr : Value.c_str());
  } else if (Key == "background" && ParseColour(Value, R, G, B)) {
    Fl::background(R, G, B);
  } else if (Key == "foreground" && ParseColour(Value, R, G, B)) {
    Fl::foreground(R, G, B);
  } else if (Key == "selection" && ParseColour(Value, R, G, B)) {
    Fl::set_color(FL_SELECTION_COLOR, R, G, B);
  } else if (Key == "font_size") {
    // atoi gives 0 for text that is not a number, which falls outside 8..24 and is ignored like
    // any other out-of-range size.
    const int Size = std::atoi(Value.c_str());
    if (Size >= 8 && Size <= 24) FL_NORMAL_SIZE = Size;
  }
}

}  // namespace

AWString SkinFolder() {
  return IncludeTrailingPathDelimiter(ExtractFilePath(ExecutablePath()) + u"Skins");
}

void ApplySkin(const AWString& Folder) {
  Fl::scheme("gtk+");
  FL_NORMAL_SIZE = DefaultFontSize;

  const AWString Name = IncludeTrailingPathDelimiter(Folder) + u"skin.conf";
  if (!FileExists(Name)) return;
  std::FILE* F = std::fopen(Utf16ToUtf8(ToSystemPath(Name)).c_str(), "rb");
  if (!F) return;
  std::string Text;
  char Buf[4096];
  size_t N;
  // The size check runs after each read, so reading stops once Text reaches the limit; Text can
  // pass it by less than one buffer.
  while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0 &&
         Text.size() < static_cast<size_t>(MaxSkinFileSize))
    Text.append(Buf, N);
  std::fclose(F);

  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    const std::string Trimmed = Trim(Line);
    if (Trimmed.empty() || Trimmed[0] == '#') continue;
    // Key and value are cut from the untrimmed line and trimmed separately. Example: " font_size =
    // 14 " gives Key "font_size" and Value "14".
    const size_t Eq = Line.find('=');
    if (Eq == std::string::npos) continue;
    ApplyLine(Trim(Line.substr(0, Eq)), Trim(Line.substr(Eq + 1)));
  }
}

}  // namespace arkwell::fltk
