#pragma once
// The key vault's operations over its output: each check and all the cryptography run before the one
// `append` that hands a new entry out, so a failed operation has handed out nothing unless the failure
// was the output's own. The vault keeps no log, password or key between calls: the caller holds the log.

#include "qvcommon/bip39.h"
#include "qvcommon/bytes.h"
#include "vault/crypto.h"

#include <boost/asio/awaitable.hpp>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace zenvik::vault {

// Where new entries go: `append` completes once the entry was taken, or throws the failure it reports.
// `run_heavy` runs a password derivation where it holds no thread the caller's other work needs, and
// completes with it (rethrowing its failure).
template <class T>
concept VaultIO = requires(const T& io, qvcommon::Bytes entry, std::function<void()> work) {
    { io.append(std::move(entry)) } -> std::same_as<boost::asio::awaitable<void>>;
    { io.run_heavy(std::move(work)) } -> std::same_as<boost::asio::awaitable<void>>;
};

inline constexpr const char* kInvalidPrfLength = "Invalid PRF output length, expected 32 bytes";
inline constexpr const char* kInvalidPkLength = "Invalid pk length";
inline constexpr const char* kOnly24Words = "Only 24-word seed phrases can be stored in the vault";
inline constexpr const char* kHalfAPasswordChange =
    "set_master_password takes both the old password and the log, or neither";

// Clears a text that held a password or a seed phrase when the step that used it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : m_text(text) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { qvcommon::secureWipe(m_text.data(), m_text.size()); }

private:
    std::string& m_text;
};

template <VaultIO IO> class Vault {
public:
    explicit Vault(IO io) : m_io(std::move(io)) {}

    // The first entry of a new vault's log; nothing is appended. With both the old password and the log
    // an empty result: changing the password of an existing vault is not offered.
    boost::asio::awaitable<qvcommon::Bytes> set_master_password(std::optional<std::string> old_password,
                                                                std::string password,
                                                                std::optional<qvcommon::Bytes> data) const {
        WipeOnExit wipe_password(password);
        std::string no_old;
        WipeOnExit wipe_old(old_password ? *old_password : no_old);
        if (old_password.has_value() != data.has_value())
            throw crypto::VaultError(kHalfAPasswordChange);
        if (old_password)
            co_return qvcommon::Bytes{};
        qvcommon::Bytes entry;
        co_await m_io.run_heavy([&] { entry = crypto::derive_master_key(password); });
        co_return entry;
    }

    boost::asio::awaitable<void> register_device(qvcommon::Bytes data, std::string password,
                                                 std::string device_id, qvcommon::Bytes prf) const {
        WipeOnExit wipe_password(password);
        const WipeBytes wipe_prf(prf);
        if (prf.size() != 32)
            throw crypto::VaultError(kInvalidPrfLength);
        qvcommon::Bytes entry;
        co_await m_io.run_heavy([&] { entry = crypto::register_device(data, password, device_id, prf); });
        co_await m_io.append(std::move(entry));
    }

    boost::asio::awaitable<void> store_account(std::uint32_t revision, std::string name, std::string seed,
                                               std::uint32_t aindex, bool use_internal,
                                               std::uint32_t birth_height, qvcommon::Bytes pk) const {
        WipeOnExit wipe_seed(seed);
        crypto::AccountPayload payload;
        const WipePayload wipe_payload(payload);
        {
            const qvcommon::SecureBytes entropy = qvcommon::bip39::mnemonicToEntropy(seed);
            // A shorter phrase has no place in the log's fixed 32-byte field: refusing it is the only way
            // the caller learns that it was not kept.
            if (entropy.size() != payload.entropy.size())
                throw crypto::VaultError(kOnly24Words);
            std::copy(entropy.begin(), entropy.end(), payload.entropy.begin());
        }
        if (pk.size() != 32)
            throw crypto::VaultError(kInvalidPkLength);
        payload.revision = revision;
        payload.name = std::move(name);
        payload.aindex = aindex;
        payload.use_internal = use_internal;
        payload.birth_height = birth_height;
        qvcommon::Bytes entry = crypto::encrypt_account(payload, pk);
        co_await m_io.append(std::move(entry));
    }

    // Hands the application three bytes that are no complete entry, to show its callback works.
    boost::asio::awaitable<void> test() const {
        qvcommon::Bytes bytes(3);
        bytes[0] = 0x01, bytes[1] = 0x02, bytes[2] = 0x03;
        co_await m_io.append(std::move(bytes));
    }

    static std::vector<crypto::RestoredAccount> recover(const qvcommon::Bytes& data, std::string password) {
        WipeOnExit wipe_password(password);
        return crypto::recover(data, password);
    }

    static std::vector<crypto::RestoredAccount>
    recover_with_prf(const qvcommon::Bytes& data, const std::string& device_id, qvcommon::Bytes prf) {
        const WipeBytes wipe_prf(prf);
        if (prf.size() != 32)
            throw crypto::VaultError(kInvalidPrfLength);
        return crypto::recover_with_prf(data, device_id, prf);
    }

private:
    struct WipeBytes {
        explicit WipeBytes(qvcommon::Bytes& b) : bytes(b) {}
        WipeBytes(const WipeBytes&) = delete;
        WipeBytes& operator=(const WipeBytes&) = delete;
        ~WipeBytes() { qvcommon::secureWipe(bytes.data(), bytes.size()); }
        qvcommon::Bytes& bytes;
    };
    struct WipePayload {
        explicit WipePayload(crypto::AccountPayload& p) : payload(p) {}
        WipePayload(const WipePayload&) = delete;
        WipePayload& operator=(const WipePayload&) = delete;
        ~WipePayload() { qvcommon::secureWipe(payload.entropy.data(), payload.entropy.size()); }
        crypto::AccountPayload& payload;
    };

    IO m_io;
};

} // namespace zenvik::vault
