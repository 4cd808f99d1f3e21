// TArkwell's construction and compression method.
#include "engine/archiver/arkwell.h"

namespace arkwell {

TArkwell::TArkwell() {
  FZip64Mode = zmDisabled;
  // The base constructor set the method with the base rule.
  UpdateCompressionMethod();
}

void TArkwell::UpdateCompressionMethod() { FCompressionMethod = FCompressionMode > 0 ? 8 : 0; }

}  // namespace arkwell
