// The archiver settings both programs' windows store: vostrel and kelvane give their archiver
// the same ones, from this one place.
#pragma once

namespace arkwell {

class TArkwell;

// Applies the stored settings to Archiver (name, compression, spanning, sharing, names,
// Zip64, encryption), as a window does when it is created.
void ApplyStoredArchiverSettings(TArkwell& Archiver);

}  // namespace arkwell
