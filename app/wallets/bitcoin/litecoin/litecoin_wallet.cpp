#include "wallets/bitcoin/litecoin/litecoin_wallet.h"

#include "core/mweb_utxo.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/key_utils.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"
#include "wallets/bitcoin/engine/wallet_seed.h"
#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/signed_message.h"

#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/mweb_address.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <QFileInfo>

#include <algorithm>

namespace qv {

namespace {

constexpr std::uint32_t kHardened = 0x80000000u;

ElectrumWalletParams engineParams(const LitecoinWalletParams& p) {
    ElectrumWalletParams e = p.engine;
    if (!e.network || e.network->coin != btc::Coin::litecoin)
        e.network = &btc::litecoinMainnet();
    e.useLightning = false;
    return e;
}

bool hasText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

qvcommon::Bytes hexKey(const QString& text, std::size_t size, const char* what) {
    qvcommon::Bytes bytes;
    try {
        bytes = qvcommon::fromHex(text.trimmed().toStdString());
    } catch (const qvcommon::CryptoError&) {
        bytes.clear();
    }
    if (bytes.size() != size)
        throw ArgumentException(
            QStringLiteral("The MWEB %1 must be %2 bytes in hex").arg(QLatin1String(what)).arg(size));
    return bytes;
}

QString toBase64(const qvcommon::Bytes& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toBase64());
}

} // namespace

LitecoinWallet::LitecoinWallet(LitecoinWalletParams params)
    : ElectrumSpendingWallet(engineParams(params)), m_scanSecretOverride(params.scanSecretOverride),
      m_spendPubkeyOverride(params.spendPubkeyOverride), m_boxStore(std::move(params.boxStore)),
      m_mwebNodeUri(std::move(params.mwebNodeUri)),
      m_mweb(params.mwebClient ? std::move(params.mwebClient) : processMwebSyncClient()),
      m_ownScheduler(std::make_unique<QtTimerScheduler>()), m_scheduler(m_ownScheduler.get()) {
    const bool bothOverrides = hasText(m_scanSecretOverride) && hasText(m_spendPubkeyOverride);
    if (params.engine.seedBytes) {
        m_mwebHd = HdNode::fromSeed(*params.engine.seedBytes).derivePath("m/1000'");
        m_mwebEnabled = params.engine.alwaysScan.value_or(false);
    } else {
        m_mwebEnabled = bothOverrides && params.engine.alwaysScan.value_or(false);
    }

    LitecoinWalletAddressesParams book;
    book.book = addressBookParams();
    book.book.initialAddresses = std::move(params.initialAddresses);
    book.book.initialMwebAddresses = std::move(params.initialMwebAddresses);
    book.book.initialRegularAddressIndex = std::move(params.initialRegularAddressIndex);
    book.book.initialChangeAddressIndex = std::move(params.initialChangeAddressIndex);
    book.book.initialAddressPageType = BitcoinAddressType::p2wpkh;
    book.mwebEnabled = m_mwebEnabled;
    if (!isHardwareWallet() && (m_mwebHd || bothOverrides)) {
        MwebAddressKeys keys;
        keys.scanSecret = scanSecret();
        keys.spendPubKey =
            m_mwebHd ? qvcommon::secp256k1::publicKeyFromPrivate(spendSecret())
                     : hexKey(*m_spendPubkeyOverride, qvcommon::mweb::kSpendPubKeySize, "spend public key");
        book.mwebKeys = std::move(keys);
    }
    m_addresses = std::make_shared<LitecoinWalletAddresses>(std::move(book));
    setWalletAddresses(m_addresses);

    std::weak_ptr<LitecoinWalletAddresses> weak = m_addresses;
    m_autoGenerateReaction = reactive::autorun([this, weak] {
        const bool enabled = isEnabledAutoGenerateSubaddress();
        if (auto addresses = weak.lock())
            addresses->isEnabledAutoGenerateSubaddress.set(enabled);
    });
    m_mirrorReaction = reactive::reaction([this] { return mwebSyncStatus.get(); },
                                          [this](const SyncStatusPtr& status) { mirrorMwebStatus(status); });
}

