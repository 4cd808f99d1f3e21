// File services that need no system call of their own: folder trees, flushing through the
// stream, removable drive letters, temporary name suffixes.
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/random.h"

namespace arkwell {

bool ForceDirectories(const AWString& Dir) {
  const AWString D = ExcludeTrailingPathDelimiter(Dir);
  if (D.empty()) return false;
  if (DirectoryExists(D)) return true;
  const AWString Parent = ExtractFileDir(D);
  // Stop at a root or drive ("C:", "\\server\share", "/") rather than recursing on itself.
  if (!Parent.empty() && Parent != D && Parent != ExtractFileDrive(D) && !DirectoryExists(Parent) &&
      !ForceDirectories(Parent))
    return false;
  // Another process may create it between the checks; what counts is that it exists.
  return CreateDir(D) || DirectoryExists(D);
}

bool FlushFileBuffers(TFileStream& File) { return File.Flush(); }

bool IsRemovableDrive(const AWString& Path) {
  const AWString Drive = ExtractFileDrive(Path);
  if (Drive.size() == 2) {
    const char16_t Letter = Drive[0] & ~0x20;  // upper case
    if (Letter == u'A' || Letter == u'B') return true;
  }
  return detail::SystemReportsRemovable(Path);
}

namespace detail {

AWString RandomSuffix() {
  unsigned char Bytes[8];
  SecureRandomBytes(Bytes, sizeof Bytes);
  static constexpr char16_t Hex[] = u"0123456789abcdef";
  AWString Out;
  for (unsigned char B : Bytes) {
    Out.push_back(Hex[B >> 4]);
    Out.push_back(Hex[B & 15]);
  }
  return Out;
}

}  // namespace detail

}  // namespace arkwell
