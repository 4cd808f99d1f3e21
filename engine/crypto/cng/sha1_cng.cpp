// TSHA1 and THMACSHA1 over CNG hash objects. The keyed HMAC object is kept as a prototype
// and duplicated for each message, so the key is processed once however many messages follow.
#include "engine/crypto/cng/cng_provider.h"
#include "engine/crypto/sha1.h"

namespace arkwell {

namespace {

// Owns one BCrypt hash handle.
class THashHandle {
 public:
  THashHandle() = default;
  ~THashHandle() { Close(); }
  THashHandle(const THashHandle&) = delete;
  THashHandle& operator=(const THashHandle&) = delete;

  BCRYPT_HASH_HANDLE Get() const { return FHandle; }
  BCRYPT_HASH_HANDLE* Out() {
    Close();
    return &FHandle;
  }
  void Close() {
    if (FHandle != nullptr) BCryptDestroyHash(FHandle);
    FHandle = nullptr;
  }

 private:
  BCRYPT_HASH_HANDLE FHandle = nullptr;
};

void HashData(BCRYPT_HASH_HANDLE H, const void* Data, size_t Count) {
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  while (Count > 0) {
    const ULONG N = Count > 0x40000000u ? 0x40000000u : static_cast<ULONG>(Count);
    cng::Check(BCryptHashData(H, const_cast<PUCHAR>(P), N, 0), u"BCryptHashData");
    P += N;
    Count -= N;
  }
}

}  // namespace

struct TSHA1::TImpl {
  THashHandle Hash;
  void Start() {
    cng::Check(BCryptCreateHash(cng::Provider(cng::TProvider::SHA1), Hash.Out(), nullptr, 0, nullptr, 0, 0),
               u"BCryptCreateHash(SHA1)");
  }
};

TSHA1::TSHA1() : FImpl(std::make_unique<TImpl>()) { FImpl->Start(); }
TSHA1::~TSHA1() = default;

void TSHA1::Update(const void* Data, size_t Count) { HashData(FImpl->Hash.Get(), Data, Count); }

void TSHA1::Final(uint8_t* Digest) {
  cng::Check(BCryptFinishHash(FImpl->Hash.Get(), Digest, SHA1DigestSize, 0), u"BCryptFinishHash");
  FImpl->Start();
}

struct THMACSHA1::TImpl {
  THashHandle Prototype;
  THashHandle Work;
  void Restart() {
    cng::Check(BCryptDuplicateHash(Prototype.Get(), Work.Out(), nullptr, 0, 0), u"BCryptDuplicateHash");
  }
};

THMACSHA1::THMACSHA1(const void* Key, size_t KeyLength) : FImpl(std::make_unique<TImpl>()) {
  // A non-null pointer even for the empty key, so that it is taken as a key of length 0.
  static uint8_t NoKey = 0;
  PUCHAR Secret = KeyLength ? static_cast<PUCHAR>(const_cast<void*>(Key)) : &NoKey;
  cng::Check(BCryptCreateHash(cng::Provider(cng::TProvider::HMAC_SHA1), FImpl->Prototype.Out(), nullptr, 0, Secret,
                              static_cast<ULONG>(KeyLength), 0),
             u"BCryptCreateHash(HMAC-SHA1)");
  FImpl->Restart();
}

THMACSHA1::~THMACSHA1() = default;

void THMACSHA1::Update(const void* Data, size_t Count) { HashData(FImpl->Work.Get(), Data, Count); }

void THMACSHA1::Final(uint8_t* Digest) {
  cng::Check(BCryptFinishHash(FImpl->Work.Get(), Digest, SHA1DigestSize, 0), u"BCryptFinishHash(HMAC)");
  FImpl->Restart();
}

}  // namespace arkwell
