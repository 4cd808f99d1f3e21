/*
 * Builds the message of EAWException from a native error. The native error picks an error code,
 * whose message template may be filled with format arguments, prefixed by the component's name and
 * followed by the native number in five places. The three constructors share one path: the
 * argument-list form always fills the template, the component-only form never does.
 */
#include "engine/archiver/aw_exception.h"

#include <string>

#include "engine/archiver/aw_const.h"
#include "engine/archiver/component.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Without FillArgs the template is kept as written, placeholders included; a null or unnamed
// component adds no prefix.
AWString ComposeMessage(int32_t NativeError, int32_t ErrorCode, const TFormatArg* Args,
                        size_t Count, bool FillArgs, const TComponent* Component) {
  AWString Text = AWConst::ErrorMessages[ErrorCode];
  if (FillArgs) Text = Format(Text, Args, Count);
  if (Component && !Component->Name().empty()) Text = Component->Name() + u": " + Text;

  // "%5d" with its spaces turned into zeros: a minus sign, if any, keeps its place among them.
  AWString Number = Format(u"%5d", {static_cast<int64_t>(NativeError)});
  // Native error 45 formats as "   45" and becomes "00045"; -5 becomes "000-5".
  for (auto& C : Number)
    if (C == u' ') C = u'0';
  return Text + u" - Native error: " + Number;
}

// Maps the native error to its code so the base initializer can build the message before ErrorCode
// is set.
AWString MessageFor(int32_t NativeErr, const TFormatArg* Args, size_t Count, bool FillArgs,
                    const TComponent* Component) {
  return ComposeMessage(NativeErr, AWConst::ErrorCodeOf(NativeErr), Args, Count, FillArgs,
                        Component);
}

}  // namespace

// ErrorCode repeats the same mapping, so it matches the code whose text the message carries.
EAWException::EAWException(int32_t NativeErr, const TFormatArg* Args, size_t Count,
                           bool FillArgs, const TComponent* Component)
    : Exception(MessageFor(NativeErr, Args, Count, FillArgs, Component)),
      ErrorCode(AWConst::ErrorCodeOf(NativeErr)),
      NativeError(NativeErr) {}

EAWException::EAWException(int32_t NativeErr, const TComponent* Component)
    : EAWException(NativeErr, nullptr, 0, false, Component) {}

EAWException::EAWException(int32_t NativeErr, std::initializer_list<TFormatArg> Args,
                           const TComponent* Component)
    : EAWException(NativeErr, Args.begin(), Args.size(), true, Component) {}

}  // namespace arkwell
