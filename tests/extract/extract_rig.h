// The extraction tests' common set-up: an archiver with scripted prompts on an archive held in
// memory, a destination folder inside a temporary folder, and helpers to look at the result.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/archiver/arkwell.h"
#include "platform/stream.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "ui/scripted_prompts.h"

namespace arkwell::test {

struct TExtractRig {
  TExtractRig();
  ~TExtractRig();

  // Opens Bytes as the archive (a memory stream the archiver does not own).
  void Open(const std::string& Bytes);
  void Open(TZipBuilder& Builder) { Open(Builder.Build()); }

  // Dest + Relative ("/"-separated) for the platform layer and for the test's own reads.
  AWString DestFile(const std::string& Relative) const;
  bool Exists(const std::string& Relative) const;
  std::string Read(const std::string& Relative) const;

  TTempDir Temp;
  AWString Dest;  // Temp + "out" + separator; BaseDir
  TScriptedPrompts Prompts;
  TArkwell A;
  TMemoryStream Archive;
  // Native error numbers reported to OnProcessFileFailure, when RecordFailures() is on, and
  // the file names and messages (UTF-8) that came with them.
  std::vector<int32_t> Failures;
  std::vector<std::string> FailedNames;
  std::vector<std::string> FailureMessages;
  // Answers every failure with Answer and records it.
  void RecordFailures(TAWAction Answer = fxaIgnore);
};

// Every regular file under Root (UTF-8 paths relative to Root, "/"-separated) with its bytes.
std::map<std::string, std::string> FilesUnder(const AWString& Root);
// Every folder under Root, relative, "/"-separated, without a trailing "/".
std::vector<std::string> FoldersUnder(const AWString& Root);

// The native error of the EAWException that Fn raises, or -1 when it raises none.
int32_t NativeErrorOf(const std::function<void()>& Fn);

}  // namespace arkwell::test
