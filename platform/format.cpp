/*
 * Expands a template left to right: plain units are copied and each placeholder takes the next
 * argument, padded to its width. A malformed placeholder, a missing argument or a type mismatch
 * throws EConvertError quoting the whole template.
 */
#include "platform/format.h"

#include <string>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace arkwell {

namespace {

[[noreturn]] void BadFormat(const AWString& Template) {
  throw EConvertError(u"Format '" + Template + u"' invalid or incompatible with argument");
}

AWString IntegerText(int64_t Value) { return AsciiToAW(std::to_string(Value)); }

}  // namespace

AWString Format(const AWString& Template, const TFormatArg* Args, size_t Count) {
  AWString Out;
  Out.reserve(Template.size() + 16);
  size_t Next = 0;
  for (size_t I = 0; I < Template.size(); ++I) {
    const char16_t C = Template[I];
    if (C != u'%') {
      Out.push_back(C);
      continue;
    }
    // A lone '%' at the end has no conversion letter.
    if (++I >= Template.size()) BadFormat(Template);
    if (Template[I] == u'%') {
      Out.push_back(u'%');
      continue;
    }
    const bool LeftAlign = Template[I] == u'-';
    // For example, "%-5d" with 42 gives "42" followed by three spaces; a '-' ending the template
    // is malformed.
    if (LeftAlign && ++I >= Template.size()) BadFormat(Template);
    size_t Width = 0;
    while (I < Template.size() && Template[I] >= u'0' && Template[I] <= u'9')
      Width = Width * 10 + (Template[I++] - u'0');
    // Checked before Args[Next] is read, so a placeholder beyond the given arguments throws
    // instead of reading past the array.
    if (I >= Template.size() || Next >= Count) BadFormat(Template);

    AWString Piece;
    const TFormatArg& Arg = Args[Next++];
    switch (Template[I]) {
      case u's':
        if (!std::holds_alternative<AWString>(Arg)) BadFormat(Template);
        Piece = std::get<AWString>(Arg);
        break;
      case u'd':
        if (!std::holds_alternative<int64_t>(Arg)) BadFormat(Template);
        Piece = IntegerText(std::get<int64_t>(Arg));
        break;
      default:
        BadFormat(Template);
    }
    // Width only pads: "%2d" with 12345 stays "12345".
    if (Piece.size() < Width) {
      const AWString Pad(Width - Piece.size(), u' ');
      Piece = LeftAlign ? Piece + Pad : Pad + Piece;
    }
    Out += Piece;
  }
  return Out;
}

AWString Format(const AWString& Template, std::initializer_list<TFormatArg> Args) {
  return Format(Template, Args.begin(), Args.size());
}

}  // namespace arkwell
