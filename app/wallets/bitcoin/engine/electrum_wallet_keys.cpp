// Key material of the Bitcoin-family engine: the master and account keys, the per-account chain
// keys, the signing key of an address record and the keys shown to the user.

#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/address_encodings.h"

#include <qvcommon/encoding.h>

namespace qv {

namespace {

using qvcommon::bip32::kXprvVersion;
using qvcommon::bip32::kXpubVersion;

// The test network's own prefixes (tpub/tprv), accepted beside the defaults for watch-only keys.
constexpr std::uint32_t kTestPublicVersion = 0x043587CFu;
constexpr std::uint32_t kTestPrivateVersion = 0x04358394u;

constexpr std::uint32_t kLitecoinHardwarePublic = 0x019DA462u;
constexpr std::uint32_t kLitecoinHardwarePrivate = 0x019D9CFEu;

bool isCurrency(const CryptoCurrency::Ptr& currency, int raw) {
    return currency && currency->raw() == raw;
}

bool isSupportedCurrency(const CryptoCurrency::Ptr& currency) {
    namespace raw = currency_raw;
    return isCurrency(currency, raw::btc) || isCurrency(currency, raw::tbtc) ||
           isCurrency(currency, raw::ltc) || isCurrency(currency, raw::bch) ||
           isCurrency(currency, raw::doge);
}

} // namespace

QList<BitcoinAddressType> ElectrumWalletBase::accountTypes(int account, WalletType type) {
    if (account > 0)
        return {BitcoinAddressType::p2wpkh};
    switch (type) {
    case WalletType::litecoin:
        return {BitcoinAddressType::p2wpkh, BitcoinAddressType::mweb};
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
        return {BitcoinAddressType::p2pkh};
    default:
        return {BitcoinAddressType::p2wpkh, BitcoinAddressType::p2pkh, BitcoinAddressType::p2tr,
                BitcoinAddressType::p2wsh, BitcoinAddressType::p2shP2wpkh};
    }
}

namespace {

QString hexOf(qvcommon::ByteView bytes) {
    return QString::fromStdString(qvcommon::toHex(bytes));
}

QString stepsOf(const std::optional<QString>& path) {
    return path && !path->isEmpty() ? *path : QStringLiteral("m/0'");
}

} // namespace

std::optional<ElectrumWalletBase::KeyVersions>
ElectrumWalletBase::getKeyNetVersion(const btc::Network& network,
                                     std::optional<HardwareWalletType> hardwareWalletType) {
    const bool litecoinDevice = hardwareWalletType && (*hardwareWalletType == HardwareWalletType::ledger ||
                                                       *hardwareWalletType == HardwareWalletType::trezor);
    if (network.coin == btc::Coin::litecoin && !network.isTestnet && litecoinDevice)
        return KeyVersions{kLitecoinHardwarePublic, kLitecoinHardwarePrivate};
    return std::nullopt;
}

std::optional<HdNode> ElectrumWalletBase::getMasterHD(const std::optional<qvcommon::SecureBytes>& seedBytes,
                                                      const btc::Network&,
                                                      std::optional<HardwareWalletType>) {
    // The version bytes only matter when a key is written out; see xpub().
    if (!seedBytes)
        return std::nullopt;
    return HdNode::fromSeed(*seedBytes);
}

HdNode ElectrumWalletBase::dogecoinHDWallet(const qvcommon::SecureBytes& seedBytes) {
    return HdNode::fromSeed(seedBytes).derivePath("m/44'/3'/0'");
}

HdNode ElectrumWalletBase::bitcoinCashHDWallet(const qvcommon::SecureBytes& seedBytes) {
    return HdNode::fromSeed(seedBytes).derivePath("m/44'/145'/0'");
}

QString ElectrumWalletBase::hardenedDerivationPath(const QString& path) {
    const qsizetype last = path.lastIndexOf(QLatin1Char('\''));
    // A path without a hardened step names the master key itself.
    return last < 0 ? QStringLiteral("m") : path.left(last + 1);
}

HdNode ElectrumWalletBase::getAccountHDWallet(const CryptoCurrency::Ptr& currency,
                                              const btc::Network& network,
                                              const std::optional<qvcommon::SecureBytes>& seedBytes,
                                              const std::optional<QString>& xpub,
                                              const DerivationInfo* derivationInfo,
                                              std::optional<HardwareWalletType> hardwareWalletType) {
    if (!seedBytes && !xpub)
        throw ArgumentException(
            QStringLiteral("To create a Wallet you need either a seed or an xpub. This should not happen"));
    if (!isSupportedCurrency(currency))
        throw BadCurrencyException(QStringLiteral("Unsupported currency"));
    if (!seedBytes) {
        const auto versions = getKeyNetVersion(network, hardwareWalletType);
        const std::string text = xpub->trimmed().toStdString();
        try {
            return HdNode::parse(text, versions ? versions->privateVersion : kXprvVersion,
                                 versions ? versions->publicVersion : kXpubVersion);
        } catch (const qvcommon::CryptoError& e) {
            if (!network.isTestnet)
                throw ArgumentException(QStringLiteral("Invalid extended public key: ") +
                                        QString::fromUtf8(e.what()));
        }
        try {
            return HdNode::parse(text, kTestPrivateVersion, kTestPublicVersion);
        } catch (const qvcommon::CryptoError& e) {
            throw ArgumentException(QStringLiteral("Invalid extended public key: ") +
                                    QString::fromUtf8(e.what()));
        }
    }
    namespace raw = currency_raw;
    if (isCurrency(currency, raw::btc) || isCurrency(currency, raw::ltc) || isCurrency(currency, raw::tbtc)) {
        const QString path =
            hardenedDerivationPath(stepsOf(derivationInfo ? derivationInfo->derivationPath : std::nullopt));
        return HdNode::fromSeed(*seedBytes).derivePath(path.toStdString());
    }
    if (isCurrency(currency, raw::bch))
        return bitcoinCashHDWallet(*seedBytes);
    if (isCurrency(currency, raw::doge))
        return dogecoinHDWallet(*seedBytes);
    throw BadCurrencyException(QStringLiteral("Unsupported currency"));
}

int ElectrumWalletBase::coinTypeFor(const CryptoCurrency::Ptr& currency) const {
    namespace raw = currency_raw;
    if (m_network->isTestnet)
        return 1;
    if (isCurrency(currency, raw::ltc))
        return 2;
    if (isCurrency(currency, raw::bch))
        return 145;
    if (isCurrency(currency, raw::doge))
        return 3;
    return 0;
}

bool ElectrumWalletBase::hasAccountsSupport() const {
    const auto& info = derivationInfo();
    return type() == WalletType::bitcoin && !hardwareWalletType() && m_masterHd &&
           !(info && info->derivationType == DerivationType::electrum);
}

void ElectrumWalletBase::prepareHdForAccount(int account, const CryptoCurrency::Ptr& currency) {
    auto& receive = receiveHdByAccount[account];
    auto& change = changeHdByAccount[account];
    const auto& info = derivationInfo();
    const bool electrum = info && info->derivationType == DerivationType::electrum;
    const auto types = accountTypes(account, account == 0 ? walletInfo()->type : type());
    if (!m_masterHd || electrum) {
        const HdNode receiveKey = m_accountHd->derive(0);
        const HdNode changeKey = m_accountHd->derive(1);
        for (const auto t : types) {
            receive.insert_or_assign(t, receiveKey);
            change.insert_or_assign(t, changeKey);
        }
    } else {
        const int coin = coinTypeFor(currency);
        for (const auto t : types) {
            const HdNode accountKey = m_masterHd->derivePath(
                QStringLiteral("m/%1'/%2'/%3'").arg(purposeForType(t)).arg(coin).arg(account).toStdString());
            receive.insert_or_assign(t, accountKey.derive(0));
            change.insert_or_assign(t, accountKey.derive(1));
        }
    }
    shareAccountKeys(account);
}

void ElectrumWalletBase::shareAccountKeys(int account) {
    if (!m_addresses)
        return;
    for (const auto& [t, key] : receiveHdByAccount[account])
        m_addresses->mainHdByAccount[account].insert_or_assign(t, key);
    for (const auto& [t, key] : changeHdByAccount[account])
        m_addresses->sideHdByAccount[account].insert_or_assign(t, key);
}

QString ElectrumWalletBase::accountDerivationPathForRecord(const BitcoinAddressRecord& record) const {
    const auto& info = derivationInfo();
    const auto stored = info ? info->derivationPath : std::nullopt;
    if ((info && info->derivationType == DerivationType::electrum) || record.isLegacyDerivation)
        return stepsOf(stored);
    // Without a seed every record's key lies under the given account key (see prepareHdForAccount),
    // which a device or an exported key gave at the stored path: a device signs only for that path.
    if (!m_masterHd && stored && !stored->isEmpty())
        return hardenedDerivationPath(*stored);
    return QStringLiteral("m/%1'/%2'/%3'")
        .arg(purposeForType(record.type))
        .arg(coinTypeFor(m_currency))
        .arg(record.accountIndex);
}

HdNode ElectrumWalletBase::hdForAddressRecord(const BitcoinAddressRecord& record) const {
    const std::uint32_t chain = record.isHidden ? 1 : 0;
    if (!record.isLegacyDerivation) {
        const auto& byAccount = record.isHidden ? changeHdByAccount : receiveHdByAccount;
        if (const auto account = byAccount.find(record.accountIndex); account != byAccount.end()) {
            if (const auto key = account->second.find(record.type); key != account->second.end())
                return key->second;
        }
    }
    // Legacy records sit on the account key's own chains, which the address book was given.
    return m_accountHd->derive(chain);
}

QString ElectrumWalletBase::xpub() const {
    const auto versions = getKeyNetVersion(*m_network, hardwareWalletType());
    return QString::fromStdString(
        m_accountHd->neutered().toXpub(versions ? versions->publicVersion : kXpubVersion));
}

BitcoinWalletKeys ElectrumWalletBase::keys() const {
    BitcoinWalletKeys out;
    std::optional<HdNode> chain;
    try {
        const auto account = receiveHdByAccount.find(0);
        if (account != receiveHdByAccount.end() && account->second.contains(BitcoinAddressType::p2wpkh))
            chain = account->second.at(BitcoinAddressType::p2wpkh);
        else
            chain = m_accountHd->derive(0);
    } catch (const std::exception& e) {
        // The keys are shown without the first chain's.
        printV(QStringLiteral("keys: the receive chain cannot be derived: ") + QString::fromUtf8(e.what()));
    }
    if (chain && chain->isPrivate()) {
        try {
            qvcommon::SecureBytes payload;
            payload.push_back(m_network->wifVersion);
            const auto& secret = chain->privateKey();
            payload.insert(payload.end(), secret.begin(), secret.end());
            payload.push_back(0x01); // compressed public key
            out.wif = QString::fromStdString(qvcommon::base58CheckEncode(payload));
            out.privateKey = hexOf(secret);
        } catch (const std::exception&) {
            out.wif.clear();
            out.privateKey.clear();
        }
    }
    if (chain)
        out.publicKey = hexOf(chain->publicKey());
    try {
        out.xpub = xpub();
    } catch (const std::exception& e) {
        printV(QStringLiteral("keys: no extended public key: ") + QString::fromUtf8(e.what()));
    }
    if (m_masterHd) {
        const std::uint32_t f = m_masterHd->fingerprint();
        const std::uint8_t bytes[4] = {std::uint8_t(f >> 24), std::uint8_t(f >> 16), std::uint8_t(f >> 8),
                                       std::uint8_t(f)};
        out.masterFingerprint = hexOf(bytes);
    }
    return out;
}

WalletKeysData ElectrumWalletBase::walletKeysData() const {
    WalletKeysData data;
    data.mnemonic = m_mnemonic;
    data.passphrase = m_passphrase;
    data.xPub = xpub();
    return data;
}

QSet<QString> ElectrumWalletBase::addressesSet() const {
    return ownAddressSets().all.toQSet();
}

std::map<int, QSet<QString>> ElectrumWalletBase::addressesSetByAccount() const {
    const auto& own = ownAddressSets();
    std::map<int, QSet<QString>> out;
    if (own.soleAccount)
        out[*own.soleAccount] = own.all.toQSet();
    for (const auto& [account, addresses] : own.byAccount)
        out[account] = addresses.toQSet();
    return out;
}

bool ElectrumWalletBase::isMine(const QByteArray& outputScript) const {
    const QString address = addressFromOutputScript(outputScript, *m_network);
    return !address.isEmpty() && ownAddressSets().all.contains(address);
}

ElectrumWalletAddresses& ElectrumWalletBase::walletAddresses() {
    if (!m_addresses)
        throw std::logic_error("The engine's address book is set by the coin class's constructor");
    return *m_addresses;
}

const ElectrumWalletAddresses& ElectrumWalletBase::walletAddresses() const {
    return const_cast<ElectrumWalletBase*>(this)->walletAddresses();
}

void ElectrumWalletBase::setWalletAddresses(std::shared_ptr<ElectrumWalletAddresses> addresses) {
    m_addresses = std::move(addresses);
    for (const auto& [account, _] : receiveHdByAccount)
        shareAccountKeys(account);
}

ElectrumWalletAddressesParams ElectrumWalletBase::addressBookParams() const {
    ElectrumWalletAddressesParams p;
    p.walletInfo = walletInfo();
    p.accountIndexes = {walletInfo()->currentAccountIndex};
    p.currentAccountIndex = walletInfo()->currentAccountIndex;
    p.isHardwareWallet = walletInfo()->isHardwareWallet();
    p.mainHd = m_accountHd->derive(0);
    p.sideHd = m_accountHd->derive(1);
    p.mainHdByAccount = receiveHdByAccount;
    p.sideHdByAccount = changeHdByAccount;
    p.network = m_network;
    // Silent payments are Bitcoin's alone; the other coins' books get no master key.
    if (m_network->coin == btc::Coin::bitcoin)
        p.masterHd = m_masterHd;
    return p;
}

} // namespace qv
