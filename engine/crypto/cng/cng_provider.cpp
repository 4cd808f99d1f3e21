// Process-wide CNG providers for AES (ECB chaining), SHA-1 and HMAC-SHA1.
#include "engine/crypto/cng/cng_provider.h"

#include <mutex>

#include "platform/exceptions.h"

namespace arkwell::cng {

namespace {

// Opens each CNG provider only when it is first asked for, then keeps it in FHandles for the rest
// of the process. The mutex makes concurrent first requests open just one handle.
class TProviders {
 public:
  ~TProviders() {
    for (BCRYPT_ALG_HANDLE H : FHandles)
      if (H != nullptr) BCryptCloseAlgorithmProvider(H, 0);
  }

  BCRYPT_ALG_HANDLE Get(TProvider Which) {
    std::lock_guard<std::mutex> Lock(FMutex);
    BCRYPT_ALG_HANDLE& H = FHandles[static_cast<int>(Which)];
    // If Open throws, the assignment never happens, so the slot stays null and the next call tries
    // again.
    if (H == nullptr) H = Open(Which);
    return H;
  }

 private:
  static BCRYPT_ALG_HANDLE Open(TProvider Which) {
    BCRYPT_ALG_HANDLE H = nullptr;
    switch (Which) {
      case TProvider::AES_ECB: {
        Check(BCryptOpenAlgorithmProvider(&H, BCRYPT_AES_ALGORITHM, nullptr, 0), u"BCryptOpenAlgorithmProvider(AES)");
        // sizeof of the wide literal counts its terminating null in bytes.
        NTSTATUS S = BCryptSetProperty(H, BCRYPT_CHAINING_MODE,
                                       reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                       sizeof(BCRYPT_CHAIN_MODE_ECB), 0);
        // The provider is closed before Check throws, so a handle that failed to switch to ECB is
        // neither leaked nor cached.
        if (!BCRYPT_SUCCESS(S)) {
          BCryptCloseAlgorithmProvider(H, 0);
          Check(S, u"BCryptSetProperty(ECB)");
        }
        break;
      }
      case TProvider::SHA1:
        Check(BCryptOpenAlgorithmProvider(&H, BCRYPT_SHA1_ALGORITHM, nullptr, 0), u"BCryptOpenAlgorithmProvider(SHA1)");
        break;
      case TProvider::HMAC_SHA1:
        // With this flag, hashes created from the provider take a secret and compute HMAC.
        Check(BCryptOpenAlgorithmProvider(&H, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
              u"BCryptOpenAlgorithmProvider(HMAC-SHA1)");
        break;
    }
    return H;
  }

  std::mutex FMutex;
  // One slot for each TProvider value, indexed by the enum's value.
  BCRYPT_ALG_HANDLE FHandles[3] = {nullptr, nullptr, nullptr};
};

}  // namespace

BCRYPT_ALG_HANDLE Provider(TProvider Which) {
  // The static closes all opened handles at process exit.
  static TProviders Providers;
  return Providers.Get(Which);
}

void Check(NTSTATUS Status, const char16_t* Operation) {
  if (BCRYPT_SUCCESS(Status)) return;
  // The NTSTATUS value becomes the EOSError's code.
  throw EOSError(AWString(u"The system cryptography provider failed in ") + Operation, static_cast<int>(Status));
}

}  // namespace arkwell::cng
