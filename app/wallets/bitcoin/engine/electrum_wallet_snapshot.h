#pragma once
// What a Bitcoin-family wallet file holds, read back: keys, address records, indexes, balances and
// flags. Older files keep their index keys as decimal texts; those read as the P2WPKH index.

#include "core/encryption_file_utils.h"
#include "core/wallet_enums.h"
#include "core/wallet_type.h"
#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"
#include "wallets/bitcoin/engine/electrum_balance.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

struct ElectrumWalletSnapshot {
    explicit ElectrumWalletSnapshot(CryptoCurrency::Ptr currency)
        : balance(ElectrumBalance::zero(currency)) {}
    ElectrumWalletSnapshot(const ElectrumWalletSnapshot&) = default;
    ElectrumWalletSnapshot(ElectrumWalletSnapshot&&) = default;
    ~ElectrumWalletSnapshot();

    std::optional<QString> mnemonic;
    std::optional<QString> xpub;
    QString passphrase;
    std::vector<AddressRecordPtr> addresses;
    std::vector<SilentAddressRecordPtr> silentAddresses;
    std::vector<AddressRecordPtr> mwebAddresses;
    bool alwaysScan = false;
    bool useLightning = true;
    std::optional<QString> cachedLightningAddress;
    ElectrumBalance balance;
    std::optional<ElectrumBalance> lightningBalance;
    std::map<QString, int> regularAddressIndex;
    std::map<QString, int> changeAddressIndex;
    int silentAddressIndex = 0;
    std::optional<QString> addressPageType;
    DerivationType derivationType = DerivationType::electrum;
    QString derivationPath;

    // Reads and decrypts the wallet file of the wallet `name` of `type`. Fails on a file that cannot
    // be read or decrypted, that is not a JSON object, or whose plain keys have the wrong kind.
    static QCoro::Task<ElectrumWalletSnapshot> load(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils,
                                                    QString name, WalletType type, QString password,
                                                    const btc::Network* network);
    // The same from the decrypted text; FormatException for what load refuses.
    static ElectrumWalletSnapshot fromJSON(const QString& text, WalletType type, const btc::Network* network);
};

} // namespace qv
