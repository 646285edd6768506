#include "wallets/solana/solana_wallet.h"

#include "core/qova_exception.h"
#include "core/sync_status.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/one_shot.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/solana_clock.h"
#include "wallets/solana/solana_exceptions.h"
#include "wallets/solana/tokens/default_spl_tokens.h"

#include <prefs/preferences.h>
#include <qvreactive/core.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace {

// Whether the history holds the transaction (as a plain or as a swap row): paging stops there, so a node
// that ignores the position cannot page without end.
SolanaWalletClient::KnownSignature knownIn(std::shared_ptr<SolanaTransactionHistory> history) {
    return [history](const QString& signature) {
        return history->transactions.contains(signature) ||
               history->transactions.contains(signature + QStringLiteral("_outgoing")) ||
               history->transactions.contains(signature + QStringLiteral("_incoming"));
    };
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

// Runs a task on its own: the caller goes on, its failure is logged.
void detach(std::function<QCoro::Task<void>()> work, QString failure) {
    [](std::function<QCoro::Task<void>()> w, QString f) -> QCoro::Task<void> {
        try {
            co_await w();
        } catch (const std::exception& e) {
            printV(f + text(e));
        }
    }(std::move(work), std::move(failure));
}

void scheduleOn(reactive::Scheduler* scheduler, std::chrono::milliseconds delay, std::function<void()> task) {
    if (scheduler)
        scheduler->schedule(delay, std::move(task));
    else
        QTimer::singleShot(delay, std::move(task));
}

const QRegularExpression& swapIdSuffixPattern() {
    static const QRegularExpression pattern(QStringLiteral("_(outgoing|incoming)$"));
    return pattern;
}

// Tokens whose balances or histories are read at once.
constexpr qsizetype kTokenGroup = 5;
solanachain::Bytes plainBytes(const qvcommon::SecureBytes& secret) {
    return solanachain::Bytes(secret.begin(), secret.end());
}

} // namespace

// ---- addresses ----

void SolanaWalletAddresses::setAddress(const QString& address) {
    reactive::runInAction([&] { addressValue.set(address); });
}

QCoro::Task<void> SolanaWalletAddresses::init() {
    setAddress(walletInfo()->address);
    co_await updateAddressesInBox();
}

QCoro::Task<void> SolanaWalletAddresses::updateAddressesInBox() {
    try {
        reactive::runInAction([&] {
            addressesMap.clear();
            addressesMap.set(address(), QString());
        });
        saveAddressesInBox();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Solana address book not saved: %1").arg(text(e)));
    }
    co_return;
}

std::shared_ptr<PaymentURI> SolanaWalletAddresses::getPaymentUri(const QString& amount) {
    return std::make_shared<SolanaURI>(address(), amount);
}

// ---- construction and files ----

struct SolanaWallet::SharedRefresh {
    OneShot finished;
    std::exception_ptr error;
};

SolanaWallet::SolanaWallet(std::shared_ptr<WalletInfo> walletInfo, Keys keys, QString password,
                           std::shared_ptr<EncryptionFileUtils> encryption, PreferencesSource preferences,
                           std::optional<SolanaBalance> initialBalance)
    : WalletBase(walletInfo, walletInfo->derivationInfo, walletInfo->type, walletInfo->hardwareWalletType),
      m_keys(std::move(keys)), m_password(std::move(password)), m_encryption(std::move(encryption)),
      m_preferences(std::move(preferences)), m_addresses(walletInfo) {
    // The base class made these cells; the diagnostics and the spy know them by the engine's names.
    syncStatus.setName(reactive::Name("SolanaWalletBase.syncStatus"));
    balance.setName(reactive::Name("SolanaWalletBase.balance"));
    syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
    balance.set(solCurrency(),
                std::make_shared<SolanaBalance>(initialBalance.value_or(SolanaBalance::zero(solCurrency()))));
    m_history = std::make_shared<SolanaTransactionHistory>(walletInfo, m_password, m_encryption);
    SolanaTokens::Hooks hooks;
    hooks.readPreference = [this](const QString& key) -> std::optional<bool> {
        const auto preferences = m_preferences ? m_preferences() : nullptr;
        return preferences ? preferences->getBool(key) : std::nullopt;
    };
    hooks.writePreference = [this](const QString& key, bool value) {
        if (const auto preferences = m_preferences ? m_preferences() : nullptr)
            preferences->setBool(key, value);
    };
    hooks.clearLastSyncedSignature = [this](const QString& source) { _clearLastSyncedSignature(source); };
    auto alive = m_alive;
    hooks.save = [this, alive]() -> QCoro::Task<void> {
        if (*alive)
            co_await save();
    };
    m_tokens = std::make_unique<SolanaTokens>([this] { return this->walletInfo()->name; },
                                              [this] { return m_addresses.address(); }, m_client, balance,
                                              m_history, std::move(hooks));
    setTransactionHistory(m_history);
}

