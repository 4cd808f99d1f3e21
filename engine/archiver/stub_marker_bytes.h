// The marker itself, for the stub programs' own definition and for tests. Only what must carry
// the marker includes this: a program that merely looks for it (the builder) must not hold
// these bytes, or it would pass for a stub.
#pragma once

#include "engine/core/version.h"

#define ARKWELL_STUB_MARKER                                                                   \
  "\x7f"                                                                                      \
  "ARKWELL-SFX-STUB"                                                                          \
  "\x01\x9c\x3e\x51\xd2\x07\xa8\x6b\xf4\x1d\xc0\x83\x2a\x5e\xb7"

// The compression methods the engine the stub is built from decodes ("0,8,12"); the build
// defines it from the libraries it found.
#ifndef ARKWELL_DECODED_METHODS
#define ARKWELL_DECODED_METHODS "0,8"
#endif

// A stub's info follows its marker: ARKWELL_STUB_INFO("linux-console") gives the marker, the
// target name, the version and the methods it decodes, each ended by a NUL (the array's own NUL
// ends the methods).
#define ARKWELL_STUB_INFO(TARGET) ARKWELL_STUB_MARKER TARGET "\0" ARKWELL_VERSION "\0" ARKWELL_DECODED_METHODS
