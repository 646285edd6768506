// The engine over tools::wallet2. The only file of the project, with library.cpp, that sees the library.

#include "library_errors.h"
#include "monero_engine.h"

#include "cryptonote_basic/cryptonote_format_utils.h"
#include "rpc/core_rpc_server_commands_defs.h"
#include "wallet/wallet2.h"

#include <atomic>
#include <cstring>
#include <list>

namespace monero_wallet {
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
        guarded([&] { m_wallet->store(); });
    }
    void storeTo(const std::string& path, const std::string& password) override {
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

    bool isSynced() override {
        return guarded([&] { return m_wallet->is_synced(); });
    }

    std::uint64_t viewOnlyBalance(std::uint32_t account, const std::vector<Key>& spentKeyImages) override {
        return guarded([&] {
            tools::wallet2::transfer_container outputs;
            m_wallet->get_transfers(outputs);
            std::uint64_t total = 0;
            for (const auto& output : outputs) {
                if (output.m_spent || output.m_subaddr_index.major != account || m_wallet->frozen(output) ||
                    !m_wallet->is_transfer_unlocked(output))
                    continue;
                const Key image = toKey(reinterpret_cast<const unsigned char*>(output.m_key_image.data));
                bool listed = false;
                for (const auto& spent : spentKeyImages)
                    listed = listed || spent == image;
                if (!listed)
                    total += output.amount();
            }
            return total;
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
        guarded([&] { m_wallet->freeze(indexOf(outputKey)); });
    }
    void thawByPublicKey(const Key& outputKey) override {
        guarded([&] { m_wallet->thaw(indexOf(outputKey)); });
    }
    bool frozenByPublicKey(const Key& outputKey) const override {
        return guarded([&] { return m_wallet->frozen(indexOf(outputKey)); });
    }

private:
    std::size_t indexOf(const Key& outputKey) const {
        tools::wallet2::transfer_container outputs;
        m_wallet->get_transfers(outputs);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (toKey(reinterpret_cast<const unsigned char*>(outputs[i].get_public_key().data)) == outputKey)
                return i;
        throw EngineError(EngineError::Kind::Wallet, "no output with this public key");
    }

    std::unique_ptr<tools::wallet2> m_wallet;
    std::atomic<bool> m_refreshEnabled{false};
};

} // namespace

std::unique_ptr<Engine> makeEngine(NetworkType nettype, std::uint64_t kdfRounds, bool unattended) {
    return guarded(
        [&] { return std::unique_ptr<Engine>(new Wallet2Engine(nettype, kdfRounds, unattended)); });
}

} // namespace monero_wallet
