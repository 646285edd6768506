#pragma once
// The services of the Dogecoin and Bitcoin Cash wallets: create, open, restore from a BIP-39 seed and
// remove; neither coin restores from keys or a hardware device.

#include "core/wallet_info.h"
#include "wallets/bitcoin/engine/electrum_wallet_credentials.h"
#include "wallets/bitcoin/engine/electrum_wallet_service.h"
#include "wallets/bitcoin/spend/legacy_coin_wallet.h"

#include <qvcommon/bip39.h>

namespace qv {

template <class Wallet, class NewCredentials, class SeedCredentials, class WifCredentials>
class LegacyCoinWalletService : public ElectrumWalletService {
public:
    LegacyCoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo, bool walletPasswordDirectInput)
        : ElectrumWalletService(std::move(unspentCoinsInfo), walletPasswordDirectInput) {}

    // The given mnemonic, else a new BIP-39 phrase.
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool>) override {
        auto& request = credentialsAs<NewCredentials>(credentials, "create");
        const QString mnemonic = mnemonicOrNew(request.mnemonic, request.seedPhraseLength);
        co_return co_await fromSeed(request, mnemonic);
    }
    // A BIP-39 mnemonic; anything else fails with the coin's own exception.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool>) override {
        auto& request = credentialsAs<SeedCredentials>(credentials, "restoreFromSeed");
        if (!qvcommon::bip39::isValidMnemonic(request.mnemonic.toStdString()))
            throwBadSeed();
        co_return co_await fromSeed(request, request.mnemonic);
    }
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool>) override {
        credentialsAs<WifCredentials>(credentials, "restoreFromKeys");
        throw UnimplementedError(QStringLiteral("restoreFromKeys() is not implemented"));
        co_return std::shared_ptr<WalletBase>();
    }
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override {
        credentialsAs<NewCredentials>(credentials, "restoreFromHardwareWallet");
        throw UnimplementedError(hardwareRestoreText());
        co_return std::shared_ptr<WalletBase>();
    }

protected:
    QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
    openEngine(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo) override {
        const auto files = fileUtils();
        const auto coins = coinsStore();
        co_return co_await Wallet::open(files, name, password, coins, walletInfo);
    }

    // The coin's exception for a refused seed, and its text for the missing hardware restore.
    [[noreturn]] virtual void throwBadSeed() const = 0;
    virtual QString hardwareRestoreText() const = 0;

private:
    QCoro::Task<std::shared_ptr<WalletBase>> fromSeed(const WalletCredentials& credentials,
                                                      QString mnemonic) {
        const auto info = requireWalletInfo(credentials);
        const QString passphrase = credentials.passphrase.value_or(QString());
        const QString password = credentials.password.value_or(QString());
        const auto files = fileUtils();
        const auto coins = coinsStore();
        std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build =
            [files, mnemonic, passphrase, password, coins,
             info]() -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
            co_return co_await engineOfSeed(files, mnemonic, passphrase, password, coins, info);
        };
        co_return co_await makeWallet(credentials, build);
    }

    // Dogecoin's factory takes the derivation record from its service; Bitcoin Cash's reads the same
    // record of the wallet information itself.
    static QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
    engineOfSeed(std::shared_ptr<EncryptionFileUtils> files, QString mnemonic, QString passphrase,
                 QString password, std::shared_ptr<UnspentCoinsStore> coins,
                 std::shared_ptr<WalletInfo> info) {
        if constexpr (requires {
                          Wallet::create(info->getDerivationInfo(), files, mnemonic, passphrase, password,
                                         coins, info);
                      }) {
            const auto derivation = info->getDerivationInfo();
            co_return co_await Wallet::create(derivation, files, mnemonic, passphrase, password, coins, info);
        } else {
            co_return co_await Wallet::create(files, mnemonic, passphrase, password, coins, info);
        }
    }
};

} // namespace qv
