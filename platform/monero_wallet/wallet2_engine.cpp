// The engine over tools::wallet2. The only file of the project, with library.cpp, that sees the library.

#include "cache_json_writer.h"
#include "library_errors.h"
#include "monero_engine.h"

#include "cryptonote_basic/cryptonote_format_utils.h"
#include "device/device.hpp"
#include "net/http.h"
#include "rpc/core_rpc_server_commands_defs.h"
#include "wallet/wallet2.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <thread>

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
Transactions::Transactions() : m_state(std::make_unique<State>()) {}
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
std::size_t UnsignedTransactions::outputsToImport() const {
    return m_state->set.transfers.second.size() + m_state->set.new_transfers.second.size();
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
        for (const auto& destination : ptx.dests)
            summary.amount += destination.amount;
        summary.dust = ptx.dust;
        summary.account = ptx.construction_data.subaddr_account;
        summary.subaddressIndices = ptx.construction_data.subaddr_indices;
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
std::size_t Transactions::count() const {
    return m_state->pending.size();
}
Key Transactions::txKey(std::size_t index) const {
    return toKey(reinterpret_cast<const unsigned char*>(m_state->pending.at(index).tx_key.data));
}
void Transactions::dropLast() {
    if (m_state->pending.empty())
        return;
    std::vector<tools::wallet2::pending_tx> last;
    last.push_back(std::move(m_state->pending.back()));
    m_state->pending.pop_back();
    wipeTxKeys(last);
}

namespace {

ConstructionData::Destination destinationOf(const cryptonote::tx_destination_entry& entry) {
    ConstructionData::Destination out;
    out.amount = entry.amount;
    out.spendPublicKey = toKey(reinterpret_cast<const unsigned char*>(entry.addr.m_spend_public_key.data));
    out.viewPublicKey = toKey(reinterpret_cast<const unsigned char*>(entry.addr.m_view_public_key.data));
    out.isSubaddress = entry.is_subaddress;
    return out;
}

} // namespace

ConstructionData UnsignedTransactions::construction(std::size_t n) const {
    return guarded([&] {
        const tools::wallet2::tx_construction_data& data = m_state->set.txes.at(n);
        ConstructionData out;
        for (const auto& source : data.sources)
            out.sources.push_back({source.amount, source.outputs.size()});
        out.change = destinationOf(data.change_dts);
        for (const auto& entry : data.splitted_dsts)
            out.splitDestinations.push_back(destinationOf(entry));
        for (const auto& entry : data.dests)
            out.requestedDestinations.push_back(destinationOf(entry));
        out.account = data.subaddr_account;
        std::vector<cryptonote::tx_extra_field> fields;
        out.extraParsed = cryptonote::parse_tx_extra(data.extra, fields);
        cryptonote::tx_extra_nonce nonce;
        if (cryptonote::find_tx_extra_field_by_type(fields, nonce)) {
            crypto::hash8 shortId;
            crypto::hash longId;
            if (cryptonote::get_encrypted_payment_id_from_tx_extra_nonce(nonce.nonce, shortId)) {
                out.encryptedPaymentId.emplace();
                std::memcpy(out.encryptedPaymentId->data(), shortId.data, 8);
            } else if (cryptonote::get_payment_id_from_tx_extra_nonce(nonce.nonce, longId)) {
                out.paymentId = toKey(reinterpret_cast<const unsigned char*>(longId.data));
            }
        }
        return out;
    });
}

namespace {

Key hashKey(const crypto::hash& hash) {
    return toKey(reinterpret_cast<const unsigned char*>(hash.data));
}

constexpr std::size_t kMaxImportSize = 1000000000;

// One file in a folder made for it below the temporary directory (readable by this user alone), both
// removed when the object goes away. Only absolute paths are ever removed.
class ScratchFile {
public:
    ScratchFile() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            (base && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/qv-monero-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw EngineError(EngineError::Kind::FileSaveError, "failed to create a temporary folder");
        m_folder = pattern;
        m_path = m_folder + "/payload";
    }
    ~ScratchFile() {
        removeAbsolute(m_path);
        removeAbsolute(m_folder);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return m_path; }
    void write(const std::string& content) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out)
            throw EngineError(EngineError::Kind::FileSaveError, "failed to write a temporary file");
    }

private:
    static void removeAbsolute(const std::string& path) {
        if (path.empty() || path.front() != '/')
            return;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::string m_folder;
    std::string m_path;
};

boost::optional<epee::wipeable_string> wipeableAnswer(std::optional<std::string> answer) {
    if (!answer)
        return boost::none;
    epee::wipeable_string out(answer->data(), answer->size());
    memwipe(answer->data(), answer->size());
    return out;
}

// The library's HTTP client reads a daemon's answer to its end, whatever its size. This one stops where
// an answer crosses kMaxDaemonAnswerBytes: the exchange fails as a daemon that cannot be reached does.
class LimitedDaemonClient final : public net::http::client {
public:
    bool invoke(const boost::string_ref uri, const boost::string_ref method, const boost::string_ref body,
                std::chrono::milliseconds timeout,
                const epee::net_utils::http::http_response_info** ppresponse_info = nullptr,
                const epee::net_utils::http::fields_list& additional_params = {}) override {
        m_received = 0;
        m_over = false;
        const bool answered =
            net::http::client::invoke(uri, method, body, timeout, ppresponse_info, additional_params);
        if (m_over) {
            MERROR("The daemon's answer is larger than " << kMaxDaemonAnswerBytes << " bytes: refused");
            return false;
        }
        return answered;
    }

    bool handle_target_data(std::string& piece) override {
        m_received += piece.size();
        if (m_over || m_received > kMaxDaemonAnswerBytes) {
            m_over = true;
            piece.clear();
            // Nothing more is read: a body of unknown length would otherwise be read until it ends.
            disconnect();
            return false;
        }
        return net::http::client::handle_target_data(piece);
    }

private:
    std::size_t m_received = 0;
    bool m_over = false;
};

class LimitedDaemonClients final : public epee::net_utils::http::http_client_factory {
public:
    std::unique_ptr<epee::net_utils::http::abstract_http_client> create() override {
        return std::make_unique<LimitedDaemonClient>();
    }
};

class Wallet2Engine final : public Engine {
public:
    Wallet2Engine(NetworkType nettype, std::uint64_t kdfRounds, bool unattended)
        : m_wallet(std::make_unique<tools::wallet2>(static_cast<cryptonote::network_type>(nettype), kdfRounds,
                                                    unattended, std::make_unique<LimitedDaemonClients>())),
          m_callback(*this) {
        m_wallet->callback(&m_callback);
    }

    ~Wallet2Engine() override { m_wallet->callback(nullptr); }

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
        m_keysFileLocked = true;
    }

    void generateFromRecoveryKey(const std::string& path, const std::string& password,
                                 const Key& recoveryKey) override {
        guarded([&] {
            crypto::secret_key secret = toSecret(recoveryKey);
            try {
                m_wallet->generate(path, wipeable(password), secret, true, false, false);
                m_keysFileLocked = true;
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
                m_keysFileLocked = true;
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
                m_keysFileLocked = true;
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
        m_keysFileLocked = true;
    }

    void load(const std::string& path, const std::string& password) override {
        DataLock lock(*this);
        guarded([&] { m_wallet->load(path, wipeable(password)); });
        m_keysFileLocked = true;
    }

    void copyViewOnlyStateTo(Engine& viewOnly) const override {
        auto& target = dynamic_cast<Wallet2Engine&>(viewOnly);
        DataLock lock(*this);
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
        DataLock lock(*this);
        guarded([&] { m_wallet->store(); });
    }
    void storeTo(const std::string& path, const std::string& password) override {
        DataLock lock(*this);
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
    // running at its next block batch (asked again at every block, so a pass that was just starting stops
    // too).
    void setRefreshEnabled(bool enabled) override {
        m_refreshEnabled = enabled;
        if (!enabled) {
            m_wallet->stop();
            // A refresh that stopped for readers waits for them; switched off, it ends at once, also while
            // one of them is still in (a reader that waits for the refresh to end would never leave). Told
            // under the waiters' lock, so it cannot fall between its check and its wait.
            std::lock_guard wake(m_readersMutex);
            m_readersDone.notify_all();
        }
    }
    bool refreshEnabled() const override { return m_refreshEnabled; }
    void refresh(bool trustedDaemon) override {
        // The library scans to the tip in one call; stopping it after a batch and calling again lets a
        // waiting reader in between, so that no reader waits for a whole pass. Each pass keeps the data for
        // its share of time first, and after a stop lets in only the readers that were waiting then: a
        // stream of readers cannot keep the scan from going on.
        while (m_refreshEnabled) {
            {
                std::unique_lock lock(m_dataLock);
                m_yieldAsked = false;
                m_passStarted = steadyNanoseconds();
                m_refreshingThread = std::this_thread::get_id();
                struct Done {
                    Wallet2Engine& engine;
                    ~Done() {
                        engine.publishHeight();
                        engine.republishBalances();
                        engine.m_refreshingThread = std::thread::id();
                    }
                } done{*this};
                guarded([&] { m_wallet->refresh(trustedDaemon); });
            }
            if (!m_yieldAsked)
                return;
            const std::uint64_t arrived = m_readersArrived;
            std::unique_lock wait(m_readersMutex);
            m_readersDone.wait(wait, [&] { return m_readersLeft >= arrived || !m_refreshEnabled; });
        }
    }
    void rescanBlockchain(bool hard, bool refresh, bool keepKeyImages) override {
        WriteLock lock(*this);
        guarded([&] { m_wallet->rescan_blockchain(hard, refresh, keepKeyImages); });
    }
    void setEvents(EngineEvents* events) override { m_events = events; }

    bool init(const std::string& address, const std::optional<std::pair<std::string, std::string>>& login,
              const std::string& proxy, std::uint64_t upperTransactionWeightLimit, bool trusted,
              bool sslRequired) override {
        return guarded([&] {
            boost::optional<epee::net_utils::http::login> daemonLogin;
            if (login)
                daemonLogin.emplace(login->first, wipeable(login->second));
            epee::net_utils::ssl_options_t ssl(
                sslRequired ? epee::net_utils::ssl_support_t::e_ssl_support_enabled
                            : epee::net_utils::ssl_support_t::e_ssl_support_autodetect);
            return m_wallet->init(address, daemonLogin, proxy, upperTransactionWeightLimit, trusted,
                                  std::move(ssl));
        });
    }
    bool checkConnection(std::uint32_t timeoutMs, std::uint32_t* version) override {
        return guarded([&] { return m_wallet->check_connection(version, nullptr, timeoutMs); });
    }
    std::string daemonAddress() const override {
        return guarded([&] { return m_wallet->get_daemon_address(); });
    }
    std::uint64_t daemonHeight(std::string& error) override {
        return guarded([&] { return m_wallet->get_daemon_blockchain_height(error); });
    }
    std::uint64_t daemonTargetHeight(std::string& error) override {
        return guarded([&] { return m_wallet->get_daemon_blockchain_target_height(error); });
    }
    void setTrustedDaemon(bool trusted) override { m_wallet->set_trusted_daemon(trusted); }
    bool trustedDaemon() const override { return m_wallet->is_trusted_daemon(); }
    bool setProxy(const std::string& address) override {
        return guarded([&] { return m_wallet->set_proxy(address); });
    }
    void setLightWallet(bool lightWallet) override { m_wallet->set_light_wallet(lightWallet); }
    bool lightWallet() const override { return m_wallet->light_wallet(); }
    std::uint64_t lightWalletScannedHeight() const override {
        return m_wallet->get_light_wallet_scanned_block_height();
    }
    std::uint64_t lightWalletChainHeight() const override {
        return m_wallet->get_light_wallet_blockchain_height();
    }
    bool lightWalletLogin(bool& newAddress) override {
        return guarded([&] { return m_wallet->light_wallet_login(newAddress); });
    }
    bool lightWalletImportWalletRequest(ImportWalletAnswer& answer) override {
        return guarded([&] {
            tools::COMMAND_RPC_IMPORT_WALLET_REQUEST::response response{};
            if (!m_wallet->light_wallet_import_wallet_request(response))
                return false;
            answer.fee = response.import_fee;
            answer.paymentId = response.payment_id;
            answer.newRequest = response.new_request;
            answer.requestFulfilled = response.request_fulfilled;
            answer.paymentAddress = response.payment_address;
            answer.status = response.status;
            return true;
        });
    }
    void addSubaddressAccount(const std::string& label) override {
        DataLock lock(*this);
        guarded([&] { m_wallet->add_subaddress_account(label); });
    }
    std::size_t numSubaddressAccounts() const override {
        DataLock lock(*this);
        return m_wallet->get_num_subaddress_accounts();
    }
    std::size_t numSubaddresses(std::uint32_t account) const override {
        DataLock lock(*this);
        return m_wallet->get_num_subaddresses(account);
    }
    void addSubaddress(std::uint32_t account, const std::string& label) override {
        DataLock lock(*this);
        guarded([&] { m_wallet->add_subaddress(account, label); });
    }
    std::string subaddressLabel(std::uint32_t account, std::uint32_t index) const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->get_subaddress_label({account, index}); });
    }
    void setSubaddressLabel(std::uint32_t account, std::uint32_t index, const std::string& label) override {
        DataLock lock(*this);
        guarded([&] { m_wallet->set_subaddress_label({account, index}, label); });
    }

    void setAttribute(const std::string& key, const std::string& value) override {
        DataLock lock(*this);
        guarded([&] { m_wallet->set_attribute(key, value); });
    }
    std::optional<std::string> attribute(const std::string& key) const override {
        DataLock lock(*this);
        return guarded([&] {
            std::string value;
            return m_wallet->get_attribute(key, value) ? std::optional<std::string>(value) : std::nullopt;
        });
    }
    void setTxNote(const Key& txid, const std::string& note) override {
        DataLock lock(*this);
        guarded([&] { m_wallet->set_tx_note(toHash(txid), note); });
    }
    std::string txNote(const Key& txid) const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->get_tx_note(toHash(txid)); });
    }
    std::vector<std::string> txNotes(const std::vector<Key>& txids) const override {
        DataLock lock(*this);
        return guarded([&] {
            std::vector<std::string> notes;
            notes.reserve(txids.size());
            for (const Key& txid : txids)
                notes.push_back(m_wallet->get_tx_note(toHash(txid)));
            return notes;
        });
    }

    std::vector<AddressBookEntry> addressBook() const override {
        DataLock lock(*this);
        return guarded([&] {
            std::vector<AddressBookEntry> out;
            for (const auto& row : m_wallet->get_address_book()) {
                AddressBookEntry entry;
                entry.spendPublicKey =
                    toKey(reinterpret_cast<const unsigned char*>(row.m_address.m_spend_public_key.data));
                entry.viewPublicKey =
                    toKey(reinterpret_cast<const unsigned char*>(row.m_address.m_view_public_key.data));
                if (row.m_has_payment_id) {
                    std::array<unsigned char, 8> id;
                    std::memcpy(id.data(), row.m_payment_id.data, id.size());
                    entry.paymentId = id;
                }
                entry.description = row.m_description;
                entry.isSubaddress = row.m_is_subaddress;
                out.push_back(std::move(entry));
            }
            return out;
        });
    }
    bool addAddressBookRow(const AddressBookEntry& entry) override {
        DataLock lock(*this);
        return guarded([&] {
            crypto::hash8 id;
            const auto address = publicAddress(entry, id);
            return m_wallet->add_address_book_row(address, entry.paymentId ? &id : nullptr, entry.description,
                                                  entry.isSubaddress);
        });
    }
    bool setAddressBookRow(std::size_t row, const AddressBookEntry& entry) override {
        DataLock lock(*this);
        return guarded([&] {
            crypto::hash8 id;
            const auto address = publicAddress(entry, id);
            return m_wallet->set_address_book_row(row, address, entry.paymentId ? &id : nullptr,
                                                  entry.description, entry.isSubaddress);
        });
    }
    bool deleteAddressBookRow(std::size_t row) override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->delete_address_book_row(row); });
    }

    bool parseUri(const std::string& uri, Uri& out, std::string& error) override {
        return guarded([&] {
            return m_wallet->parse_uri(uri, out.address, out.paymentId, out.amount, out.description,
                                       out.recipientName, out.unknownParameters, error);
        });
    }
    std::string makeUri(const Uri& uri, std::string& error) const override {
        return guarded([&] {
            return m_wallet->make_uri(uri.address, uri.paymentId, uri.amount, uri.description,
                                      uri.recipientName, error);
        });
    }
    void rescanSpent() override {
        WriteLock lock(*this);
        guarded([&] { m_wallet->rescan_spent(); });
    }
    void setOffline(bool offline) override {
        guarded([&] { m_wallet->set_offline(offline); });
    }
    bool offline() const override { return m_wallet->is_offline(); }
    std::uint64_t hardForkEarliestHeight(std::uint8_t version) override {
        return guarded([&] {
            std::uint64_t earliest = 0;
            m_wallet->get_hard_fork_info(version, earliest);
            return earliest;
        });
    }
    bool useForkRules(std::uint8_t version, std::int64_t earlyBlocks) override {
        return guarded([&] { return m_wallet->use_fork_rules(version, earlyBlocks); });
    }
    void setSegregatePreForkOutputs(bool segregate) override {
        m_wallet->segregate_pre_fork_outputs(segregate);
    }
    void setSegregationHeight(std::uint64_t height) override { m_wallet->segregation_height(height); }
    void setKeyReuseMitigation2(bool mitigation) override { m_wallet->key_reuse_mitigation2(mitigation); }

    bool setBlackballedOutputs(const std::vector<OutputName>& outputs, bool add) override {
        return guarded([&] { return m_wallet->set_blackballed_outputs(outputs, add); });
    }
    bool blackballOutput(const OutputName& output) override {
        return guarded([&] { return m_wallet->blackball_output(output); });
    }
    bool unblackballOutput(const OutputName& output) override {
        return guarded([&] { return m_wallet->unblackball_output(output); });
    }
    bool ring(const Key& keyImage, std::vector<std::uint64_t>& ring) override {
        return guarded([&] { return m_wallet->get_ring(toKeyImage(keyImage), ring); });
    }
    bool rings(const Key& txid, std::vector<std::pair<Key, std::vector<std::uint64_t>>>& rings) override {
        DataLock lock(*this);
        return guarded([&] {
            std::vector<std::pair<crypto::key_image, std::vector<std::uint64_t>>> found;
            if (!m_wallet->get_rings(toHash(txid), found))
                return false;
            for (auto& [image, members] : found)
                rings.emplace_back(toKey(reinterpret_cast<const unsigned char*>(image.data)),
                                   std::move(members));
            return true;
        });
    }
    bool setRing(const Key& keyImage, const std::vector<std::uint64_t>& ring, bool relative) override {
        return guarded([&] { return m_wallet->set_ring(toKeyImage(keyImage), ring, relative); });
    }

    bool lockKeysFile() override {
        const bool locked = guarded([&] { return m_wallet->lock_keys_file(); });
        if (locked)
            m_keysFileLocked = true;
        return locked;
    }
    bool unlockKeysFile() override {
        const bool unlocked = guarded([&] { return m_wallet->unlock_keys_file(); });
        if (unlocked)
            m_keysFileLocked = false;
        return unlocked;
    }
    // The library's own query crashes in this build, so the engine keeps the answer itself: the library
    // takes the lock when it makes or loads a wallet, and the two calls below change it.
    bool keysFileLocked() const override { return m_keysFileLocked; }

    int backgroundSyncType() const override { return 0; }
    bool backgroundSyncing() const override { return false; }
    bool backgroundWallet() const override { return false; }
    bool multisig() const override {
        return guarded([&] { return m_wallet->multisig(); });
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
        DataLock lock(*this);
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
        DataLock lock(*this);
        return guarded([&] {
            return withFrozen(
                [&](const tools::wallet2::transfer_details& td) { return listed(spentKeyImages, td); },
                [&] { return m_wallet->unlocked_balance(account, false); });
        });
    }

    void relayRawTransaction(const std::string& hex) override {
        guarded([&] {
            // Text that is not hexadecimal never goes to the daemon; a refusal names the transaction when the
            // library can read it (the daemon judges the rest).
            cryptonote::blobdata blob;
            if (!epee::string_tools::parse_hexstr_to_binbuff(hex, blob))
                throw EngineError(EngineError::Kind::Standard, "Failed to parse transaction hex");
            cryptonote::transaction tx;
            crypto::hash txHash = crypto::null_hash;
            const bool parsed = cryptonote::parse_and_validate_tx_from_blob(blob, tx, txHash);
            cryptonote::COMMAND_RPC_SEND_RAW_TX::request request{};
            cryptonote::COMMAND_RPC_SEND_RAW_TX::response response{};
            request.tx_as_hex = hex;
            request.do_not_relay = false;
            request.do_sanity_checks = true;
            if (!m_wallet->invoke_http_json("/sendrawtransaction", request, response))
                throw EngineError(EngineError::Kind::NoConnectionToDaemon, "no connection to daemon");
            if (response.status != CORE_RPC_STATUS_OK) {
                EngineError error(EngineError::Kind::TxRejected, "transaction was rejected by daemon");
                if (parsed)
                    error.txHash = epee::string_tools::pod_to_hex(txHash);
                error.daemonStatus = response.status;
                error.reason = response.reason;
                throw error;
            }
        });
    }

    void freezeByPublicKey(const Key& outputKey) override {
        WriteLock lock(*this);
        guarded([&] { m_wallet->freeze(indexOf(outputKey)); });
    }
    void thawByPublicKey(const Key& outputKey) override {
        WriteLock lock(*this);
        guarded([&] { m_wallet->thaw(indexOf(outputKey)); });
    }
    bool frozenByPublicKey(const Key& outputKey) const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->frozen(indexOf(outputKey)); });
    }

    void freezeByIndex(std::uint64_t index) override {
        WriteLock lock(*this);
        guarded([&] { m_wallet->freeze(index); });
    }
    void thawByIndex(std::uint64_t index) override {
        WriteLock lock(*this);
        guarded([&] { m_wallet->thaw(index); });
    }
    bool transferUnlocked(std::uint64_t unlockTime, std::uint64_t blockHeight) override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->is_transfer_unlocked(unlockTime, blockHeight); });
    }
    HistoryRecords history() const override {
        DataLock lock(*this);
        return guarded([&] {
            HistoryRecords out;
            const auto incoming = [](const crypto::hash& id, const tools::wallet2::payment_details& pd) {
                IncomingPayment p;
                p.txHash = hashKey(pd.m_tx_hash);
                p.paymentId = hashKey(id);
                p.amount = pd.m_amount;
                p.fee = pd.m_fee;
                p.blockHeight = pd.m_block_height;
                p.unlockTime = pd.m_unlock_time;
                p.timestamp = pd.m_timestamp;
                p.coinbase = pd.m_coinbase;
                p.account = pd.m_subaddr_index.major;
                p.index = pd.m_subaddr_index.minor;
                return p;
            };
            const auto outgoing = [](const crypto::hash& txid, const auto& td) {
                OutgoingTransfer t;
                t.txHash = hashKey(txid);
                t.paymentId = hashKey(td.m_payment_id);
                t.amountIn = td.m_amount_in;
                t.amountOut = td.m_amount_out;
                t.change = td.m_change;
                t.timestamp = td.m_timestamp;
                t.account = td.m_subaddr_account;
                t.indices = td.m_subaddr_indices;
                for (const auto& d : td.m_dests) {
                    HistoryDestination dest;
                    dest.amount = d.amount;
                    dest.original = d.original;
                    dest.spendPublicKey =
                        toKey(reinterpret_cast<const unsigned char*>(d.addr.m_spend_public_key.data));
                    dest.viewPublicKey =
                        toKey(reinterpret_cast<const unsigned char*>(d.addr.m_view_public_key.data));
                    dest.isSubaddress = d.is_subaddress;
                    dest.isIntegrated = d.is_integrated;
                    t.destinations.push_back(std::move(dest));
                }
                return t;
            };
            const uint64_t top = std::numeric_limits<uint64_t>::max();
            std::list<std::pair<crypto::hash, tools::wallet2::payment_details>> in;
            m_wallet->get_payments(in, 0, top);
            for (const auto& [id, pd] : in)
                out.confirmedIn.push_back(incoming(id, pd));
            std::list<std::pair<crypto::hash, tools::wallet2::confirmed_transfer_details>> sent;
            m_wallet->get_payments_out(sent, 0, top);
            for (const auto& [txid, td] : sent) {
                out.confirmedOut.push_back(outgoing(txid, td));
                out.confirmedOut.back().blockHeight = td.m_block_height;
            }
            std::list<std::pair<crypto::hash, tools::wallet2::unconfirmed_transfer_details>> sending;
            m_wallet->get_unconfirmed_payments_out(sending);
            for (const auto& [txid, td] : sending) {
                out.unconfirmedOut.push_back(outgoing(txid, td));
                out.unconfirmedOut.back().failed =
                    td.m_state == tools::wallet2::unconfirmed_transfer_details::failed;
            }
            std::list<std::pair<crypto::hash, tools::wallet2::pool_payment_details>> pool;
            m_wallet->get_unconfirmed_payments(pool);
            for (const auto& [id, ppd] : pool)
                out.poolIn.push_back(incoming(id, ppd.m_pd));
            return out;
        });
    }

    std::string cacheJson() override { return writeCacheJson(*m_wallet); }

    std::vector<TransferKeys> transferKeys() const override {
        DataLock lock(*this);
        return guarded([&] {
            std::vector<TransferKeys> out;
            for (size_t i = 0; i < m_wallet->get_num_transfer_details(); ++i) {
                const tools::wallet2::transfer_details& td = m_wallet->get_transfer_details(i);
                TransferKeys keys;
                keys.outputKey = toKey(reinterpret_cast<const unsigned char*>(td.get_public_key().data));
                const crypto::public_key txKey = m_wallet->get_tx_pub_key_from_received_outs(td);
                keys.txPublicKey = toKey(reinterpret_cast<const unsigned char*>(txKey.data));
                const std::vector<crypto::public_key> additional =
                    cryptonote::get_additional_tx_pub_keys_from_extra(td.m_tx);
                if (td.m_internal_output_index < additional.size())
                    keys.additionalTxPublicKey = toKey(
                        reinterpret_cast<const unsigned char*>(additional[td.m_internal_output_index].data));
                keys.internalOutputIndex = td.m_internal_output_index;
                keys.account = td.m_subaddr_index.major;
                keys.index = td.m_subaddr_index.minor;
                out.push_back(keys);
            }
            return out;
        });
    }
    SignedKeyImages exportKeyImages() const override {
        DataLock lock(*this);
        return guarded([&] {
            const auto exported = m_wallet->export_key_images(true);
            if (exported.first != 0)
                throw EngineError(EngineError::Kind::Wallet, "key images do not start at the first transfer");
            SignedKeyImages out;
            for (const auto& [image, signature] : exported.second) {
                out.emplace_back();
                std::memcpy(out.back().first.data(), &image, 32);
                std::memcpy(out.back().second.data(), &signature, 64);
            }
            return out;
        });
    }
    KeyImageImport importKeyImages(const SignedKeyImages& images, bool checkSpent) override {
        WriteLock lock(*this);
        return guarded([&] {
            std::vector<std::pair<crypto::key_image, crypto::signature>> pairs(images.size());
            for (size_t i = 0; i < images.size(); ++i) {
                std::memcpy(&pairs[i].first, images[i].first.data(), 32);
                std::memcpy(&pairs[i].second, images[i].second.data(), 64);
            }
            KeyImageImport result;
            result.height = m_wallet->import_key_images(pairs, 0, result.spent, result.unspent, checkSpent);
            return result;
        });
    }

    KeyImageImport coldKeyImageSync() override {
        DataLock lock(*this);
        return guarded([&] {
            KeyImageImport result;
            result.height = m_wallet->cold_key_image_sync(result.spent, result.unspent);
            return result;
        });
    }
    void deviceShowAddress(std::uint32_t account, std::uint32_t index,
                           const std::optional<std::array<unsigned char, 8>>& paymentId) override {
        guarded([&] {
            boost::optional<crypto::hash8> id;
            if (paymentId) {
                id = crypto::hash8{};
                std::memcpy(id->data, paymentId->data(), 8);
            }
            m_wallet->device_show_address(account, index, id);
        });
    }
    bool reconnectDevice() override {
        return guarded([&] { return m_wallet->reconnect_device(); });
    }
    std::uint64_t bytesReceived() const override { return m_wallet->get_bytes_received(); }
    std::uint64_t bytesSent() const override { return m_wallet->get_bytes_sent(); }

    std::string exportOutputs(bool all) const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->export_outputs_to_str(all); });
    }
    std::size_t importOutputs(const std::string& payload) override {
        WriteLock lock(*this);
        return guarded([&] { return m_wallet->import_outputs_from_str(payload); });
    }
    bool saveFile(const std::string& path, const std::string& payload) const override {
        return guarded([&] { return m_wallet->save_to_file(path, payload, false); });
    }
    // This version writes and reads signed key images only as files: the payload is the file's content,
    // passed through a private folder of our own.
    std::string exportKeyImagesPayload(bool all) const override {
        ScratchFile file;
        if (!exportKeyImagesFile(file.path(), all))
            throw EngineError(EngineError::Kind::FileSaveError, "failed to write the key images");
        std::optional<std::string> payload = library::loadFile(file.path(), kMaxImportSize);
        if (!payload)
            throw EngineError(EngineError::Kind::FileReadError, "failed to read the key images back");
        return std::move(*payload);
    }
    bool exportKeyImagesFile(const std::string& path, bool all) const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->export_key_images(path, all); });
    }
    KeyImageImport importKeyImagesPayload(const std::string& payload) override {
        ScratchFile file;
        file.write(payload);
        return importKeyImagesFile(file.path());
    }
    KeyImageImport importKeyImagesFile(const std::string& path) override {
        WriteLock lock(*this);
        return guarded([&] {
            KeyImageImport result;
            result.height = m_wallet->import_key_images(path, result.spent, result.unspent);
            return result;
        });
    }
    bool hasUnknownKeyImages() const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->has_unknown_key_images(); });
    }
    std::unique_ptr<UnsignedTransactions> loadUnsignedFile(const std::string& path) const override {
        return guarded([&] {
            auto state = std::make_unique<UnsignedTransactions::State>();
            if (!m_wallet->load_unsigned_tx(path, state->set))
                throw EngineError(EngineError::Kind::Wallet, "Failed to load unsigned transactions");
            return std::make_unique<UnsignedTransactions>(std::move(state));
        });
    }
    std::unique_ptr<Transactions> loadSignedFile(const std::string& path) override {
        return guarded([&] {
            auto state = std::make_unique<Transactions::State>();
            if (!m_wallet->load_tx(path, state->pending, nullptr))
                throw EngineError(EngineError::Kind::Wallet, "Failed to load signed transactions");
            return std::make_unique<Transactions>(std::move(state));
        });
    }
    bool signToFile(UnsignedTransactions& transactions, const std::string& path) override {
        return guarded([&] {
            std::vector<tools::wallet2::pending_tx> signedHere;
            bool done = false;
            try {
                done = m_wallet->sign_tx(transactions.state().set, path, signedHere, false);
            } catch (...) {
                wipeTxKeys(signedHere);
                throw;
            }
            wipeTxKeys(signedHere);
            return done;
        });
    }
    bool txKeys(const Key& txid, std::vector<Key>& keys) override {
        DataLock lock(*this);
        return guarded([&] {
            crypto::secret_key main;
            std::vector<crypto::secret_key> additional;
            const bool found = m_wallet->get_tx_key(toHash(txid), main, additional);
            if (found) {
                keys.push_back(toKey(reinterpret_cast<const unsigned char*>(main.data)));
                for (const auto& key : additional)
                    keys.push_back(toKey(reinterpret_cast<const unsigned char*>(key.data)));
            }
            memwipe(&main, sizeof main);
            for (auto& key : additional)
                memwipe(&key, sizeof key);
            return found;
        });
    }
    PaymentCheck checkTxKey(const Key& txid, const Key& txKey, const std::vector<Key>& additionalKeys,
                            const ParsedAddress& address) override {
        DataLock lock(*this);
        return guarded([&] {
            crypto::secret_key main = toSecret(txKey);
            std::vector<crypto::secret_key> additional;
            for (const Key& key : additionalKeys)
                additional.push_back(toSecret(key));
            PaymentCheck check;
            struct Wipe {
                crypto::secret_key& main;
                std::vector<crypto::secret_key>& additional;
                ~Wipe() {
                    memwipe(&main, sizeof main);
                    for (auto& key : additional)
                        memwipe(&key, sizeof key);
                }
            } wipe{main, additional};
            m_wallet->check_tx_key(toHash(txid), main, additional, publicAddress(address), check.received,
                                   check.inPool, check.confirmations);
            return check;
        });
    }
    std::string txProof(const Key& txid, const ParsedAddress& address, const std::string& message) override {
        DataLock lock(*this);
        return guarded([&] {
            return m_wallet->get_tx_proof(toHash(txid), publicAddress(address), address.isSubaddress,
                                          message);
        });
    }
    bool checkTxProof(const Key& txid, const ParsedAddress& address, const std::string& message,
                      const std::string& signature, PaymentCheck& check) override {
        DataLock lock(*this);
        return guarded([&] {
            return m_wallet->check_tx_proof(toHash(txid), publicAddress(address), address.isSubaddress,
                                            message, signature, check.received, check.inPool,
                                            check.confirmations);
        });
    }
    std::string spendProof(const Key& txid, const std::string& message) override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->get_spend_proof(toHash(txid), message); });
    }
    bool checkSpendProof(const Key& txid, const std::string& message, const std::string& signature) override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->check_spend_proof(toHash(txid), message, signature); });
    }
    std::string reserveProof(const std::optional<std::pair<std::uint32_t, std::uint64_t>>& accountAmount,
                             const std::string& message) override {
        DataLock lock(*this);
        return guarded([&] {
            boost::optional<std::pair<uint32_t, uint64_t>> which;
            if (accountAmount)
                which = *accountAmount;
            return m_wallet->get_reserve_proof(which, message);
        });
    }
    bool checkReserveProof(const ParsedAddress& address, const std::string& message,
                           const std::string& signature, std::uint64_t& total,
                           std::uint64_t& spent) override {
        DataLock lock(*this);
        return guarded([&] {
            return m_wallet->check_reserve_proof(publicAddress(address), message, signature, total, spent);
        });
    }
    std::optional<std::pair<std::uint32_t, std::uint32_t>>
    subaddressIndex(const ParsedAddress& address) const override {
        return guarded([&]() -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
            const auto index = m_wallet->get_subaddress_index(publicAddress(address));
            if (!index)
                return std::nullopt;
            return std::make_pair(index->major, index->minor);
        });
    }
    std::string signMessage(const std::string& message, std::uint32_t account,
                            std::uint32_t index) const override {
        return guarded([&] {
            return m_wallet->sign(message, tools::wallet2::sign_with_spend_key, {account, index});
        });
    }
    MessageCheck verifyMessage(const std::string& message, const ParsedAddress& address,
                               const std::string& signature) const override {
        return guarded([&] {
            const auto result = m_wallet->verify(message, publicAddress(address), signature);
            MessageCheck check;
            check.valid = result.valid;
            check.version = result.version;
            check.old = result.old;
            check.keyType = static_cast<int>(result.type);
            return check;
        });
    }
    bool multisigReady() const override {
        return guarded([&] {
            bool ready = false;
            return m_wallet->multisig(&ready) && ready;
        });
    }
    std::string signMultisigParticipant(const std::string& message) const override {
        return guarded([&] { return m_wallet->sign_multisig_participant(message); });
    }
    bool verifyWithPublicKey(const std::string& message, const Key& publicKey,
                             const std::string& signature) const override {
        return guarded([&] {
            crypto::public_key key;
            std::memcpy(key.data, publicKey.data(), publicKey.size());
            return m_wallet->verify_with_public_key(message, key, signature);
        });
    }
    MultisigStatus multisigStatus() const override {
        DataLock lock(*this);
        return guarded([&] {
            MultisigStatus status;
            status.multisig = m_wallet->multisig(&status.ready, &status.threshold, &status.total);
            return status;
        });
    }
    std::string multisigFirstMessage() override {
        DataLock lock(*this);
        return guarded([&] {
            m_wallet->enable_multisig(true);
            return m_wallet->get_multisig_first_kex_msg();
        });
    }
    std::string makeMultisig(const std::string& password, const std::vector<std::string>& messages,
                             std::uint32_t threshold) override {
        DataLock lock(*this);
        return guarded([&] {
            m_wallet->enable_multisig(true);
            return m_wallet->make_multisig(wipeable(password), messages, threshold);
        });
    }
    std::string exchangeMultisigKeys(const std::string& password,
                                     const std::vector<std::string>& messages) override {
        DataLock lock(*this);
        return guarded([&] {
            m_wallet->enable_multisig(true);
            return m_wallet->exchange_multisig_keys(wipeable(password), messages);
        });
    }
    std::string exportMultisigImages() override {
        DataLock lock(*this);
        return guarded([&] {
            m_wallet->enable_multisig(true);
            return std::string(m_wallet->export_multisig());
        });
    }
    std::size_t importMultisigImages(const std::vector<std::string>& images) override {
        DataLock lock(*this);
        return guarded([&] {
            m_wallet->enable_multisig(true);
            return m_wallet->import_multisig(std::vector<cryptonote::blobdata>(images.begin(), images.end()));
        });
    }
    bool hasMultisigPartialKeyImages() const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->has_multisig_partial_key_images(); });
    }
    std::unique_ptr<Transactions> loadMultisigTransactions(const std::string& set,
                                                           std::vector<Key>& signers) override {
        DataLock lock(*this);
        return guarded([&] {
            m_wallet->enable_multisig(true);
            tools::wallet2::multisig_tx_set loaded;
            if (!m_wallet->load_multisig_tx(set, loaded, nullptr))
                throw EngineError(EngineError::Kind::Wallet, "couldn't parse multisig transaction data");
            for (const auto& signer : loaded.m_signers)
                signers.push_back(toKey(reinterpret_cast<const unsigned char*>(signer.data)));
            auto state = std::make_unique<Transactions::State>();
            state->pending = std::move(loaded.m_ptx);
            return std::make_unique<Transactions>(std::move(state));
        });
    }
    void scanTransactions(const std::vector<Key>& txids) override {
        DataLock lock(*this);
        guarded([&] {
            std::vector<crypto::hash> hashes;
            for (const Key& txid : txids)
                hashes.push_back(toHash(txid));
            m_wallet->scan_tx(hashes);
        });
    }

    void setDaemon(const std::string& address, bool trusted) override {
        guarded([&] {
            if (!m_wallet->init(address, boost::none, "", 0, trusted))
                throw EngineError(EngineError::Kind::Wallet, "failed to set the daemon " + address);
        });
    }
    // The balances and the height are what the window polls: while a refresh pass on another thread holds
    // the data (it may wait long on a slow node) they answer what was last read, and the pass goes on.
    std::uint64_t balance(std::uint32_t account) override {
        if (const std::optional<std::uint64_t> known = publishedWhileRefreshing(m_publishedFull, account))
            return *known;
        DataLock lock(*this);
        const std::uint64_t value = guarded([&] { return m_wallet->balance(account, false); });
        publish(m_publishedFull, account, value);
        return value;
    }
    std::uint64_t unlockedBalance(std::uint32_t account) override {
        if (const std::optional<std::uint64_t> known = publishedWhileRefreshing(m_publishedUnlocked, account))
            return *known;
        DataLock lock(*this);
        const std::uint64_t value = guarded([&] { return m_wallet->unlocked_balance(account, false); });
        publish(m_publishedUnlocked, account, value);
        return value;
    }
    std::uint64_t scannedHeight() const override {
        if (refreshingElsewhere())
            return m_publishedHeight;
        DataLock lock(*this);
        return publishHeight();
    }
    std::vector<Output> outputs() const override {
        DataLock lock(*this);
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
                output.txid = hashKey(td.m_txid);
                output.internalOutputIndex = td.m_internal_output_index;
                output.globalOutputIndex = td.m_global_output_index;
                output.spentHeight = td.m_spent_height;
                output.rct = td.m_rct;
                output.pkIndex = td.m_pk_index;
                output.unlockTime = td.m_tx.unlock_time;
                output.unlocked = m_wallet->is_transfer_unlocked(td);
                output.coinbase =
                    td.m_tx.vin.size() == 1 && td.m_tx.vin[0].type() == typeid(cryptonote::txin_gen);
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

    bool frozenByKeyImage(const Key& keyImage) const override {
        DataLock lock(*this);
        return guarded([&] { return m_wallet->frozen(toKeyImage(keyImage)); });
    }
    std::unique_ptr<Transactions> createUnmixableSweep() override {
        return guarded([&] {
            DataLock lock(*this);
            auto state = std::make_unique<Transactions::State>();
            state->pending = m_wallet->create_unmixable_sweep_transactions();
            return std::make_unique<Transactions>(std::move(state));
        });
    }
    std::uint32_t adjustPriority(std::uint32_t priority) override {
        return guarded([&] { return m_wallet->adjust_priority(priority); });
    }
    std::uint64_t adjustMixin(std::uint64_t mixin) override {
        return guarded([&] { return m_wallet->adjust_mixin(mixin); });
    }
    std::uint32_t defaultMixin() const override { return m_wallet->default_mixin(); }
    void setDefaultMixin(std::uint32_t mixin) override { m_wallet->default_mixin(mixin); }
    std::uint64_t estimateFee(const FeeShape& shape) override {
        return guarded([&] {
            return m_wallet->estimate_fee(shape.perByteFee, shape.ringCt, shape.inputs, shape.mixin,
                                          shape.outputs, shape.extraSize, shape.bulletproof, shape.clsag,
                                          shape.bulletproofPlus, shape.viewTags, shape.baseFee,
                                          shape.quantizationMask);
        });
    }
    std::uint64_t baseFee(std::uint32_t priority) override {
        return guarded([&] { return m_wallet->get_base_fee(priority); });
    }
    std::uint64_t feeQuantizationMask() override {
        return guarded([&] { return m_wallet->get_fee_quantization_mask(); });
    }
    std::uint64_t minRingSize() override {
        return guarded([&] { return m_wallet->get_min_ring_size(); });
    }
    bool deviceSignsTransactions() const override {
        return guarded([&] { return m_wallet->get_account().get_device().has_tx_cold_sign(); });
    }
    std::uint32_t multisigThreshold() const override {
        return guarded([&] {
            std::uint32_t threshold = 0;
            return m_wallet->multisig(nullptr, &threshold) ? threshold : 0u;
        });
    }
    std::vector<Key> makeMultisigSet(Transactions& transactions) override {
        return guarded([&] {
            DataLock lock(*this);
            tools::wallet2::multisig_tx_set set =
                m_wallet->make_multisig_tx_set(transactions.state().pending);
            wipeTxKeys(transactions.state().pending);
            transactions.state().pending = std::move(set.m_ptx);
            std::vector<Key> signers;
            for (const auto& key : set.m_signers)
                signers.push_back(toKey(reinterpret_cast<const unsigned char*>(key.data)));
            return signers;
        });
    }
    std::string multisigSetText(const Transactions& transactions,
                                const std::vector<Key>& signers) const override {
        return guarded([&] {
            tools::wallet2::multisig_tx_set set;
            set.m_ptx = transactions.state().pending;
            for (const Key& signer : signers)
                set.m_signers.insert(toPublicKey(signer));
            std::string text = m_wallet->save_multisig_tx(set);
            wipeTxKeys(set.m_ptx);
            return text;
        });
    }
    bool signMultisig(Transactions& transactions, std::vector<Key>& signers) override {
        return guarded([&] {
            DataLock lock(*this);
            tools::wallet2::multisig_tx_set set;
            set.m_ptx = transactions.state().pending;
            for (const Key& signer : signers)
                set.m_signers.insert(toPublicKey(signer));
            std::vector<crypto::hash> txids;
            if (!m_wallet->sign_multisig_tx(set, txids)) {
                wipeTxKeys(set.m_ptx);
                return false;
            }
            // A transaction keeps its hash once asked (our readers ask before signing), and the signature
            // changes what it hashes: a stale one would name a transaction no daemon ever sees.
            for (auto& ptx : set.m_ptx)
                ptx.tx.invalidate_hashes();
            wipeTxKeys(transactions.state().pending);
            transactions.state().pending = std::move(set.m_ptx);
            signers.clear();
            for (const auto& key : set.m_signers)
                signers.push_back(toKey(reinterpret_cast<const unsigned char*>(key.data)));
            return true;
        });
    }
    DeviceSignData deviceSignData(const Transactions& transactions, std::size_t index) const override {
        DataLock lock(*this);
        return guarded([&] {
            const auto& cd = transactions.state().pending.at(index).construction_data;
            DeviceSignData out;
            out.transferOffset = m_wallet->export_outputs(false).first;
            out.version = cd.use_rct ? 2 : 1;
            std::vector<cryptonote::tx_extra_field> fields;
            cryptonote::parse_tx_extra(cd.extra, fields);
            cryptonote::tx_extra_nonce nonce;
            if (cryptonote::find_tx_extra_field_by_type(fields, nonce)) {
                crypto::hash8 shortId;
                crypto::hash longId;
                if (cryptonote::get_encrypted_payment_id_from_tx_extra_nonce(nonce.nonce, shortId))
                    out.paymentId.assign(shortId.data, shortId.data + sizeof shortId.data);
                else if (cryptonote::get_payment_id_from_tx_extra_nonce(nonce.nonce, longId))
                    out.paymentId.assign(longId.data, longId.data + sizeof longId.data);
            }
            out.unlockTime = cd.unlock_time;
            const auto destination = [](const cryptonote::tx_destination_entry& entry) {
                DeviceSignData::Destination d;
                d.amount = entry.amount;
                d.spendPublicKey =
                    toKey(reinterpret_cast<const unsigned char*>(entry.addr.m_spend_public_key.data));
                d.viewPublicKey =
                    toKey(reinterpret_cast<const unsigned char*>(entry.addr.m_view_public_key.data));
                d.isSubaddress = entry.is_subaddress;
                d.isIntegrated = entry.is_integrated;
                d.original = entry.original;
                return d;
            };
            std::uint64_t paid = 0;
            for (const auto& entry : cd.splitted_dsts) {
                out.outputs.push_back(destination(entry));
                paid += entry.amount;
            }
            out.change = destination(cd.change_dts);
            out.account = cd.subaddr_account;
            out.minorIndices = cd.subaddr_indices;
            out.rangeProofType = static_cast<int>(cd.rct_config.range_proof_type);
            std::uint64_t spent = 0;
            for (std::size_t i = 0; i < cd.sources.size(); ++i) {
                const auto& source = cd.sources[i];
                DeviceSignData::Source entry;
                for (const auto& [globalIndex, key] : source.outputs)
                    entry.ring.push_back({globalIndex, toKey(key.dest.bytes), toKey(key.mask.bytes)});
                entry.realOutput = source.real_output;
                entry.realOutTxKey =
                    toKey(reinterpret_cast<const unsigned char*>(source.real_out_tx_key.data));
                for (const auto& key : source.real_out_additional_tx_keys)
                    entry.realOutAdditionalTxKeys.push_back(
                        toKey(reinterpret_cast<const unsigned char*>(key.data)));
                entry.realOutputInTxIndex = source.real_output_in_tx_index;
                entry.amount = source.amount;
                entry.rct = source.rct;
                entry.mask = toKey(source.mask.bytes);
                if (i < cd.selected_transfers.size())
                    entry.subaddressMinor =
                        m_wallet->get_transfer_details(cd.selected_transfers[i]).m_subaddr_index.minor;
                spent += source.amount;
                out.sources.push_back(std::move(entry));
            }
            out.fee = spent - paid;
            return out;
        });
    }
    std::uint8_t currentHardFork() override {
        return guarded([&] { return m_wallet->get_current_hard_fork(); });
    }
    void commitLast(Transactions& transactions) override {
        guarded([&] {
            auto& pending = transactions.state().pending;
            if (pending.empty())
                return;
            {
                WriteLock lock(*this);
                m_wallet->commit_tx(pending.back());
            }
            transactions.dropLast();
        });
    }
    bool saveToFile(const Transactions& transactions, const std::string& path) const override {
        return guarded([&] { return m_wallet->save_tx(transactions.state().pending, path); });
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
        DataLock lock(*this);
        auto state = std::make_unique<Transactions::State>();
        state->pending = withFrozen(
            [&](const tools::wallet2::transfer_details& td) {
                return !preferredInputs.empty() && !listed(preferredInputs, td);
            },
            build);
        return std::make_unique<Transactions>(std::move(state));
    }

    static crypto::hash toHash(const Key& key) {
        crypto::hash hash;
        std::memcpy(hash.data, key.data(), key.size());
        return hash;
    }

    static cryptonote::account_public_address publicAddress(const ParsedAddress& parsed) {
        cryptonote::account_public_address address;
        std::memcpy(address.m_spend_public_key.data, parsed.spendPublicKey.data(),
                    parsed.spendPublicKey.size());
        std::memcpy(address.m_view_public_key.data, parsed.viewPublicKey.data(), parsed.viewPublicKey.size());
        return address;
    }

    static crypto::public_key toPublicKey(const Key& key) {
        crypto::public_key out;
        std::memcpy(out.data, key.data(), key.size());
        return out;
    }

    static crypto::key_image toKeyImage(const Key& key) {
        crypto::key_image image;
        std::memcpy(image.data, key.data(), key.size());
        return image;
    }

    static cryptonote::account_public_address publicAddress(const AddressBookEntry& entry,
                                                            crypto::hash8& id) {
        cryptonote::account_public_address address;
        std::memcpy(address.m_spend_public_key.data, entry.spendPublicKey.data(),
                    entry.spendPublicKey.size());
        std::memcpy(address.m_view_public_key.data, entry.viewPublicKey.data(), entry.viewPublicKey.size());
        if (entry.paymentId)
            std::memcpy(id.data, entry.paymentId->data(), entry.paymentId->size());
        return address;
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

    // Forwards the library's events and keeps a refresh stopping while the switch is off or a reader waits.
    class Callback final : public tools::i_wallet2_callback {
    public:
        explicit Callback(Wallet2Engine& engine) : m_engine(engine) {}
        void on_new_block(uint64_t height, const cryptonote::block&) override {
            m_engine.m_publishedHeight = height + 1;
            m_engine.yieldIfAsked();
            if (EngineEvents* events = m_engine.m_events)
                events->newBlock(height);
        }
        void on_money_received(uint64_t height, const crypto::hash& txid, const cryptonote::transaction&,
                               uint64_t amount, uint64_t burnt, const cryptonote::subaddress_index& index,
                               bool, uint64_t) override {
            if (EngineEvents* events = m_engine.m_events)
                events->moneyReceived(height, hashKey(txid), amount, burnt, index.major, index.minor);
        }
        void on_unconfirmed_money_received(uint64_t height, const crypto::hash& txid,
                                           const cryptonote::transaction&, uint64_t amount,
                                           const cryptonote::subaddress_index& index) override {
            if (EngineEvents* events = m_engine.m_events)
                events->unconfirmedMoneyReceived(height, hashKey(txid), amount, index.major, index.minor);
        }
        void on_money_spent(uint64_t height, const crypto::hash& txid, const cryptonote::transaction&,
                            uint64_t amount, const cryptonote::transaction&,
                            const cryptonote::subaddress_index& index) override {
            if (EngineEvents* events = m_engine.m_events)
                events->moneySpent(height, hashKey(txid), amount, index.major, index.minor);
        }
        void on_lw_new_block(uint64_t height) override {
            if (EngineEvents* events = m_engine.m_events)
                events->lightWalletNewBlock(height);
        }
        void on_lw_money_received(uint64_t height, const crypto::hash& txid, uint64_t amount) override {
            if (EngineEvents* events = m_engine.m_events)
                events->lightWalletMoneyReceived(height, hashKey(txid), amount);
        }
        void on_lw_unconfirmed_money_received(uint64_t height, const crypto::hash& txid,
                                              uint64_t amount) override {
            if (EngineEvents* events = m_engine.m_events)
                events->lightWalletUnconfirmedMoneyReceived(height, hashKey(txid), amount);
        }
        void on_lw_money_spent(uint64_t height, const crypto::hash& txid, uint64_t amount) override {
            if (EngineEvents* events = m_engine.m_events)
                events->lightWalletMoneySpent(height, hashKey(txid), amount);
        }
        void on_device_button_request(uint64_t code) override {
            if (EngineEvents* events = m_engine.m_events)
                events->deviceButtonRequest(code);
        }
        void on_device_button_pressed() override {
            if (EngineEvents* events = m_engine.m_events)
                events->deviceButtonPressed();
        }
        boost::optional<epee::wipeable_string> on_device_pin_request() override {
            if (EngineEvents* events = m_engine.m_events)
                return wipeableAnswer(events->devicePinRequest());
            return boost::none;
        }
        boost::optional<epee::wipeable_string> on_device_passphrase_request(bool& onDevice) override {
            if (EngineEvents* events = m_engine.m_events)
                return wipeableAnswer(events->devicePassphraseRequest(onDevice));
            onDevice = true;
            return boost::none;
        }
        void on_device_progress(const hw::device_progress& event) override {
            if (EngineEvents* events = m_engine.m_events)
                events->deviceProgress(event.progress(), event.indeterminate());
        }

    private:
        Wallet2Engine& m_engine;
    };

    void yieldIfAsked() {
        if (!m_refreshEnabled) {
            m_wallet->stop();
        } else if (m_readersWaiting > 0 && passHadItsShare()) {
            m_yieldAsked = true;
            m_wallet->stop();
        }
    }

    // How long a refresh pass keeps the data before it stops for waiting readers.
    static constexpr std::chrono::milliseconds kRefreshShare{100};
    static std::int64_t steadyNanoseconds() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool passHadItsShare() const {
        return steadyNanoseconds() - m_passStarted.load() >=
               std::chrono::duration_cast<std::chrono::nanoseconds>(kRefreshShare).count();
    }
    bool refreshingElsewhere() const {
        const std::thread::id refreshing = m_refreshingThread.load();
        return refreshing != std::thread::id() && refreshing != std::this_thread::get_id();
    }
    // Called with the data held.
    std::uint64_t publishHeight() const {
        const std::uint64_t height = m_wallet->get_blockchain_current_height();
        m_publishedHeight = height;
        return height;
    }
    using Published = std::map<std::uint32_t, std::uint64_t>;
    std::optional<std::uint64_t> publishedWhileRefreshing(const Published& values,
                                                          std::uint32_t account) const {
        if (!refreshingElsewhere())
            return std::nullopt;
        std::lock_guard lock(m_publishedMutex);
        const auto found = values.find(account);
        return found == values.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
    }
    void publish(Published& values, std::uint32_t account, std::uint64_t value) const {
        std::lock_guard lock(m_publishedMutex);
        values[account] = value;
    }

    // Holds the engine's data for a reader; a refresh in progress stops after its batch to let it in. The
    // refreshing thread itself (a receiver of events reading the engine) takes it again at once.
    class DataLock {
    public:
        explicit DataLock(const Wallet2Engine& engine) : m_engine(engine) {
            if (engine.m_refreshingThread.load() == std::this_thread::get_id()) {
                m_lock = std::unique_lock(engine.m_dataLock);
                return;
            }
            m_counted = true;
            ++engine.m_readersWaiting;
            ++engine.m_readersArrived;
            if (engine.m_refreshingThread.load() != std::thread::id() && engine.passHadItsShare()) {
                engine.m_yieldAsked = true;
                engine.m_wallet->stop();
            }
            m_lock = std::unique_lock(engine.m_dataLock);
        }
        ~DataLock() {
            // What the data says now, for the readers that do not wait on a refresh pass.
            m_engine.publishHeight();
            m_lock.unlock();
            if (m_counted) {
                --m_engine.m_readersWaiting;
                std::lock_guard wake(m_engine.m_readersMutex);
                ++m_engine.m_readersLeft;
                m_engine.m_readersDone.notify_all();
            }
        }
        DataLock(const DataLock&) = delete;
        DataLock& operator=(const DataLock&) = delete;

    private:
        const Wallet2Engine& m_engine;
        std::unique_lock<std::recursive_mutex> m_lock;
        bool m_counted = false;
    };

    // Holds the data for a change that moves the balances: what was published is read again before it goes.
    class WriteLock {
    public:
        explicit WriteLock(Wallet2Engine& engine) : m_engine(engine), m_lock(engine) {}
        ~WriteLock() { m_engine.republishBalances(); }
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        Wallet2Engine& m_engine;
        DataLock m_lock;
    };
    // Called with the data held: the published balances become what the data says now.
    void republishBalances() const {
        std::lock_guard lock(m_publishedMutex);
        try {
            for (auto& [account, value] : m_publishedFull)
                value = m_wallet->balance(account, false);
            for (auto& [account, value] : m_publishedUnlocked)
                value = m_wallet->unlocked_balance(account, false);
        } catch (...) {
            // An account the wallet no longer has: nothing is published until it is read again.
            m_publishedFull.clear();
            m_publishedUnlocked.clear();
        }
    }

    mutable std::recursive_mutex m_dataLock;
    mutable std::atomic<int> m_readersWaiting{0};
    // Counted readers so far, and those of them that have had their turn.
    mutable std::atomic<std::uint64_t> m_readersArrived{0};
    mutable std::uint64_t m_readersLeft = 0; // under m_readersMutex
    std::atomic<std::int64_t> m_passStarted{0};
    mutable std::atomic<std::uint64_t> m_publishedHeight{0};
    mutable std::mutex m_publishedMutex;
    mutable Published m_publishedFull;
    mutable Published m_publishedUnlocked;
    mutable std::atomic<bool> m_yieldAsked{false};
    mutable std::mutex m_readersMutex;
    mutable std::condition_variable m_readersDone;
    std::atomic<std::thread::id> m_refreshingThread{};
    std::atomic<EngineEvents*> m_events{nullptr};
    std::unique_ptr<tools::wallet2> m_wallet;
    Callback m_callback;
    std::atomic<bool> m_refreshEnabled{false};
    std::atomic<bool> m_keysFileLocked{false};
};

} // namespace

std::unique_ptr<Engine> makeEngine(NetworkType nettype, std::uint64_t kdfRounds, bool unattended) {
    return guarded(
        [&] { return std::unique_ptr<Engine>(new Wallet2Engine(nettype, kdfRounds, unattended)); });
}

} // namespace monero_wallet
