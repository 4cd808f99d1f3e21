// The archiver's enumerations. Values keep their declaration order: stored settings and
// event handlers compare them by number.
#pragma once

#include <cstdint>

#include "engine/container/entry_enums.h"  // TAWCryptoAlgorithm, TAWProcessOperation
#include "engine/container/spanning_mode.h"

namespace arkwell {

enum TAWCompressionLevel : uint8_t { clNone, clFastest, clNormal, clMax };

enum TAWCompressionAlgorithm : uint8_t { caZLIB, caBZIP, caPPM };

enum TAWProgressPhase : uint8_t { ppStart, ppProcess, ppEnd };

enum TAWAction : uint8_t { fxaRetry, fxaIgnore, fxaAbort };

enum TAWOverwriteMode : uint8_t { omPrompt, omAlways, omNever, omIfNewer, omIfOlder };

enum TAWFileShareMode : uint8_t {
  smShareCompat,
  smShareExclusive,
  smShareDenyWrite,
  smShareDenyRead,
  smShareDenyNone
};

enum TAWStorePathMode : uint8_t { spNoPath, spRelativePath, spFullPath, spFullPathWithDrive };

enum TZip64Mode : uint8_t { zmDisabled, zmAuto, zmAlways };

enum TAWVolumeSize : uint8_t {
  vsAutoDetect,
  vsCustom,
  vs1_44MB,
  vs100MB,
  vs200MB,
  vs250MB,
  vs600MB,
  vs650MB,
  vs700MB,
  vs4700MB
};

enum TAWVolumeNumberKind : uint8_t { vnkFirst, vnkLast, vnkCustom, vnkUnknown };

// The platform's share flags (bits 4..6 of a file mode word) for a share mode.
constexpr uint16_t ShareModeFlags(TAWFileShareMode Mode) {
  return static_cast<uint16_t>(static_cast<uint16_t>(Mode) * 0x10);
}

}  // namespace arkwell
