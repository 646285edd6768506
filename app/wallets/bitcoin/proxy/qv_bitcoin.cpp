#include "wallets/bitcoin/proxy/qv_bitcoin.h"

#include "core/app_directory.h"
#include "core/qova_exception.h"
#include "core_services/block_heights.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "hardware/ledger_litecoin/litecoin_ledger_app.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_guards.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/bitcoin/addresses/bitcoin_wallet_addresses.h"
#include "wallets/bitcoin/addresses/electrum_derivations.h"
#include "wallets/bitcoin/bitcoin/bitcoin_wallet.h"
#include "wallets/bitcoin/bitcoin/bitcoin_wallet_service.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "wallets/bitcoin/hardware/bitbox_services.h"
#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/hardware/ledger_services.h"
#include "wallets/bitcoin/hardware/trezor_services.h"
#include "wallets/bitcoin/lightning/lightning_wallet.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet_service.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"
#include "wallets/bitcoin/payjoin/payjoin_manager.h"
#include "wallets/bitcoin/proxy/derivation_discovery.h"
#include "wallets/bitcoin/proxy/seed_credentials.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <qvcommon/encoding.h>
#include <qvcommon/random.h>
#include <qvcommon/secp256k1.h>

#include <algorithm>
#include <array>

#include <lightning_sdk/lightning_sdk.h>
#include <prefs/preferences.h>

namespace qv {
namespace {

ElectrumWalletBase& electrum(WalletBase& wallet) {
    return hardCast<ElectrumWalletBase>(wallet, "wallet");
}

const BitcoinTransactionPriority& bitcoinPriority(const TransactionPriority& priority) {
    return hardCast<const BitcoinTransactionPriority>(priority, "priority");
}

ElectrumSpendingWallet& spending(WalletBase& wallet) {
    return hardCast<ElectrumSpendingWallet>(wallet, "wallet");
}

// The rate of a priority as the wallet's own coin reckons it (Bitcoin Cash keeps a fixed table).
int familyFeeRate(ElectrumWalletBase& engine, const TransactionPriority& priority) {
    if (const auto* spender = dynamic_cast<ElectrumSpendingWallet*>(&engine))
        return spender->priorityFeeRate(priority);
    return engine.feeRate(priority);
}

ElectrumTransactionInfo& electrumTransaction(TransactionInfo& tx) {
    return hardCast<ElectrumTransactionInfo>(tx, "transaction");
}

BitcoinWalletAddresses& bitcoinAddresses(WalletBase& wallet) {
    return hardCast<BitcoinWalletAddresses>(electrum(wallet).walletAddresses(), "wallet's address book");
}

// The "mwebNodeUri" preference; none before start-up opened the preferences.
std::optional<QString> storedMwebNode() {
    ServiceRegistry& services = serviceRegistry();
    if (!services.isRegistered<qvprefs::Preferences>())
        return std::nullopt;
    try {
        const auto preferences = services.get<qvprefs::Preferences>();
        return preferences ? preferences->getString(QStringLiteral("mwebNodeUri")) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // still opening
    }
}

// Starts a task nobody waits for; a failure escaping it is logged.
void detach(QCoro::Task<> task, const char* where) {
    [[maybe_unused]] auto detached = [](QCoro::Task<> inner, QString label) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (...) {
            printV(label + QStringLiteral(": ") + describeError(std::current_exception()), {},
                   LogLevel::error);
        }
    }(std::move(task), QLatin1String(where));
}

// A fee in base units; a text that is not an integer fails before any engine call.
qint64 parseFee(const QString& text) {
    bool ok = false;
    const qint64 fee = text.toLongLong(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("Invalid fee: ") + text);
    return fee;
}

ElectrumSubAddress subAddressOf(const BaseBitcoinAddressRecord& record) {
    ElectrumSubAddress sub;
    sub.id = record.index;
    sub.name = record.name;
    sub.address = record.address;
    sub.txCount = record.txCount;
    sub.balance = record.balance;
    sub.isHidden = record.isHidden;
    sub.isLegacyDerivation = record.isLegacyDerivation;
    if (const auto* silent = dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(&record))
        sub.derivationPath = silent->spendDerivationPath;
    else if (const auto* plain = dynamic_cast<const BitcoinAddressRecord*>(&record))
        sub.derivationPath = plain->derivationPath();
    return sub;
}

QList<ElectrumSubAddress> silentRecords(WalletBase& wallet, bool received) {
    QList<ElectrumSubAddress> out;
    for (const auto& record : electrum(wallet).walletAddresses().silentAddressRecords.values()) {
        if ((record->type == BitcoinAddressType::p2tr) != received)
            continue;
        ElectrumSubAddress sub = subAddressOf(*record);
        sub.isLegacyDerivation = false;
        out.append(std::move(sub));
    }
    return out;
}

// The largest amount a send-all could pay at the priority: a send-all to a throw-away P2PKH address
// (a fresh key nobody keeps, so no real recipient is needed), less its fee.
Money sendAllEstimate(WalletBase& wallet, const TransactionPriority& priority,
                      std::optional<UnspentCoinType> coinTypeToSpendFrom) {
    const qvcommon::SecureBytes key = qvcommon::secureRandom(32);
    if (!qvcommon::secp256k1::isValidPrivateKey(key))
        throw qvcommon::CryptoError("the throw-away key is out of range");
    auto& engine = spending(wallet);
    const btc::ScriptDestination destination =
        btc::p2pkhOfKey(qvcommon::secp256k1::publicKeyFromPrivate(key));
    PlanOutput output;
    output.address = QString::fromStdString(btc::encodeAddress(destination, engine.network()));
    output.script = btc::scriptOf(destination);

    UnspentCoinType coinType = coinTypeToSpendFrom.value_or(UnspentCoinType::any);
    const TransactionPriority* familyPriority = nullptr;
    switch (engine.type()) {
    case WalletType::bitcoinCash:
        familyPriority = &hardCast<const BitcoinCashTransactionPriority>(priority, "priority");
        coinType = UnspentCoinType::any;
        break;
    case WalletType::litecoin:
        familyPriority = &hardCast<const LitecoinTransactionPriority>(priority, "priority");
        break;
    default:
        familyPriority = &bitcoinPriority(priority);
        break;
    }
    const qint64 rate = familyFeeRate(engine, *familyPriority);
    return engine.estimateSendAllTx({std::move(output)}, rate, coinType).amount;
}

QString hexOf(qvcommon::ByteView bytes) {
    return QString::fromStdString(qvcommon::toHex(bytes));
}

} // namespace

