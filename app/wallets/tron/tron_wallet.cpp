#include "wallets/tron/tron_wallet.h"

#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core/sync_status.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/chain/tron_keys.h"
#include "wallets/tron/default_tron_tokens.h"

#include "qvcommon/encoding.h"

#include <qvreactive/core.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace qv::tronwallet {

namespace {

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

CryptoCurrency::Ptr trx() {
    return CryptoCurrency::deserialize(currency_raw::trx);
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

// What a history row shows for a token when the engine is gone before its details were read.
QCoro::Task<CryptoCurrency::Ptr> unreadCurrency() {
    co_return TronTransactionInfo::plainCurrency(QString(), 6);
}

} // namespace

void TronWallet::detach(std::function<QCoro::Task<void>()> work, QString failure) {
    // The count outlives the engine: work that resumes after it is gone still finds it.
    std::shared_ptr<int> running = m_backgroundWork;
    ++*running;
    [](std::function<QCoro::Task<void>()> w, QString f, std::shared_ptr<int> count) -> QCoro::Task<void> {
        try {
            auto task = w();
            co_await task;
        } catch (const std::exception& e) {
            printV(f + text(e));
        }
        --*count;
    }(std::move(work), std::move(failure), std::move(running));
}

// ---- addresses ----

void TronWalletAddresses::setAddress(const QString& address) {
    reactive::runInAction([&] { addressValue.set(address); });
}

QCoro::Task<void> TronWalletAddresses::init() {
    setAddress(walletInfo()->address);
    co_await updateAddressesInBox();
}

QCoro::Task<void> TronWalletAddresses::updateAddressesInBox() {
    try {
        reactive::runInAction([&] {
            addressesMap.clear();
            addressesMap.set(address(), QString());
        });
        saveAddressesInBox();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron address book not saved: %1").arg(text(e)));
    }
    co_return;
}

std::shared_ptr<PaymentURI> TronWalletAddresses::getPaymentUri(const QString& amount) {
    return std::make_shared<TronURI>(address(), amount);
}

// ---- construction and files ----

TronWallet::TronWallet(std::shared_ptr<WalletInfo> walletInfo, Keys keys, QString password,
                       std::shared_ptr<EncryptionFileUtils> encryption,
                       std::optional<TronBalance> initialBalance, std::shared_ptr<HttpRequestClient> http)
    : WalletBase(walletInfo, walletInfo->derivationInfo, walletInfo->type, walletInfo->hardwareWalletType),
      m_keys(std::move(keys)), m_password(std::move(password)), m_encryption(std::move(encryption)),
      m_client(std::make_shared<TronClient>(std::move(http))), m_addresses(walletInfo),
      m_ownScheduler(std::make_unique<QtTimerScheduler>()), m_scheduler(m_ownScheduler.get()) {
    syncStatus.setName(reactive::Name("TronWalletBase.syncStatus"));
    balance.setName(reactive::Name("TronWalletBase.balance"));
    syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
    balance.set(trx(),
                std::make_shared<TronBalance>(initialBalance.value_or(TronBalance(Money::zero(trx())))));
    m_history = std::make_shared<TronTransactionHistory>(walletInfo, m_password, m_encryption);
    setTransactionHistory(m_history);
}

TronWallet::~TronWallet() {
    *m_alive = false;
    cancelTransactionUpdateTimer();
}

qvcommon::SecureBytes TronWallet::getPrivateKey(const Keys& keys) {
    if (keys.privateKey && !keys.privateKey->isEmpty())
        return tronchain::privateKeyFromHex(utf8(keys.privateKey->trimmed()));
    const QByteArray words = keys.mnemonic.value_or(QString()).toUtf8();
    const QByteArray passphrase = keys.passphrase.value_or(QString()).toUtf8();
    return tronchain::privateKeyFromMnemonic(std::string_view(words.constData(), words.size()),
                                             std::string_view(passphrase.constData(), passphrase.size()));
}

QString TronWallet::getTronBase58AddressFromHex(const QString& address) {
    return QString::fromStdString(tronchain::base58FromAny(utf8(address.trimmed())));
}

QCoro::Task<std::unique_ptr<TronWallet>> TronWallet::open(QString name, QString password,
                                                          std::shared_ptr<WalletInfo> walletInfo,
                                                          std::shared_ptr<EncryptionFileUtils> encryption,
                                                          std::shared_ptr<HttpRequestClient> http) {
    const WalletType type = walletInfo->type;
    const bool hasKeysFile = WalletKeysFile::hasKeysFile(name, type);
    QJsonObject content;
    try {
        const QString stored = co_await encryption->read(pathForWallet(name, type), password);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw FormatException(QStringLiteral("The Tron wallet file holds no JSON object"));
        content = document.object();
    } catch (const std::exception& e) {
        if (!hasKeysFile)
            throw;
        printV(QStringLiteral("Tron wallet file of %1 does not read, opening from its keys: %2")
                   .arg(name, text(e)));
        content = {};
    }
    const auto optionalText = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = content.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    Keys keys;
    if (hasKeysFile) {
        const WalletKeysData data = co_await WalletKeysFile::readKeysFile(name, type, password, encryption);
        keys = {data.mnemonic, data.privateKey, data.passphrase};
    } else {
        keys = {optionalText("mnemonic"), optionalText("private_key"), optionalText("passphrase")};
    }
    const std::optional<TronBalance> initial =
        TronBalance::fromJSON(optionalText("balance").value_or(QStringLiteral("{}")));
    co_return std::make_unique<TronWallet>(walletInfo, keys, password, encryption, initial, std::move(http));
}

QCoro::Task<void> TronWallet::init() {
    if (!m_privateKey.empty())
        throw std::logic_error("a Tron wallet is initialised once");
    initTronTokens();
    co_await m_addresses.init();
    co_await m_history->init();
    m_privateKey = getPrivateKey(m_keys);
    m_tronAddress = QString::fromStdString(tronchain::addressOf(m_privateKey));
    m_addresses.setAddress(m_tronAddress);
    co_await save();
}

std::optional<QString> TronWallet::privateKey() const {
    if (m_privateKey.empty())
        return std::nullopt;
    return QString::fromStdString(qvcommon::toHex(m_privateKey));
}

WalletKeysData TronWallet::walletKeysData() const {
    WalletKeysData data;
    data.privateKey = privateKey();
    data.mnemonic = m_keys.mnemonic;
    data.passphrase = m_keys.passphrase;
    return data;
}

QString TronWallet::toJSON() const {
    const auto optional = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    const auto entry = balance.get(trx());
    const auto tronBalance = entry ? std::dynamic_pointer_cast<TronBalance>(*entry) : nullptr;
    const QString balanceText = (tronBalance ? *tronBalance : TronBalance(Money::zero(trx()))).toJSON();
    const QJsonObject object{{QStringLiteral("mnemonic"), optional(m_keys.mnemonic)},
                             {QStringLiteral("private_key"), optional(privateKey())},
                             {QStringLiteral("balance"), balanceText},
                             {QStringLiteral("passphrase"), optional(m_keys.passphrase)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> TronWallet::save() {
    const auto alive = m_alive;
    const auto encryption = m_encryption;
    const auto history = m_history;
    if (!WalletKeysFile::hasKeysFile(walletInfo()->name, type())) {
        co_await WalletKeysFile::saveKeysFile(*this, m_password, encryption);
        if (!*alive)
            co_return;
        co_await WalletKeysFile::saveKeysFile(*this, m_password, encryption, true);
        if (!*alive)
            co_return;
    }
    co_await m_addresses.updateAddressesInBox();
    if (!*alive)
        co_return;
    const QString path = pathForWallet(walletInfo()->name, type());
    const QString content = toJSON();
    co_await encryption->write(path, m_password, content);
    if (!*alive)
        co_return;
    co_await history->save();
}

QString TronWallet::toString() const {
    const auto estimate = [](const std::optional<Money>& fee) {
        return fee ? fee->toString() : QStringLiteral("null");
    };
    QStringList entries;
    for (const auto& [currency, amount] : balance.entries()) {
        const auto* tron = dynamic_cast<const TronBalance*>(amount.get());
        entries << currency->title() + QStringLiteral(": ") +
                       (tron ? tron->toJSON() : amount->available().toString());
    }
    return QStringLiteral("nativeTxEstimatedFee: ") + estimate(nativeTxEstimatedFee.get()) +
           QStringLiteral(",\ntrc20EstimatedFee: ") + estimate(trc20EstimatedFee.get()) +
           QStringLiteral(",\nsyncStatus: ") + syncStatus.get()->toString() +
           QStringLiteral(",\nbalance: {") + entries.join(QStringLiteral(", ")) + QStringLiteral("}\n");
}

// ---- connection, sync, balances ----

QCoro::Task<void> TronWallet::connectToNode(std::shared_ptr<Node> node) {
    const reactive::AsyncAction action(reactive::Name("TronWalletBase.connectToNode"));
    try {
        syncStatus.set(std::make_shared<ConnectingSyncStatus>());
        if (!node || !m_client->connect(*node)) {
            syncStatus.set(std::make_shared<FailedSyncStatus>());
            co_return;
        }
        auto alive = m_alive;
        detach(
            [this, alive]() -> QCoro::Task<void> {
                if (*alive)
                    co_await getEstimatedFees();
            },
            QStringLiteral("Tron fee estimates failed: "));
        setTransactionUpdateTimer();
        syncStatus.set(std::make_shared<ConnectedSyncStatus>());
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron connection failed: %1").arg(text(e)));
        syncStatus.set(std::make_shared<FailedSyncStatus>());
    }
}

QCoro::Task<bool> TronWallet::checkNodeHealth() {
    const auto alive = m_alive;
    const auto client = m_client;
    const QString address = m_tronAddress;
    try {
        const qint64 sun = co_await client->getBalance(address, true);
        (void)sun;
        if (!*alive)
            co_return false;
        const TronBalance usdt = co_await client->fetchTronTokenBalances(
            address, DefaultTronTokens::usdt()->contractAddress(),
            CryptoCurrency::deserialize(currency_raw::usdttrc20), true);
        (void)usdt;
        co_return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron node health check failed: %1").arg(text(e)));
    }
    co_return false;
}

QCoro::Task<void> TronWallet::startSync() {
    const reactive::AsyncAction action(reactive::Name("TronWalletBase.startSync"));
    const auto alive = m_alive;
    try {
        syncStatus.set(std::make_shared<AttemptingSyncStatus>());
        const bool healthy = co_await checkNodeHealth();
        if (!*alive)
            co_return;
        if (!healthy) {
            syncStatus.set(std::make_shared<FailedSyncStatus>());
            co_return;
        }
        co_await updateBalance();
        if (!*alive)
            co_return;
        try {
            const auto rows = co_await fetchTransactions();
            (void)rows;
            if (!*alive)
                co_return;
            detach(
                [this, alive]() -> QCoro::Task<void> {
                    if (*alive)
                        co_await fetchTrc20ExcludedTransactions();
                },
                QStringLiteral("Failed to fetch the Tron transaction history: "));
        } catch (const std::exception& e) {
            printV(QStringLiteral("Failed to fetch the Tron transaction history: %1").arg(text(e)));
        }
        if (!*alive)
            co_return;
        syncStatus.set(std::make_shared<SyncedSyncStatus>());
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron sync failed: %1").arg(text(e)));
        if (*alive)
            syncStatus.set(std::make_shared<FailedSyncStatus>());
    }
}

QCoro::Task<void> TronWallet::updateBalance() {
    const auto alive = m_alive;
    const auto client = m_client;
    try {
        const qint64 sun = co_await client->getBalance(m_tronAddress, true);
        if (!*alive)
            co_return;
        balance.set(trx(), std::make_shared<TronBalance>(Money::fromInt(sun, trx())));
    } catch (const std::exception& e) {
        // A failed read is no zero balance: the last known one stays, and is what is saved.
        printV(QStringLiteral("Tron balance not refreshed, the last known one stays: %1").arg(text(e)));
    }
    if (!*alive)
        co_return;
    co_await fetchTrc20Balances();
    if (!*alive)
        co_return;
    co_await save();
}

QCoro::Task<void> TronWallet::fetchTrc20Balances() {
    const auto alive = m_alive;
    const auto client = m_client;
    const QString address = m_tronAddress;
    const QList<std::shared_ptr<TronToken>> tokens = m_tokens;
    for (const auto& token : tokens) {
        if (!*alive)
            co_return;
        if (!token->enabled()) {
            balance.remove(token);
            continue;
        }
        try {
            const TronBalance amount =
                co_await client->fetchTronTokenBalances(address, token->contractAddress(), token, true);
            if (!*alive)
                co_return;
            balance.set(token, std::make_shared<TronBalance>(amount));
        } catch (const std::exception& e) {
            printV(QStringLiteral("Balance of %1 not refreshed, the last known one stays: %2")
                       .arg(token->title(), text(e)));
        }
    }
}

void TronWallet::setTransactionUpdateTimer() {
    cancelTransactionUpdateTimer();
    m_timerRunning = true;
    scheduleTransactionUpdate(m_timerGeneration);
}

void TronWallet::cancelTransactionUpdateTimer() {
    ++m_timerGeneration;
    m_timerRunning = false;
}

void TronWallet::scheduleTransactionUpdate(quint64 generation) {
    auto alive = m_alive;
    m_scheduler->schedule(kTransactionUpdateInterval, [this, alive, generation] {
        if (!*alive || generation != m_timerGeneration)
            return;
        // The next tick is due one interval after this one began, however long this one takes.
        scheduleTransactionUpdate(generation);
        detach([this]() { return transactionUpdateTick(); }, QStringLiteral("Tron refresh failed: "));
    });
}

QCoro::Task<void> TronWallet::transactionUpdateTick() {
    auto alive = m_alive;
    detach(
        [this, alive]() -> QCoro::Task<void> {
            if (*alive)
                co_await updateBalance();
        },
        QStringLiteral("Tron balance refresh failed: "));
    if (m_isHistoryUpdating)
        co_return;
    m_isHistoryUpdating = true;
    try {
        const auto rows = co_await fetchTransactions();
        (void)rows;
        if (*alive)
            co_await fetchTrc20ExcludedTransactions();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to update the Tron transaction history: %1").arg(text(e)));
    }
    if (*alive)
        m_isHistoryUpdating = false;
}

QCoro::Task<void> TronWallet::close(bool) {
    cancelTransactionUpdateTimer();
    co_return;
}

// ---- fees and transfers ----

QCoro::Task<void> TronWallet::getEstimatedFees() {
    const auto alive = m_alive;
    const auto client = m_client;
    const QString address = m_tronAddress;
    qint64 native = 0;
    qint64 token = 0;
    try {
        native = co_await client->getEstimatedFee(address);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron native fee estimate failed: %1").arg(text(e)));
    }
    if (!*alive)
        co_return;
    try {
        token = co_await client->getTRCEstimatedFee(address);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron TRC20 fee estimate failed: %1").arg(text(e)));
    }
    if (!*alive)
        co_return;
    nativeTxEstimatedFee.set(Money::fromInt(native, trx()));
    trc20EstimatedFee.set(Money::fromInt(token, trx()));
    printV(QStringLiteral("Native Estimated Fee: %1")
               .arg(QString::fromStdString(tronchain::sunToTrxText(native))));
    printV(QStringLiteral("TRC20 Estimated Fee: %1")
               .arg(QString::fromStdString(tronchain::sunToTrxText(token))));
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
TronWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    const auto request = std::dynamic_pointer_cast<const TronTransactionCredentials>(credentials);
    if (!request || !request->currency)
        throw TransactionGenerationException(QStringLiteral("Not a Tron transfer"));
    const CryptoCurrency& wanted = *request->currency;
    CryptoCurrency::Ptr key;
    std::shared_ptr<Balance> held;
    for (const auto& [currency, entry] : balance.entries())
        if (!key && currency->title() == wanted.title() && currency->tag() == wanted.tag()) {
            key = currency;
            held = entry;
        }
    if (!key)
        throw TransactionGenerationException(
            QStringLiteral("Currency %1 %2 is not accessible in the wallet, try to enable it first.")
                .arg(wanted.title(), wanted.tag().value_or(QString())));
    const Money currencyBalance = held->available().copyWith(std::nullopt, key);
    if (request->outputs.size() != 1)
        throw TronTransactionCreationException(*key);
    const OutputInfo& output = request->outputs.first();
    const Money amount = output.sendAll ? currencyBalance : output.cryptoAmount.copyWith(std::nullopt, key);
    if (currencyBalance < amount || amount.sign() < 0)
        throw TronTransactionCreationException(*key);
    const auto trxEntry = balance.get(trx());
    const BigInt trxSun = trxEntry ? (*trxEntry)->available().amount() : BigInt(0);
    const QString destination =
        output.isParsedAddress && output.extractedAddress ? *output.extractedAddress : output.address;
    const auto client = m_client;
    const auto pending = co_await client->signTransaction(amount, m_privateKey, output.sendAll, destination,
                                                          static_cast<qint64>(trxSun));
    co_return pending;
}

// ---- history ----

bool TronWallet::checkIfScanProviderIsEnabled() const {
    if (!preferenceReader)
        return true;
    try {
        return preferenceReader(QStringLiteral("use_trongrid")).value_or(true);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Could not read the TronGrid preference: %1").arg(text(e)));
    }
    return false;
}

QCoro::Task<CryptoCurrency::Ptr> TronWallet::trc20Currency(QString contractAddress) {
    if (m_trc20Currencies.contains(contractAddress))
        co_return m_trc20Currencies.value(contractAddress);
    const auto alive = m_alive;
    const auto client = m_client;
    const QString address = m_tronAddress;
    QString contract = contractAddress;
    if (tronchain::isValidAddress(utf8(contractAddress)))
        contract = getTronBase58AddressFromHex(contractAddress);
    const auto symbol = co_await client->getTokenDetail(QStringLiteral("symbol"), QStringLiteral("string"),
                                                        address, contract);
    const auto decimals = co_await client->getTokenDetail(QStringLiteral("decimals"),
                                                          QStringLiteral("uint256"), address, contract);
    const int places = decimals && decimals->asInteger() <= 77 ? static_cast<int>(decimals->asInteger()) : 6;
    auto currency = TronTransactionInfo::plainCurrency(
        symbol ? QString::fromStdString(symbol->asText()) : QString(), places);
    if (*alive && symbol && decimals && decimals->asInteger() <= 77)
        m_trc20Currencies.insert(contractAddress, currency);
    co_return currency;
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> TronWallet::fetchTransactions() {
    const auto alive = m_alive;
    const auto client = m_client;
    const auto history = m_history;
    const QString address = m_tronAddress;
    if (checkIfScanProviderIsEnabled()) {
        TronGridPage page = co_await client->fetchTransactions(address);
        if (!*alive)
            co_return {};
        const Trc20CurrencyLookup lookup = [this,
                                            alive](QString contract) -> QCoro::Task<CryptoCurrency::Ptr> {
            if (!*alive)
                return unreadCurrency();
            return trc20Currency(std::move(contract));
        };
        auto reading = rowsOfTransactions(std::move(page), address, lookup);
        const auto rows = co_await reading;
        if (!*alive)
            co_return {};
        history->addMany(rows);
        co_await history->save();
        if (!*alive)
            co_return {};
    }
    // With or without the explorer, the wallet's own broadcasts are followed on its node.
    try {
        co_await followOwnTransactions();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Following the wallet's Tron transactions failed: %1").arg(text(e)));
    }
    if (!*alive)
        co_return {};
    co_return history->transactions.values();
}

QCoro::Task<void> TronWallet::followOwnTransactions() {
    const auto alive = m_alive;
    const auto client = m_client;
    const auto history = m_history;
    if (!client->isConnected())
        co_return;
    std::vector<std::shared_ptr<TronTransactionInfo>> waiting;
    for (const auto& [id, row] : history->transactions.entries()) {
        auto tronRow = std::dynamic_pointer_cast<TronTransactionInfo>(row);
        if (tronRow && tronRow->isPending() && tronRow->direction() == TransactionDirection::outgoing)
            waiting.push_back(tronRow);
    }
    if (waiting.empty())
        co_return;
    std::optional<NowBlock> now;
    std::vector<std::shared_ptr<TransactionInfo>> changed;
    for (const auto& row : waiting) {
        const TransactionInfoAnswer seen = co_await client->getTransactionInfo(row->id());
        if (!*alive)
            co_return;
        // A copy, so that the history's observers see the row change.
        auto updated = std::make_shared<TronTransactionInfo>(*row);
        if (seen.found) {
            updated->setIsPending(false);
            updated->setHeight(int(std::min<qint64>(seen.blockNumber, std::numeric_limits<int>::max())));
            if (seen.blockTimestamp > 0)
                updated->setDate(QDateTime::fromMSecsSinceEpoch(seen.blockTimestamp));
            updated->setFee(Money::fromInt(seen.fee, trx()));
            if (seen.failed)
                updated->additionalInfo().insert(QStringLiteral("isFailed"), true);
        } else {
            // The row is filed after the broadcast, so its time is past the moment of signing: once the
            // chain's time passes it by a transaction's lifetime, no block can take the transaction.
            if (!now)
                now = co_await client->getNowBlock();
            if (!*alive)
                co_return;
            if (now->timestamp <= row->date().toMSecsSinceEpoch() + TronClient::kTransactionLifetimeMs)
                continue;
            updated->setIsPending(false);
            updated->additionalInfo().insert(QStringLiteral("isDropped"), true);
        }
        changed.push_back(updated);
    }
    if (changed.empty())
        co_return;
    history->addMany(changed);
    co_await history->save();
}

QCoro::Task<void> TronWallet::fetchTrc20ExcludedTransactions() {
    if (!checkIfScanProviderIsEnabled())
        co_return;
    const auto alive = m_alive;
    const auto client = m_client;
    const auto history = m_history;
    const QString address = m_tronAddress;
    const TronGridPage page = co_await client->fetchTrc20ExcludedTransactions(address);
    if (!*alive)
        co_return;
    // Looked up and merged in one step, so a row the general list brought meanwhile is not replaced.
    history->addMany(rowsOfTrc20(
        page, address, [&history](const QString& id) { return history->transactions.contains(id); }));
    co_await history->save();
}

QCoro::Task<void> TronWallet::updateTransactionsHistory() {
    auto general = fetchTransactions();
    auto trc20 = fetchTrc20ExcludedTransactions();
    const auto rows = co_await general;
    (void)rows;
    co_await trc20;
}

void TronWallet::updateScanProviderUsageState(bool enabled) {
    if (!enabled)
        return;
    auto alive = m_alive;
    detach(
        [this, alive]() -> QCoro::Task<void> {
            if (*alive)
                co_await updateTransactionsHistory();
        },
        QStringLiteral("Failed to update the Tron transaction history: "));
    setTransactionUpdateTimer();
}

// ---- messages and the rest ----

QCoro::Task<QString> TronWallet::signMessage(QString message, std::optional<QString>) {
    co_return QString::fromStdString(tronchain::signMessage(m_privateKey, utf8(message)));
}

QCoro::Task<bool> TronWallet::verifyMessage(QString message, QString signature,
                                            std::optional<QString> address) {
    co_return tronchain::verifyMessage(utf8(message), utf8(signature), utf8(address.value_or(QString())));
}

QCoro::Task<void> TronWallet::rescan(int) {
    throw UnimplementedError(QStringLiteral("rescan"));
    co_return;
}

QCoro::Task<void> TronWallet::changePassword(QString) {
    throw UnimplementedError(QStringLiteral("changePassword"));
    co_return;
}

// ---- tokens ----

void TronWallet::initTronTokens() {
    m_tokens = TronToken::getAllForWallet(walletInfo()->name);
}

void TronWallet::replaceToken(const std::shared_ptr<TronToken>& token) {
    m_tokens.removeIf([&](const std::shared_ptr<TronToken>& t) {
        return t->contractAddress() == token->contractAddress();
    });
    m_tokens.append(token);
}

void TronWallet::addInitialTokens() {
    for (const auto& token : DefaultTronTokens::initialTronTokens()) {
        bool enabled = token->enabled();
        for (const auto& listed : m_tokens)
            if (listed->contractAddress() == token->contractAddress()) {
                enabled = listed->enabled();
                break;
            }
        TronToken::Changes changes;
        changes.enabled = enabled;
        changes.walletName = walletInfo()->name;
        auto copy = token->copyWith(changes);
        copy->save();
        replaceToken(copy);
    }
}

QCoro::Task<void> TronWallet::addTronToken(std::shared_ptr<const TronToken> token) {
    std::optional<QString> icon;
    const bool hasIcon = token->iconPath() && !token->iconPath()->isEmpty();
    if (token->isPotentialScam())
        icon = std::nullopt; // a scam never looks like the real token
    else if (hasIcon)
        icon = token->iconPath();
    else
        icon = DefaultTronTokens::iconForSymbol(token->symbol());
    TronToken::Args args;
    args.contractAddress = token->contractAddress();
    args.decimal = token->decimal();
    args.name = token->name();
    args.symbol = token->symbol();
    args.enabled = token->enabled();
    args.iconPath = icon;
    args.isPotentialScam = token->isPotentialScam();
    args.tag = token->tag().value_or(QStringLiteral("TRX"));
    args.walletName = walletInfo()->name;
    auto stored = std::make_shared<TronToken>(std::move(args));
    stored->save();
    replaceToken(stored);
    if (!stored->enabled()) {
        balance.remove(stored);
        co_return;
    }
    const auto alive = m_alive;
    const auto client = m_client;
    try {
        const TronBalance amount =
            co_await client->fetchTronTokenBalances(m_tronAddress, stored->contractAddress(), token, true);
        if (!*alive)
            co_return;
        balance.set(stored, std::make_shared<TronBalance>(amount));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Balance of %1 not read: %2").arg(stored->title(), text(e)));
    }
}

QCoro::Task<void> TronWallet::deleteTronToken(std::shared_ptr<const TronToken> token) {
    TronToken::deleteForWallet(walletInfo()->name, token->contractAddress());
    m_tokens.removeIf([&](const std::shared_ptr<TronToken>& t) {
        return t->contractAddress() == token->contractAddress();
    });
    balance.remove(token);
    m_history->removeBySymbol(token->title());
    const auto alive = m_alive;
    const auto history = m_history;
    co_await history->save();
    if (!*alive)
        co_return;
    detach(
        [this, alive]() -> QCoro::Task<void> {
            if (*alive)
                co_await updateBalance();
        },
        QStringLiteral("Tron balance refresh failed: "));
}

QCoro::Task<std::shared_ptr<TronToken>> TronWallet::getTronToken(QString contractAddress) {
    const auto client = m_client;
    auto token = co_await client->getTronToken(std::move(contractAddress), m_tronAddress);
    co_return token;
}

} // namespace qv::tronwallet
