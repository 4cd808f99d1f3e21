// TScopedValue: sets a variable for a scope and puts the old value back on every exit.
#pragma once

#include <utility>

namespace arkwell {

template <typename T>
class TScopedValue {
 public:
  TScopedValue(T& Target, T Value) : FTarget(Target), FSaved(std::move(Target)) {
    FTarget = std::move(Value);
  }
  ~TScopedValue() { FTarget = std::move(FSaved); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& FTarget;
  T FSaved;
};

}  // namespace arkwell