// ---- wallet services and credentials ----

std::unique_ptr<WalletService>
QVBitcoin::createBitcoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                      std::shared_ptr<qvbox::Box> payjoinSessions,
                                      bool walletPasswordDirectInput) {
    return std::make_unique<BitcoinWalletService>(std::move(unspentCoinsInfo), std::move(payjoinSessions),
                                                  walletPasswordDirectInput);
}

std::unique_ptr<WalletService>
QVBitcoin::createLitecoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                       bool walletPasswordDirectInput) {
    // The MWEB daemon keeps its data in the application's own directory; the user's MWEB node is read
    // at each connect, so that a changed setting counts from the next one.
    return std::make_unique<LitecoinWalletService>(
        std::move(unspentCoinsInfo), walletPasswordDirectInput, m_boxStore ? m_boxStore() : nullptr,
        getAppDir().absolutePath(), [] { return storedMwebNode(); });
}

std::shared_ptr<WalletCredentials>
QVBitcoin::createBitcoinNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                             std::optional<QString> passphrase, QString password) {
    return seedCredentials<BitcoinNewWalletCredentials>(std::move(name), std::move(mnemonic),
                                                        std::move(password), std::move(passphrase));
}

std::shared_ptr<WalletCredentials> QVBitcoin::createBitcoinRestoreWalletFromSeedCredentials(
    QString derivationPath, DerivationType derivationType, QString mnemonic, QString name,
    std::optional<QString> passphrase, QString password) {
    return std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
        std::move(name), std::move(mnemonic), std::move(password), derivationType, std::move(derivationPath),
        std::move(passphrase));
}

std::shared_ptr<WalletCredentials>
QVBitcoin::createBitcoinWalletFromKeys(std::optional<HardwareWalletType> hardwareWalletType, QString name,
                                       QString password, QString xpub) {
    return std::make_shared<BitcoinWalletFromKeysCredentials>(std::move(name), std::move(password),
                                                              std::move(xpub), hardwareWalletType);
}

std::shared_ptr<WalletCredentials>
QVBitcoin::createLitecoinWalletFromKeys(std::optional<HardwareWalletType> hardwareWalletType, QString name,
                                        QString password, QString scanSecret, QString spendPubkey,
                                        QString xpub) {
    return std::make_shared<LitecoinWalletFromKeysCredentials>(std::move(name), std::move(password),
                                                               std::move(xpub), std::move(scanSecret),
                                                               std::move(spendPubkey), hardwareWalletType);
}

