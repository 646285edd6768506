#include "wallets/monero/monero_transactions.h"

#include "core/crypto_currency.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QRegularExpression>
#include <QTimer>

namespace qv::monero {

namespace {

constexpr const char* kNoTxKeys = "no tx keys found for this txid";
constexpr auto kSecondStoreDelay = std::chrono::milliseconds(5000);
constexpr auto kHistoryRefreshDelay = std::chrono::milliseconds(250);

CryptoCurrency::Ptr xmr() {
    return CryptoCurrency::deserialize(currency_raw::xmr);
}

QCoro::Task<void> logFailure(QCoro::Task<void> task, QString what) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        printV(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// Amounts reach the library as piconero; its parser answers 0 for a text it cannot read.
std::uint64_t piconeroOf(const QString& amount) {
    const QByteArray text = amount.toUtf8();
    return DRAZMEL(MONERO_Wallet_amountFromString)(text.constData());
}

// The library ends the process on a separator inside a list item: an address never holds one.
void refuseSeparator(const QString& text) {
    if (text.contains(QLatin1Char('|')))
        throw MoneroTransactionCreationException(QStringLiteral("Invalid address: ") + text);
}

PendingTransactionDescription describe(std::uintptr_t address) {
    void* const pending = handleFrom(address);
    if (pending == nullptr)
        throw CreationTransactionException(walletErrorString(currentWallet()));
    if (DRAZMEL(MONERO_PendingTransaction_status)(pending) != 0)
        throw CreationTransactionException(
            formatTransactionError(takeText(DRAZMEL(MONERO_PendingTransaction_errorString)(pending))));
    PendingTransactionDescription description;
    description.amount = DRAZMEL(MONERO_PendingTransaction_amount)(pending);
    description.fee = DRAZMEL(MONERO_PendingTransaction_fee)(pending);
    description.hash = takeText(DRAZMEL(MONERO_PendingTransaction_txid)(pending, ""));
    description.hex = takeText(DRAZMEL(MONERO_PendingTransaction_hex)(pending, ""));
    description.pointerAddress = address;
    description.txCount = DRAZMEL(MONERO_PendingTransaction_txCount)(pending);
    return description;
}

void* requireWallet() {
    void* const w = currentWallet();
    if (w == nullptr)
        throw MoneroTransactionCreationException(QStringLiteral("No wallet is open"));
    return w;
}

// A store at once and another once the broadcast has settled: the wallet must not forget what it sent.
// The later store is for the wallet that sent: once another is open, or none, it has nothing to do.
void startForcedStores() {
    logFailure(storeSync(true), QStringLiteral("store after commit"));
    void* const sender = currentWallet();
    QTimer::singleShot(kSecondStoreDelay, QCoreApplication::instance(), [sender] {
        if (sender != nullptr && currentWallet() == sender)
            logFailure(storeSync(true), QStringLiteral("store after commit"));
    });
}

// A broadcast the node refused as a double spend gets the text the send page explains it with.
QCoro::Task<std::optional<QString>> commitNamingDoubleSpend(std::uintptr_t address, bool ur) {
    try {
        std::optional<QString> text = co_await commitTransactionFromPointerAddress(address, ur);
        co_return text;
    } catch (const CreationTransactionException& e) {
        if (e.message().contains(QLatin1String("Reason: double spend")))
            throw DoubleSpendException(QStringLiteral(
                "This transaction cannot be committed. This can be due to many reasons including the wallet "
                "not being synced, there is not enough XMR in your available balance, or previous "
                "transactions are not yet fully processed."));
        throw;
    }
}

} // namespace

QString formatTransactionError(const QString& text) {
    static const QRegularExpression location(QStringLiteral(
        R"((?:[A-Za-z]:)?[\\/][^\s:]*\.(?:c|cc|cpp|cxx|h|hpp|hxx):\d+:(?:[A-Za-z0-9_]+:)?\s*)"));
    QString cleaned = text;
    cleaned.remove(location);
    if (cleaned.contains(QLatin1String("RPC error")))
        return QStringLiteral("Invalid node response, please try again or switch node\n\ntrace: ") + cleaned;
    return cleaned;
}

QCoro::Task<PendingTransactionDescription> createTransactionSync(int accountIndex, QString address,
                                                                 std::optional<QString> amount,
                                                                 std::vector<QString> preferredInputs,
                                                                 int priority) {
    const std::uint64_t piconero = amount ? piconeroOf(*amount) : 0;
    if (amount && piconero == 0)
        throw MoneroTransactionCreationException(
            QStringLiteral("Refusing to create a transaction with a zero amount: 0 is the sweep-all "));
    if (preferredInputs.empty())
        throw MoneroTransactionCreationException(
            QStringLiteral("No inputs provided, transaction cannot be constructed"));
    if (accountIndex < 0)
        throw MoneroTransactionCreationException(QStringLiteral("Invalid account"));
    refuseSeparator(address);
    QStringList inputs;
    for (const QString& keyImage : preferredInputs) {
        refuseSeparator(keyImage);
        inputs.push_back(keyImage);
    }
    const std::uintptr_t wallet = handleValue(requireWallet());
    const QByteArray destination = address.toUtf8(), joined = inputs.join(QLatin1Char('|')).toUtf8();
    const auto account = static_cast<std::uint32_t>(accountIndex);
    QFuture<std::uintptr_t> build =
        runLibraryCall([wallet, destination, joined, piconero, priority, account] {
            return handleValue(DRAZMEL(MONERO_Wallet_createTransaction)(
                handleFrom(wallet), destination.constData(), "", piconero, 1, priority, account,
                joined.constData(), "|"));
        });
    const std::uintptr_t pending = co_await build;
    co_return describe(pending);
}

QCoro::Task<PendingTransactionDescription>
createTransactionMultDest(int accountIndex, std::vector<MoneroOutput> outputs, int priority) {
    if (accountIndex < 0)
        throw MoneroTransactionCreationException(QStringLiteral("Invalid account"));
    QStringList addresses, amounts;
    for (const MoneroOutput& output : outputs) {
        refuseSeparator(output.address);
        const std::uint64_t piconero = piconeroOf(output.amount);
        if (piconero == 0)
            throw MoneroTransactionCreationException(QStringLiteral("Amount must be greater than 0."));
        addresses.push_back(output.address);
        amounts.push_back(QString::number(piconero));
    }
    const std::uintptr_t wallet = handleValue(requireWallet());
    const QByteArray destinations = addresses.join(QLatin1Char('|')).toUtf8(),
                     values = amounts.join(QLatin1Char('|')).toUtf8();
    const auto account = static_cast<std::uint32_t>(accountIndex);
    QFuture<std::uintptr_t> build = runLibraryCall([wallet, destinations, values, priority, account] {
        return handleValue(DRAZMEL(MONERO_Wallet_createTransactionMultDest)(
            handleFrom(wallet), destinations.constData(), "|", "", false, values.constData(), "|", 0,
            priority, account, "", "|"));
    });
    const std::uintptr_t pending = co_await build;
    co_return describe(pending);
}

QCoro::Task<std::optional<QString>> commitTransactionFromPointerAddress(std::uintptr_t address, bool ur) {
    void* const pending = handleFrom(address);
    if (pending == nullptr)
        throw CreationTransactionException(QStringLiteral("No transaction to commit"));
    std::optional<QString> text;
    bool committed = false;
    if (ur) {
        text =
            takeOptionalText(DRAZMEL(MONERO_PendingTransaction_commitUR)(pending, kCommitUrFragmentLength));
        // An empty text with a good status is no failure: the caller shows nothing to scan.
        committed = true;
    } else {
        QFuture<bool> commit = runLibraryCall(
            [address] { return DRAZMEL(MONERO_PendingTransaction_commit)(handleFrom(address), "", false); });
        committed = co_await commit;
    }
    std::optional<QString> error;
    if (DRAZMEL(MONERO_PendingTransaction_status)(pending) != 0 || !committed) {
        error = takeText(DRAZMEL(MONERO_PendingTransaction_errorString)(pending));
        if (error->isEmpty())
            error = committed ? QString() : QStringLiteral("The transaction was not committed.");
    }
    if (error && !error->isEmpty() && *error != QLatin1String(kNoTxKeys))
        throw CreationTransactionException(formatTransactionError(*error));
    startForcedStores();
    co_return text;
}

qint64 estimatedFeeFor(const TransactionPriority& priority) {
    if (dynamic_cast<const MoneroTransactionPriority*>(&priority) == nullptr)
        return 0;
    switch (priority.raw()) {
    case 0: // Automatic
        return 123050000;
    case 1: // Slow
        return 24590000;
    case 2: // Medium
        return 245029999;
    case 3: // Fast
        return 614530000;
    case 4: // Fastest
        return 26021600000;
    default:
        return 0;
    }
}

PendingMoneroTransaction::PendingMoneroTransaction(PendingTransactionDescription description,
                                                   MoneroWallet* wallet)
    : m_description(std::move(description)), m_wallet(wallet),
      m_walletAlive(wallet != nullptr ? wallet->aliveFlag() : std::weak_ptr<bool>{}) {}

Money PendingMoneroTransaction::amount() const {
    return Money::fromInt(BigInt(m_description.amount), xmr());
}

Money PendingMoneroTransaction::fee() const {
    return Money::fromInt(BigInt(m_description.fee), xmr());
}

QString PendingMoneroTransaction::amountFormatted() const {
    return amount().toString();
}

bool PendingMoneroTransaction::shouldCommitUR() const {
    const bool trezor = m_wallet != nullptr && m_wallet->hardwareWalletType() == HardwareWalletType::trezor;
    return isViewOnlyBySpendKey() && !trezor;
}

void PendingMoneroTransaction::afterCommit() {
    logFailure(storeSync(true), QStringLiteral("store after commit"));
    const auto alive = m_walletAlive.lock();
    if (!alive || !*alive)
        return;
    MoneroWallet* const wallet = m_wallet;
    std::weak_ptr<bool> flag = alive;
    wallet->scheduler().schedule(kHistoryRefreshDelay, [wallet, flag] {
        const auto still = flag.lock();
        if (still && *still)
            logFailure(wallet->updateTransactions(), QStringLiteral("history after commit"));
    });
}

QCoro::Task<void> PendingMoneroTransaction::commit() {
    const auto alive = m_walletAlive.lock();
    if (m_wallet != nullptr && alive && *alive &&
        m_wallet->hardwareWalletType() == HardwareWalletType::trezor) {
        void* const pending = handleFrom(m_description.pointerAddress);
        const QString unsignedTx = takeText(DRAZMEL(MONERO_PendingTransaction_commitTrezor)(pending, 0));
        // A refused device commit answers no text; going on would have the device sign nothing and report
        // the payment as sent.
        if (DRAZMEL(MONERO_PendingTransaction_status)(pending) != 0 || unsignedTx.isEmpty()) {
            QString error = takeText(DRAZMEL(MONERO_PendingTransaction_errorString)(pending));
            if (error.isEmpty())
                error = QStringLiteral("The transaction was not committed.");
            printV(QStringLiteral("commitTrezor: ") + error);
            throw CreationTransactionException(formatTransactionError(error));
        }
        const QString signedTx = co_await m_wallet->signTrezorTransaction(unsignedTx);
        void* const w = requireWallet();
        const QByteArray hex = signedTx.toUtf8();
        if (!DRAZMEL(MONERO_Wallet_submitTransactionHex)(w, hex.constData())) {
            // The pending transaction holds no text for a refused submission; the wallet does.
            const QString error = walletErrorString(w);
            printV(QStringLiteral("submitTransactionHex: ") + error);
            throw CreationTransactionException(formatTransactionError(error));
        }
        startForcedStores();
    } else {
        co_await commitNamingDoubleSpend(m_description.pointerAddress, false);
    }
    afterCommit();
}

QCoro::Task<QMap<QString, QString>> PendingMoneroTransaction::commitUR() {
    const std::optional<QString> text = co_await commitNamingDoubleSpend(m_description.pointerAddress, true);
    afterCommit();
    QMap<QString, QString> map;
    if (text && !text->isEmpty())
        map.insert(QStringLiteral("xmr-txsigned"), *text);
    co_return map;
}

} // namespace qv::monero
