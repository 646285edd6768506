#include "wallets/bitcoin/bitcoin/bitcoin_wallet.h"

#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/key_utils.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"
#include "wallets/bitcoin/engine/wallet_seed.h"
#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "psbt/psbt_conversion.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/random.h"

#include <QFileInfo>
#include <QPointer>

namespace qv {

namespace {

ElectrumWalletParams engineParams(BitcoinWalletParams& p) {
    ElectrumWalletParams e = p.engine;
    if (!e.network || e.network->coin != btc::Coin::bitcoin)
        e.network = &btc::bitcoinMainnet();
    return e;
}

QString toBase64(const qvcommon::Bytes& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toBase64());
}

} // namespace

BitcoinWallet::BitcoinWallet(BitcoinWalletParams params) : ElectrumSpendingWallet(engineParams(params)) {
    if (params.lightningFactory && mnemonic() && useLightning()) {
        LightningWalletParams lp;
        lp.mnemonic = *mnemonic();
        lp.passphrase = passphrase();
        lp.network = &network();
        lp.cachedAddress = params.cachedLightningAddress;
        m_lightningWallet = params.lightningFactory(std::move(lp));
    }
    auto book = addressBookParams();
    book.initialAddresses = std::move(params.initialAddresses);
    book.initialSilentAddresses = std::move(params.initialSilentAddresses);
    book.initialSilentAddressIndex = params.initialSilentAddressIndex;
    book.initialRegularAddressIndex = std::move(params.initialRegularAddressIndex);
    book.initialChangeAddressIndex = std::move(params.initialChangeAddressIndex);
    if (params.addressPageType)
        book.initialAddressPageType = addressTypeFromText(*params.addressPageType);
    book.lightningWallet = m_lightningWallet;
    m_addresses = std::make_shared<BitcoinWalletAddresses>(std::move(book));
    if (params.payjoinSessions) {
        m_payjoinManager = std::make_unique<payjoin::PayjoinManager>(
            payjoin::PayjoinStorage(params.payjoinSessions), static_cast<payjoin::PayjoinWallet&>(*this));
        m_addresses->setPayjoinManager(m_payjoinManager.get());
    }
    setWalletAddresses(m_addresses);
}

BitcoinWallet::~BitcoinWallet() = default;

QCoro::Task<std::shared_ptr<BitcoinWallet>> BitcoinWallet::create(
    std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic, const btc::Network& network,
    QString passphrase, QString password, std::shared_ptr<qvbox::Box> payjoinSessions,
    std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo, std::shared_ptr<WalletInfo> walletInfo) {
    auto derivation = walletInfo->getDerivationInfo();
    BitcoinWalletParams p;
    p.engine.walletInfo = walletInfo;
    p.engine.derivationInfo = derivation;
    p.engine.password = password;
    p.engine.network = &network;
    p.engine.mnemonic = mnemonic;
    p.engine.passphrase = passphrase;
    p.engine.seedBytes =
        co_await seedBytesOf(mnemonic, passphrase, derivation ? derivation->derivationType : std::nullopt);
    p.engine.encryptionFileUtils = std::move(encryptionFileUtils);
    p.engine.unspentCoinsInfo = std::move(unspentCoinsInfo);
    p.engine.useLightning = true;
    p.payjoinSessions = std::move(payjoinSessions);
    co_return std::make_shared<BitcoinWallet>(std::move(p));
}