SolanaWallet::~SolanaWallet() {
    *m_alive = false;
    m_client.stop();
    m_timerStopped = true;
}

void SolanaWallet::setScheduler(reactive::Scheduler* scheduler) {
    m_scheduler = scheduler;
    m_client.setScheduler(scheduler);
}

reactive::Scheduler* SolanaWallet::scheduler() const {
    return m_scheduler ? m_scheduler : reactive::defaultScheduler();
}

qvcommon::SecureBytes SolanaWallet::getPrivateKey(const Keys& keys) {
    if (keys.mnemonic && !keys.mnemonic->isEmpty()) {
        const QByteArray words = keys.mnemonic->toUtf8();
        const QByteArray passphrase = keys.passphrase.value_or(QString()).toUtf8();
        return solanachain::secretFromMnemonic(std::string_view(words.constData(), words.size()),
                                               std::string_view(passphrase.constData(), passphrase.size()));
    }
    const QByteArray key = keys.privateKeyText.value_or(QString()).trimmed().toUtf8();
    return solanachain::secretFromPrivateKeyText(std::string_view(key.constData(), key.size()));
}

QCoro::Task<std::unique_ptr<SolanaWallet>> SolanaWallet::open(QString name, QString password,
                                                              std::shared_ptr<WalletInfo> walletInfo,
                                                              std::shared_ptr<EncryptionFileUtils> encryption,
                                                              PreferencesSource preferences) {
    const WalletType type = walletInfo->type;
    const bool hasKeysFile = WalletKeysFile::hasKeysFile(name, type);
    QJsonObject content;
    try {
        const QString stored = co_await encryption->read(pathForWallet(name, type), password);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw FormatException(QStringLiteral("The Solana wallet file holds no JSON object"));
        content = document.object();
    } catch (const std::exception& e) {
        if (!hasKeysFile)
            throw;
        printV(QStringLiteral("Solana wallet file of %1 does not read, opening from its keys: %2")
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
        keys = {data.mnemonic, data.passphrase, data.privateKey};
    } else {
        keys = {optionalText("mnemonic"), optionalText("passphrase"), optionalText("private_key")};
    }
    const std::optional<SolanaBalance> initial = SolanaBalance::fromJSON(optionalText("balance"));
    co_return std::make_unique<SolanaWallet>(walletInfo, keys, password, encryption, std::move(preferences),
                                             initial);
}

QCoro::Task<void> SolanaWallet::init() {
    if (!m_privateKey.empty())
        throw std::logic_error("a Solana wallet is initialised once");
    m_tokens->load();
    m_tokens->_checkForExistingScamTokens();
    m_privateKey = getPrivateKey(m_keys);
    const solanachain::Bytes publicKey = solanachain::publicKeyOf(m_privateKey);
    m_address = QString::fromStdString(solanachain::encodeAddress(publicKey));
    walletInfo()->address = m_address;
    co_await m_addresses.init();
    co_await m_history->init();
    co_await save();
}

std::optional<QString> SolanaWallet::privateKey() const {
    if (m_privateKey.empty())
        return std::nullopt;
    return QString::fromStdString(solanachain::privateKeyHex(m_privateKey));
}

WalletKeysData SolanaWallet::walletKeysData() const {
    WalletKeysData data;
    data.privateKey = privateKey();
    data.mnemonic = m_keys.mnemonic;
    data.passphrase = m_keys.passphrase;
    return data;
}

Money SolanaWallet::solBalance() const {
    const auto entry = balance.get(solCurrency());
    return entry ? (*entry)->available() : Money::zero(solCurrency());
}

QString SolanaWallet::toString() const {
    const std::optional<Money> fee = estimatedFee.get();
    QStringList entries;
    for (const auto& [currency, amount] : balance.entries()) {
        const auto* sol = dynamic_cast<const SolanaBalance*>(amount.get());
        entries << currency->title() + QStringLiteral(": ") +
                       (sol ? sol->toJSON() : amount->available().toString());
    }
    return QStringLiteral("estimatedFee: ") + (fee ? fee->toString() : QStringLiteral("null")) +
           QStringLiteral(",\nsyncStatus: ") + syncStatus.get()->toString() +
           QStringLiteral(",\nbalance: {") + entries.join(QStringLiteral(", ")) + QStringLiteral("}\n");
}

QString SolanaWallet::toJSON() const {
    const auto optional = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    const QJsonObject object{{QStringLiteral("mnemonic"), optional(m_keys.mnemonic)},
                             {QStringLiteral("private_key"), optional(m_keys.privateKeyText)},
                             {QStringLiteral("balance"), SolanaBalance(solBalance()).toJSON()},
                             {QStringLiteral("passphrase"), optional(m_keys.passphrase)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> SolanaWallet::save() {
    if (m_closed) {
        printV(QStringLiteral("Not saving the closed solana wallet ") + walletInfo()->name);
        co_return;
    }
    if (!WalletKeysFile::hasKeysFile(walletInfo()->name, type())) {
        co_await WalletKeysFile::saveKeysFile(*this, m_password, m_encryption);
        co_await WalletKeysFile::saveKeysFile(*this, m_password, m_encryption, true);
    }
    co_await m_addresses.updateAddressesInBox();
    const QString path = pathForWallet(walletInfo()->name, type());
    const QString content = toJSON();
    co_await m_encryption->write(path, m_password, content);
    const bool written = co_await m_history->saveAndConfirm();
    (void)written; // a failed history write is logged by the history and retried by the next save
}

QCoro::Task<void> SolanaWallet::close(bool) {
    m_closed = true;
    m_history->close();
    m_client.stop();
    m_timerStopped = true;
    co_return;
}

// ---- connection, refresh, health ----

QCoro::Task<void> SolanaWallet::connectToNode(std::shared_ptr<Node> node) {
    const reactive::AsyncAction action(reactive::Name("SolanaWalletBase.connectToNode"));
    try {
        syncStatus.set(std::make_shared<ConnectingSyncStatus>());
        if (!node || !m_client.connect(*node)) {
            syncStatus.set(std::make_shared<FailedSyncStatus>());
            co_return;
        }
        _setTransactionUpdateTimer();
        syncStatus.set(std::make_shared<ConnectedSyncStatus>());
    } catch (const std::exception& e) {
        printV(QStringLiteral("Solana connection failed: %1").arg(text(e)));
        syncStatus.set(std::make_shared<FailedSyncStatus>());
    }
}

void SolanaWallet::_setTransactionUpdateTimer() {
    // A new generation makes the ticks of an earlier timer fall silent.
    ++m_timerGeneration;
    m_timerStopped = false;
    armTimer(m_timerGeneration);
}

void SolanaWallet::armTimer(quint64 generation) {
    auto alive = m_alive;
    scheduleOn(scheduler(), refreshPeriod, [this, alive, generation] {
        if (!*alive || m_timerStopped || generation != m_timerGeneration)
            return;
        armTimer(generation);
        detach([this]() { return refreshTick(); }, QStringLiteral("Error on periodic solana refresh: "));
    });
}

QCoro::Task<void> SolanaWallet::refreshTick() {
    co_await refresh();
}

QCoro::Task<void> SolanaWallet::startSync() {
    const reactive::AsyncAction action(reactive::Name("SolanaWalletBase.startSync"));
    try {
        syncStatus.set(std::make_shared<AttemptingSyncStatus>());
        const bool healthy = co_await checkNodeHealth();
        if (!healthy) {
            syncStatus.set(std::make_shared<FailedSyncStatus>());
            co_return;
        }
        co_await refresh();
        syncStatus.set(std::make_shared<SyncedSyncStatus>());
    } catch (const std::exception& e) {
        printV(QStringLiteral("Solana sync failed: %1").arg(text(e)));
        syncStatus.set(std::make_shared<FailedSyncStatus>());
    }
}

QCoro::Task<void> SolanaWallet::refresh() {
    std::shared_ptr<SharedRefresh> shared = m_refreshInProgress;
    if (!shared) {
        shared = std::make_shared<SharedRefresh>();
        m_refreshInProgress = shared;
        runRefresh(shared); // runs on; every caller waits for its end below
    }
    if (!shared->finished.hasFired()) {
        const bool fired = co_await shared->finished.wait(std::chrono::milliseconds(-1));
        (void)fired;
    }
    if (shared->error)
        std::rethrow_exception(shared->error);
}

QCoro::Task<void> SolanaWallet::runRefresh(std::shared_ptr<SharedRefresh> shared) {
    auto alive = m_alive;
    std::exception_ptr error;
    auto balances = updateTokenBalance(std::nullopt);
    auto history = updateTransactionsHistory();
    auto fees = getEstimatedFees();
    try {
        co_await balances;
    } catch (...) {
        error = std::current_exception();
    }
    try {
        co_await history;
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    try {
        co_await fees;
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (*alive && m_refreshInProgress == shared)
        m_refreshInProgress.reset();
    shared->error = error;
    shared->finished.fire();
}

QCoro::Task<void> SolanaWallet::getEstimatedFees() {
    Money fee = Money::zero(solCurrency());
    try {
        const solanachain::Bytes publicKey = solanachain::publicKeyOf(m_privateKey);
        fee = co_await m_client.getEstimatedFee(publicKey);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Solana fee estimate failed: %1").arg(text(e)));
    }
    estimatedFee.set(fee);
}

QCoro::Task<bool> SolanaWallet::checkNodeHealth() {
    try {
        const Money sol = co_await m_client.getBalance(m_address);
        (void)sol;
        const std::shared_ptr<const SPLToken> usdc = DefaultSPLTokens().usdc();
        const auto held = co_await m_client.getSplTokenBalance(usdc, m_address, true);
        (void)held;
        // no USDC account is an answer too
        co_return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Solana node health check failed: %1").arg(text(e)));
    }
    co_return false;
}

// ---- balances ----

QCoro::Task<void> SolanaWallet::updateBalance() {
    auto all = updateTokenBalance(std::nullopt);
    co_await all;
}

QCoro::Task<void> SolanaWallet::updateTokenBalance(std::optional<QStringList> tokenMints) {
    auto update = m_tokens->updateTokenBalance(std::move(tokenMints));
    co_await update;
}

QList<std::shared_ptr<SPLToken>> SolanaWallet::enabledTokens(const std::optional<QStringList>& mints,
                                                             bool emptyMeansAll) const {
    QList<std::shared_ptr<SPLToken>> tokens;
    const bool filtered = mints && !(emptyMeansAll && mints->isEmpty());
    for (const auto& token : m_tokens->splTokenCurrencies())
        if (token->enabled() && (!filtered || mints->contains(token->mintAddress())))
            tokens.append(token);
    return tokens;
}

// ---- history ----

QString SolanaWallet::sourceKey(const QString& source) const {
    return QLatin1String(lastSyncedSignaturePrefix) + walletInfo()->name + QLatin1Char('_') + source;
}

std::optional<QString> SolanaWallet::_lastSyncedSignature(const QString& source) const {
    // An empty history (a lost file among others) is read in full whatever the positions say.
    if (m_history->transactions.size() == 0)
        return std::nullopt;
    const auto preferences = m_preferences ? m_preferences() : nullptr;
    if (!preferences)
        return std::nullopt;
    return preferences->getString(sourceKey(source));
}

void SolanaWallet::_saveLastSyncedSignature(const QString& source, const std::optional<QString>& signature) {
    if (!signature)
        return;
    const auto preferences = m_preferences ? m_preferences() : nullptr;
    if (!preferences) {
        printV(QStringLiteral("No preferences store: the Solana history position is not kept"));
        return;
    }
    preferences->setString(sourceKey(source), *signature);
}

void SolanaWallet::_clearLastSyncedSignature(const QString& source) {
    if (const auto preferences = m_preferences ? m_preferences() : nullptr)
        preferences->remove(sourceKey(source));
}

void SolanaWallet::_addTransactions(const QList<SolanaTransactionModel>& rows) {
    std::vector<std::shared_ptr<TransactionInfo>> records;
    QStringList replaced;
    for (const auto& row : rows) {
        records.push_back(std::make_shared<SolanaTransactionInfo>(
            row.id, row.amount, row.fee,
            row.isOutgoing ? TransactionDirection::outgoing : TransactionDirection::incoming, row.blockTime,
            false, row.to, row.from));
        const auto match = swapIdSuffixPattern().match(row.id);
        if (match.hasMatch())
            replaced.append(row.id.left(match.capturedStart()));
    }
    reactive::runInAction([&] {
        for (const QString& id : replaced)
            m_history->transactions.remove(id);
        m_history->addMany(records);
    });
}

QCoro::Task<void> SolanaWallet::addTransactionsToTransactionHistory(QList<SolanaTransactionModel> rows) {
    _addTransactions(rows);
    const bool written = co_await m_history->saveAndConfirm();
    (void)written;
}

QCoro::Task<void> SolanaWallet::_updateStateWhenSyncForTheSourceEnds(QString source,
                                                                     TransactionSyncResult result) {
    if (!result.transactions.isEmpty()) {
        const bool written = co_await m_history->saveAndConfirm();
        if (!written)
            co_return; // the same range is fetched again next time
    }
    _saveLastSyncedSignature(source, result.signature);
}

QCoro::Task<void> SolanaWallet::_updateNativeSOLTransactions() {
    auto alive = m_alive;
    const QString source = QLatin1String(nativeSource);
    const auto last = _lastSyncedSignature(source);
    SolanaWalletClient::RowsCallback callback = [this, alive](const QList<SolanaTransactionModel>& rows) {
        if (*alive)
            _addTransactions(rows);
    };
    const auto known = knownIn(m_history);
    TransactionSyncResult result =
        co_await m_client.fetchTransactions(m_address, callback, last, nullptr, std::nullopt, known);
    if (*alive)
        co_await _updateStateWhenSyncForTheSourceEnds(source, std::move(result));
}

QCoro::Task<void> SolanaWallet::updateTokenSource(std::shared_ptr<SPLToken> token) {
    auto alive = m_alive;
    try {
        const QString mint = token->mintAddress();
        const auto last = _lastSyncedSignature(mint);
        SolanaWalletClient::RowsCallback callback = [this, alive](const QList<SolanaTransactionModel>& rows) {
            if (*alive)
                _addTransactions(rows);
        };
        const solanachain::Bytes secret = plainBytes(m_privateKey);
        const auto known = knownIn(m_history);
        TransactionSyncResult result =
            co_await m_client.getSPLTokenTransfers(mint, callback, secret, token, last, known);
        if (*alive)
            co_await _updateStateWhenSyncForTheSourceEnds(mint, std::move(result));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching spl token (") + token->symbol() +
               QStringLiteral(") transfers ") + text(e));
    }
}

QCoro::Task<void> SolanaWallet::updateSPLTokenTransactions(std::optional<QStringList> mints) {
    auto alive = m_alive;
    const QList<std::shared_ptr<SPLToken>> tokens = enabledTokens(mints, false);
    for (qsizetype start = 0; start < tokens.size(); start += kTokenGroup) {
        if (!*alive)
            co_return;
        std::vector<QCoro::Task<void>> group;
        for (const auto& token : tokens.mid(start, kTokenGroup))
            group.push_back(updateTokenSource(token));
        for (auto& task : group)
            co_await task;
    }
}

QCoro::Task<void> SolanaWallet::updateTransactionsHistory() {
    m_tokens->_seedTokenInfoCache();
    m_tokens->_reparseUnresolvedTokenTransactionsOnce();
    auto native = _updateNativeSOLTransactions();
    auto tokens = updateSPLTokenTransactions(std::nullopt);
    co_await native;
    co_await tokens;
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> SolanaWallet::fetchTransactions() {
    co_return std::vector<std::shared_ptr<TransactionInfo>>{};
}

QCoro::Task<void> SolanaWallet::pollForTransaction(QString signature) {
    auto alive = m_alive;
    m_tokens->_seedTokenInfoCache();
    for (int attempt = 1; attempt <= pollAttempts; ++attempt) {
        co_await ScheduledSleep{scheduler(), std::chrono::seconds(attempt)};
        // A closed wallet asks its node nothing more.
        if (!*alive || m_closed)
            co_return;
        try {
            const auto found = co_await m_client.fetchTransactionBySignature(signature, m_address);
            if (!found || found->transactions.isEmpty())
                continue;
            co_await addTransactionsToTransactionHistory(found->transactions);
            if (!found->mints.isEmpty()) {
                auto history = updateSPLTokenTransactions(found->mints);
                auto balances = updateTokenBalance(found->mints);
                co_await history;
                co_await balances;
            } else {
                auto balances = updateTokenBalance(QStringList{});
                co_await balances;
            }
            co_return;
        } catch (const std::exception& e) {
            printV(QStringLiteral("Error polling for transaction (attempt %1/%2): %3")
                       .arg(attempt)
                       .arg(pollAttempts)
                       .arg(text(e)));
        }
    }
    printV(QStringLiteral("Transaction not found after 5 attempts, falling back to full refresh"));
    try {
        co_await updateTransactionsHistory();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Solana history update failed: %1").arg(text(e)));
    }
}

// ---- sends ----

CryptoCurrency::Ptr SolanaWallet::resolveTransactionCurrency(const CryptoCurrency::Ptr& chosen,
                                                             const QList<CryptoCurrency::Ptr>& keys) {
    QList<CryptoCurrency::Ptr> candidates;
    const auto chosenToken = std::dynamic_pointer_cast<const SPLToken>(chosen);
    for (const auto& key : keys) {
        const auto keyToken = std::dynamic_pointer_cast<const SPLToken>(key);
        if (chosenToken ? (keyToken && keyToken->mintAddress() == chosenToken->mintAddress())
                        : (key->title() == chosen->title() && key->tag() == chosen->tag()))
            candidates.append(key);
    }
    if (candidates.isEmpty())
        throw BadCurrencyException(
            QStringLiteral("Currency ") + chosen->title() + QLatin1Char(' ') +
            chosen->tag().value_or(QStringLiteral("null")) +
            QStringLiteral(" is not accessible in the wallet, try to enable it first."));
    if (candidates.size() > 1)
        throw SolanaAmbiguousTokenSymbolException(chosen->title());
    return candidates.first();
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
SolanaWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    const auto request = std::dynamic_pointer_cast<const SolanaTransactionCredentials>(credentials);
    if (!request || !request->currency)
        throw TransactionGenerationException(QStringLiteral("Not a Solana transfer"));
    auto refreshed = updateTokenBalance(std::nullopt);
    co_await refreshed;
    QList<CryptoCurrency::Ptr> keys;
    for (const auto& [currency, entry] : balance.entries())
        keys.append(currency);
    const CryptoCurrency::Ptr asset = resolveTransactionCurrency(request->currency, keys);
    const auto held = balance.get(asset);
    const Money assetBalance = held ? (*held)->available().copyWith(std::nullopt, asset) : Money::zero(asset);
    const Money sol = solBalance();
    if (request->outputs.size() != 1)
        throw SolanaTransactionCreationException(*asset);
    const OutputInfo& output = request->outputs.first();
    const Money amount = output.sendAll ? assetBalance : output.cryptoAmount.copyWith(std::nullopt, asset);
    if (assetBalance < amount)
        throw SolanaTransactionWrongBalanceException(asset);
    const QString destination =
        output.isParsedAddress && output.extractedAddress ? *output.extractedAddress : output.address;
    const auto token = std::dynamic_pointer_cast<const SPLToken>(asset);
    const std::optional<QString> mint = token ? std::optional<QString>(token->mintAddress()) : std::nullopt;
    const solanachain::Bytes secret = plainBytes(m_privateKey);
    std::shared_ptr<PendingTransaction> pending =
        co_await m_client.signSolanaTransaction(destination, amount, output.sendAll, secret, sol, mint);
    co_return pending;
}

QCoro::Task<QString> SolanaWallet::signSwapTransaction(QString base64Transaction,
                                                       SolanaWalletClient::SwapAllowance allowance) {
    const solanachain::Bytes secret = plainBytes(m_privateKey);
    QString signedTransaction =
        co_await m_client.signSwapTransaction(std::move(base64Transaction), allowance, secret);
    co_return signedTransaction;
}

QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
SolanaWallet::sendNFT(QString destination, QString mintAddress, std::optional<QString> nftName) {
    const bool isNft = co_await m_client.isSupplyOfOne(mintAddress);
    if (!isNft)
        throw SolanaNotAnNFTException();
    SPLToken::Args args;
    args.decimal = 0;
    args.mint = mintAddress;
    args.mintAddress = mintAddress;
    args.name = nftName.value_or(QStringLiteral("NFT"));
    args.symbol = QStringLiteral("NFT");
    const auto token = std::make_shared<SPLToken>(args);
    const Money sol = co_await m_client.getBalance(m_address);
    const Money one = Money::fromInt(1, token);
    const solanachain::Bytes secret = plainBytes(m_privateKey);
    const std::optional<QString> mint = mintAddress;
    auto pending = co_await m_client.signSolanaTransaction(destination, one, false, secret, sol, mint, true);
    co_return pending;
}

// ---- messages and the rest ----

QCoro::Task<QString> SolanaWallet::signMessage(QString message, std::optional<QString>) {
    const QByteArray bytes = message.toUtf8();
    co_return QString::fromStdString(
        solanachain::signMessage(m_privateKey, std::string_view(bytes.constData(), bytes.size())));
}

QCoro::Task<bool> SolanaWallet::verifyMessage(QString message, QString signature,
                                              std::optional<QString> address) {
    if (!address || address->isEmpty())
        co_return false;
    try {
        const QByteArray bytes = message.toUtf8();
        co_return solanachain::verifyMessage(std::string_view(bytes.constData(), bytes.size()),
                                             utf8(signature), utf8(*address));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error verifying solana message: ") + text(e));
    }
    co_return false;
}

QCoro::Task<void> SolanaWallet::rescan(int) {
    throw UnimplementedError(QStringLiteral("rescan"));
    co_return;
}

QCoro::Task<void> SolanaWallet::changePassword(QString) {
    throw UnimplementedError(QStringLiteral("changePassword"));
    co_return;
}

} // namespace qv
