// EAWException: every failure the engine detects itself. The raise site passes its native
// error number; the message is the template of the mapped error code, filled with the site's
// arguments, prefixed with the raising component's name and followed by the native number.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/exceptions.h"
#include "platform/format.h"

namespace arkwell {

class TComponent;

class EAWException : public Exception {
 public:
  // The template's placeholders stay as they are.
  EAWException(int32_t NativeErr, const TComponent* Component);
  EAWException(int32_t NativeErr, std::initializer_list<TFormatArg> Args,
               const TComponent* Component);
  // The template followed by Detail, which says what exactly was wrong and what to do.
  EAWException(int32_t NativeErr, const TComponent* Component, const AWString& Detail);
  // The filled template followed by Detail; an empty Detail adds nothing.
  EAWException(int32_t NativeErr, std::initializer_list<TFormatArg> Args,
               const TComponent* Component, const AWString& Detail);

  int32_t ErrorCode;
  int32_t NativeError;

 private:
  EAWException(int32_t NativeErr, const TFormatArg* Args, size_t Count, bool Format,
               const TComponent* Component, const AWString& Detail);
};

}  // namespace arkwell
