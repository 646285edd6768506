#pragma once
// What the Dogecoin and Bitcoin Cash wallets share: the engine on one account with P2PKH addresses
// only, seeds of BIP-39 alone, reading their files, and hex message signatures.

#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include <qvreactive/disposer.h>

#include <functional>

namespace qv {

struct LegacyCoinWalletParams {
    ElectrumWalletParams engine;
    std::vector<AddressRecordPtr> initialAddresses;
    std::map<QString, int> initialRegularAddressIndex;
    std::map<QString, int> initialChangeAddressIndex;
};

class LegacyCoinWallet : public ElectrumSpendingWallet {
    Q_OBJECT
public:
    using BookFactory =
        std::function<std::shared_ptr<ElectrumWalletAddresses>(ElectrumWalletAddressesParams)>;
    LegacyCoinWallet(LegacyCoinWalletParams params, const BookFactory& makeBook);
    // The factory of a coin's own address book class.
    template <class Book>
    static std::shared_ptr<ElectrumWalletAddresses> bookOf(ElectrumWalletAddressesParams params) {
        return std::make_shared<Book>(std::move(params));
    }

    // Hex of the 65-byte signature. A known address signs with its own chain's child (change
    // addresses with the change chain); any other address, or none, with the receive-chain key itself.
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;

    // A wallet's files as `open` reads them: the keys file wins over the wallet file; a wallet file
    // that cannot be read is tolerated only beside a keys file; a wallet without a mnemonic fails.
    struct OpenedFiles {
        std::optional<ElectrumWalletSnapshot> snapshot;
        QString mnemonic;
        QString passphrase;
    };
    static QCoro::Task<OpenedFiles> readFiles(std::shared_ptr<EncryptionFileUtils> files, QString name,
                                              WalletType type, QString password, const btc::Network* network);
    // The engine inputs of opened files: the seed's, with the addresses, indexes and balance of the
    // wallet file when it could be read. The derivation record of `walletInfo` is not changed.
    static LegacyCoinWalletParams paramsOfFiles(std::shared_ptr<EncryptionFileUtils> files,
                                                const OpenedFiles& opened, const QString& password,
                                                std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                                                std::shared_ptr<WalletInfo> walletInfo,
                                                const btc::Network& network);
    // The engine inputs of a BIP-39 seed.
    static LegacyCoinWalletParams
    paramsOf(std::shared_ptr<EncryptionFileUtils> files, const QString& mnemonic, const QString& passphrase,
             const QString& password, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
             std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<DerivationInfo> derivationInfo,
             const btc::Network& network);

private:
    reactive::Disposer m_autoGenerateReaction;
};

} // namespace qv
