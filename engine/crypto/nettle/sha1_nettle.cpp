// TSHA1 and THMACSHA1 over Nettle.
#include <nettle/hmac.h>
#include <nettle/sha1.h>

#include "engine/crypto/secure_memory.h"
#include "engine/crypto/sha1.h"

namespace arkwell {

// The context is wiped when the object is destroyed, since it holds state derived from the hashed
// data.
struct TSHA1::TImpl {
  sha1_ctx Ctx;
  ~TImpl() { SecureZero(&Ctx, sizeof(Ctx)); }
};

// The context is set up once here; Final leaves it ready for the next message.
TSHA1::TSHA1() : FImpl(std::make_unique<TImpl>()) { sha1_init(&FImpl->Ctx); }
TSHA1::~TSHA1() = default;

void TSHA1::Update(const void* Data, size_t Count) {
  sha1_update(&FImpl->Ctx, Count, static_cast<const uint8_t*>(Data));
}

// sha1_digest re-initialises the context.
void TSHA1::Final(uint8_t* Digest) { sha1_digest(&FImpl->Ctx, SHA1DigestSize, Digest); }

struct THMACSHA1::TImpl {
  hmac_sha1_ctx Ctx;
  ~TImpl() { SecureZero(&Ctx, sizeof(Ctx)); }
};

THMACSHA1::THMACSHA1(const void* Key, size_t KeyLength) : FImpl(std::make_unique<TImpl>()) {
  // Gives an empty key a non-null pointer; with a length of 0, no byte is read from it.
  static const uint8_t NoKey = 0;
  // The key is processed only once, here, and every later message reuses the keyed context.
  hmac_sha1_set_key(&FImpl->Ctx, KeyLength, KeyLength ? static_cast<const uint8_t*>(Key) : &NoKey);
}

THMACSHA1::~THMACSHA1() = default;

void THMACSHA1::Update(const void* Data, size_t Count) {
  // Data may arrive in any number of calls before Final.
  hmac_sha1_update(&FImpl->Ctx, Count, static_cast<const uint8_t*>(Data));
}

// hmac_sha1_digest leaves the context keyed for the next message.
void THMACSHA1::Final(uint8_t* Digest) { hmac_sha1_digest(&FImpl->Ctx, SHA1DigestSize, Digest); }

}  // namespace arkwell
