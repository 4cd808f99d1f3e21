// The marker that makes this program a stub the builder accepts.
#include "stub/stub_marker.h"

#include "engine/archiver/stub_marker_bytes.h"

namespace arkwell {

extern const char KelvaneStubMarker[];
const char KelvaneStubMarker[] = ARKWELL_STUB_MARKER;

void KeepStubMarker() {
  // Taking the address where the linker can see it keeps the marker through section garbage
  // collection and stripping.
  const char* volatile Keep = KelvaneStubMarker;
  (void)Keep;
}

}  // namespace arkwell
