#pragma once
// The Bitcoin wallet: the shared spending engine with a Lightning wallet beside it, payjoin sessions,
// the watch-only and payjoin PSBT paths, hardware message signing, and its two factories (a new or
// restored seed, and the wallet's own files).

#include "wallets/bitcoin/addresses/bitcoin_wallet_addresses.h"
#include "wallets/bitcoin/lightning/lightning_wallet.h"
#include "wallets/bitcoin/payjoin/payjoin_manager.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include <boxstore/box.h>

#include <functional>
#include <memory>

namespace qv {

namespace btc {
class BitcoinHardwareWalletService;
}

// What every Bitcoin wallet is made from, beside the engine's own inputs.
struct BitcoinWalletParams {
    ElectrumWalletParams engine;
    // The payjoin session box; none: payjoin stays off.
    std::shared_ptr<qvbox::Box> payjoinSessions;
    std::vector<AddressRecordPtr> initialAddresses;
    std::vector<SilentAddressRecordPtr> initialSilentAddresses;
    int initialSilentAddressIndex = 0;
    std::map<QString, int> initialRegularAddressIndex;
    std::map<QString, int> initialChangeAddressIndex;
    std::optional<QString> addressPageType;
    std::optional<QString> cachedLightningAddress;
    // Makes the Lightning wallet of a seed; none: the wallet has no Lightning.
    std::function<std::shared_ptr<LightningWallet>(LightningWalletParams)> lightningFactory;
};

class BitcoinWallet : public ElectrumSpendingWallet, public payjoin::PayjoinWallet {
    Q_OBJECT
public:
    explicit BitcoinWallet(BitcoinWalletParams params);
    ~BitcoinWallet() override;

    // A new wallet, or one restored from its seed: a BIP-39 seed for derivation type bip39, the
    // Electrum seed of the mnemonic otherwise.
    static QCoro::Task<std::shared_ptr<BitcoinWallet>>
    create(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic,
           const btc::Network& network, QString passphrase, QString password,
           std::shared_ptr<qvbox::Box> payjoinSessions, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
           std::shared_ptr<WalletInfo> walletInfo);
    // From the wallet's files: the keys file wins over the wallet file's keys; a wallet file that cannot
    // be read is tolerated only when a keys file exists.
    static QCoro::Task<std::shared_ptr<BitcoinWallet>>
    open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
         std::shared_ptr<qvbox::Box> payjoinSessions, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
         std::shared_ptr<WalletInfo> walletInfo);

    BitcoinWalletAddresses& bitcoinAddresses() { return *m_addresses; }
    const std::shared_ptr<LightningWallet>& lightningWallet() const { return m_lightningWallet; }
    payjoin::PayjoinManager* payjoinManager() const { return m_payjoinManager.get(); }
    // Set by the coin proxy for hardware wallets.
    std::shared_ptr<btc::BitcoinHardwareWalletService> hardwareWalletService;

    bool hasLightningSupport() const override { return mnemonic().has_value(); }
    bool hasPayjoinSupport() const override { return hasPrivateKeys(); }
    bool isPayjoinAvailable() const;
    bool receiveOptionAvailable(const ReceivePageOption& option) const override;

    // Lightning destinations go to the Lightning wallet; a payjoin URI or a watch-only wallet gets a PSBT.
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    QCoro::Task<btc::Transaction> buildHardwareWalletTransaction(const EstimatedTxResult& plan) override;
    QCoro::Task<void> close(bool shouldCleanup) override;

    // ---- payjoin ----
    QString walletId() const override { return walletInfo()->id; }
    QString walletDirectory() const override;
    QString payjoinNetwork() const override;
    QCoro::Task<std::vector<btc::UtxoWithPrivateKey>> getUtxoWithPrivateKeys(bool confirmedOnly) override {
        return ElectrumSpendingWallet::getUtxoWithPrivateKeys(confirmedOnly);
    }
    QCoro::Task<void> updateAllUnspents() override { return ElectrumWalletBase::updateAllUnspents(); }
    bool isMine(const QByteArray& script) const override { return ElectrumWalletBase::isMine(script); }
    QCoro::Task<QString> signPsbt(QString base64, std::vector<btc::UtxoWithPrivateKey> utxos) override {
        return ElectrumSpendingWallet::signPsbt(std::move(base64), std::move(utxos));
    }
    QCoro::Task<QString> commitPsbt(QString base64) override {
        return ElectrumSpendingWallet::commitPsbt(base64);
    }
    QCoro::Task<void> newPayjoinReceiver() override { return m_addresses->newPayjoinReceiver(); }

private:
    std::shared_ptr<BitcoinWalletAddresses> m_addresses;
    std::shared_ptr<LightningWallet> m_lightningWallet;
    std::unique_ptr<payjoin::PayjoinManager> m_payjoinManager;
};

} // namespace qv