std::shared_ptr<WalletCredentials>
QVBitcoin::createBitcoinHardwareWalletCredentials(const HardwareAccountData& accountData, QString name) {
    // The caller sets the hardware type on the record afterwards.
    return std::make_shared<BitcoinRestoreWalletFromHardware>(std::move(name), accountData);
}

// ---- transaction request, priorities and fees ----

std::shared_ptr<TransactionCredentials> QVBitcoin::createBitcoinTransactionCredentials(
    const SendOutputs& outputs, UnspentCoinType coinTypeToSpendFrom, std::optional<int> customFeeRate,
    const TransactionPriority& priority, std::optional<QString> payjoinUri) {
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    credentials->priority = &bitcoinPriority(priority);
    credentials->outputs = convertOutputs(outputs, OutputFamily::bitcoin);
    // A custom rate only counts for the Custom priority.
    if (credentials->priority->raw() == BitcoinTransactionPriority::custom().raw())
        credentials->feeRate = customFeeRate;
    credentials->coinTypeToSpendFrom = coinTypeToSpendFrom;
    credentials->payjoinUri = std::move(payjoinUri);
    return credentials;
}

int QVBitcoin::getFeeRate(WalletBase& wallet, const TransactionPriority& priority) {
    return familyFeeRate(electrum(wallet), priority);
}

int QVBitcoin::getMaxCustomFeeRate(WalletBase& wallet) {
    return electrum(wallet).feeRate(BitcoinTransactionPriority::fast()) * 10;
}

qint64 QVBitcoin::getFeeAmountForPriority(WalletBase& wallet, const TransactionPriority& priority,
                                          int inputsCount, int outputsCount) {
    auto& engine = electrum(wallet);
    return engine.feeAmountForPriority(bitcoinPriority(priority), inputsCount, outputsCount);
}

qint64 QVBitcoin::feeAmountWithFeeRate(WalletBase& wallet, int feeRate, int inputsCount, int outputsCount) {
    return electrum(wallet).feeAmountWithFeeRate(feeRate, inputsCount, outputsCount);
}

qint64 QVBitcoin::getEstimatedFeeWithFeeRate(WalletBase& wallet, int feeRate, qint64 amount) {
    return electrum(wallet).calculateEstimatedFeeWithFeeRate(feeRate, amount);
}

QString QVBitcoin::bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                       std::optional<int> customRate) {
    return bitcoinPriority(priority).labelWithRate(rate, customRate);
}

QCoro::Task<void> QVBitcoin::updateFeeRates(WalletBase& wallet) {
    co_await electrum(wallet).updateFeeRates();
}

QCoro::Task<Money>
QVBitcoin::estimateFakeSendAllTxAmount(WalletBase& wallet, const TransactionPriority& priority,
                                       std::optional<UnspentCoinType> coinTypeToSpendFrom) {
    try {
        co_return sendAllEstimate(wallet, priority, coinTypeToSpendFrom);
    } catch (const std::exception& e) {
        printV(QStringLiteral("estimateFakeSendAllTxAmount: ") + QString::fromUtf8(e.what()));
    }
    co_return Money::zero(wallet.currency());
}

// ---- replace-by-fee, outputs, air-gapped commit ----