QCoro::Task<std::shared_ptr<BitcoinWallet>>
BitcoinWallet::open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
                    std::shared_ptr<qvbox::Box> payjoinSessions,
                    std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                    std::shared_ptr<WalletInfo> walletInfo) {
    const btc::Network* network = &btc::bitcoinMainnet();
    if (walletInfo->network)
        if (const auto* named = btc::networkByName(walletInfo->network->toStdString()))
            network = named;
    const bool hasKeysFile = WalletKeysFile::hasKeysFile(name, WalletType::bitcoin);
    std::optional<ElectrumWalletSnapshot> snapshot;
    try {
        snapshot.emplace(co_await ElectrumWalletSnapshot::load(encryptionFileUtils, name, WalletType::bitcoin,
                                                               password, network));
    } catch (...) {
        // Only a missing wallet file is rebuilt from the keys: one that does not load may have a
        // backup copy, which the service opens instead.
        if (!hasKeysFile || QFileInfo::exists(pathForWallet(name, WalletType::bitcoin)))
            throw;
    }
    std::optional<QString> mnemonic, xpub, passphrase;
    if (hasKeysFile) {
        const WalletKeysData keys =
            co_await WalletKeysFile::readKeysFile(name, WalletType::bitcoin, password, encryptionFileUtils);
        mnemonic = keys.mnemonic;
        xpub = keys.xPub;
        passphrase = keys.passphrase;
    } else if (snapshot) {
        mnemonic = snapshot->mnemonic;
        xpub = snapshot->xpub;
        passphrase = snapshot->passphrase;
    }

    auto derivation = walletInfo->getDerivationInfo();
    if (!derivation)
        derivation = std::make_shared<DerivationInfo>();
    repairStoredDerivation(*derivation, snapshot ? &*snapshot : nullptr);
    derivation->save();

    BitcoinWalletParams p;
    p.engine.walletInfo = walletInfo;
    p.engine.derivationInfo = derivation;
    p.engine.password = password;
    p.engine.network = network;
    p.engine.mnemonic = mnemonic;
    p.engine.passphrase = passphrase.value_or(QString());
    if (mnemonic && !mnemonic->isEmpty()) {
        // Every type but Electrum's reads the phrase as BIP-39.
        const DerivationType seedType = derivation->derivationType == DerivationType::electrum
                                            ? DerivationType::electrum
                                            : DerivationType::bip39;
        p.engine.seedBytes = co_await seedBytesOf(*mnemonic, passphrase.value_or(QString()), seedType);
    }
    if (xpub && !xpub->isEmpty())
        p.engine.xpub = convertZpubToXpub(*xpub);
    p.engine.encryptionFileUtils = std::move(encryptionFileUtils);
    p.engine.unspentCoinsInfo = std::move(unspentCoinsInfo);
    if (snapshot) {
        p.engine.initialBalance = snapshot->balance;
        p.engine.alwaysScan = snapshot->alwaysScan;
        p.engine.useLightning = snapshot->useLightning;
        p.initialAddresses = snapshot->addresses;
        p.initialSilentAddresses = snapshot->silentAddresses;
        p.initialSilentAddressIndex = snapshot->silentAddressIndex;
        p.initialRegularAddressIndex = snapshot->regularAddressIndex;
        p.initialChangeAddressIndex = snapshot->changeAddressIndex;
        p.addressPageType = snapshot->addressPageType;
        p.cachedLightningAddress = snapshot->cachedLightningAddress;
    }
    p.payjoinSessions = std::move(payjoinSessions);
    co_return std::make_shared<BitcoinWallet>(std::move(p));
}

bool BitcoinWallet::isPayjoinAvailable() const {
    for (const auto& [key, info] : unspentCoinsStore().entriesOf(walletInfo()->id))
        if (info->isSending && !info->isFrozen)
            return true;
    return false;
}

bool BitcoinWallet::receiveOptionAvailable(const ReceivePageOption& option) const {
    const bool primary = walletInfo()->currentAccountIndex < 1;
    if (option == BitcoinReceivePageOption::lightning)
        return primary && hasLightningSupport() && m_lightningWallet;
    if (option == BitcoinReceivePageOption::silentPayments)
        return primary && hasSilentPaymentsScanning();
    if (BitcoinReceivePageOption::all().contains(option))
        return primary || BitcoinReceivePageOption::toType(option) == BitcoinAddressType::p2wpkh;
    return true;
}

QString BitcoinWallet::walletDirectory() const {
    return pathForWalletDir(walletInfo()->name, WalletType::bitcoin);
}

