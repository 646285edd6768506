#pragma once
// MWEB stealth addresses (one-sided transactions): for index i of a wallet with scan secret a and
// spend public key B, m_i = BLAKE3('A' || LE32(i) || a), B_i = B + m_i*G, A_i = a*B_i; the address is
// bech32 of version 0 followed by A_i || B_i. Shared by the daemon library and the application, which
// loads that library at run time and so cannot link its code.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qvcommon::mweb {

inline constexpr std::size_t kScanSecretSize = 32;
inline constexpr std::size_t kSpendPubKeySize = 33;
inline constexpr std::string_view kMainnetHrp = "ltcmweb";
inline constexpr std::string_view kTestnetHrp = "tmweb";

// The 66-byte payload A_i || B_i. Throws qvcommon::CryptoError for a key that is not valid.
qvcommon::Bytes stealthAddressPayload(qvcommon::ByteView scanSecret, qvcommon::ByteView spendPubKey,
                                      std::uint32_t index);
std::string encodeStealthAddress(std::string_view hrp, qvcommon::ByteView payload);
// Throws qvcommon::CryptoError when the text is no version-0 address of this hrp.
qvcommon::Bytes decodeStealthAddress(std::string_view hrp, std::string_view address);

} // namespace qvcommon::mweb
