#include "lifecycle/background_wallet_sync.h"

#include "core/money.h"
#include "core/transaction_info.h"
#include "settings/preferences_key.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qv {

namespace {

bool stopRequested(const StopRequest& stop) {
    return stop && stop->load();
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool isNotConnected(const SyncStatusPtr& status) {
    return isSyncStatus<NotConnectedSyncStatus>(status);
}

// Connected without syncing, attempting, or not connected: no progress is being made.
bool countsAsStuck(const SyncStatusPtr& status) {
    return isSyncStatus<ConnectedSyncStatus>(status) || isSyncStatus<AttemptingSyncStatus>(status) ||
           isNotConnected(status);
}

bool countsAsSynced(const SyncStatusPtr& status) {
    return (status && status->progress() > 0.999) || isSyncStatus<SyncedSyncStatus>(status);
}

QString walletLine(const QString& name, const char* what) {
    return name + QString::fromLatin1(what);
}
QString syncedLine(int index) {
    return QStringLiteral("WALLET ") + QString::number(index) + QStringLiteral(" SYNCED");
}
QString failureLine(const QString& name, const char* step, std::exception_ptr error) {
    return name + QStringLiteral(": ") + QString::fromLatin1(step) + QStringLiteral(" failed: ") +
           errorText(error);
}
QString substitutedLine(const QString& name) {
    return name + QStringLiteral(": opening failed: another wallet was opened in its place");
}
QString line(const char* text) {
    return QString::fromLatin1(text);
}
QString isoText(const QDateTime& date) {
    return date.toString(Qt::ISODateWithMs);
}

QDateTime parseTrigger(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed;
}

QString kindOf(const TransactionInfo& tx) {
    if (tx.additionalInfo().value(QStringLiteral("isAutoShield")).toBool())
        return QStringLiteral("Autoshield");
    return tx.direction() == TransactionDirection::incoming ? QStringLiteral("Received")
                                                            : QStringLiteral("Sent");
}

QString currencyName(const WalletBase& wallet) {
    const auto currency = wallet.currency();
    if (!currency)
        return QString();
    return currency->fullName().value_or(currency->title());
}

struct Announcement {
    bool skipped = false;
    QString logLine;
    QString title;
    QString body;
};

// Reads the trigger afresh for this transaction and, when it is not before it, moves the trigger one
// minute past it.
Announcement examine(qvprefs::Preferences& preferences, const WalletBase& wallet, const TransactionInfo& tx,
                     const QDateTime& now) {
    const QString name = wallet.walletInfo()->name;
    const QString key = PreferencesKey::backgroundSyncLastTrigger(name);
    const auto stored = preferences.getString(key);
    QDateTime trigger = stored ? parseTrigger(*stored) : QDateTime();
    if (!trigger.isValid())
        trigger = now;
    Announcement result;
    if (tx.date() < trigger) {
        result.skipped = true;
        result.logLine = QStringLiteral("w: ") + name + QStringLiteral(", tx: ") + isoText(tx.date()) +
                         QStringLiteral(" is before ") + isoText(trigger) +
                         QStringLiteral(" (lastTriggerString: ") + stored.value_or(QString()) +
                         QStringLiteral(") (k: ") + QString::number(preferences.keys().size()) +
                         QStringLiteral(")");
        return result;
    }
    preferences.setString(key, isoText(tx.date().addSecs(60)));
    const QString currency = currencyName(wallet);
    result.title = kindOf(tx) + QStringLiteral(" ") + currency + QStringLiteral(" in ") + name;
    result.body = backgroundSyncAmountText(tx.amount());
    result.logLine = currency + QStringLiteral(" in ") + name + QStringLiteral(": TX: ") +
                     isoText(tx.date()) + QStringLiteral(" ") + result.body + QStringLiteral(" ") +
                     (tx.direction() == TransactionDirection::incoming ? QStringLiteral("incoming")
                                                                       : QStringLiteral("outgoing"));
    return result;
}

std::vector<std::shared_ptr<TransactionInfo>> oldestFirst(const WalletBase& wallet) {
    auto transactions = wallet.transactionHistory().transactions.values();
    std::stable_sort(transactions.begin(), transactions.end(),
                     [](const auto& a, const auto& b) { return a->date() < b->date(); });
    return transactions;
}

bool eligible(const WalletListItem& item) {
    return !item.isHardware && item.type != WalletType::haven && item.type != WalletType::decred;
}

bool notificationsEnabled(const qvprefs::Preferences& preferences) {
    return preferences.getBool(QStringLiteral("background_sync_notifications_enabled")).value_or(false);
}

} // namespace

QString backgroundSyncAmountText(const Money& amount) {
    return formatFixed(amount.amount(), amount.decimals());
}

BackgroundSync::BackgroundSync(BackgroundSyncServices services, BackgroundSyncLimits limits)
    : m_services(std::move(services)), m_limits(limits) {}

void BackgroundSync::log(const QString& text) const {
    if (m_services.log)
        m_services.log(text);
}

QCoro::Task<> BackgroundSync::sync(StopRequest stop) {
    if (m_services.builtinTor && m_services.builtinTor()) {
        log(line("Starting Tor"));
        try {
            auto started = m_services.startTor();
            co_await std::move(started);
        } catch (...) {
            // Without Tor no wallet may connect: nothing is synced this time.
            log(line("Tor did not start: ") + errorText(std::current_exception()));
            co_return;
        }
    }
    log(line("Background sync started"));
    auto wallets = syncWallets(stop);
    co_await std::move(wallets);
    log(line("Background sync completed"));
}

QCoro::Task<> BackgroundSync::syncWallets(StopRequest stop) {
    std::vector<WalletListItem> kept;
    for (const auto& item : m_services.wallets())
        if (eligible(item))
            kept.push_back(item);
    for (int i = 0; i < static_cast<int>(kept.size()); ++i) {
        if (stopRequested(stop))
            co_return;
        const WalletListItem item = kept[static_cast<std::size_t>(i)];
        std::shared_ptr<WalletBase> wallet;
        try {
            auto opening = m_services.open(item.type, item.name);
            wallet = co_await std::move(opening);
        } catch (...) {
            log(failureLine(item.name, "opening", std::current_exception()));
            continue;
        }
        if (!wallet)
            continue;
        if (wallet->walletInfo()->name != item.name || wallet->type() != item.type) {
            // Another wallet stood in for it: nothing of it is synced or announced under this name.
            log(substitutedLine(item.name));
            auto closing = closeQuietly(wallet);
            co_await std::move(closing);
            continue;
        }
        auto handled = syncWallet(wallet, i, stop);
        co_await std::move(handled);
    }
}

QCoro::Task<> BackgroundSync::syncWallet(std::shared_ptr<WalletBase> wallet, int index, StopRequest stop) {
    const QString name = wallet->walletInfo()->name;
    try {
        int stuck = 0;
        int synced = 0;
        // Set once the wallet has left background mode, so it is not asked twice.
        bool stopped = false;
        const QDateTime began = m_services.now();
        while (!stopRequested(stop)) {
            auto pause = m_services.wait(m_limits.poll);
            co_await std::move(pause);
            if (stopRequested(stop))
                break;
            const SyncStatusPtr status = wallet->syncStatus.get();
            if (countsAsStuck(status)) {
                if (++stuck > m_limits.stuckPolls) {
                    log(walletLine(name, " STUCK SYNCING"));
                    break;
                }
            } else {
                stuck = 0;
            }
            if (isNotConnected(status)) {
                log(walletLine(name, " NOT CONNECTED"));
                auto connecting = wallet->connectToNode(m_services.currentNode(*wallet));
                co_await std::move(connecting);
                auto starting = wallet->startBackgroundSync();
                co_await std::move(starting);
                log(line("STARTED SYNC"));
                continue;
            }
            if (countsAsSynced(status)) {
                if (++synced > m_limits.syncedPolls) {
                    log(syncedLine(index));
                    try {
                        auto password = m_services.walletPassword(name);
                        const QString text = co_await std::move(password);
                        auto stopping = wallet->stopBackgroundSync(text);
                        co_await std::move(stopping);
                        stopped = true;
                    } catch (...) {
                        log(line("error stopping sync: ") + errorText(std::current_exception()));
                    }
                    break;
                }
                continue;
            }
            synced = 0;
            // Still connecting or syncing: bounded, so that one wallet cannot hold the run.
            if (began.msecsTo(m_services.now()) >= m_limits.walletLimit.count()) {
                log(walletLine(name, " STUCK SYNCING"));
                break;
            }
        }
        if (!stopRequested(stop)) {
            auto announcing = announceNew(wallet);
            co_await std::move(announcing);
        }
        if (!stopped) {
            auto password = m_services.walletPassword(name);
            const QString text = co_await std::move(password);
            auto stopping = wallet->stopBackgroundSync(text);
            co_await std::move(stopping);
        }
    } catch (...) {
        log(failureLine(name, "syncing", std::current_exception()));
    }
    auto closing = closeQuietly(wallet);
    co_await std::move(closing);
}

QCoro::Task<> BackgroundSync::closeQuietly(std::shared_ptr<WalletBase> wallet) {
    const QString name = wallet->walletInfo()->name;
    try {
        auto closing = wallet->close(true);
        co_await std::move(closing);
    } catch (...) {
        log(failureLine(name, "closing", std::current_exception()));
    }
}

QCoro::Task<> BackgroundSync::announceNew(std::shared_ptr<WalletBase> wallet) {
    for (const auto& tx : oldestFirst(*wallet)) {
        const Announcement announcement = examine(*m_services.preferences, *wallet, *tx, m_services.now());
        log(announcement.logLine);
        if (announcement.skipped || !notificationsEnabled(*m_services.preferences))
            continue;
        auto shown = showNotification(announcement.title, announcement.body);
        co_await std::move(shown);
    }
}

QCoro::Task<> BackgroundSync::showNotification(QString title, QString body) {
    bool granted = false;
    if (m_services.requestPermission) {
        auto asking = m_services.requestPermission();
        granted = co_await std::move(asking);
    }
    bool shown = false;
    if (granted && m_services.showNotification) {
        auto showing = m_services.showNotification(title, body);
        shown = co_await std::move(showing);
    }
    if (!shown)
        log(line("Notification permissions not granted"));
}

} // namespace qv
