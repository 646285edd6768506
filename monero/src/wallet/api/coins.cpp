#include "coins.h"

#include "utils.h"
#include "wallet.h"

#include <map>
#include <mutex>

namespace Monero {

namespace lib = monero_wallet::library;
using lib::LogLevel;
using monero_wallet::Key;

CoinsInfo::~CoinsInfo() = default;
Coins::~Coins() = default;

namespace {

void logError(const std::string& message) {
    lib::log(LogLevel::Error, "wallet.wallet2", message);
}

// Exactly 64 hex digits, either case; anything else is logged and refused.
bool publicKeyFrom(const std::string& text, Key& key) {
    if (detail::fromHex(text, key.data(), key.size()))
        return true;
    logError("Invalid public key: " + text);
    return false;
}

// Runs one change of the library and then the rows' refresh; a failure of either only reaches the log.
template <typename Change> void logged(const char* prefix, Change&& change) {
    try {
        change();
    } catch (const std::exception& e) {
        logError(prefix + std::string(e.what()));
    }
}

} // namespace

std::string CoinsInfoImpl::hash() const {
    return detail::toHex(m_hash);
}
std::string CoinsInfoImpl::keyImage() const {
    return detail::toHex(m_keyImage);
}
std::string CoinsInfoImpl::pubKey() const {
    return detail::toHex(m_pubKey);
}

int CoinsImpl::count() const {
    std::shared_lock lock(m_rowsLock);
    return static_cast<int>(m_rows.size());
}

CoinsInfo* CoinsImpl::coin(int index) const {
    std::shared_lock lock(m_rowsLock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(index)];
}

std::vector<CoinsInfo*> CoinsImpl::getAll() const {
    std::shared_lock lock(m_rowsLock);
    std::vector<CoinsInfo*> out;
    out.reserve(m_rows.size());
    for (auto& row : m_rows)
        out.push_back(&row);
    return out;
}

void CoinsImpl::refresh() {
    lib::log(LogLevel::Debug, "wallet.wallet2", "Refreshing coins");
    std::unique_lock lock(m_rowsLock);
    monero_wallet::Engine& engine = m_wallet.engine();
    // The engine's list is read under its own data lock, in its order.
    const std::vector<monero_wallet::Output> outputs = engine.outputs();
    m_rows.clear();
    // Within one refresh a subaddress's text and label are made once; notes come in one call.
    m_subaddresses.clear();
    std::vector<Key> txids;
    txids.reserve(outputs.size());
    m_rows.reserve(outputs.size());
    for (const auto& o : outputs) {
        // Looked up before the row exists: a failing look-up leaves no row without its texts.
        auto [at, added] = m_subaddresses.try_emplace({o.account, o.index});
        if (added)
            at->second = {engine.address(o.account, o.index), engine.subaddressLabel(o.account, o.index)};
        CoinsInfoImpl& row = m_rows.emplace_back();
        row.m_blockHeight = o.blockHeight;
        row.m_hash = o.txid;
        row.m_internalOutputIndex = static_cast<size_t>(o.internalOutputIndex);
        row.m_globalOutputIndex = o.globalOutputIndex;
        row.m_spent = o.spent;
        row.m_frozen = o.frozen;
        row.m_spentHeight = o.spentHeight;
        row.m_amount = o.amount;
        row.m_rct = o.rct;
        row.m_keyImageKnown = o.keyImageKnown;
        row.m_pkIndex = static_cast<size_t>(o.pkIndex);
        row.m_subaddrIndex = o.index;
        row.m_subaddrAccount = o.account;
        row.m_subaddress = &at->second;
        row.m_keyImage = o.keyImage;
        row.m_unlockTime = o.unlockTime;
        row.m_unlocked = o.unlocked;
        row.m_pubKey = o.publicKey;
        row.m_coinbase = o.coinbase;
        txids.push_back(o.txid);
    }
    std::vector<std::string> notes = engine.txNotes(txids);
    for (std::size_t i = 0; i < notes.size() && i < m_rows.size(); ++i)
        m_rows[i].m_description = std::move(notes[i]);
}

void CoinsImpl::setFrozen(const std::string& publicKey) {
    Key key{};
    if (!publicKeyFrom(publicKey, key))
        return;
    logged("setFrozen: ", [&] {
        m_wallet.engine().freezeByPublicKey(key);
        refresh();
    });
}

void CoinsImpl::setFrozen(int index) {
    logError("Freezing coin: " + std::to_string(index));
    logged("setFrozen: ", [&] {
        m_wallet.engine().freezeByIndex(static_cast<uint64_t>(static_cast<int64_t>(index)));
        refresh();
    });
}

void CoinsImpl::thaw(const std::string& publicKey) {
    Key key{};
    if (!publicKeyFrom(publicKey, key))
        return;
    logged("thaw: ", [&] {
        m_wallet.engine().thawByPublicKey(key);
        refresh();
    });
}

void CoinsImpl::thaw(int index) {
    logged("thaw: ", [&] {
        m_wallet.engine().thawByIndex(static_cast<uint64_t>(static_cast<int64_t>(index)));
        refresh();
    });
}

bool CoinsImpl::isTransferUnlocked(uint64_t unlockTime, uint64_t blockHeight) {
    return m_wallet.engine().transferUnlocked(unlockTime, blockHeight);
}

void CoinsImpl::setDescription(const std::string& publicKey, const std::string& description) {
    Key key{};
    if (!publicKeyFrom(publicKey, key))
        return;
    logged("setDescription: ", [&] {
        monero_wallet::Engine& engine = m_wallet.engine();
        for (const auto& output : engine.outputs()) {
            if (output.publicKey == key) {
                engine.setTxNote(output.txid, description);
                refresh();
                return;
            }
        }
        throw std::runtime_error("Public key not found");
    });
}

} // namespace Monero
