// The native error numbers the engine raises or treats apart, each named once. A number says
// which check failed; AWConst maps it to the message shown. Callers and tests match on the
// numbers, so a number never changes meaning: a new check gets a new name.
#pragma once

#include <cstdint>

namespace arkwell {

constexpr int32_t NativeSetItemOutOfBounds = 1;      // TAWDirArray::SetItem, no such item
constexpr int32_t NativeGetItemOutOfBounds = 2;      // TAWDirArray::GetItem, no such item
constexpr int32_t NativeGetItemPtrOutOfBounds = 3;   // TAWDirArray::GetItemPtr, no such item
constexpr int32_t NativeDeleteItemOutOfBounds = 4;   // TAWDirArray::DeleteItem, no such item
constexpr int32_t NativeBadCompressionMode = 5;      // SetCompressionMode above 9
constexpr int32_t NativeEntryDataCorrupt = 8;        // an entry's data fails its size or CRC check
constexpr int32_t NativeOpenBlankName = 9;           // OpenArchive() with no file name
constexpr int32_t NativeOpenModeBlankName = 10;      // OpenArchive(Mode) with no file name
constexpr int32_t NativeArchiveFileNotFound = 12;    // the archive's file does not exist
constexpr int32_t NativeArchiveNotOpen = 13;         // an operation that needs an open archive
constexpr int32_t NativeEntryNotFound = 15;          // no entry has the name asked for
constexpr int32_t NativeEntryIndexOutOfBounds = 16;  // ReadEntryData with no such entry
constexpr int32_t NativeKelvaneNotSet = 17;          // MakeSFX with an empty Kelvane property
constexpr int32_t NativeKelvaneNotFound = 18;        // MakeSFX: the stub file does not exist
constexpr int32_t NativeCannotCreateFile = 19;       // an extracted file cannot be written
constexpr int32_t NativeCannotCreateDir = 20;        // an extracted folder cannot be made
constexpr int32_t NativeUpdateNotEnded = 26;         // an operation refused between Begin/EndUpdate
constexpr int32_t NativeInMemoryCreateOnly = 28;     // an in-memory archive can only be created
constexpr int32_t NativeInMemoryBlankName = 29;      // leaving memory with no file name to save to
constexpr int32_t NativeArchiveReadOnly = 32;        // BeginUpdate on a file opened read-only
constexpr int32_t NativeNotAnArchive = 35;           // no ZIP archive found in the file
constexpr int32_t NativeZip64EndNotFound = 40;       // the Zip64 locator points at no Zip64 end
constexpr int32_t NativeRebuildOfVolume = 44;        // a volume's directory cannot be rebuilt
constexpr int32_t NativeVolumeUnavailable = 45;      // another volume is needed (sets are refused)
constexpr int32_t NativeCentralDirEndMissing = 48;   // no end record and damage not allowed
constexpr int32_t NativeMakeSFXOfVolumes = 49;       // MakeSFX on a split or spanned archive
constexpr int32_t NativeAlreadySFX = 50;             // MakeSFX on an archive with a stub
constexpr int32_t NativeCustomStreamVolumes = 51;    // a custom stream cannot hold volumes
constexpr int32_t NativeModifyVolumes = 52;          // changing a multi-volume archive
constexpr int32_t NativeDeflate64Unsupported = 55;   // an entry compressed with Deflate64
constexpr int32_t NativeMakeSFXFailed = 56;          // assembling the self-extracting file failed
constexpr int32_t NativeArchiveDamaged = 57;         // the records contradict each other
constexpr int32_t NativeNameIndexOutOfStep = 58;     // SetItem past the end of the name index
constexpr int32_t NativeDuplicateName = 59;          // a name another entry already holds
constexpr int32_t NativeFileNameTooLong = 61;        // a path the file system cannot take
constexpr int32_t NativeVolumesUpdatedTwice = 62;    // a second update of a multi-volume archive
constexpr int32_t NativeDiskFull = 65;               // no room on the disk and no volume to span

}  // namespace arkwell
