// SPDX-License-Identifier: GPL-3.0-or-later
// RAII holders for the OpenSSL handles the crypto code uses, and a guard that
// wipes a buffer of key material when it goes out of scope. Every handle is
// adopted (the holder frees it); none is shared. Any thread.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>
#include <span>

namespace vx::ossl {

template <auto FreeFn>
struct Free {
  template <typename T>
  void operator()(T* p) const noexcept {
    FreeFn(p);
  }
};

using Pkey = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Free<EVP_PKEY_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Free<EVP_CIPHER_CTX_free>>;
using Mac = std::unique_ptr<EVP_MAC, Free<EVP_MAC_free>>;
using MacCtx = std::unique_ptr<EVP_MAC_CTX, Free<EVP_MAC_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, Free<EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, Free<EVP_KDF_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Free<EVP_MD_CTX_free>>;

// Wipes the viewed bytes on scope exit (shared secrets, derived keys).
class ScopedCleanse {
 public:
  explicit ScopedCleanse(std::span<unsigned char> bytes) : bytes_(bytes) {}
  ~ScopedCleanse() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  ScopedCleanse(const ScopedCleanse&) = delete;
  ScopedCleanse& operator=(const ScopedCleanse&) = delete;

 private:
  std::span<unsigned char> bytes_;
};

}  // namespace vx::ossl