QCoro::Task<std::optional<QString>> QVBitcoin::canReplaceByFee(WalletBase& wallet, TransactionInfo& tx) {
    auto& engine = spending(wallet);
    const auto& record = electrumTransaction(tx);
    try {
        // The engine refreshes the address lists of its copy; the caller's record gets them too.
        const auto copy = std::make_shared<ElectrumTransactionInfo>(record);
        std::optional<QString> raw = co_await engine.canReplaceByFee(copy);
        tx.setInputAddresses(copy->inputAddresses());
        tx.setOutputAddresses(copy->outputAddresses());
        co_return raw;
    } catch (const std::exception& e) {
        printV(QStringLiteral("canReplaceByFee: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVBitcoin::replaceByFee(WalletBase& wallet, QString transactionId, QString newFee) {
    const qint64 fee = parseFee(newFee);
    auto& engine = spending(wallet);
    co_return co_await engine.replaceByFee(transactionId, fee);
}

QCoro::Task<bool> QVBitcoin::isChangeSufficientForFee(WalletBase& wallet, QString transactionId,
                                                      QString newFee) {
    const qint64 fee = parseFee(newFee);
    auto& engine = spending(wallet);
    co_return co_await engine.isChangeSufficientForFee(transactionId, fee);
}

int QVBitcoin::transactionVSize(const QString& rawTransactionHex) {
    const qvcommon::Bytes raw = qvcommon::fromHex(rawTransactionHex.toStdString());
    return static_cast<int>(btc::Transaction::parse(raw).vsize());
}

const SendOutputs& QVBitcoin::updateOutputs(PendingTransaction& pendingTransaction,
                                            const SendOutputs& outputs) {
    const auto* pending = dynamic_cast<const PendingBitcoinTransaction*>(&pendingTransaction);
    if (!pending)
        return outputs;
    const std::vector<std::optional<QString>> stealth = pending->stealthAddresses();
    if (std::none_of(stealth.begin(), stealth.end(), [](const auto& address) { return address.has_value(); }))
        return outputs;
    if (stealth.size() != outputs.size()) {
        printV(QStringLiteral("well, that shouldn't happen"));
        return outputs;
    }
    for (std::size_t i = 0; i < outputs.size(); ++i)
        outputs[i]->setStealthAddress(stealth[i]);
    return outputs;
}

QCoro::Task<void> QVBitcoin::commitPsbtUR(WalletBase& wallet, QStringList urParts) {
    co_await spending(wallet).commitPsbtUR(std::move(urParts));
}

// ---- receive addresses and address types ----

ReceivePageOption QVBitcoin::getSelectedAddressType(WalletBase& wallet) {
    return BitcoinReceivePageOption::fromType(electrum(wallet).walletAddresses().addressPageType());
}

QString QVBitcoin::getBitcoinAddressType(const ReceivePageOption& option) {
    if (option == BitcoinReceivePageOption::legacy)
        return addressTypeText(BitcoinAddressType::p2pkh);
    if (option == BitcoinReceivePageOption::segwitCompatible)
        return addressTypeText(BitcoinAddressType::p2shP2wpkh);
    if (option == BitcoinReceivePageOption::taproot)
        return addressTypeText(BitcoinAddressType::p2tr);
    if (option == BitcoinReceivePageOption::segwit)
        return addressTypeText(BitcoinAddressType::p2wsh);
    if (option == BitcoinReceivePageOption::mweb)
        return addressTypeText(BitcoinAddressType::mweb);
    return addressTypeText(BitcoinAddressType::p2wpkh);
}

QCoro::Task<void> QVBitcoin::setAddressType(WalletBase& wallet, QString addressType) {
    auto& addresses = electrum(wallet).walletAddresses();
    BitcoinAddressType type;
    try {
        type = addressTypeFromText(addressType);
    } catch (const ArgumentException&) {
        throw ProxyTypeError("an address type of another coin family was given");
    }
    co_await addresses.setAddressType(type);
}

bool QVBitcoin::hasSelectedSilentPayments(WalletBase& wallet) {
    return electrum(wallet).walletAddresses().addressPageType() == BitcoinAddressType::p2sp;
}

bool QVBitcoin::hasSelectedLightning(WalletBase& wallet) {
    return electrum(wallet).walletAddresses().addressPageType() == BitcoinAddressType::lightning;
}

QCoro::Task<QString> QVBitcoin::generateNewAddress(WalletBase& wallet, QString label) {
    auto& engine = electrum(wallet);
    const QString address = engine.walletAddresses().generateNewAddress(label)->address;
    co_await engine.save();
    co_return address;
}

QCoro::Task<void> QVBitcoin::updateAddress(WalletBase& wallet, QString address, QString label) {
    auto& engine = electrum(wallet);
    engine.walletAddresses().updateAddress(address, label);
    co_await engine.save();
}

QList<ElectrumSubAddress> QVBitcoin::getSubAddresses(WalletBase& wallet) {
    QList<ElectrumSubAddress> out;
    for (const auto& record : electrum(wallet).walletAddresses().selectedTypeAddresses.values())
        out.append(subAddressOf(*record));
    return out;
}

std::optional<QString> QVBitcoin::getUnusedSegwitAddress(WalletBase& wallet) {
    try {
        for (const auto& record : electrum(wallet).walletAddresses().allAddresses()) {
            if (!record->isUsed() && record->type == BitcoinAddressType::p2wpkh)
                return record->address;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("getUnusedSegwitAddress: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

QString QVBitcoin::getNetworkName(WalletBase& wallet) {
    return QString::fromLatin1(electrum(wallet).network().name.data(),
                               qsizetype(electrum(wallet).network().name.size()));
}

bool QVBitcoin::addressDecodesOnNetwork(const QString& address, const QString& networkName) {
    const btc::Network* network = btc::networkByName(networkName.toStdString());
    if (!network)
        return false;
    try {
        btc::outputScriptOfAddress(address.toStdString(), *network);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QString> QVBitcoin::addressOfOutputScript(const QByteArray& script,
                                                        const QString& networkName) {
    const btc::Network* network = btc::networkByName(networkName.toStdString());
    if (!network)
        return std::nullopt;
    try {
        const qvcommon::ByteView bytes(reinterpret_cast<const std::uint8_t*>(script.constData()),
                                       std::size_t(script.size()));
        return QString::fromStdString(btc::encodeAddress(btc::destinationOfScript(bytes), *network));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- accounts and balances ----

QCoro::Task<Account> QVBitcoin::getCurrentAccount(WalletBase& wallet) {
    auto& engine = electrum(wallet);
    const WalletInfoAccount account = engine.loadCurrentAccount();
    // The confirmed amount alone: the account list shows what has settled.
    const ElectrumBalance balance = engine.balanceForAccount(account.accountIndex);
    co_return Account{account.accountIndex, account.label, balance.confirmed().toString()};
}

QCoro::Task<void> QVBitcoin::setCurrentAccount(WalletBase& wallet, int accountIndex) {
    co_await electrum(wallet).setCurrentAccount(accountIndex);
}

Money QVBitcoin::balanceForAccount(WalletBase& wallet, int accountIndex) {
    const ElectrumBalance balance = electrum(wallet).balanceForAccount(accountIndex);
    return balance.confirmed() + balance.unconfirmed();
}

std::map<int, Balance> QVBitcoin::accountBalancesSnapshot(WalletBase& wallet) {
    std::map<int, Balance> out;
    for (const auto& [account, balance] : electrum(wallet).accountBalances.entries())
        out.emplace(account, balance);
    return out;
}

std::vector<std::shared_ptr<TransactionInfo>>
QVBitcoin::currentAccountBitcoinTransactions(WalletBase& wallet) {
    const auto records = electrum(wallet).currentAccountBitcoinTransactions();
    return {records.begin(), records.end()};
}

bool QVBitcoin::silentPaymentsScanningActive(WalletBase& wallet) {
    return electrum(wallet).silentPaymentsScanningActive.get();
}

// ---- unspent outputs ----

std::vector<std::shared_ptr<Unspent>> QVBitcoin::getUnspents(WalletBase& wallet, UnspentCoinType coinType) {
    std::vector<std::shared_ptr<Unspent>> out;
    for (const auto& coin : electrum(wallet).unspentCoinsForCurrentAccount()) {
        const bool isMweb = coin->addressRecord && coin->addressRecord->type == BitcoinAddressType::mweb;
        if ((coinType == UnspentCoinType::mweb && !isMweb) ||
            (coinType == UnspentCoinType::nonMweb && isMweb))
            continue;
        out.push_back(coin);
    }
    return out;
}

QCoro::Task<void> QVBitcoin::updateUnspents(WalletBase& wallet) {
    co_await electrum(wallet).updateAllUnspents();
}

// ---- keys ----

QList<QPair<QString, QString>> QVBitcoin::getWalletKeys(WalletBase& wallet) {
    const BitcoinWalletKeys keys = electrum(wallet).keys();
    return {
        {QStringLiteral("wif"), keys.wif},
        {QStringLiteral("privateKey"), keys.privateKey},
        {QStringLiteral("publicKey"), keys.publicKey},
        {QStringLiteral("xpub"), keys.xpub},
        {QStringLiteral("masterFingerprint"), keys.masterFingerprint},
    };
}

QList<QPair<QString, QString>> QVBitcoin::getSilentPaymentKeys(WalletBase& wallet) {
    const auto owner = electrum(wallet).walletAddresses().silentAddress.get();
    if (!owner)
        return {};
    const auto& keys = owner->keys();
    return {
        {QStringLiteral("privateSpendKey"), hexOf(keys.spendPrivateKey)},
        {QStringLiteral("publicSpendKey"), hexOf(keys.spendPublicKey)},
        {QStringLiteral("privateViewKey"), hexOf(keys.scanPrivateKey)},
        {QStringLiteral("publicViewKey"), hexOf(keys.scanPublicKey)},
    };
}

// ---- payjoin ----

void QVBitcoin::stopPayjoinSessions(WalletBase& wallet) {
    auto& addresses = bitcoinAddresses(wallet);
    if (auto* manager = addresses.payjoinManager())
        manager->cleanupSessions();
    addresses.clearPayjoinReceiver();
}

void QVBitcoin::resumePayjoinSessions(WalletBase& wallet) {
    detach(bitcoinAddresses(wallet).initPayjoin(), "resumePayjoinSessions");
}

void QVBitcoin::updatePayjoinState(WalletBase& wallet, bool enabled) {
    if (enabled)
        resumePayjoinSessions(wallet);
    else
        stopPayjoinSessions(wallet);
}

bool QVBitcoin::isPayjoinAvailable(WalletBase& wallet) {
    const auto* bitcoinWallet = softCast<BitcoinWallet>(&wallet);
    return bitcoinWallet && bitcoinWallet->isPayjoinAvailable();
}

QString QVBitcoin::getPayjoinEndpoint(WalletBase& wallet) {
    if (!isPayjoinAvailable(wallet))
        return {};
    return bitcoinAddresses(wallet).payjoinEndpoint.get().value_or(QString());
}

// ---- Lightning ----

bool QVBitcoin::isLightningAvailable() {
    using lightning_sdk::Network;
    const std::shared_ptr<lightning_sdk::Sdk> sdk = lightning_sdk::applicationSdk();
    return std::ranges::any_of(
        std::array{Network::mainnet, Network::testnet, Network::signet, Network::regtest},
        [&](Network network) { return sdk->servesNetwork(network); });
}

bool QVBitcoin::useLightning(WalletBase& wallet) {
    const auto& engine = electrum(wallet);
    return engine.type() == WalletType::bitcoin && engine.useLightning();
}

void QVBitcoin::updateUseLightning(WalletBase& wallet, bool value) {
    auto& engine = electrum(wallet);
    if (engine.type() == WalletType::bitcoin)
        engine.setUseLightning(value);
}

QCoro::Task<std::optional<QString>> QVBitcoin::getLightningInvoice(WalletBase& wallet, BigInt amountSat) {
    auto& engine = electrum(wallet);
    const auto lightning = engine.walletAddresses().lightningWallet();
    if (engine.type() != WalletType::bitcoin || !lightning)
        co_return std::nullopt;
    co_return co_await lightning->getBolt11Invoice(amountSat.convert_to<std::uint64_t>());
}

QCoro::Task<std::optional<QString>> QVBitcoin::getLightningUsername(WalletBase& wallet) {
    const auto lightning = electrum(wallet).walletAddresses().lightningWallet();
    if (!lightning) {
        printV(QStringLiteral("lightning wallet is null"));
        co_return std::nullopt;
    }
    auto address = co_await lightning->getAddress();
    if (address) {
        const QString domainPart = QLatin1Char('@') + lightning->addressDomain();
        const auto at = address->indexOf(domainPart);
        if (at >= 0 && !lightning->addressDomain().isEmpty())
            address->remove(at, domainPart.size());
    }
    co_return address;
}

QCoro::Task<void> QVBitcoin::setLightningUsername(WalletBase& wallet, QString username) {
    auto& engine = electrum(wallet);
    const QString walletName = engine.walletInfo() ? engine.walletInfo()->name : QString();
    auto& addresses = engine.walletAddresses();
    co_await addresses.setLightningAddress(walletName, username);
    // The address book keeps the stored address through network trouble and a Lightning wallet that
    // does not start, which is right when the wallet opens; a name the user asked for must not then
    // read as registered.
    const std::optional<QString> registered = addresses.lightningAddress.get();
    if (!addresses.lightningWallet() || !registered ||
        registered->section(QLatin1Char('@'), 0, 0) != username)
        throw std::runtime_error("The user name was not registered. Please check your network connection.");
}

QCoro::Task<std::optional<QString>> QVBitcoin::getUnusedSpakDepositAddress(WalletBase& wallet) {
    try {
        auto& engine = electrum(wallet);
        if (engine.type() != WalletType::bitcoin)
            throw ProxyTypeError("a wallet of another coin family was given");
        const auto lightning = engine.walletAddresses().lightningWallet();
        if (!lightning)
            co_return std::nullopt;
        co_return co_await lightning->getDepositAddress();
    } catch (const std::exception& e) {
        printV(QStringLiteral("getUnusedSpakDepositAddress: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

std::optional<QString> QVBitcoin::getSparkSdkError(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const lightning_sdk::SdkError& e) {
        if (e.kind() != lightning_sdk::SdkError::Kind::other)
            return e.message();
    } catch (...) {
        // Not the SDK's error: it has no SDK text.
    }
    return std::nullopt;
}

// ---- MWEB ----

bool QVBitcoin::getMwebEnabled(WalletBase& wallet) {
    return hardCast<LitecoinWallet>(wallet, "wallet").mwebEnabled();
}

QCoro::Task<void> QVBitcoin::setMwebEnabled(WalletBase& wallet, bool enabled) {
    co_await hardCast<LitecoinWallet>(wallet, "wallet").setMwebEnabled(enabled);
}

std::optional<QString> QVBitcoin::getUnusedMwebAddress(WalletBase& wallet) {
    const auto* litecoin = dynamic_cast<const LitecoinWallet*>(&wallet);
    if (!litecoin || !litecoin->mwebEnabled() || QvMweb::unavailable().get())
        return std::nullopt;
    try {
        for (const auto& record : electrum(wallet).walletAddresses().mwebAddressRecords.values()) {
            if (!record->isUsed())
                return record->address;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("getUnusedMwebAddress: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

std::optional<QString> QVBitcoin::getMwebUnavailableReason() {
    return QvMweb::unavailable().get();
}

bool QVBitcoin::txIsMweb(TransactionInfo& tx) {
    const auto& record = electrumTransaction(tx);
    const auto mentionsMweb = [](const std::optional<QStringList>& addresses) {
        if (!addresses)
            return false;
        for (const QString& address : *addresses) {
            if (address.toLower().contains(QLatin1String("mweb")))
                return true;
        }
        return false;
    };
    return mentionsMweb(record.inputAddresses()) || mentionsMweb(record.outputAddresses());
}

// ---- silent payments ----

bool QVBitcoin::isReceivedSilentPayment(const TransactionInfo& tx) {
    const auto* record = dynamic_cast<const ElectrumTransactionInfo*>(&tx);
    return record && record->isReceivedSilentPayment;
}

bool QVBitcoin::getIsAlwaysScanningSP(WalletBase& wallet) {
    return electrum(wallet).alwaysScan.get().value_or(false);
}

QCoro::Task<void> QVBitcoin::setIsAlwaysScanningSP(WalletBase& wallet, bool value) {
    auto& engine = electrum(wallet);
    engine.alwaysScan.set(value);
    detach(engine.save(), "setIsAlwaysScanningSP");
    co_return;
}

QCoro::Task<void> QVBitcoin::setScanningActive(WalletBase& wallet, bool active) {
    detach(electrum(wallet).setSilentPaymentsScanning(active), "setScanningActive");
    co_return;
}

QCoro::Task<bool> QVBitcoin::getNodeIsElectrsSPEnabled(WalletBase& wallet) {
    co_return co_await electrum(wallet).getNodeSupportsSilentPayments();
}

QList<ElectrumSubAddress> QVBitcoin::getSilentPaymentAddresses(WalletBase& wallet) {
    return silentRecords(wallet, false);
}

QList<ElectrumSubAddress> QVBitcoin::getSilentPaymentReceivedAddresses(WalletBase& wallet) {
    return silentRecords(wallet, true);
}

std::optional<QStringList> QVBitcoin::getTransactionAddresses(WalletBase& wallet, TransactionInfo& tx) {
    auto& engine = electrum(wallet);
    const auto& record = electrumTransaction(tx);
    auto& addresses = engine.walletAddresses();
    if (!record.unspents.isEmpty()) {
        QStringList out;
        for (const QJsonValue& unspent : record.unspents) {
            const QJsonValue label = unspent.toObject().value(QLatin1String("silent_payment_label"));
            SilentAddressRecordPtr match;
            for (const auto& silent : addresses.silentAddressRecords.values()) {
                if (silent->silentPaymentTweak && label.isString() &&
                    *silent->silentPaymentTweak == label.toString()) {
                    match = silent;
                    break;
                }
            }
            if (!match)
                return out;
            out.append(match->address);
        }
        return out;
    }
    if (!record.outputAddresses())
        return std::nullopt;
    QSet<QString> own;
    for (const auto& r : addresses.allAddresses())
        own.insert(r->address);
    QStringList out;
    for (const QString& address : *record.outputAddresses()) {
        if (own.contains(address))
            out.append(address);
    }
    return out;
}

QCoro::Task<void> QVBitcoin::rescan(WalletBase& wallet, bool doSingleScan, int height) {
    detach(electrum(wallet).rescan(height, doSingleScan), "rescan");
    co_return;
}

// ---- hardware signers, fee service, heights ----

std::shared_ptr<HardwareWalletService>
QVBitcoin::getBitcoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return std::make_shared<btc::BitcoinLedgerService>(
        std::make_shared<ledger_bitcoin::BitcoinLedgerApp>(std::move(connection)));
}

std::shared_ptr<HardwareWalletService>
QVBitcoin::getLitecoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return std::make_shared<btc::LitecoinLedgerService>(
        std::make_shared<ledger_litecoin::LitecoinLedgerApp>(std::move(connection)));
}

std::shared_ptr<HardwareWalletService>
QVBitcoin::getBitcoinTrezorHardwareWalletService(std::shared_ptr<TrezorBitcoin> client) {
    return std::make_shared<btc::BitcoinTrezorService>(std::move(client));
}

std::shared_ptr<HardwareWalletService>
QVBitcoin::getLitecoinTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) {
    return std::make_shared<btc::LitecoinTrezorService>(std::move(connect));
}

std::shared_ptr<HardwareWalletService>
QVBitcoin::getBitcoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) {
    return std::make_shared<btc::BitcoinBitboxService>(std::move(manager));
}

std::shared_ptr<HardwareWalletService>
QVBitcoin::getLitecoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) {
    return std::make_shared<btc::LitecoinBitboxService>(std::move(manager));
}

void QVBitcoin::setHardwareWalletService(WalletBase& wallet, std::shared_ptr<HardwareWalletService> service) {
    auto& engine = electrum(wallet);
    if (engine.type() == WalletType::litecoin) {
        auto& litecoinWallet = hardCast<LitecoinWallet>(engine, "wallet");
        std::shared_ptr<btc::LitecoinHardwareWalletService> signer;
        if (service) {
            signer = std::dynamic_pointer_cast<btc::LitecoinHardwareWalletService>(service);
            if (!signer)
                throw ProxyTypeError("a signing service that cannot sign Litecoin transactions was given");
        }
        litecoinWallet.hardwareWalletService = std::move(signer);
        return;
    }
    auto& bitcoinWallet = hardCast<BitcoinWallet>(engine, "wallet");
    std::shared_ptr<btc::BitcoinHardwareWalletService> signer;
    if (service) {
        signer = std::dynamic_pointer_cast<btc::BitcoinHardwareWalletService>(service);
        if (!signer)
            throw ProxyTypeError("a signing service that cannot sign Bitcoin transactions was given");
    }
    bitcoinWallet.hardwareWalletService = std::move(signer);
}

bool QVBitcoin::checkIfMempoolAPIIsEnabled(WalletBase& wallet) {
    return electrum(wallet).checkIfMempoolAPIIsEnabled();
}

QUrl& QVBitcoin::heightExplorer() {
    static QUrl explorer{QLatin1String(defaultBitcoinExplorer)};
    return explorer;
}

QCoro::Task<qint64> QVBitcoin::getHeightByDate(std::optional<bool> mempoolAPIEnabled, QDateTime date) {
    if (mempoolAPIEnabled.value_or(false)) {
        try {
            co_return co_await getBitcoinHeightByDateAPI(date, heightExplorer());
        } catch (const std::exception& e) {
            printV(QStringLiteral("getHeightByDate: ") + QString::fromUtf8(e.what()));
        }
    }
    co_return getBitcoinHeightByDate(date);
}

// ---- derivation discovery ----

QList<DerivationType> QVBitcoin::compareDerivationMethods(const QString& mnemonic) {
    return qv::compareDerivationMethods(mnemonic);
}

ProxyDerivationTable QVBitcoin::getElectrumDerivations() {
    return electrum_derivations();
}

QCoro::Task<QList<DerivationInfo>> QVBitcoin::getDerivationsFromMnemonic(QString mnemonic, Node node,
                                                                         std::optional<QString> passphrase) {
    co_return co_await qv::getDerivationsFromMnemonic(std::move(mnemonic), std::move(node),
                                                      std::move(passphrase));
}

} // namespace qv
