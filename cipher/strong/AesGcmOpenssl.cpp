// AES-256-GCM through OpenSSL's EVP interface, where Tessel runs on Linux.
#include "strong/AesGcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

namespace tessel {

// An OpenSSL cipher context; freeing it clears the key schedule it holds.
struct AesGcm::State {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    State() {
        // A throw here skips the destructor, which is fine as there is no context to free yet.
        if (ctx == nullptr) {
            throw std::bad_alloc();
        }
    }
    // A copied State would free the same context twice; a second cipher gets its own through
    // EVP_CIPHER_CTX_copy.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { EVP_CIPHER_CTX_free(ctx); }
};

AesGcm::AesGcm(std::span<const std::uint8_t> key, bool sealing) : m_state(std::make_unique<State>()) {
    // The size is checked first because OpenSSL takes the key as a bare pointer and reads 32 bytes
    // from it. The nonce stays null here: each message brings its own.
    if (key.size() != KeySize ||
        (sealing ? EVP_EncryptInit_ex(m_state->ctx, EVP_aes_256_gcm(), nullptr, key.data(), nullptr)
                 : EVP_DecryptInit_ex(m_state->ctx, EVP_aes_256_gcm(), nullptr, key.data(), nullptr)) != 1) {
        throw std::runtime_error("AES-256-GCM could not start");
    }
}

AesGcm::AesGcm(const AesGcm& from) : m_state(std::make_unique<State>()) {
    // Copies the expanded key along with the context, so the key's bytes need not be kept for
    // this.
    if (EVP_CIPHER_CTX_copy(m_state->ctx, from.m_state->ctx) != 1) {
        throw std::runtime_error("AES-256-GCM could not be started beside itself");
    }
}

AesGcm::~AesGcm() = default;

void AesGcm::seal(const Nonce& nonce, std::span<const std::uint8_t> ad, const std::uint8_t* plain, std::size_t size,
                  std::uint8_t* out) {
    EVP_CIPHER_CTX* const ctx = m_state->ctx;
    int n = 0;
    int tail = 0;
    // Null cipher and key keep those already set, so only the nonce changes. Associated data goes
    // in before the text, with a null output. GCM adds no padding: 100 plain bytes give 100 sealed
    // ones, and the tag fills out[100] to out[115].
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) != 1 ||
        (!ad.empty() && EVP_EncryptUpdate(ctx, nullptr, &n, ad.data(), static_cast<int>(ad.size())) != 1) ||
        EVP_EncryptUpdate(ctx, out, &n, plain, static_cast<int>(size)) != 1 ||
        EVP_EncryptFinal_ex(ctx, out + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TagSize, out + size) != 1) {
        throw std::runtime_error("AES-256-GCM could not seal a chunk");
    }
}

bool AesGcm::open(const Nonce& nonce, std::span<const std::uint8_t> ad, const std::uint8_t* sealed, std::size_t size,
                  std::uint8_t* out) {
    EVP_CIPHER_CTX* const ctx = m_state->ctx;
    std::array<std::uint8_t, TagSize> tag{};
    // Copied because the control call takes a pointer to non-const.
    std::copy_n(sealed + size, TagSize, tag.begin());
    int n = 0;
    int tail = 0;
    // The tag must be set before the final call, which compares it. By then out already holds
    // decrypted bytes, hence unverified ones when this returns false. Any other failing step gives
    // false too, without raising.
    return EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
           (ad.empty() || EVP_DecryptUpdate(ctx, nullptr, &n, ad.data(), static_cast<int>(ad.size())) == 1) &&
           EVP_DecryptUpdate(ctx, out, &n, sealed, static_cast<int>(size)) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
           EVP_DecryptFinal_ex(ctx, out + n, &tail) == 1;
}

} // namespace tessel
