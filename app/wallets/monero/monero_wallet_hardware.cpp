// The engine's hardware signers, its air-gapped exchange by UR text and background sync.

#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_ledger.h"
#include "wallets/monero/monero_trezor.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoroFuture>

namespace qv::monero {

namespace {

// The texts of the air-gapped companion's animated codes: parts of at most this many characters.
constexpr std::size_t kUrFragmentLength = 130;

void* requireWallet(const char* failure) {
    void* const wallet = currentWallet();
    if (wallet == nullptr)
        throw MoneroWalletException(QString::fromLatin1(failure) + QStringLiteral("no wallet is open"));
    return wallet;
}

} // namespace

QCoro::Task<void> MoneroWallet::setLedgerConnection(std::shared_ptr<LedgerConnection> connection) {
    ledger::enableLedgerExchange(std::move(connection));
    co_return;
}

void MoneroWallet::setHardwareWalletService(std::shared_ptr<MoneroTrezorService> service) {
    m_trezorService = std::move(service);
}

QCoro::Task<void> MoneroWallet::syncTrezor() {
    if (!m_trezorService)
        throw HardwareWalletNotConnectedException(QStringLiteral("Trezor not connected"));
    void* const wallet = requireWallet("Trezor key-image sync: ");
    const QString request = takeText(DRAZMEL(MONERO_Wallet_exportTrezorTdis)(wallet));
    const std::shared_ptr<bool> alive = m_alive;
    Trezor trezor(m_trezorService);
    auto sync = trezor.keyImageSync(request);
    const QString answer = co_await sync;
    // The device takes its time: the images belong to the wallet they were asked for, and only to it.
    if (!*alive || currentWallet() != wallet)
        throw MoneroWalletException(QStringLiteral("The wallet was closed before the Trezor answered"));
    const QByteArray text = answer.toUtf8();
    if (DRAZMEL(MONERO_Wallet_importTrezorEncryptedKeyImagesJson)(wallet, text.constData()))
        co_return;
    throw MoneroWalletException(walletErrorString(wallet));
}

QCoro::Task<QString> MoneroWallet::signTrezorTransaction(QString unsignedTransaction) {
    if (!m_trezorService)
        throw HardwareWalletNotConnectedException(QStringLiteral("Trezor not connected"));
    Trezor trezor(m_trezorService);
    auto signing = trezor.signTransaction(std::move(unsignedTransaction));
    const QString signedTransaction = co_await signing;
    co_return signedTransaction;
}

QList<QPair<QString, QString>> MoneroWallet::exportOutputsUR() {
    void* const wallet = currentWallet();
    if (wallet == nullptr)
        throw MoneroTransactionCreationException(
            QStringLiteral("unable to export outputs: no wallet is open"));
    const QString partial =
        takeText(DRAZMEL(MONERO_Wallet_exportOutputsUR)(wallet, kUrFragmentLength, false));
    if (walletStatus(wallet) == 0) {
        const QString all = takeText(DRAZMEL(MONERO_Wallet_exportOutputsUR)(wallet, kUrFragmentLength, true));
        if (walletStatus(wallet) == 0)
            return {{QStringLiteral("Outputs (partial)"), partial}, {QStringLiteral("Outputs (all)"), all}};
    }
    throw MoneroTransactionCreationException(QStringLiteral("unable to export outputs: ") +
                                             walletErrorString(wallet));
}

// The refresh thread shares the wallet's status: a call that reports success is taken at its word, and
// the status is read only to explain a refusal.
bool MoneroWallet::importKeyImagesUR(const QString& text) {
    void* const wallet = currentWallet();
    if (wallet == nullptr)
        throw KeyImageException(QStringLiteral("unable to import key images: no wallet is open"));
    const QByteArray input = text.toUtf8();
    if (DRAZMEL(MONERO_Wallet_importKeyImagesUR)(wallet, input.constData()))
        return true;
    if (walletStatus(wallet) == 0)
        return false;
    throw KeyImageException(QStringLiteral("unable to import key images: ") + walletErrorString(wallet));
}

bool MoneroWallet::submitTransactionUR(const QString& text) {
    void* const wallet = currentWallet();
    if (wallet == nullptr)
        throw MoneroTransactionCreationException(
            QStringLiteral("unable to broadcast signed transaction: no wallet is open"));
    const QByteArray input = text.toUtf8();
    // A broadcast reported as failed would invite the user to pay twice.
    if (DRAZMEL(MONERO_Wallet_submitTransactionUR)(wallet, input.constData()))
        return true;
    if (walletStatus(wallet) == 0)
        return false;
    throw MoneroTransactionCreationException(QStringLiteral("unable to broadcast signed transaction: ") +
                                             walletErrorString(wallet));
}

bool MoneroWallet::needExportOutputs(const Money& amount) const {
    void* const wallet = currentWallet();
    if (wallet == nullptr || !isViewOnlyBySpendKey(wallet))
        return false;
    const int account = m_walletAddresses->currentAccountIndex();
    const BigInt viewOnlyBalance(DRAZMEL(MONERO_Wallet_viewOnlyBalance)(
        wallet, static_cast<std::uint32_t>(account < 0 ? 0 : account)));
    if (viewOnlyBalance < amount.amount())
        return true;
    return DRAZMEL(MONERO_Wallet_hasUnknownKeyImages)(wallet);
}

bool MoneroWallet::hasUnknownKeyImages() const {
    void* const wallet = currentWallet();
    return wallet != nullptr && DRAZMEL(MONERO_Wallet_hasUnknownKeyImages)(wallet);
}

QCoro::Task<void> MoneroWallet::startBackgroundSync() {
    if (m_backgroundSyncRunning) {
        printV(QStringLiteral("Background sync already running"));
        co_return;
    }
    m_backgroundSyncRunning = true;
    const std::shared_ptr<bool> alive = m_alive;
    co_await save();
    if (!*alive)
        co_return;
    void* const wallet = currentWallet();
    if (wallet == nullptr) {
        m_backgroundSyncRunning = false;
        printV(QStringLiteral("startBackgroundSync: no wallet is open"));
    } else if (!DRAZMEL(MONERO_Wallet_startBackgroundSync)(wallet) || walletStatus(wallet) != 0) {
        // The wallet goes on syncing in the foreground.
        m_backgroundSyncRunning = false;
        printV(QStringLiteral("startBackgroundSync: ") + walletErrorString(wallet));
    }
    co_await save();
    if (!*alive)
        co_return;
    co_await init();
    if (!*alive)
        co_return;
    co_await startSync();
}

QCoro::Task<void> MoneroWallet::stopBackgroundSync(QString password) {
    const reactive::AsyncAction action(reactive::Name("MoneroWalletBase.stopBackgroundSync"));
    if (!m_backgroundSyncRunning)
        co_return;
    printV(QStringLiteral("Stopping background sync"));
    void* const wallet = requireWallet("stopBackgroundSync: ");
    const std::uintptr_t handle = handleValue(wallet);
    const QByteArray secret = password.toUtf8();
    auto guard = co_await storeMutex().lock();
    QFuture<bool> call = runLibraryCall([handle, secret] {
        void* const w = handleFrom(handle);
        DRAZMEL(MONERO_Wallet_store)(w, "");
        const bool stopped = DRAZMEL(MONERO_Wallet_stopBackgroundSync)(w, secret.constData());
        DRAZMEL(MONERO_Wallet_store)(w, "");
        return stopped;
    });
    const std::shared_ptr<bool> alive = m_alive;
    const bool stopped = co_await call;
    if (!*alive)
        co_return;
    if (!stopped)
        printV(QStringLiteral("stopBackgroundSync: ") + walletErrorString(wallet));
    m_backgroundSyncRunning = false;
}

} // namespace qv::monero
