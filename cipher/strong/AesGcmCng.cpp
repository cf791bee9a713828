// AES-256-GCM through Windows' own CNG (BCrypt), where Tessel runs on Windows: no other library
// of cryptography is shipped there. Each key object is used by one thread at a time, as CNG asks.
#include "strong/AesGcm.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

namespace tessel {

namespace {

// What BCrypt's calls answer; negative values are failures.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO modeInfo(const AesGcm::Nonce& nonce, std::span<const std::uint8_t> ad,
                                               std::uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info{};
    info.cbSize = sizeof info;
    info.dwInfoVersion = BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO_VERSION;
    // CNG reads the nonce and the associated data and never writes them.
    info.pbNonce = const_cast<PUCHAR>(nonce.data());
    info.cbNonce = static_cast<ULONG>(nonce.size());
    info.pbAuthData = ad.empty() ? nullptr : const_cast<PUCHAR>(ad.data());
    info.cbAuthData = static_cast<ULONG>(ad.size());
    info.pbTag = tag;
    info.cbTag = AesGcm::TagSize;
    return info;
}

} // namespace

struct AesGcm::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    State() {
        if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
            throw std::runtime_error("AES-256-GCM is not there");
        }
        // The mode's name is passed with its closing zero, as CNG wants.
        if (!succeeded(BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE,
                                         reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                         sizeof BCRYPT_CHAIN_MODE_GCM, 0))) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
            throw std::runtime_error("AES-256-GCM is not there");
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Destroying the key object clears its schedule.
    ~State() {
        if (key != nullptr) {
            BCryptDestroyKey(key);
        }
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

AesGcm::AesGcm(std::span<const std::uint8_t> key, bool /*sealing*/) : m_state(std::make_unique<State>()) {
    if (key.size() != KeySize ||
        !succeeded(BCryptGenerateSymmetricKey(m_state->algorithm, &m_state->key, nullptr, 0,
                                              const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0))) {
        throw std::runtime_error("AES-256-GCM could not start");
    }
}

AesGcm::AesGcm(const AesGcm& from) : m_state(std::make_unique<State>()) {
    if (!succeeded(BCryptDuplicateKey(from.m_state->key, &m_state->key, nullptr, 0, 0))) {
        throw std::runtime_error("AES-256-GCM could not be started beside itself");
    }
}

AesGcm::~AesGcm() = default;

void AesGcm::seal(const Nonce& nonce, std::span<const std::uint8_t> ad, const std::uint8_t* plain, std::size_t size,
                  std::uint8_t* out) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = modeInfo(nonce, ad, out + size);
    ULONG written = 0;
    if (!succeeded(BCryptEncrypt(m_state->key, const_cast<PUCHAR>(plain), static_cast<ULONG>(size), &info, nullptr, 0,
                                 out, static_cast<ULONG>(size), &written, 0)) ||
        written != size) {
        throw std::runtime_error("AES-256-GCM could not seal a chunk");
    }
}

bool AesGcm::open(const Nonce& nonce, std::span<const std::uint8_t> ad, const std::uint8_t* sealed, std::size_t size,
                  std::uint8_t* out) {
    // CNG takes the expected tag through the same field it writes one to when sealing.
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = modeInfo(nonce, ad, const_cast<std::uint8_t*>(sealed + size));
    ULONG written = 0;
    return succeeded(BCryptDecrypt(m_state->key, const_cast<PUCHAR>(sealed), static_cast<ULONG>(size), &info, nullptr,
                                   0, out, static_cast<ULONG>(size), &written, 0)) &&
           written == size;
}

} // namespace tessel
