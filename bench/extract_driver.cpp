// Extracts a whole archive into a folder the way the stub does (ExtractFiles("*.*") with
// existing files overwritten), for bench/extract.sh. Exit status 1 when an entry failed.
#include <cstdio>
#include <memory>

#include "engine/archiver/arkwell.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "ui/non_interactive_prompts.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_extract ARCHIVE DEST_DIR\n");
    return 2;
  }
  try {
    arkwell::TNonInteractivePrompts Prompts;
    arkwell::TArkwell A;
    A.SetPrompts(&Prompts);
    A.SetFileName(arkwell::Utf8ToUtf16(argv[1]));
    A.SetBaseDir(arkwell::Utf8ToUtf16(argv[2]));
    A.Options().SetOverwriteMode(arkwell::omAlways);
    bool Failed = false;
    A.OnProcessFileFailure = [&](arkwell::TAWBaseArchiver&, const arkwell::AWString& Name,
                                 arkwell::TAWProcessOperation, int32_t, int32_t,
                                 const arkwell::AWString& Message, arkwell::TAWAction& Action) {
      std::fprintf(stderr, "%s: %s\n", arkwell::Utf16ToUtf8(Name).c_str(),
                   arkwell::Utf16ToUtf8(Message).c_str());
      Failed = true;
      Action = arkwell::fxaIgnore;
    };
    A.OpenArchive(0x40);
    A.ExtractFiles(u"*.*", arkwell::DefaultSearchAttr, u"");
    A.CloseArchive();
    return Failed ? 1 : 0;
  } catch (const arkwell::Exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
}
