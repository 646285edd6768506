#pragma once
// The key vault's log and its cryptography: an append-only byte log of Init, Device and Account entries,
// the Argon2id password key, device keys, accounts sealed to the master X25519 key, and recovery. Pure
// functions over buffers in memory; every key and shared secret is wiped when its step ends. Warnings
// and info records go to the engine's default spdlog logger and never carry a secret.

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zenvik::vault::crypto {

inline constexpr std::size_t kInitSize = 109;
inline constexpr std::size_t kDeviceSize = 81;
inline constexpr std::size_t kAccountOverhead = 110; // an Account entry is this plus the name's bytes
// The entry's 16-bit length field bounds the name.
inline constexpr std::size_t kMaxNameBytes = 65428;

// Personalisations of the two BLAKE2b derivations; part of the log format, never to change.
inline constexpr std::string_view kPrfPersonal = "CorvaneVaultPRF";      // 15 bytes, zero-filled to 16
inline constexpr std::string_view kAccountPersonal = "CorvaneVaultAcct"; // 16 bytes

class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InitEntry {
    std::array<std::uint8_t, 32> master_pk{};
    std::array<std::uint8_t, 12> nonce{};
    std::array<std::uint8_t, 48> sealed_sk{};
    std::array<std::uint8_t, 16> salt{};
};
struct DeviceEntry {
    std::array<std::uint8_t, 20> device_key{};
    std::array<std::uint8_t, 12> nonce{};
    std::array<std::uint8_t, 48> sealed_sk{};
};
struct AccountEntry {
    std::array<std::uint8_t, 12> nonce{};
    std::array<std::uint8_t, 32> ephemeral_pk{};
    qvcommon::Bytes sealed_payload;
};
using LogEntry = std::variant<InitEntry, DeviceEntry, AccountEntry>;

// Appends the entry's bytes exactly as laid out in the log.
void write_to(const LogEntry& entry, qvcommon::Bytes& out);

struct AccountPayload {
    std::string name;
    std::array<std::uint8_t, 32> entropy{};
    std::uint32_t revision = 0;
    std::uint32_t aindex = 0;
    std::uint32_t birth_height = 0;
    bool use_internal = false;

    static AccountPayload read_from(qvcommon::ByteView bytes);
    void write_to(qvcommon::SecureBytes& out) const;
};

struct RestoredAccount {
    std::uint32_t revision = 0;
    std::string name;
    std::string seed;
    std::uint32_t aindex = 0;
    bool use_internal = false;
    std::uint32_t birth_height = 0;
    bool operator==(const RestoredAccount&) const = default;
};

qvcommon::SecureBytes derive_key_from_password(std::string_view password, qvcommon::ByteView salt);
qvcommon::SecureBytes decrypt_sk(qvcommon::ByteView key, qvcommon::ByteView nonce, qvcommon::ByteView sealed);

qvcommon::Bytes derive_master_key(std::string_view password);
qvcommon::Bytes register_device(qvcommon::ByteView data, std::string_view password, std::string_view deviceId,
                                qvcommon::ByteView prfOutput);
qvcommon::Bytes encrypt_account(const AccountPayload& payload, qvcommon::ByteView masterPk);
std::vector<LogEntry> parse_entries(qvcommon::ByteView data);
std::vector<RestoredAccount> recover(qvcommon::ByteView data, std::string_view password);
std::vector<RestoredAccount> recover_with_prf(qvcommon::ByteView data, std::string_view deviceId,
                                              qvcommon::ByteView prfOutput);
std::vector<RestoredAccount> decrypt_accounts(const std::vector<LogEntry>& entries, qvcommon::ByteView sk);

} // namespace zenvik::vault::crypto
