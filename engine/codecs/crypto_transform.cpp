// The one concrete operation of the transform interface.
#include "engine/codecs/crypto_transform.h"

namespace arkwell {

void TAWCryptoTransform::Initialize(TCryptoTransformMode Mode, const TDirItem& /*Item*/) { FTransformMode = Mode; }

}  // namespace arkwell
