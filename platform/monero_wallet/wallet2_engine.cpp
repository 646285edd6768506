// The engine over tools::wallet2. The only file of the project, with library.cpp, that sees the library.

#include "library_errors.h"
#include "monero_engine.h"

#include "cryptonote_basic/cryptonote_format_utils.h"
#include "rpc/core_rpc_server_commands_defs.h"
#include "wallet/wallet2.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>

namespace monero_wallet {

namespace {
// A transaction's secret keys prove its payments: they do not outlive the object that held them.
void wipeTxKeys(std::vector<tools::wallet2::pending_tx>& pending) {
    for (auto& tx : pending) {
        memwipe(&tx.tx_key, sizeof tx.tx_key);
        for (auto& key : tx.additional_tx_keys)
            memwipe(&key, sizeof key);
    }
}
} // namespace

struct Transactions::State {
    std::vector<tools::wallet2::pending_tx> pending;
};
Transactions::Transactions(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Transactions::~Transactions() {
    wipeTxKeys(m_state->pending);
}

struct UnsignedTransactions::State {
    tools::wallet2::unsigned_tx_set set;
};
UnsignedTransactions::UnsignedTransactions(std::unique_ptr<State> state) : m_state(std::move(state)) {}
UnsignedTransactions::~UnsignedTransactions() = default;
std::size_t UnsignedTransactions::count() const {
    return m_state->set.txes.size();
}

namespace {

Key toKey(const unsigned char* bytes) {
    Key key;
    std::memcpy(key.data(), bytes, key.size());
    return key;
}

crypto::secret_key toSecret(const Key& key) {
    crypto::secret_key secret;
    std::memcpy(secret.data, key.data(), key.size());
    return secret;
}

epee::wipeable_string wipeable(const std::string& text) {
    return epee::wipeable_string(text.data(), text.size());
}

cryptonote::account_public_address parseOrThrow(const std::string& address,
                                                cryptonote::network_type nettype) {
    cryptonote::address_parse_info info;
    if (!cryptonote::get_account_address_from_str(info, nettype, address))
        throw EngineError(EngineError::Kind::Wallet, "failed to parse address");
    return info.address;
}

std::string hexOf(const std::string& bytes) {
    return epee::string_tools::buff_to_hex_nodelimer(bytes);
}

std::vector<Transactions::Summary> summarise(const std::vector<tools::wallet2::pending_tx>& pending) {
    std::vector<Transactions::Summary> out;
    for (const auto& ptx : pending) {
        Transactions::Summary summary;
        summary.hash = epee::string_tools::pod_to_hex(cryptonote::get_transaction_hash(ptx.tx));
        summary.hex = hexOf(cryptonote::tx_to_blob(ptx.tx));
        summary.fee = ptx.fee;
        for (const auto& input : ptx.tx.vin)
            if (const auto* key = boost::get<cryptonote::txin_to_key>(&input))
                summary.inputKeyImages.push_back(
                    toKey(reinterpret_cast<const unsigned char*>(key->k_image.data)));
        out.push_back(std::move(summary));
    }
    return out;
}

} // namespace

std::vector<Transactions::Summary> Transactions::summaries() const {
    return guarded([&] { return summarise(m_state->pending); });
}

namespace {

class Wallet2Engine final : public Engine {
public:
    Wallet2Engine(NetworkType nettype, std::uint64_t kdfRounds, bool unattended)
        : m_wallet(std::make_unique<tools::wallet2>(static_cast<cryptonote::network_type>(nettype), kdfRounds,
                                                    unattended)) {}

    ~Wallet2Engine() override = default;

    NetworkType nettype() const override { return static_cast<NetworkType>(m_wallet->nettype()); }

    void setSeedLanguage(const std::string& language) override {
        guarded([&] { m_wallet->set_seed_language(language); });
    }
    std::string seedLanguage() const override {
        return guarded([&] { return m_wallet->get_seed_language(); });
    }

    void generateRandom(const std::string& path, const std::string& password) override {
        guarded(
            [&] { m_wallet->generate(path, wipeable(password), crypto::secret_key(), false, false, false); });
    }

    void generateFromRecoveryKey(const std::string& path, const std::string& password,
                                 const Key& recoveryKey) override {
        guarded([&] {
            crypto::secret_key secret = toSecret(recoveryKey);
            try {
                m_wallet->generate(path, wipeable(password), secret, true, false, false);
            } catch (...) {
                memwipe(&secret, sizeof secret);
                throw;
            }
            memwipe(&secret, sizeof secret);
        });
    }

    void generateFromKeys(const std::string& path, const std::string& password, const std::string& address,
                          const Key& spendKey, const Key& viewKey) override {
        guarded([&] {
            const auto parsed = parseOrThrow(address, m_wallet->nettype());
            crypto::secret_key spend = toSecret(spendKey);
            crypto::secret_key view = toSecret(viewKey);
            try {
                m_wallet->generate(path, wipeable(password), parsed, spend, view, false);
            } catch (...) {
                memwipe(&spend, sizeof spend);
                memwipe(&view, sizeof view);
                throw;
            }
            memwipe(&spend, sizeof spend);
            memwipe(&view, sizeof view);
        });
    }

    void generateViewOnly(const std::string& path, const std::string& password, const std::string& address,
                          const Key& viewKey) override {
        guarded([&] {
            const auto parsed = parseOrThrow(address, m_wallet->nettype());
            crypto::secret_key view = toSecret(viewKey);
            try {
                m_wallet->generate(path, wipeable(password), parsed, view, false);
            } catch (...) {
                memwipe(&view, sizeof view);
                throw;
            }
            memwipe(&view, sizeof view);
        });
    }

    void restoreFromDevice(const std::string& path, const std::string& password,
                           const std::string& deviceName) override {
        // This build reaches a Ledger only over the library's own USB transport, which the application
        // does not use: it would open a device behind the application's back.
        if (deviceName.rfind("Ledger", 0) == 0)
            throw EngineError(EngineError::Kind::NotAvailable,
                              "Ledger devices are not supported in this build");
        guarded([&] { m_wallet->restore(path, wipeable(password), deviceName, false); });
    }

    void load(const std::string& path, const std::string& password) override {
        guarded([&] { m_wallet->load(path, wipeable(password)); });
    }

    void copyViewOnlyStateTo(Engine& viewOnly) const override {
        auto& target = dynamic_cast<Wallet2Engine&>(viewOnly);
        std::lock_guard lock(m_outputsLock);
        guarded([&] {
            tools::wallet2::transfer_container outputs;
            m_wallet->get_transfers(outputs);
            for (auto& output : outputs) {
                for (auto& nonce : output.m_multisig_k)
                    memwipe(&nonce, sizeof nonce);
                output.m_multisig_k.clear();
            }
            target.m_wallet->import_outputs(std::make_pair(std::uint64_t{0}, std::move(outputs)));
            target.m_wallet->import_blockchain(m_wallet->export_blockchain());
            target.m_wallet->import_payments(m_wallet->export_payments());
            std::list<std::pair<crypto::hash, tools::wallet2::confirmed_transfer_details>> out;
            m_wallet->get_payments_out(out, 0);
            target.m_wallet->import_payments_out(out);
            const auto images = m_wallet->export_key_images(true);
            std::uint64_t spent = 0;
            std::uint64_t unspent = 0;
            target.m_wallet->import_key_images(images.second, images.first, spent, unspent, false);
        });
    }

    void store() override {
        std::lock_guard lock(m_outputsLock);
        guarded([&] { m_wallet->store(); });
    }
    void storeTo(const std::string& path, const std::string& password) override {
        std::lock_guard lock(m_outputsLock);
        guarded([&] { m_wallet->store_to(path, wipeable(password)); });
    }
    void changePassword(const std::string& oldPassword, const std::string& newPassword) override {
        guarded([&] {
            m_wallet->change_password(m_wallet->get_wallet_file(), wipeable(oldPassword),
                                      wipeable(newPassword));
        });
    }
    void stop() override { m_wallet->stop(); }
    void deinit() override {
        guarded([&] { m_wallet->deinit(); });
    }

    // 0.18.0.0 has no refresh switch of its own: a cleared switch refuses new passes and stops the one
    // running at its next block batch. A pass that starts in the same instant as the switch turns off
    // may still run to its end.
    void setRefreshEnabled(bool enabled) override {
        m_refreshEnabled = enabled;
        if (!enabled)
            m_wallet->stop();
    }
    bool refreshEnabled() const override { return m_refreshEnabled; }
    void refresh(bool trustedDaemon) override {
        if (!m_refreshEnabled)
            return;
        guarded([&] { m_wallet->refresh(trustedDaemon); });
    }

    void setRingDatabase(const std::string& directory) override {
        guarded([&] { m_wallet->set_ring_database(directory); });
    }
    void setRefreshFromBlockHeight(std::uint64_t height) override {
        m_wallet->set_refresh_from_block_height(height);
    }
    std::uint64_t refreshFromBlockHeight() const override {
        return m_wallet->get_refresh_from_block_height();
    }

    std::string address(std::uint32_t account, std::uint32_t index) const override {
        return guarded([&] { return m_wallet->get_subaddress_as_str({account, index}); });
    }
    std::string integratedAddress(const std::array<unsigned char, 8>& paymentId) const override {
        return guarded([&] {
            crypto::hash8 id;
            std::memcpy(id.data, paymentId.data(), paymentId.size());
            return m_wallet->get_integrated_address_as_str(id);
        });
    }
    Key secretViewKey() const override {
        return toKey(reinterpret_cast<const unsigned char*>(
            m_wallet->get_account().get_keys().m_view_secret_key.data));
    }
    Key publicViewKey() const override {
        return toKey(reinterpret_cast<const unsigned char*>(
            m_wallet->get_account().get_keys().m_account_address.m_view_public_key.data));
    }
    Key secretSpendKey() const override {
        return toKey(reinterpret_cast<const unsigned char*>(
            m_wallet->get_account().get_keys().m_spend_secret_key.data));
    }
    Key publicSpendKey() const override {
        return toKey(reinterpret_cast<const unsigned char*>(
            m_wallet->get_account().get_keys().m_account_address.m_spend_public_key.data));
    }
    Key multisigSignerKey() const override {
        return guarded([&] {
            const crypto::public_key key = m_wallet->get_multisig_signer_public_key();
            return toKey(reinterpret_cast<const unsigned char*>(key.data));
        });
    }
    std::string path() const override { return m_wallet->path(); }
    std::string cacheFileName() const override { return m_wallet->get_wallet_file(); }
    std::string keysFileName() const override { return m_wallet->get_keys_file(); }
    DeviceType deviceType() const override { return static_cast<DeviceType>(m_wallet->get_device_type()); }
    bool watchOnly() const override { return m_wallet->watch_only(); }
    void setDevicePin(const std::string& pin) override {
        guarded([&] { m_wallet->get_account().get_device().set_pin(wipeable(pin)); });
    }
    void setDevicePassphrase(const std::string& passphrase) override {
        guarded([&] { m_wallet->get_account().get_device().set_passphrase(wipeable(passphrase)); });
    }

    void setSubaddressLookahead(std::uint32_t accounts, std::uint32_t addresses) override {
        guarded([&] { m_wallet->set_subaddress_lookahead(accounts, addresses); });
    }
    std::uint64_t estimateBlockchainHeight() const override {
        return guarded([&] { return m_wallet->estimate_blockchain_height(); });
    }

    std::uint64_t approximateBlockchainHeight() const override {
        return guarded([&] { return m_wallet->get_approximate_blockchain_height(); });
    }
    bool isDeterministic() const override {
        return guarded([&] { return m_wallet->is_deterministic(); });
    }
    std::string legacySeed(const std::string& offset) const override {
        return guarded([&] {
            epee::wipeable_string words;
            if (!m_wallet->get_seed(words, wipeable(offset)))
                return std::string();
            return std::string(words.data(), words.size());
        });
    }

    bool isSynced() override {
        return guarded([&] { return m_wallet->is_synced(); });
    }

    // The library's own unlocked balance with the listed outputs frozen for the one call, so that both
    // balances follow one unlock rule.
    std::uint64_t viewOnlyBalance(std::uint32_t account, const std::vector<Key>& spentKeyImages) override {
        std::lock_guard lock(m_outputsLock);
        return guarded([&] {
            return withFrozen(
                [&](const tools::wallet2::transfer_details& td) { return listed(spentKeyImages, td); },
                [&] { return m_wallet->unlocked_balance(account, false); });
        });
    }

    void relayRawTransaction(const std::string& hex) override {
        guarded([&] {
            cryptonote::COMMAND_RPC_SEND_RAW_TX::request request{};
            cryptonote::COMMAND_RPC_SEND_RAW_TX::response response{};
            request.tx_as_hex = hex;
            request.do_not_relay = false;
            request.do_sanity_checks = true;
            if (!m_wallet->invoke_http_json("/sendrawtransaction", request, response))
                throw EngineError(EngineError::Kind::NoConnectionToDaemon, "no connection to daemon");
            if (response.status != CORE_RPC_STATUS_OK) {
                EngineError error(EngineError::Kind::TxRejected, "transaction was rejected by daemon");
                error.daemonStatus = response.status;
                error.reason = response.reason;
                throw error;
            }
        });
    }

    void freezeByPublicKey(const Key& outputKey) override {
        std::lock_guard lock(m_outputsLock);
        guarded([&] { m_wallet->freeze(indexOf(outputKey)); });
    }
    void thawByPublicKey(const Key& outputKey) override {
        std::lock_guard lock(m_outputsLock);
        guarded([&] { m_wallet->thaw(indexOf(outputKey)); });
    }
    bool frozenByPublicKey(const Key& outputKey) const override {
        std::lock_guard lock(m_outputsLock);
        return guarded([&] { return m_wallet->frozen(indexOf(outputKey)); });
    }

    void setDaemon(const std::string& address, bool trusted) override {
        guarded([&] {
            if (!m_wallet->init(address, boost::none, "", 0, trusted))
                throw EngineError(EngineError::Kind::Wallet, "failed to set the daemon " + address);
        });
    }
    std::uint64_t balance(std::uint32_t account) override {
        std::lock_guard lock(m_outputsLock);
        return guarded([&] { return m_wallet->balance(account, false); });
    }
    std::uint64_t unlockedBalance(std::uint32_t account) override {
        std::lock_guard lock(m_outputsLock);
        return guarded([&] { return m_wallet->unlocked_balance(account, false); });
    }
    std::uint64_t scannedHeight() const override { return m_wallet->get_blockchain_current_height(); }
    std::vector<Output> outputs() const override {
        std::lock_guard lock(m_outputsLock);
        return guarded([&] {
            std::vector<Output> out;
            for (std::size_t i = 0; i < m_wallet->get_num_transfer_details(); ++i) {
                const auto& td = m_wallet->get_transfer_details(i);
                Output output;
                output.publicKey = toKey(reinterpret_cast<const unsigned char*>(td.get_public_key().data));
                output.keyImage = toKey(reinterpret_cast<const unsigned char*>(td.m_key_image.data));
                output.amount = td.amount();
                output.blockHeight = td.m_block_height;
                output.account = td.m_subaddr_index.major;
                output.index = td.m_subaddr_index.minor;
                output.spent = td.m_spent;
                output.frozen = td.m_frozen;
                output.keyImageKnown = td.m_key_image_known;
                out.push_back(output);
            }
            return out;
        });
    }

    std::unique_ptr<Transactions> createTransactions(const std::vector<Destination>& destinations,
                                                     std::size_t ringMembers, std::uint32_t priority,
                                                     const std::vector<std::uint8_t>& extra,
                                                     std::uint32_t account,
                                                     const std::set<std::uint32_t>& subaddresses,
                                                     const std::vector<Key>& preferredInputs) override {
        return guarded([&] {
            std::vector<cryptonote::tx_destination_entry> entries;
            for (const auto& destination : destinations) {
                cryptonote::address_parse_info info;
                if (!cryptonote::get_account_address_from_str(info, m_wallet->nettype(), destination.address))
                    throw EngineError(EngineError::Kind::Wallet, "Invalid destination address");
                entries.emplace_back(destination.amount, info.address, info.is_subaddress);
                entries.back().original = destination.address;
                entries.back().is_integrated = info.has_payment_id;
            }
            return onlyFrom(preferredInputs, [&] {
                return m_wallet->create_transactions_2(entries, ringMembers, 0, priority, extra, account,
                                                       subaddresses);
            });
        });
    }

    std::unique_ptr<Transactions> createSweep(const std::string& address, std::size_t ringMembers,
                                              std::uint32_t priority, const std::vector<std::uint8_t>& extra,
                                              std::uint32_t account,
                                              const std::set<std::uint32_t>& subaddresses,
                                              const std::vector<Key>& preferredInputs) override {
        return guarded([&] {
            cryptonote::address_parse_info info;
            if (!cryptonote::get_account_address_from_str(info, m_wallet->nettype(), address))
                throw EngineError(EngineError::Kind::Wallet, "Invalid destination address");
            return onlyFrom(preferredInputs, [&] {
                return m_wallet->create_transactions_all(0, info.address, info.is_subaddress, 1, ringMembers,
                                                         0, priority, extra, account, subaddresses);
            });
        });
    }

    std::string unsignedText(const Transactions& transactions) const override {
        return guarded([&] { return m_wallet->dump_tx_to_str(transactions.state().pending); });
    }
    std::unique_ptr<UnsignedTransactions> loadUnsignedText(const std::string& text) const override {
        return guarded([&] {
            auto state = std::make_unique<UnsignedTransactions::State>();
            if (!m_wallet->parse_unsigned_tx_from_str(text, state->set))
                throw EngineError(EngineError::Kind::Wallet, "Failed to parse unsigned transactions");
            return std::make_unique<UnsignedTransactions>(std::move(state));
        });
    }
    std::string signToText(UnsignedTransactions& transactions) override {
        return guarded([&] {
            std::vector<tools::wallet2::pending_tx> signedHere;
            tools::wallet2::signed_tx_set signedSet;
            std::string text;
            try {
                text = m_wallet->sign_tx_dump_to_str(transactions.state().set, signedHere, signedSet);
            } catch (...) {
                wipeTxKeys(signedHere);
                wipeTxKeys(signedSet.ptx);
                throw;
            }
            wipeTxKeys(signedHere);
            wipeTxKeys(signedSet.ptx);
            return text;
        });
    }
    std::unique_ptr<Transactions> loadSignedText(const std::string& text) override {
        return guarded([&] {
            auto state = std::make_unique<Transactions::State>();
            if (!m_wallet->parse_tx_from_str(text, state->pending, nullptr))
                throw EngineError(EngineError::Kind::Wallet, "Failed to parse signed transactions");
            return std::make_unique<Transactions>(std::move(state));
        });
    }

private:
    // 0.18.0.0 takes no list of inputs to spend, but leaves frozen outputs alone: every other spendable
    // output is frozen for the one call.
    template <typename Build>
    std::unique_ptr<Transactions> onlyFrom(const std::vector<Key>& preferredInputs, Build&& build) {
        std::lock_guard lock(m_outputsLock);
        auto state = std::make_unique<Transactions::State>();
        state->pending = withFrozen(
            [&](const tools::wallet2::transfer_details& td) {
                return !preferredInputs.empty() && !listed(preferredInputs, td);
            },
            build);
        return std::make_unique<Transactions>(std::move(state));
    }

    static bool listed(const std::vector<Key>& keyImages, const tools::wallet2::transfer_details& td) {
        const Key image = toKey(reinterpret_cast<const unsigned char*>(td.m_key_image.data));
        return std::find(keyImages.begin(), keyImages.end(), image) != keyImages.end();
    }

    // Runs `call` with every unspent, unfrozen output that `select` picks frozen, and thaws them after it on
    // every path. Callers hold the outputs lock, so that a store or a balance never sees those passing
    // freezes. The library's output list itself is unlocked: the layer keeps refresh from running meanwhile.
    template <typename Select, typename Call>
    auto withFrozen(Select&& select, Call&& call) -> decltype(call()) {
        struct Thaw {
            tools::wallet2& wallet;
            std::vector<std::size_t> indices;
            ~Thaw() {
                for (const std::size_t index : indices) {
                    try {
                        wallet.thaw(index);
                    } catch (...) {
                        // Only an index past the list fails: a reorganisation detached that output.
                    }
                }
            }
        } thaw{*m_wallet, {}};
        for (std::size_t i = 0; i < m_wallet->get_num_transfer_details(); ++i) {
            const auto& td = m_wallet->get_transfer_details(i);
            if (td.m_spent || td.m_frozen || !select(td))
                continue;
            thaw.indices.push_back(i);
            m_wallet->freeze(i);
        }
        return call();
    }

    std::size_t indexOf(const Key& outputKey) const {
        for (std::size_t i = 0; i < m_wallet->get_num_transfer_details(); ++i)
            if (toKey(reinterpret_cast<const unsigned char*>(
                    m_wallet->get_transfer_details(i).get_public_key().data)) == outputKey)
                return i;
        throw EngineError(EngineError::Kind::Wallet, "Public key not found");
    }

    mutable std::mutex m_outputsLock;
    std::unique_ptr<tools::wallet2> m_wallet;
    std::atomic<bool> m_refreshEnabled{false};
};

} // namespace

std::unique_ptr<Engine> makeEngine(NetworkType nettype, std::uint64_t kdfRounds, bool unattended) {
    return guarded(
        [&] { return std::unique_ptr<Engine>(new Wallet2Engine(nettype, kdfRounds, unattended)); });
}

} // namespace monero_wallet
