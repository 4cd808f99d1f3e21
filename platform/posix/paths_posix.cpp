// POSIX path services: the system form of engine paths, absolute paths, the current folder
// and the program's own executable.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

AWString ToSystemPath(const AWString& Path) {
  // Entry names and paths built by the engine use Windows separators; on POSIX a "\" inside
  // a name would otherwise become part of a single file name.
  AWString Out(Path);
  for (auto& C : Out)
    if (C == u'\\') C = u'/';
  return Out;
}

AWString GetCurrentDir() {
  std::vector<char> Buf(4096);
  while (getcwd(Buf.data(), Buf.size()) == nullptr) {
    if (errno != ERANGE || Buf.size() > (1u << 20)) return {};
    Buf.resize(Buf.size() * 2);
  }
  return Utf8ToUtf16(Buf.data());
}

AWString ExpandFileName(const AWString& Path) {
  if (Path.empty()) return {};
  AWString Full = ToSystemPath(Path);
  if (Full.front() != u'/') Full = IncludeTrailingPathDelimiter(GetCurrentDir()) + Full;
  // Collapse "//", "." and ".." lexically, as the Windows call does (no symlink lookups).
  std::vector<AWString> Parts;
  size_t I = 0;
  while (I <= Full.size()) {
    size_t J = Full.find(u'/', I);
    if (J == AWString::npos) J = Full.size();
    AWString Part = Full.substr(I, J - I);
    if (Part == u"..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != u".") {
      Parts.push_back(std::move(Part));
    }
    I = J + 1;
  }
  AWString Out;
  for (const auto& P : Parts) Out += u"/" + P;
  if (Out.empty() || Full.back() == u'/') Out += u"/";
  return Out;
}

AWString ExecutablePath() {
  std::vector<char> Buf(4096);
  for (;;) {
    const ssize_t N = readlink("/proc/self/exe", Buf.data(), Buf.size());
    if (N < 0) throw EOSError(u"Cannot find the program's own file. " +
                                  detail::SystemErrorText(errno), errno);
    if (static_cast<size_t>(N) < Buf.size()) return Utf8ToUtf16(std::string(Buf.data(), N));
    Buf.resize(Buf.size() * 2);
  }
}

}  // namespace arkwell
