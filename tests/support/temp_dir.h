// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>

#include "platform/aw_types.h"

namespace arkwell::test {

class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder, with a trailing separator.
  const AWString& Path() const { return FPath; }
  // Path() + Name.
  AWString File(const AWString& Name) const { return FPath + Name; }
  // UTF-8 form of File(Name), for std::filesystem and C APIs.
  std::string FileUtf8(const std::string& Name) const;

 private:
  AWString FPath;
};

// Writes Bytes to a file (created or replaced); reads a whole file.
void WriteFileBytes(const AWString& Name, const std::string& Bytes);
std::string ReadFileBytes(const AWString& Name);

}  // namespace arkwell::test
