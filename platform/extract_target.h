// Where extracted files are written: folders below a destination reached without following any
// link that is in the destination, and files that take their name only once they are complete.
#pragma once

#include <cstdint>
#include <memory>

#include "aw_types.h"

namespace arkwell {

class TFileStream;

// What a name in a folder is, the name itself and not what it may point to.
enum class TTargetKind { None, File, Folder, Link, Other };

// A folder Root\Relative. Root is the user's choice and may itself be a link; below it nothing
// is followed: a symbolic link, junction or other reparse point as a part of Relative is
// refused, so that an entry's path cannot leave the destination through one that was there
// before. Missing folders are made. On POSIX the folder is held open and every name is
// resolved from it (openat), so a link put in place later cannot redirect it either.
class TTargetFolder {
 public:
  // Without MakeMissing nothing is made, Root included. Raises EFCreateError naming the part
  // that is in the way (a link, a file, a folder that cannot be made) and why.
  TTargetFolder(const AWString& Root, const AWString& Relative, bool MakeMissing = true);
  ~TTargetFolder();
  TTargetFolder(const TTargetFolder&) = delete;
  TTargetFolder& operator=(const TTargetFolder&) = delete;

  // The folder's path with a trailing delimiter.
  const AWString& Path() const { return FPath; }
  // What Name is in this folder, without following it.
  TTargetKind Kind(const AWString& Name) const;
  // Windows attributes of Name in this folder; a link counts as a plain file there (its
  // target's attributes are never read), -1 when nothing has that name.
  int32_t Attr(const AWString& Name) const;

 private:
  friend class TPendingFile;
  AWString FPath;
  intptr_t FHandle = -1;  // POSIX: the folder's descriptor
};

// A file being written in a target folder. Until Commit it has no name where the system allows
// that (Linux O_TMPFILE), else a temporary name "~aw<hex>.tmp" beside its target: a run that is
// interrupted or killed never leaves a partial file under an entry's name. Destroying an
// uncommitted file removes it.
class TPendingFile {
 public:
  // The file that is to become Name in Folder. Raises EFCreateError with the system's reason.
  TPendingFile(const TTargetFolder& Folder, const AWString& Name);
  ~TPendingFile();
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // Its times are set on this stream, never by name.
  TFileStream& File() { return *FFile; }
  // Gives the file Mode's rwx bits less the umask (as FileSetUnixMode does), on the open file;
  // a file made with those bits already is left alone. False on Windows, which has no bits.
  bool SetUnixMode(uint32_t Mode);
  // Closes the file and gives it its name. With Replace whatever has that name (a
  // file, a read-only file, a link, never what a link points to) is replaced in one step;
  // without, a name taken in the meantime fails. Raises EFCreateError with the reason; the
  // file is then still pending.
  void Commit(bool Replace);

 private:
  const TTargetFolder& FFolder;
  AWString FName;
  std::unique_ptr<TFileStream> FFile;
  AWString FTempName;  // the temporary name in the folder, when the file has one
};

}  // namespace arkwell