LitecoinWallet::~LitecoinWallet() {
    *m_mwebAlive = false;
}

QCoro::Task<std::shared_ptr<LitecoinWallet>>
LitecoinWallet::create(std::shared_ptr<DerivationInfo> derivationInfo,
                       std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic,
                       QString passphrase, QString password,
                       std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                       std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<qvbox::BoxStore> boxStore,
                       const btc::Network& network, std::function<std::optional<QString>()> mwebNodeUri) {
    LitecoinWalletParams p;
    p.engine.walletInfo = std::move(walletInfo);
    p.engine.derivationInfo = derivationInfo;
    p.engine.password = password;
    p.engine.network = &network;
    p.engine.mnemonic = mnemonic;
    p.engine.passphrase = passphrase;
    p.engine.seedBytes = co_await seedBytesOf(mnemonic, passphrase,
                                              derivationInfo ? derivationInfo->derivationType : std::nullopt);
    p.engine.encryptionFileUtils = std::move(encryptionFileUtils);
    p.engine.unspentCoinsInfo = std::move(unspentCoinsInfo);
    p.boxStore = std::move(boxStore);
    p.mwebNodeUri = std::move(mwebNodeUri);
    co_return std::make_shared<LitecoinWallet>(std::move(p));
}

QCoro::Task<std::shared_ptr<LitecoinWallet>>
LitecoinWallet::open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
                     std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                     std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<qvbox::BoxStore> boxStore,
                     std::function<std::optional<QString>()> mwebNodeUri) {
    const btc::Network* network = &btc::litecoinMainnet();
    if (walletInfo->network)
        if (const auto* named = btc::networkByName(walletInfo->network->toStdString());
            named && named->coin == btc::Coin::litecoin)
            network = named;
    const WalletType type = WalletType::litecoin;
    const bool hasKeysFile = WalletKeysFile::hasKeysFile(name, type);
    std::optional<ElectrumWalletSnapshot> snapshot;
    try {
        snapshot.emplace(
            co_await ElectrumWalletSnapshot::load(encryptionFileUtils, name, type, password, network));
    } catch (...) {
        // Only a missing wallet file is rebuilt from the keys: one that does not load may have a
        // backup copy, which the service opens instead.
        if (!hasKeysFile || QFileInfo::exists(pathForWallet(name, type)))
            throw;
    }
    WalletKeysData keys;
    if (hasKeysFile) {
        keys = co_await WalletKeysFile::readKeysFile(name, type, password, encryptionFileUtils);
    } else if (snapshot) {
        keys.mnemonic = snapshot->mnemonic;
        keys.passphrase = snapshot->passphrase;
        keys.xPub = snapshot->xpub;
    }

    auto derivation = walletInfo->getDerivationInfo();
    if (!derivation)
        derivation = std::make_shared<DerivationInfo>();
    repairStoredDerivation(*derivation, snapshot ? &*snapshot : nullptr);

    LitecoinWalletParams p;
    const QString passphrase = keys.passphrase.value_or(QString());
    if (hasText(keys.mnemonic))
        p.engine.seedBytes = co_await seedBytesOf(*keys.mnemonic, passphrase, derivation->derivationType);
    derivation->save();

    p.engine.walletInfo = walletInfo;
    p.engine.derivationInfo = derivation;
    p.engine.password = password;
    p.engine.network = network;
    p.engine.mnemonic = keys.mnemonic;
    p.engine.passphrase = passphrase;
    if (hasText(keys.xPub))
        p.engine.xpub = convertZpubToXpub(*keys.xPub);
    p.engine.encryptionFileUtils = std::move(encryptionFileUtils);
    p.engine.unspentCoinsInfo = std::move(unspentCoinsInfo);
    p.scanSecretOverride = keys.scanSecret;
    p.spendPubkeyOverride = keys.spendPubkey;
    if (snapshot) {
        p.engine.initialBalance = snapshot->balance;
        p.engine.alwaysScan = snapshot->alwaysScan;
        p.initialAddresses = snapshot->addresses;
        p.initialMwebAddresses = snapshot->mwebAddresses;
        p.initialRegularAddressIndex = snapshot->regularAddressIndex;
        p.initialChangeAddressIndex = snapshot->changeAddressIndex;
    }
    p.boxStore = std::move(boxStore);
    p.mwebNodeUri = std::move(mwebNodeUri);
    co_return std::make_shared<LitecoinWallet>(std::move(p));
}

