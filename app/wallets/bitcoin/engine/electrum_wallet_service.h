#pragma once
// What the Bitcoin, Bitcoin Cash and Dogecoin wallet services share: opening with one retry from the
// kept backup, removing everything a wallet left, and making a new wallet so that a failure leaves no
// files behind.

#include "core/wallet_service.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "core/unspent_coins_store.h"
#include "wallets/bitcoin/engine/electrum_wallet_credentials.h"

#include <boxstore/box.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qv {

// Fixed texts of the engine's seed checks.
class BitcoinMnemonicIsIncorrectException : public QovaException {
public:
    BitcoinMnemonicIsIncorrectException();
};
class BitcoinCashMnemonicIsIncorrectException : public QovaException {
public:
    BitcoinCashMnemonicIsIncorrectException();
};
class LitecoinMnemonicIsIncorrectException : public QovaException {
public:
    LitecoinMnemonicIsIncorrectException();
};

// A service was handed credentials of another kind than the operation takes: a programming error.
class CredentialsTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <class T>
T& credentialsAs(const std::shared_ptr<WalletCredentials>& credentials, const char* operation) {
    auto* typed = dynamic_cast<T*>(credentials.get());
    if (!typed)
        throw CredentialsTypeError(std::string(operation) + " was given credentials of another kind");
    return *typed;
}

class ElectrumWalletService : public WalletService {
public:
    // The coin records' box is required; the payjoin session box only for Bitcoin. `direct`: the
    // wallet password is typed by a person (the wallet files are encrypted accordingly).
    ElectrumWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo, bool walletPasswordDirectInput,
                          std::shared_ptr<qvbox::Box> payjoinSessions = nullptr);

    // Opens and initialises. When the wallet's files turn out damaged (the password opens one of them
    // but another cannot be decrypted or read), the damaged files are copied aside to
    // "<name>.failed", the kept backup is put back and the open is tried once more. Every other
    // failure, a wrong password first of all, is passed on as it is and nothing is put back.
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    // Deletes the wallet's directory, its kept backups and damaged copies, its record, its coin
    // records and its payjoin sessions. A failure to delete files is logged, not raised.
    QCoro::Task<void> remove(QString name) override;

protected:
    // The coin engine built from the wallet's files.
    virtual QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
    openEngine(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo) = 0;
    // The network the wallet file of `walletInfo` is read on.
    virtual const btc::Network& fileNetwork(const WalletInfo& walletInfo) const = 0;

    // A new or restored wallet: `build` constructs the engine, which is then saved and initialised.
    // The wallet's directory must hold no files of an earlier wallet (WalletExistsException); when
    // anything fails, the files written so far and a wallet record saved on the way are removed.
    QCoro::Task<std::shared_ptr<WalletBase>>
    makeWallet(const WalletCredentials& credentials,
               std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build);

    // The given mnemonic, else a new BIP-39 phrase of 24 words when asked for 24, of 12 otherwise.
    static QString mnemonicOrNew(const std::optional<QString>& given, std::optional<int> seedPhraseLength);
    // The stored derivation of the record with what the credentials set of it (type, path, description,
    // script type), saved.
    static std::shared_ptr<DerivationInfo> takeGivenDerivation(WalletInfo& info,
                                                               const std::shared_ptr<DerivationInfo>& given);
    // A new wallet's phrase: with derivation type bip39 the given or a new BIP-39 phrase; otherwise the
    // given one when it is a valid Electrum seed (`refuse` throws the coin's error when it is not), a new
    // Electrum seed when none is given. A given phrase is never silently replaced.
    static QCoro::Task<QString> newWalletMnemonic(const ElectrumNewWalletCredentials& request,
                                                  const DerivationInfo& derivation,
                                                  std::function<void()> refuse);
    static std::shared_ptr<WalletInfo> requireWalletInfo(const WalletCredentials& credentials);

    std::shared_ptr<EncryptionFileUtils> fileUtils() const { return m_files; }
    std::shared_ptr<UnspentCoinsStore> coinsStore() const { return m_coins; }
    const std::shared_ptr<qvbox::Box>& payjoinSessions() const { return m_payjoinSessions; }

private:
    // Whether a failed open met damaged files rather than a wrong password or anything else.
    QCoro::Task<bool> filesAreDamaged(QString name, QString password, std::shared_ptr<WalletInfo> info);

    std::shared_ptr<qvbox::Box> m_unspentBox;
    std::shared_ptr<UnspentCoinsStore> m_coins;
    std::shared_ptr<qvbox::Box> m_payjoinSessions;
    std::shared_ptr<EncryptionFileUtils> m_files;
};

} // namespace qv
