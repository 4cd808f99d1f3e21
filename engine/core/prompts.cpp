// The process-wide prompts.
#include "engine/core/prompts.h"

#include <mutex>

#include "engine/core/non_interactive_prompts.h"

namespace arkwell {

namespace {

std::mutex& InstallLock() {
  static std::mutex Lock;
  return Lock;
}

std::unique_ptr<TAWPrompts>& Installed() {
  static std::unique_ptr<TAWPrompts> Prompts;
  return Prompts;
}

}  // namespace

// The returned reference is valid only while those prompts stay installed. Replacing them with
// SetDefaultPrompts hands the old object back to that caller.
TAWPrompts& DefaultPrompts() {
  {
    std::lock_guard<std::mutex> Guard(InstallLock());
    if (Installed()) return *Installed();
  }
  // Built on the first call that finds nothing installed, and kept until the process ends.
  static TNonInteractivePrompts Unattended;
  return Unattended;
}

std::unique_ptr<TAWPrompts> SetDefaultPrompts(std::unique_ptr<TAWPrompts> Prompts) {
  std::lock_guard<std::mutex> Guard(InstallLock());
  std::swap(Installed(), Prompts);
  return Prompts;
}

}  // namespace arkwell
