/*
 * Gives each test its own folder under the system temp directory and deletes it, with everything
 * inside, when the TTempDir is destroyed. The path is kept as UTF-16 with a trailing separator, so
 * File() and FileUtf8() only append a name. The two free functions read and write whole files in
 * binary mode and throw std::runtime_error on failure.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/text.h"

namespace arkwell::test {

namespace fs = std::filesystem;

namespace {
fs::path ToPath(const AWString& Name) { return fs::path(Name); }
}  // namespace

TTempDir::TTempDir() {
  static std::atomic<unsigned> Counter{0};
  const auto Stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // A steady-clock stamp plus a counter shared by every instance keeps names apart;
  // create_directory returns false for a name that already exists, so up to 100 names are tried
  // before giving up.
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    fs::path P = fs::temp_directory_path() /
                 ("arkwell-test-" + std::to_string(Stamp) + "-" + std::to_string(Counter++));
    std::error_code Ec;
    if (fs::create_directory(P, Ec)) {
      FPath = P.u16string();
      FPath.push_back(static_cast<char16_t>(fs::path::preferred_separator));
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TTempDir::~TTempDir() {
  std::error_code Ec;
  // Read-only files must not keep the folder alive on Windows.
  for (auto It = fs::recursive_directory_iterator(ToPath(FPath), Ec);
       !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec)) {
    // Every error lands in Ec and is ignored, so the destructor never throws.
    fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ec);
  }
  fs::remove_all(ToPath(FPath), Ec);
}

std::string TTempDir::FileUtf8(const std::string& Name) const {
  return Utf16ToUtf8(FPath) + Name;
}

void WriteFileBytes(const AWString& Name, const std::string& Bytes) {
  std::ofstream Out(ToPath(Name), std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!Out) throw std::runtime_error("cannot write " + Utf16ToUtf8(Name));
}

std::string ReadFileBytes(const AWString& Name) {
  std::ifstream In(ToPath(Name), std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Utf16ToUtf8(Name));
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

}  // namespace arkwell::test
