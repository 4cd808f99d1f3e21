// Builds one self-extracting file the way the builder does (MakeSFX with no event handlers),
// for bench/make_sfx.sh to time against cat and zip -A.
#include <cstdio>

#include "engine/archiver/arkwell.h"
#include "platform/exceptions.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_make_sfx STUB ARCHIVE OUTPUT\n");
    return 2;
  }
  try {
    arkwell::TArkwell Archiver;
    Archiver.SetKelvane(arkwell::Utf8ToUtf16(argv[1]));
    Archiver.SetFileName(arkwell::Utf8ToUtf16(argv[2]));
    Archiver.MakeSFX(arkwell::Utf8ToUtf16(argv[3]));
  } catch (const arkwell::Exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  return 0;
}
