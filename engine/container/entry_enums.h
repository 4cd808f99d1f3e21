// Per-entry enumerations that the directory item stores; the archiver's settings use the same
// types (include this header instead of redefining them).
#pragma once

#include <cstdint>

namespace arkwell {

// Meaningful only for an entry whose general purpose flag bit 0 is set.
enum TAWCryptoAlgorithm : uint8_t {
  caPkzipClassic,
  caAES_128,
  caAES_192,
  caAES_256,
};

// What the running operation does to an entry (progress events report the same values).
enum TAWProcessOperation : uint8_t {
  poAdd,
  poMove,
  poDelete,
  poUpdate,
  poExtract,
  poTest,
  poRename,
  poChangeAttr,
  poChangeComment,
  poMakeSFX,
  poMerge,
};

}  // namespace arkwell
