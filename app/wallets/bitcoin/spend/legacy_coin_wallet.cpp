#include "wallets/bitcoin/spend/legacy_coin_wallet.h"

#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"

#include <qvcommon/bip39.h>
#include <qvreactive/reaction.h>

#include <QFileInfo>

namespace qv {

LegacyCoinWallet::LegacyCoinWallet(LegacyCoinWalletParams params, const BookFactory& makeBook)
    : ElectrumSpendingWallet(std::move(params.engine)) {
    auto book = addressBookParams();
    book.initialAddresses = std::move(params.initialAddresses);
    book.initialRegularAddressIndex = std::move(params.initialRegularAddressIndex);
    book.initialChangeAddressIndex = std::move(params.initialChangeAddressIndex);
    book.initialAddressPageType = BitcoinAddressType::p2pkh;
    auto addresses = makeBook(std::move(book));
    setWalletAddresses(addresses);
    std::weak_ptr<ElectrumWalletAddresses> weak = addresses;
    m_autoGenerateReaction = reactive::autorun([this, weak] {
        const bool enabled = isEnabledAutoGenerateSubaddress();
        if (auto book = weak.lock())
            book->isEnabledAutoGenerateSubaddress.set(enabled);
    });
}

QCoro::Task<QString> LegacyCoinWallet::signMessage(QString message, std::optional<QString> address) {
    if (!accountHD().isPrivate())
        throw WalletKeysException(QStringLiteral("Public-only deterministic keys have no private half"));
    const qvcommon::Bytes sig = messageSignature(message, address);
    co_return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(sig.data()), qsizetype(sig.size())).toHex());
}

QCoro::Task<LegacyCoinWallet::OpenedFiles>
LegacyCoinWallet::readFiles(std::shared_ptr<EncryptionFileUtils> files, QString name, WalletType type,
                            QString password, const btc::Network* network) {
    OpenedFiles out;
    const bool hasKeysFile = WalletKeysFile::hasKeysFile(name, type);
    try {
        out.snapshot.emplace(co_await ElectrumWalletSnapshot::load(files, name, type, password, network));
    } catch (...) {
        // Only a missing wallet file is rebuilt from the keys: one that does not load may have a
        // backup copy, which the service opens instead.
        if (!hasKeysFile || QFileInfo::exists(pathForWallet(name, type)))
            throw;
    }
    std::optional<QString> mnemonic;
    if (hasKeysFile) {
        const WalletKeysData keys = co_await WalletKeysFile::readKeysFile(name, type, password, files);
        mnemonic = keys.mnemonic;
        out.passphrase = keys.passphrase.value_or(QString());
    } else {
        mnemonic = out.snapshot->mnemonic;
        out.passphrase = out.snapshot->passphrase;
    }
    if (!mnemonic || mnemonic->isEmpty())
        throw WalletKeysException(QStringLiteral("The wallet \"%1\" holds no mnemonic").arg(name));
    out.mnemonic = *mnemonic;
    co_return out;
}

LegacyCoinWalletParams LegacyCoinWallet::paramsOf(std::shared_ptr<EncryptionFileUtils> files,
                                                  const QString& mnemonic, const QString& passphrase,
                                                  const QString& password,
                                                  std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                                                  std::shared_ptr<WalletInfo> walletInfo,
                                                  std::shared_ptr<DerivationInfo> derivationInfo,
                                                  const btc::Network& network) {
    LegacyCoinWalletParams p;
    p.engine.walletInfo = std::move(walletInfo);
    p.engine.derivationInfo = std::move(derivationInfo);
    p.engine.password = password;
    p.engine.network = &network;
    p.engine.mnemonic = mnemonic;
    p.engine.passphrase = passphrase;
    p.engine.seedBytes = qvcommon::bip39::toSeed(mnemonic.toStdString(), passphrase.toStdString());
    p.engine.encryptionFileUtils = std::move(files);
    p.engine.unspentCoinsInfo = std::move(unspentCoinsInfo);
    p.engine.useLightning = false;
    return p;
}

LegacyCoinWalletParams LegacyCoinWallet::paramsOfFiles(std::shared_ptr<EncryptionFileUtils> files,
                                                       const OpenedFiles& opened, const QString& password,
                                                       std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                                                       std::shared_ptr<WalletInfo> walletInfo,
                                                       const btc::Network& network) {
    auto derivation = walletInfo->getDerivationInfo();
    auto p = paramsOf(std::move(files), opened.mnemonic, opened.passphrase, password,
                      std::move(unspentCoinsInfo), std::move(walletInfo), std::move(derivation), network);
    if (opened.snapshot) {
        p.engine.initialBalance = opened.snapshot->balance;
        p.initialAddresses = opened.snapshot->addresses;
        p.initialRegularAddressIndex = opened.snapshot->regularAddressIndex;
        p.initialChangeAddressIndex = opened.snapshot->changeAddressIndex;
    }
    return p;
}

} // namespace qv
