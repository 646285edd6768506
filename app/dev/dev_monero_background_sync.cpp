#include "dev/dev_monero_background_sync.h"

#include "app_core/exception_handler.h"
#include "core/wallet_info.h"

#include <algorithm>

namespace qv {

namespace {

std::optional<QString> keyOf(const QList<QPair<QString, QString>>& keys, const char* name) {
    for (const auto& [key, value] : keys) {
        if (key == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

} // namespace

DevMoneroBackgroundSync::DevMoneroBackgroundSync(std::shared_ptr<WalletBase> wallet_, Monero* monero,
                                                 std::shared_ptr<KeyService> keys)
    : wallet(std::move(wallet_)),
      hasRefreshTimer(reactive::Name("DevMoneroBackgroundSyncBase.refreshTimer"), false),
      localBlockHeight(reactive::Name("DevMoneroBackgroundSyncBase.localBlockHeight"), std::nullopt),
      nodeBlockHeight(reactive::Name("DevMoneroBackgroundSyncBase.nodeBlockHeight"), std::nullopt),
      primaryAddress(reactive::Name("DevMoneroBackgroundSyncBase.primaryAddress"), std::nullopt),
      publicViewKey(reactive::Name("DevMoneroBackgroundSyncBase.publicViewKey"), std::nullopt),
      privateViewKey(reactive::Name("DevMoneroBackgroundSyncBase.privateViewKey"), std::nullopt),
      publicSpendKey(reactive::Name("DevMoneroBackgroundSyncBase.publicSpendKey"), std::nullopt),
      privateSpendKey(reactive::Name("DevMoneroBackgroundSyncBase.privateSpendKey"), std::nullopt),
      passphrase(reactive::Name("DevMoneroBackgroundSyncBase.passphrase"), std::nullopt),
      seed(reactive::Name("DevMoneroBackgroundSyncBase.seed"), std::nullopt),
      seedLegacy(reactive::Name("DevMoneroBackgroundSyncBase.seedLegacy"), std::nullopt),
      tick(reactive::Name("DevMoneroBackgroundSyncBase.tick"), -1),
      isBackgroundSyncing(reactive::Name("DevMoneroBackgroundSyncBase.isBackgroundSyncing"), false),
      m_monero(monero), m_keys(std::move(keys)) {}

DevMoneroBackgroundSync::~DevMoneroBackgroundSync() = default;

void DevMoneroBackgroundSync::startRefreshTimer() {
    if (m_timer)
        return;
    m_ticks = 0;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(kRefreshInterval);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        ++m_ticks;
        if (m_refreshing)
            return;
        ExceptionHandler::runGuarded(setValues());
    });
    m_timer->start();
    hasRefreshTimer.set(true);
}

void DevMoneroBackgroundSync::stopRefreshTimer() {
    m_timer.reset();
    hasRefreshTimer.set(false);
}

QCoro::Task<> DevMoneroBackgroundSync::setValues() {
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    const std::weak_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        QCoro::Task<> refreshing = refresh();
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    m_refreshing = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> DevMoneroBackgroundSync::refresh() {
    const std::weak_ptr<bool> alive = m_alive;
    localBlockHeight.set(QString::number(m_monero->getCurrentHeight()));
    QCoro::Task<int> asking = m_monero->getNodeHeight(*wallet);
    const int node = co_await std::move(asking);
    if (alive.expired())
        co_return;
    nodeBlockHeight.set(QString::number(node));
    const QList<QPair<QString, QString>> keys = m_monero->getKeys(*wallet);
    primaryAddress.set(keyOf(keys, "primaryAddress"));
    publicViewKey.set(keyOf(keys, "publicViewKey"));
    privateViewKey.set(keyOf(keys, "privateViewKey"));
    publicSpendKey.set(keyOf(keys, "publicSpendKey"));
    privateSpendKey.set(keyOf(keys, "privateSpendKey"));
    passphrase.set(keyOf(keys, "passphrase"));
    seed.set(wallet->seed());
    seedLegacy.set(m_monero->getSeedLegacy(*wallet, QStringLiteral("English")));
    tick.set(m_timer ? m_ticks : -1);
    isBackgroundSyncing.set(m_monero->isBackgroundSyncing(*wallet));
}

void DevMoneroBackgroundSync::startBackgroundSync() {
    ExceptionHandler::runGuarded(m_monero->startBackgroundSync(*wallet));
}

QCoro::Task<> DevMoneroBackgroundSync::stopBackgroundSync() {
    const std::shared_ptr<WalletBase> held = wallet;
    Monero* monero = m_monero;
    const QString name = held->walletInfo() ? held->walletInfo()->name : QString();
    QCoro::Task<QString> reading = m_keys->getWalletPassword(name);
    const QString password = co_await std::move(reading);
    QCoro::Task<> stopping = monero->stopBackgroundSync(*held, password);
    co_await std::move(stopping);
}

QCoro::Task<> DevMoneroBackgroundSync::manualRescan() {
    const std::shared_ptr<WalletBase> held = wallet;
    QCoro::Task<int> asking = m_monero->getNodeHeight(*held);
    const int node = co_await std::move(asking);
    QCoro::Task<> rescanning = held->rescan(std::max(0, node - kRescanDepth));
    co_await std::move(rescanning);
}

} // namespace qv
