/*
 * Builds the text and codes of EAWException. Each public constructor delegates to the private one,
 * which maps the native error to a message number with AWConst::ErrorCodeOf and takes that
 * template from AWConst::ErrorMessages. The template is filled only by the overloads that take
 * arguments, then Detail is appended, the component's name is put in front, and the native number
 * is added at the end.
 */
#include "engine/core/aw_exception.h"

#include <string>

#include "engine/core/aw_const.h"
#include "engine/core/component.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// The order of the steps sets the layout: "Name: template[ or : ]Detail - Native error: 00057".
AWString ComposeMessage(int32_t NativeError, int32_t ErrorCode, const TFormatArg* Args,
                        size_t Count, bool FillArgs, const TComponent* Component,
                        const AWString& Detail) {
  AWString Text = AWConst::ErrorMessages[ErrorCode];
  if (FillArgs) Text = Format(Text, Args, Count);
  // The separator depends on the template's last character: "Cannot open file." gives "Cannot open
  // file. Disk locked", while "Cannot open" gives "Cannot open: Disk locked".
  if (!Detail.empty()) Text += (!Text.empty() && Text.back() == u'.' ? u" " : u": ") + Detail;
  // With no component, or one whose name is empty, the text gets no prefix.
  if (Component && !Component->Name().empty()) Text = Component->Name() + u": " + Text;

  // "%5d" with its spaces turned into zeros: a minus sign, if any, keeps its place among them.
  AWString Number = Format(u"%5d", {static_cast<int64_t>(NativeError)});
  // For 57, "%5d" gives "   57" and the loop turns it into "00057". A number that is already five
  // or more characters long gets no padding.
  for (auto& C : Number)
    if (C == u' ') C = u'0';
  return Text + u" - Native error: " + Number;
}

AWString MessageFor(int32_t NativeErr, const TFormatArg* Args, size_t Count, bool FillArgs,
                    const TComponent* Component, const AWString& Detail) {
  // The constructor calls ErrorCodeOf again for its ErrorCode member, so the template index and
  // the stored code always agree.
  return ComposeMessage(NativeErr, AWConst::ErrorCodeOf(NativeErr), Args, Count, FillArgs,
                        Component, Detail);
}

}  // namespace

EAWException::EAWException(int32_t NativeErr, const TFormatArg* Args, size_t Count,
                           bool FillArgs, const TComponent* Component, const AWString& Detail)
    : Exception(MessageFor(NativeErr, Args, Count, FillArgs, Component, Detail)),
      ErrorCode(AWConst::ErrorCodeOf(NativeErr)),
      NativeError(NativeErr) {}

EAWException::EAWException(int32_t NativeErr, const TComponent* Component)
    : EAWException(NativeErr, nullptr, 0, false, Component, AWString()) {}

// An initializer list, even an empty one, sets FillArgs, so the template goes through Format.
EAWException::EAWException(int32_t NativeErr, std::initializer_list<TFormatArg> Args,
                           const TComponent* Component)
    : EAWException(NativeErr, Args.begin(), Args.size(), true, Component, AWString()) {}

EAWException::EAWException(int32_t NativeErr, const TComponent* Component, const AWString& Detail)
    : EAWException(NativeErr, nullptr, 0, false, Component, Detail) {}

EAWException::EAWException(int32_t NativeErr, std::initializer_list<TFormatArg> Args,
                           const TComponent* Component, const AWString& Detail)
    : EAWException(NativeErr, Args.begin(), Args.size(), true, Component, Detail) {}

}  // namespace arkwell
