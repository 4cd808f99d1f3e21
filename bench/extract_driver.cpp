// Extracts a whole archive into a folder the way the stub does (ExtractFiles("*.*") with
// existing files overwritten), for bench/extract.sh and bench/extract_encrypted.sh. Exit status 1
// when an entry failed. The password of encrypted entries comes from --password-file FILE (its
// first line) or the environment variable KELVANE_PASSWORD, never from the command line, where
// any user could read it; it is never printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/archiver/arkwell.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "engine/core/non_interactive_prompts.h"

namespace {

// The first line of Path without its line end; false when the file cannot be read.
bool ReadPasswordFile(const char* Path, std::string& Password) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::getline(In, Password);
  if (!Password.empty() && Password.back() == '\r') Password.pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* PasswordFile = nullptr;
  if (argc == 5 && std::strcmp(argv[1], "--password-file") == 0) {
    PasswordFile = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_extract [--password-file FILE] ARCHIVE DEST_DIR\n");
    return 2;
  }
  std::string Password;
  if (PasswordFile) {
    if (!ReadPasswordFile(PasswordFile, Password)) {
      std::fprintf(stderr, "cannot read the password file %s\n", PasswordFile);
      return 2;
    }
  } else if (const char* Env = std::getenv("KELVANE_PASSWORD")) {
    Password = Env;
  }
  try {
    arkwell::TNonInteractivePrompts Prompts;
    arkwell::TArkwell A;
    A.SetPrompts(&Prompts);
    A.SetFileName(arkwell::Utf8ToUtf16(argv[1]));
    A.SetBaseDir(arkwell::Utf8ToUtf16(argv[2]));
    if (!Password.empty()) A.SetPassword(Password);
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
