#pragma once
// The Ed25519 public key of the release signer: every manifest is verified with it. Fixed when
// a release is built (the CMake cache value PELQ_UPDATE_PUBLIC_KEY); it is no secret.

namespace updater {

// 64 lowercase hexadecimal characters: the key's 32 raw bytes.
extern const char PUBLIC_KEY[65];

// The maker's service (CMake cache value PELQ_SERVICE_ORIGIN): scheme and host, no trailing "/".
extern const char ORIGIN[];

}  // namespace updater