QString BitcoinWallet::payjoinNetwork() const {
    if (network().name == "bitcoinRegtest")
        return QStringLiteral("regtest");
    return network().isTestnet ? QStringLiteral("testnet") : QStringLiteral("bitcoin");
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
BitcoinWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    const auto* request = dynamic_cast<const BitcoinTransactionCredentials*>(credentials.get());
    if (!request)
        throw ArgumentException(QStringLiteral("Not a Bitcoin transaction request"));
    if (request->outputs.empty())
        throw ArgumentException(QStringLiteral("A transaction needs at least one output"));
    const OutputInfo& first = request->outputs.front();
    const QString destination =
        first.isParsedAddress && first.extractedAddress ? *first.extractedAddress : first.address;

    if (auto lightning = m_lightningWallet) {
        const bool compatible = co_await lightning->isCompatible(destination);
        if (request->coinTypeToSpendFrom == UnspentCoinType::lightning || compatible) {
            BigInt amount = first.cryptoAmount.amount();
            if (first.sendAll)
                amount = (co_await lightning->getBalance()).amount();
            std::optional<std::uint64_t> sats;
            if (amount > 0)
                sats = amount.convert_to<std::uint64_t>();
            const QString priority = request->priority ? request->priority->title() : QString();
            co_return co_await lightning->createTransaction(destination, sats, priority, first.sendAll);
        }
    }

    auto pending = co_await createBitcoinTransaction(*request);
    if (!request->payjoinUri && !pending->isViewOnly())
        co_return pending;
    auto psbt = co_await psbtOfPending(*pending, request->outputs, qvcommon::Bytes(4, 0));
    const qvcommon::Bytes v0 = qvcommon::asPsbtV0(psbt);
    if (pending->isViewOnly()) {
        pending->unsignedPsbt = v0;
        co_return pending;
    }
    if (!m_payjoinManager)
        co_return pending;
    const QString original = co_await signPsbt(toBase64(v0), co_await getUtxoWithPrivateKeys(false));
    const QString uri = *request->payjoinUri;
    const QPointer<BitcoinWallet> self(this);
    const double rate = pending->feeRate().toDouble();
    const QString amount = QString::fromStdString(pending->amount().amount().str());
    pending->commitOverride = [self, uri, original, rate, amount]() -> QCoro::Task<void> {
        if (!self || !self->m_payjoinManager)
            throw QovaException(QStringLiteral("The wallet was closed"));
        auto sender = self->m_payjoinManager->initSender(uri, original, rate);
        // The session runs on; it broadcasts the final transaction itself.
        [](QPointer<BitcoinWallet> w, QString a, QString u, qvpayjoin::Sender s) -> QCoro::Task<void> {
            if (w && w->m_payjoinManager)
                co_await w->m_payjoinManager->spawnNewSender(a, u, std::move(s));
        }(self, amount, uri, std::move(sender));
        co_return;
    };
    co_return pending;
}

QCoro::Task<QString> BitcoinWallet::signMessage(QString message, std::optional<QString> address) {
    if (!isHardwareWallet())
        co_return co_await ElectrumSpendingWallet::signMessage(std::move(message), std::move(address));
    if (!hardwareWalletService)
        throw QovaException(QStringLiteral("No hardware wallet is connected"));
    int index = 0, branch = 0;
    if (address) {
        AddressRecordPtr found;
        for (const auto& r : walletAddresses().allAddresses())
            if (r->address == *address)
                found = r;
        if (!found)
            throw ArgumentException(QStringLiteral("Address not found: %1").arg(*address));
        index = found->index;
        branch = found->isHidden ? 1 : 0;
    }
    std::optional<std::string> path;
    if (derivationInfo() && derivationInfo()->derivationPath)
        path = QStringLiteral("%1/%2/%3")
                   .arg(*derivationInfo()->derivationPath)
                   .arg(branch)
                   .arg(index)
                   .toStdString();
    for (const QChar c : message)
        if (c.unicode() > 0x7F)
            throw ArgumentException(QStringLiteral("The message must be ASCII text"));
    const QByteArray ascii = message.toLatin1();
    const qvcommon::Bytes sig =
        co_await hardwareWalletService->signMessage(qvcommon::Bytes(ascii.begin(), ascii.end()), path);
    co_return toBase64(sig);
}

QCoro::Task<btc::Transaction> BitcoinWallet::buildHardwareWalletTransaction(const EstimatedTxResult& plan) {
    if (!hardwareWalletService)
        throw QovaException(QStringLiteral("No hardware wallet is connected"));
    const qvcommon::Bytes fingerprint = co_await hardwareWalletService->getMasterFingerprint();
    std::vector<btc::BitcoinOutput> outputs;
    for (const auto& o : plan.outputs)
        outputs.push_back({o.address.toStdString(), o.script, o.value, o.isSilentPayment(), o.isChange});
    // The shared random output order of hardware-signed transactions.
    for (std::size_t i = outputs.size(); i > 1; --i) {
        std::uint32_t r = 0;
        qvcommon::secureRandomFill(&r, sizeof r);
        std::swap(outputs[i - 1], outputs[r % i]);
    }
    std::vector<btc::UtxoWithOwner> inputs;
    for (const auto& in : plan.utxos)
        inputs.push_back(in.utxo);
    auto psbt = co_await buildPsbt({}, fingerprint, outputs, plan.publicKeys, inputs);
    const QString base64 = toBase64(psbt.serialize());
    const qvcommon::Bytes signedTx = co_await hardwareWalletService->signTransaction(base64);
    co_return btc::Transaction::parse(signedTx);
}

QCoro::Task<void> BitcoinWallet::close(bool shouldCleanup) {
    if (m_payjoinManager)
        m_payjoinManager->cleanupSessions();
    if (m_lightningWallet)
        co_await m_lightningWallet->close();
    co_await ElectrumWalletBase::close(shouldCleanup);
}

} // namespace qv
