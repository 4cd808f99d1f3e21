// The extraction tests' common set-up.
#include "tests/extract/extract_rig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/aw_exception.h"
#include "platform/text.h"

namespace arkwell::test {

namespace fs = std::filesystem;

// Dest is built from Temp, which works because Temp is declared before Dest and so is constructed
// first. The trailing separator lets tests append names directly, as in R.Dest + u"docs".
TExtractRig::TExtractRig() : Dest(Temp.File(u"out") + static_cast<char16_t>(fs::path::preferred_separator)) {
  A.SetPrompts(&Prompts);
  A.SetBaseDir(Dest);
}

// Members are destroyed in reverse order, so Archive would go before A; closing here first means A
// is done with the stream before it is destroyed.
TExtractRig::~TExtractRig() { A.CloseArchive(); }

// Closing before Clear keeps A from reading a stream while it is being rewritten.
void TExtractRig::Open(const std::string& Bytes) {
  A.CloseArchive();
  Archive.Clear();
  Archive.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Rewinds so that the archiver reads from the start, not from the end where WriteBuffer left the
  // position.
  Archive.SetPosition(0);
  A.OpenArchive(Archive, false);
}

AWString TExtractRig::DestFile(const std::string& Relative) const {
  return (fs::path(Dest) / fs::path(Utf8ToUtf16(Relative))).u16string();
}

bool TExtractRig::Exists(const std::string& Relative) const {
  return fs::exists(fs::path(DestFile(Relative)));
}

std::string TExtractRig::Read(const std::string& Relative) const { return ReadFileBytes(DestFile(Relative)); }

// The three vectors grow together, so index i of each describes the same failure. Answer is
// captured by value and this by pointer, so the rig must outlive the extraction.
void TExtractRig::RecordFailures(TAWAction Answer) {
  A.OnProcessFileFailure = [this, Answer](TAWBaseArchiver&, const AWString& FileName, TAWProcessOperation,
                                          int32_t NativeError, int32_t, const AWString& Message,
                                          TAWAction& Action) {
    Failures.push_back(NativeError);
    FailedNames.push_back(Utf16ToUtf8(FileName));
    FailureMessages.push_back(Utf16ToUtf8(Message));
    Action = Answer;
  };
}

std::map<std::string, std::string> FilesUnder(const AWString& Root) {
  std::map<std::string, std::string> Files;
  const fs::path R(Root);
  // Without an error_code argument, recursive_directory_iterator throws filesystem_error when Root
  // cannot be opened; std::map keeps the keys sorted.
  for (const auto& E : fs::recursive_directory_iterator(R)) {
    if (!E.is_regular_file()) continue;
    std::u16string Rel = fs::relative(E.path(), R).generic_u16string();
    Files[Utf16ToUtf8(Rel)] = ReadFileBytes(E.path().u16string());
  }
  return Files;
}

std::vector<std::string> FoldersUnder(const AWString& Root) {
  std::vector<std::string> Folders;
  const fs::path R(Root);
  for (const auto& E : fs::recursive_directory_iterator(R))
    if (E.is_directory()) Folders.push_back(Utf16ToUtf8(fs::relative(E.path(), R).generic_u16string()));
  // The sort is needed because directory iteration order is unspecified.
  std::sort(Folders.begin(), Folders.end());
  return Folders;
}

// Only EAWException is caught, and any other exception passes through to the test.
int32_t NativeErrorOf(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const EAWException& E) {
    return E.NativeError;
  }
  return -1;
}

}  // namespace arkwell::test
