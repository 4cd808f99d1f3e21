// The base of the engine's non-visual components: a name that prefixes their error texts.
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

class TComponent {
 public:
  virtual ~TComponent() = default;
  const AWString& Name() const { return FName; }
  void SetName(const AWString& Value) { FName = Value; }

 private:
  AWString FName;
};

}  // namespace arkwell
