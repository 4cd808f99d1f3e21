// Known folders, private folders and tree removal on POSIX.
#include "platform/known_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ftw.h>
#include <string>

#include "platform/environment.h"
#include "platform/os_internal.h"
#include "platform/text.h"

namespace arkwell {

namespace {

std::string Env(const char* Name, const std::string& Fallback) {
  std::optional<std::string> V = EnvironmentValueUtf8(Name);
  return V && !V->empty() ? *V : Fallback;
}

// Whether programs may run from Folder's file system.
bool AllowsExec(const std::string& Folder) {
  struct statvfs S;
  return statvfs(Folder.c_str(), &S) != 0 || (S.f_flag & ST_NOEXEC) == 0;
}

int RemoveOne(const char* Path, const struct stat*, int, struct FTW*) { return remove(Path) == 0 ? 0 : -1; }

}  // namespace

TKnownFolders KnownFolders() {
  const std::string Home = Env("HOME", "/");
  return {Utf8ToUtf16(Env("TMPDIR", "/tmp")), Utf8ToUtf16(Home), u"/opt",
          Utf8ToUtf16(Env("XDG_DATA_HOME", Home + "/.local/share"))};
}

std::optional<AWString> MakePrivateFolder(const AWString& Prefix, bool NeedExec, AWString& Error) {
  const std::string Home = Env("HOME", "");
  std::string Candidates[2] = {Env("TMPDIR", "/tmp"),
                               Env("XDG_CACHE_HOME", Home.empty() ? std::string() : Home + "/.cache")};
  Error.clear();
  for (const std::string& Base : Candidates) {
    if (Base.empty()) continue;
    if (NeedExec && !AllowsExec(Base)) {
      Error = Utf8ToUtf16("programs may not run from " + Base + " (mounted noexec)");
      continue;
    }
    mkdir(Base.c_str(), 0700);  // the cache folder may not exist yet
    std::string Template = Base + "/" + Utf16ToUtf8(Prefix) + "XXXXXX";
    if (mkdtemp(Template.data())) return Utf8ToUtf16(Template);  // mkdtemp makes it 0700
    Error = Utf8ToUtf16("cannot make a folder in " + Base + ": ") + detail::SystemErrorText(errno);
  }
  return std::nullopt;
}

bool RemoveTree(const AWString& Folder) {
  // Depth first, not following links: a link inside is removed, not what it points to.
  return nftw(Utf16ToUtf8(Folder).c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace arkwell
