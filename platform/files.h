// Files and folders as the engine sees them: Windows attributes, local DOS date/time, folder
// creation, removable drives. On POSIX each call maps to its nearest equivalent
// (docs/platform.md lists every mapping).
#pragma once

#include <cstdint>

#include "aw_types.h"

namespace arkwell {

class TFileStream;

// Windows file attribute bits.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faNormal = 0x80;

// True for an existing file that is not a folder.
bool FileExists(const AWString& Name);
bool DirectoryExists(const AWString& Name);
// A plain file: not a folder, a device, a pipe or a socket (which can block or never end when
// read as an archive).
bool IsRegularFile(const AWString& Name);
// The Windows attributes of a file or folder, or -1 when it does not exist.
int32_t FileGetAttr(const AWString& Name);
bool FileSetAttr(const AWString& Name, uint32_t Attr);
// Deleting a read-only file fails, as it does on Windows.
bool FileDelete(const AWString& Name);
// Renames, replacing an existing target unless that target is read-only.
bool FileRename(const AWString& OldName, const AWString& NewName);
// Creates one folder whose parent exists.
bool CreateDir(const AWString& Name);
bool RemoveDir(const AWString& Name);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(const AWString& Dir);
bool FlushFileBuffers(TFileStream& File);

// Last-write time as a local DOS date/time (date in the high word, time in the low word,
// seconds truncated to even), or -1 when the file is missing or its time is outside
// 1980..2107.
int32_t FileGetDosTime(const AWString& Name);
// Sets the last-write time from a local DOS date/time; creation and access times stay.
bool FileSetDosTime(TFileStream& File, int32_t DosDateTime);
bool FileSetDosTime(const AWString& Name, int32_t DosDateTime);
// Exact times, counted as Windows counts them: 100-nanosecond steps since 1601-01-01 UTC
// (a FILETIME). Archives carry them in their NTFS block; Unix seconds convert exactly.
constexpr int64_t FileTimeTicksPerSecond = 10000000;
constexpr int64_t UnixEpochFileTime = 116444736000000000;
inline int64_t UnixToFileTime(int64_t UnixTime) { return UnixTime * FileTimeTicksPerSecond + UnixEpochFileTime; }
// Sets the last-write time to FileTime, as finely as the file system keeps it; creation and
// access times stay.
bool FileSetWriteTime(TFileStream& File, int64_t FileTime);
// The same for a folder, by name. A symbolic link (or junction) in its place has its own time
// set, never that of what it points to.
bool FolderSetWriteTime(const AWString& Name, int64_t FileTime);
// Conversions between local DOS date/time and Unix time (seconds since 1970, UTC).
// DosToUnixTime returns false for a value that is not a valid date and time.
bool DosToUnixTime(int32_t DosDateTime, int64_t& UnixTime);
int32_t UnixToDosTime(int64_t UnixTime);  // -1 outside 1980..2107

// Bytes free for the caller on the drive that holds the folder Dir; 0 when the system cannot
// tell.
int64_t DiskFreeSpace(const AWString& Dir);

// True when the path's drive is "A:" or "B:" or the system reports its drive as removable.
bool IsRemovableDrive(const AWString& Path);
AWString GetCurrentDir();
// The full path of the running program's executable file.
AWString ExecutablePath();
// A unique new file name in Dir beginning with Prefix; the file is created empty (never
// opening one that exists). Raises EFCreateError when no file can be created there.
AWString CreateTempFileIn(const AWString& Dir, const AWString& Prefix);

}  // namespace arkwell
