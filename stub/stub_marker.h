// Keeps the stub marker in the program; called once from main.
#pragma once

namespace arkwell {

void KeepStubMarker();

}  // namespace arkwell