// ---- MWEB keys and switch ---------------------------------------------------------------------

qvcommon::SecureBytes LitecoinWallet::scanSecret() const {
    if (hasText(m_scanSecretOverride)) {
        const qvcommon::Bytes key =
            hexKey(*m_scanSecretOverride, qvcommon::mweb::kScanSecretSize, "scan secret");
        return qvcommon::SecureBytes(key.begin(), key.end());
    }
    if (m_mwebHd) {
        if (!m_mwebHd->isPrivate())
            throw WalletKeysException(QLatin1String(kPublicOnlyKeyText));
        return m_mwebHd->derive(kHardened).privateKey();
    }
    return qvcommon::SecureBytes(32, 0);
}

qvcommon::SecureBytes LitecoinWallet::spendSecret() const {
    if (!m_mwebHd)
        return qvcommon::SecureBytes(32, 0);
    if (!m_mwebHd->isPrivate())
        throw WalletKeysException(QLatin1String(kPublicOnlyKeyText));
    return m_mwebHd->derive(kHardened | 1u).privateKey();
}

QCoro::Task<void> LitecoinWallet::setMwebEnabled(bool enabled) {
    if (enabled == m_mwebEnabled && alwaysScan.get().value_or(false) == enabled &&
        m_addresses->mwebEnabled == enabled)
        co_return;
    alwaysScan.set(enabled);
    m_mwebEnabled = enabled;
    m_addresses->mwebEnabled = enabled;
    co_await save();
    try {
        co_await stopSync();
    } catch (const std::exception& e) {
        printV(QStringLiteral("setMwebEnabled: stopping the sync failed: ") + QString::fromUtf8(e.what()));
    }
    co_await startSync();
}

QString LitecoinWallet::toString() const {
    return QStringLiteral("mwebSyncStatus: ") + mwebSyncStatus.get()->toString() + QStringLiteral("\n");
}

WalletKeysData LitecoinWallet::walletKeysData() const {
    WalletKeysData data = ElectrumSpendingWallet::walletKeysData();
    data.scanSecret = m_scanSecretOverride;
    data.spendPubkey = m_spendPubkeyOverride;
    return data;
}

// ---- life cycle -------------------------------------------------------------------------------

QCoro::Task<void> LitecoinWallet::init() {
    co_await ElectrumSpendingWallet::init();
    if (m_boxStore && !m_mwebUtxosBox)
        m_mwebUtxosBox = m_boxStore->openBox(mwebUtxoBoxName(walletInfo()->name).toStdString());
}

QCoro::Task<void> LitecoinWallet::connectToNode(std::shared_ptr<Node> node) {
    const reactive::AsyncAction action(reactive::Name("LitecoinWalletBase.connectToNode"));
    co_await ElectrumSpendingWallet::connectToNode(std::move(node));
    std::optional<QString> peer = m_mwebNodeUri ? m_mwebNodeUri() : std::nullopt;
    if (!peer || peer->trimmed().isEmpty())
        peer = QvMweb::settings().builtInPeer;
    co_await QvMweb::setNodeUriOverride(peer->trimmed());
}

// ---- sending ----------------------------------------------------------------------------------

int LitecoinWallet::priorityFeeRate(const TransactionPriority& priority) const {
    if (&priority == &LitecoinTransactionPriority::slow())
        return 1;
    if (&priority == &LitecoinTransactionPriority::medium())
        return 2;
    if (&priority == &LitecoinTransactionPriority::fast())
        return 3;
    return 0;
}

