#pragma once

#include <string>

#include "common/Result.h"

// Checks a detached signature of a file with a public key (OpenSSL EVP).
//
// chavePem: a PEM file holding one public key ("-----BEGIN PUBLIC KEY-----"), Ed25519 or
// RSA. assinatura: a file holding the raw signature bytes over the whole file: Ed25519
// as made by "openssl pkeyutl -sign -rawin", RSA as PKCS#1 v1.5 over SHA-256 as made by
// "openssl dgst -sha256 -sign". Ok only when the signature matches; otherwise the
// message says which of key, signature or file could not be read (missing, a folder, a
// signature empty or over 2 KiB), or that they do not match; nothing is thrown.
//
// The file is never read into memory: RSA hashes it in blocks; Ed25519, which OpenSSL
// verifies in one call over the whole message, maps it read-only.
Result VerificaAssinaturaArquivo(const std::string& chavePem, const std::string& arquivo,
                                 const std::string& assinatura);
