#pragma once
// The create and restore inputs of the Bitcoin, Bitcoin Cash and Dogecoin wallet services. Plain
// records: the services check them. Seeds are overwritten when a record is destroyed.

#include "core/derivation_info.h"
#include "core/wallet_credentials.h"
#include "core/wallet_keys_data.h"
#include "core_services/hardware/hardware_wallet_service.h"

#include <memory>
#include <optional>

namespace qv {

// A new wallet, with a mnemonic to use instead of a generated one.
class ElectrumNewWalletCredentials : public WalletCredentials {
public:
    ElectrumNewWalletCredentials() = default;
    ElectrumNewWalletCredentials(QString name, std::optional<QString> mnemonic,
                                 std::optional<QString> password, std::optional<QString> passphrase)
        : mnemonic(std::move(mnemonic)) {
        this->name = std::move(name);
        this->password = std::move(password);
        this->passphrase = std::move(passphrase);
    }
    ~ElectrumNewWalletCredentials() override { wipeSecret(mnemonic); }
    std::optional<QString> mnemonic;
};

// A wallet restored from its seed words.
class ElectrumRestoreFromSeedCredentials : public WalletCredentials {
public:
    ElectrumRestoreFromSeedCredentials() = default;
    ElectrumRestoreFromSeedCredentials(QString name, QString mnemonic, std::optional<QString> password,
                                       std::optional<QString> passphrase)
        : mnemonic(std::move(mnemonic)) {
        this->name = std::move(name);
        this->password = std::move(password);
        this->passphrase = std::move(passphrase);
    }
    ~ElectrumRestoreFromSeedCredentials() override { wipeSecret(mnemonic); }
    QString mnemonic;
};

// A wallet restored from one private key in WIF.
class ElectrumRestoreFromWIFCredentials : public WalletCredentials {
public:
    ~ElectrumRestoreFromWIFCredentials() override { wipeSecret(wif); }
    QString wif;
};

class BitcoinNewWalletCredentials : public ElectrumNewWalletCredentials {
public:
    // Its derivation record starts empty: no type, no path.
    BitcoinNewWalletCredentials(QString name, std::optional<QString> mnemonic,
                                std::optional<QString> password, std::optional<QString> passphrase)
        : ElectrumNewWalletCredentials(std::move(name), std::move(mnemonic), std::move(password),
                                       std::move(passphrase)) {
        derivationInfo = std::make_shared<DerivationInfo>();
        derivationInfo->derivationType.reset();
    }
};

class BitcoinRestoreWalletFromSeedCredentials : public ElectrumRestoreFromSeedCredentials {
public:
    BitcoinRestoreWalletFromSeedCredentials(QString name, QString mnemonic, std::optional<QString> password,
                                            std::optional<DerivationType> derivationType,
                                            std::optional<QString> derivationPath,
                                            std::optional<QString> passphrase)
        : ElectrumRestoreFromSeedCredentials(std::move(name), std::move(mnemonic), std::move(password),
                                             std::move(passphrase)) {
        derivationInfo = std::make_shared<DerivationInfo>();
        derivationInfo->derivationType = derivationType;
        derivationInfo->derivationPath = std::move(derivationPath);
    }
};

// A watch-only wallet of an extended public key (xpub, or zpub).
class BitcoinWalletFromKeysCredentials : public WalletCredentials {
public:
    BitcoinWalletFromKeysCredentials(QString name, std::optional<QString> password, QString xpub,
                                     std::optional<HardwareWalletType> hardwareWalletType = std::nullopt) {
        this->name = std::move(name);
        this->password = std::move(password);
        this->xpub = std::move(xpub);
        this->hardwareWalletType = hardwareWalletType;
    }
    QString xpub;
};

// A wallet of one account of a hardware device.
class BitcoinRestoreWalletFromHardware : public WalletCredentials {
public:
    BitcoinRestoreWalletFromHardware(QString name, HardwareAccountData hwAccountData,
                                     std::optional<HardwareWalletType> hardwareWalletType = std::nullopt) {
        this->name = std::move(name);
        this->hwAccountData = std::move(hwAccountData);
        this->hardwareWalletType = hardwareWalletType;
    }
    HardwareAccountData hwAccountData;
};

// A Litecoin wallet of an extended public key, with the MWEB scan secret and spend public key (hex)
// that let it see its MWEB coins.
class LitecoinWalletFromKeysCredentials : public WalletCredentials {
public:
    LitecoinWalletFromKeysCredentials(QString name, std::optional<QString> password, QString viewKey,
                                      QString scanSecret, QString spendPubkey,
                                      std::optional<HardwareWalletType> hardwareWalletType = std::nullopt)
        : viewKey(std::move(viewKey)), scanSecret(std::move(scanSecret)),
          spendPubkey(std::move(spendPubkey)) {
        this->name = std::move(name);
        this->password = std::move(password);
        this->hardwareWalletType = hardwareWalletType;
    }
    ~LitecoinWalletFromKeysCredentials() override { wipeSecret(scanSecret); }
    QString viewKey;
    QString scanSecret;
    QString spendPubkey;
};

#define QV_COIN_CREDENTIALS(Name, Base)                                                                      \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };
QV_COIN_CREDENTIALS(BitcoinCashNewWalletCredentials, ElectrumNewWalletCredentials)
QV_COIN_CREDENTIALS(BitcoinCashRestoreWalletFromSeedCredentials, ElectrumRestoreFromSeedCredentials)
QV_COIN_CREDENTIALS(BitcoinCashRestoreWalletFromWIFCredentials, ElectrumRestoreFromWIFCredentials)
QV_COIN_CREDENTIALS(DogeCoinNewWalletCredentials, ElectrumNewWalletCredentials)
QV_COIN_CREDENTIALS(DogeCoinRestoreWalletFromSeedCredentials, ElectrumRestoreFromSeedCredentials)
QV_COIN_CREDENTIALS(DogeCoinRestoreWalletFromWIFCredentials, ElectrumRestoreFromWIFCredentials)
#undef QV_COIN_CREDENTIALS

} // namespace qv
