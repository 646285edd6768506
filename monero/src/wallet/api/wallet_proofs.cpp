// Payment, spend and reserve proofs and message signatures: the library's own, with the layer's parsing of
// the texts around them and its error texts.

#include "utils.h"
#include "wallet.h"

#include <sodium.h>

namespace Monero {

namespace lib = monero_wallet::library;
using monero_wallet::Key;

namespace {

// Transaction secret keys live in locked memory and are wiped however the call ends.
class LockedKeys {
public:
    LockedKeys() = default;
    // sodium_munlock wipes the memory before unlocking it.
    ~LockedKeys() {
        if (m_keys.capacity() > 0)
            sodium_munlock(m_keys.data(), m_keys.capacity() * sizeof(Key));
    }
    LockedKeys(const LockedKeys&) = delete;
    LockedKeys& operator=(const LockedKeys&) = delete;
    // Room for `count` keys, reserved once so that they never move.
    std::vector<Key>& reserve(std::size_t count) {
        // No keys: no memory to lock (the lock takes no null address).
        if (count == 0)
            return m_keys;
        m_keys.resize(count);
        sodium_mlock(m_keys.data(), m_keys.size() * sizeof(Key));
        m_keys.clear();
        m_keys.reserve(count);
        return m_keys;
    }

private:
    std::vector<Key> m_keys;
};

// The transaction id of the text, or nothing with the status set.
std::optional<Key> txidOf(const WalletImpl& wallet, const std::string& text) {
    Key id{};
    if (!detail::fromHex(text, id.data(), id.size())) {
        wallet.setStatusError("Failed to parse txid");
        return std::nullopt;
    }
    return id;
}

// The address parsed for the wallet's network, or nothing with the status set.
std::optional<monero_wallet::ParsedAddress> addressOf(const WalletImpl& wallet, const std::string& text) {
    auto parsed = lib::parseAddress(text, wallet.engine().nettype());
    if (!parsed)
        wallet.setStatusError("Failed to parse address");
    return parsed;
}

} // namespace

std::string WalletImpl::getTxKey(const std::string& txid) const {
    if (checkBackgroundSync("cannot get tx key"))
        return {};
    const std::optional<Key> id = txidOf(*this, txid);
    if (!id)
        return {};
    try {
        clearStatus();
        std::vector<Key> found; // wiped as soon as its keys are copied into locked memory
        const bool has = m_wallet->txKeys(*id, found);
        LockedKeys locked;
        std::vector<Key>& keys = locked.reserve(found.size());
        for (Key& key : found) {
            keys.push_back(key);
            sodium_memzero(key.data(), key.size());
        }
        if (!has || keys.empty()) {
            setStatusError("no tx keys found for this txid");
            return {};
        }
        clearStatus();
        std::string text;
        for (const Key& key : keys)
            text += detail::toHex(key);
        return text;
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::checkTxKey(const std::string& txid, const std::string& txKey, const std::string& address,
                            uint64_t& received, bool& inPool, uint64_t& confirmations) {
    const std::optional<Key> id = txidOf(*this, txid);
    if (!id)
        return false;
    const std::size_t count = txKey.size() < 64 ? 1 : (txKey.size() + 63) / 64;
    LockedKeys locked;
    std::vector<Key>& keys = locked.reserve(count);
    for (std::size_t at = 0; at == 0 || at < txKey.size(); at += 64) {
        keys.emplace_back();
        if (!detail::fromHex(txKey.substr(at, 64), keys.back().data(), keys.back().size())) {
            setStatusError("Failed to parse tx key");
            return false;
        }
    }
    const auto parsed = addressOf(*this, address);
    if (!parsed)
        return false;
    try {
        const std::vector<Key> additional(keys.begin() + 1, keys.end());
        const auto check = m_wallet->checkTxKey(*id, keys.front(), additional, *parsed);
        received = check.received;
        inPool = check.inPool;
        confirmations = check.confirmations;
        clearStatus();
        return true;
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
}

std::string WalletImpl::getTxProof(const std::string& txid, const std::string& address,
                                   const std::string& message) const {
    if (checkBackgroundSync("cannot get tx proof"))
        return {};
    const std::optional<Key> id = txidOf(*this, txid);
    if (!id)
        return {};
    const auto parsed = addressOf(*this, address);
    if (!parsed)
        return {};
    try {
        clearStatus();
        return m_wallet->txProof(*id, *parsed, message);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::checkTxProof(const std::string& txid, const std::string& address, const std::string& message,
                              const std::string& signature, bool& good, uint64_t& received, bool& inPool,
                              uint64_t& confirmations) {
    const std::optional<Key> id = txidOf(*this, txid);
    if (!id)
        return false;
    const auto parsed = addressOf(*this, address);
    if (!parsed)
        return false;
    try {
        monero_wallet::Engine::PaymentCheck check;
        good = m_wallet->checkTxProof(*id, *parsed, message, signature, check);
        received = check.received;
        inPool = check.inPool;
        confirmations = check.confirmations;
        clearStatus();
        return true;
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
}

std::string WalletImpl::getSpendProof(const std::string& txid, const std::string& message) const {
    if (checkBackgroundSync("cannot get spend proof"))
        return {};
    const std::optional<Key> id = txidOf(*this, txid);
    if (!id)
        return {};
    try {
        clearStatus();
        return m_wallet->spendProof(*id, message);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::checkSpendProof(const std::string& txid, const std::string& message,
                                 const std::string& signature, bool& good) const {
    good = false;
    const std::optional<Key> id = txidOf(*this, txid);
    if (!id)
        return false;
    try {
        clearStatus();
        good = m_wallet->checkSpendProof(*id, message, signature);
        return true;
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
}

std::string WalletImpl::getReserveProof(bool all, uint32_t accountIndex, uint64_t amount,
                                        const std::string& message) const {
    if (checkBackgroundSync("cannot get reserve proof"))
        return {};
    try {
        clearStatus();
        std::optional<std::pair<uint32_t, uint64_t>> which;
        if (!all)
            which = std::make_pair(accountIndex, amount);
        return m_wallet->reserveProof(which, message);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::checkReserveProof(const std::string& address, const std::string& message,
                                   const std::string& signature, bool& good, uint64_t& total,
                                   uint64_t& spent) const {
    const auto parsed = addressOf(*this, address);
    if (!parsed)
        return false;
    if (parsed->isSubaddress) {
        setStatusError("Address must not be a subaddress");
        return false;
    }
    good = false;
    try {
        clearStatus();
        good = m_wallet->checkReserveProof(*parsed, message, signature, total, spent);
        return true;
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
}

std::string WalletImpl::signMessage(const std::string& message, const std::string& address) {
    if (checkBackgroundSync("cannot sign message"))
        return {};
    try {
        if (address.empty())
            return m_wallet->signMessage(message, 0, 0);
        const auto parsed = addressOf(*this, address);
        if (!parsed)
            return {};
        const auto index = m_wallet->subaddressIndex(*parsed);
        if (!index) {
            setStatusError("Address doesn't belong to the wallet");
            return {};
        }
        return m_wallet->signMessage(message, index->first, index->second);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

MessageSignatureResult WalletImpl::verifySignedMessageWithDetails(const std::string& message,
                                                                  const std::string& address,
                                                                  const std::string& signature) const {
    MessageSignatureResult result;
    const auto parsed = lib::parseAddress(address, m_wallet->nettype());
    if (!parsed)
        return result;
    const auto check = m_wallet->verifyMessage(message, *parsed, signature);
    result.valid = check.valid;
    result.version = check.version;
    result.old = check.old;
    result.keyType = check.keyType == 0 ? 1 : check.keyType == 1 ? 2 : 0;
    return result;
}

bool WalletImpl::verifySignedMessage(const std::string& message, const std::string& address,
                                     const std::string& signature) const {
    return verifySignedMessageWithDetails(message, address, signature).valid;
}

std::string WalletImpl::signMultisigParticipant(const std::string& message) const {
    clearStatus();
    try {
        if (!m_wallet->multisig() || !m_wallet->multisigReady()) {
            setStatusError("The wallet must be in multisig ready state");
            return {};
        }
        return m_wallet->signMultisigParticipant(message);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::verifyMessageWithPublicKey(const std::string& message, const std::string& publicKey,
                                            const std::string& signature) const {
    clearStatus();
    Key key{};
    if (!detail::fromHex(publicKey, key.data(), key.size())) {
        setStatusError("Given string is not a key");
        return false;
    }
    try {
        return m_wallet->verifyWithPublicKey(message, key, signature);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
}

} // namespace Monero
