#pragma once
// The windowless run that catches the stored wallets up one after the other and announces the
// payments that arrived since each wallet's last trigger. Everything it reaches is passed in, so that a
// test drives it on a fake clock with spy wallets.

#include "app_core/background_sync.h"
#include "core/node.h"
#include "core/wallet_base.h"
#include "lifecycle/wallet_list_view_model.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

struct BackgroundSyncLimits {
    std::chrono::milliseconds poll{1000};
    // More consecutive connected / attempting / not-connected polls than this: the wallet is stuck.
    int stuckPolls = 30;
    // More consecutive synced polls than this: the wallet is caught up.
    int syncedPolls = 5;
    // A wallet still connecting or syncing after this long is left like a stuck one.
    std::chrono::milliseconds walletLimit{std::chrono::minutes(10)};
};

struct BackgroundSyncServices {
    // The stored wallets in the wallet list's order.
    std::function<std::vector<WalletListItem>()> wallets;
    // Opens a wallet in background mode with its stored password.
    std::function<QCoro::Task<std::shared_ptr<WalletBase>>(WalletType, QString)> open;
    // The current node for the wallet's type (and chain).
    std::function<std::shared_ptr<Node>(const WalletBase&)> currentNode;
    std::function<QCoro::Task<QString>(QString walletName)> walletPassword;
    std::shared_ptr<qvprefs::Preferences> preferences;
    // Whether the built-in Tor is on, and its start (which fails at the Tor utilities' limit).
    std::function<bool()> builtinTor;
    std::function<QCoro::Task<>()> startTor;
    // The permission question; true when notifications may be shown.
    std::function<QCoro::Task<bool>()> requestPermission;
    // Shows one notification; false when there is no notification service to show it.
    std::function<QCoro::Task<bool>(QString title, QString body)> showNotification;
    // The clock: waiting and the current time.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void(const QString&)> log;
};

class BackgroundSync final : public BackgroundSyncRunner {
public:
    explicit BackgroundSync(BackgroundSyncServices services, BackgroundSyncLimits limits = {});
    // Ends at once when Tor does not start (nothing is synced without it). A wallet that fails to open,
    // connect or close is logged and the next one follows; an opened wallet is always closed.
    QCoro::Task<> sync(StopRequest stop) override;

private:
    QCoro::Task<> syncWallets(StopRequest stop);
    QCoro::Task<> syncWallet(std::shared_ptr<WalletBase> wallet, int index, StopRequest stop);
    QCoro::Task<> closeQuietly(std::shared_ptr<WalletBase> wallet);
    QCoro::Task<> announceNew(std::shared_ptr<WalletBase> wallet);
    QCoro::Task<> showNotification(QString title, QString body);
    void log(const QString& line) const;

    BackgroundSyncServices m_services;
    BackgroundSyncLimits m_limits;
};

// The amount as whole units: trailing zeros of the fraction removed, no point without a fraction.
QString backgroundSyncAmountText(const Money& amount);

} // namespace qv
