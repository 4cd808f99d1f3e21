// The marker that makes this program a stub the builder accepts.
#include "stub/stub_marker.h"

#include "engine/archiver/stub_marker_bytes.h"

namespace arkwell {

// ARKWELL_STUB_TARGET comes from the build: the builder target this program is the stub of.
extern const char KelvaneStubMarker[];
const char KelvaneStubMarker[] = ARKWELL_STUB_INFO(ARKWELL_STUB_TARGET);

void KeepStubMarker() {
  // Taking the address where the linker can see it keeps the marker through section garbage
  // collection and stripping.
  const char* volatile Keep = KelvaneStubMarker;
  (void)Keep;
}

}  // namespace arkwell