QCoro::Task<btc::Transaction> LitecoinWallet::buildHardwareWalletTransaction(const EstimatedTxResult& plan) {
    const auto signer = hardwareWalletService;
    if (!signer)
        throw QovaException(QStringLiteral("No hardware wallet is connected"));
    qvcommon::Bytes fingerprint(4, 0);
    if (auto* device = dynamic_cast<btc::BitcoinHardwareWalletService*>(signer.get()))
        fingerprint = co_await device->getMasterFingerprint();

    std::map<std::string, btc::PublicKeyWithDerivationPath> publicKeys;
    for (const auto& [hash, key] : plan.publicKeys)
        publicKeys[hash.toStdString()] = {key.derivationPath.toStdString(), key.publicKey.toStdString()};

    std::vector<btc::PSBTReadyUtxoWithAddress> inputs;
    for (const auto& in : plan.utxos) {
        const QString raw =
            co_await electrumClient().getTransactionHex(QString::fromStdString(in.utxo.txHash));
        const auto key = publicKeys.find(btc::publicKeyHashOf(in.utxo.ownerScript));
        if (key == publicKeys.end())
            throw ArgumentException(QStringLiteral("No key is known for the input address %1")
                                        .arg(QString::fromStdString(in.utxo.ownerAddress)));
        inputs.push_back(
            {in.utxo, raw.toStdString(), key->second.derivationPath, fingerprint, key->second.publicKey});
    }

    std::vector<btc::BitcoinOutput> outputs;
    for (const auto& o : plan.outputs)
        outputs.push_back({o.address.toStdString(), o.script, o.value, o.isSilentPayment(), o.isChange});
    for (std::size_t i = outputs.size(); i > 1; --i) {
        std::uint32_t r = 0;
        qvcommon::secureRandomFill(&r, sizeof r);
        std::swap(outputs[i - 1], outputs[r % i]);
    }
    std::vector<btc::PSBTReadyBitcoinOutput> ready;
    for (const auto& out : outputs) {
        auto r = btc::PSBTReadyBitcoinOutput::fromOutput(out);
        if (out.isChange)
            if (const auto key = publicKeys.find(btc::publicKeyHashOf(out.script)); key != publicKeys.end()) {
                r.derivationPath = key->second.derivationPath;
                r.publicKey = key->second.publicKey;
                r.masterFingerprint = fingerprint;
            }
        ready.push_back(std::move(r));
    }
    const std::string signedHex =
        co_await signer->signLitecoinTransaction(std::move(inputs), std::move(ready), std::move(publicKeys));
    co_return btc::Transaction::parse(qvcommon::fromHex(signedHex), btc::TxEncoding::litecoin);
}

// ---- signed messages --------------------------------------------------------------------------

std::string_view LitecoinWallet::messagePrefix() const {
    return btc::kLitecoinMessagePrefix;
}

QCoro::Task<QString> LitecoinWallet::signMessage(QString message, std::optional<QString> address) {
    if (!accountHD().isPrivate())
        throw WalletKeysException(QLatin1String(kPublicOnlyKeyText));
    HdNode key = accountHD().derive(0);
    if (address) {
        AddressRecordPtr found;
        for (const auto& r : walletAddresses().allAddresses())
            if (r->address == *address) {
                found = r;
                break;
            }
        if (!found)
            throw ArgumentException(
                QStringLiteral("The address %1 is not one of this wallet's").arg(*address));
        key = accountHD().derive(found->isHidden ? 1 : 0).derive(std::uint32_t(found->index));
    }
    const qvcommon::Bytes sig = btc::signMessage(message.toUtf8().toStdString(), key.privateKey(),
                                                 btc::OutputKind::p2wpkh, messagePrefix());
    co_return toBase64(sig);
}

QCoro::Task<bool> LitecoinWallet::verifyMessage(QString message, QString signature,
                                                std::optional<QString> address) {
    try {
        btc::decodeMessageSignature(signature.toStdString());
    } catch (const std::invalid_argument& e) {
        if (QString::fromUtf8(e.what()).startsWith(QLatin1String("signature must be")))
            throw ArgumentException(QStringLiteral(
                "litecoin signature must be 64 bytes without recover-id or 65 bytes with recover-id"));
        throw;
    }
    auto verify =
        ElectrumSpendingWallet::verifyMessage(std::move(message), std::move(signature), std::move(address));
    co_return co_await verify;
}

} // namespace qv
