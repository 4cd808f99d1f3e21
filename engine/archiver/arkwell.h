// TArkwell, the archiver the programs place on their windows: the base component plus the
// Zip64, Unicode-name and encryption settings, and deflate for any compression mode above 0.
#pragma once

#include "engine/archiver/base_archiver.h"

namespace arkwell {

class TArkwell : public TAWBaseArchiver {
 public:
  TArkwell();

  // Consulted only when entry data is written; reading and directory writing handle Zip64
  // whatever it says.
  TZip64Mode Zip64Mode() const { return FZip64Mode; }
  void SetZip64Mode(TZip64Mode Value) { FZip64Mode = Value; }
  // Entries the engine writes carry a Unicode name block.
  bool UnicodeFilenames() const { return FUnicodeFilenames; }
  void SetUnicodeFilenames(bool Value) { FUnicodeFilenames = Value; }
  // The algorithm for newly encrypted entries.
  TAWCryptoAlgorithm EncryptionMethod() const { return FAWCryptoAlgorithm; }
  void SetEncryptionMethod(TAWCryptoAlgorithm Value) { FAWCryptoAlgorithm = Value; }

  // 8 (deflate) when CompressionMode is above 0, else 0 (stored).
  void UpdateCompressionMethod() override;
};

}  // namespace arkwell
