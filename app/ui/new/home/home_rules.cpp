#include "ui/new/home/home_rules.h"

#include "app_core/app_store.h"
#include "core_services/lnurl.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "send/open_crypto_pay/open_crypto_pay_service.h"
#include "send/payment_requests/payment_request.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace qv {

// ---- navigation ----

const std::vector<NewMainActions>& allMainActions() {
    static std::vector<NewMainActions> all = {
        {QStringLiteral("dashboard_page_home_action_button_key"),
         QString(),
         QStringLiteral("assets/new-ui/navbar/home.svg"),
         {}},
        {QStringLiteral("dashboard_page_wallets_action_button_key"),
         QString(),
         QStringLiteral("assets/new-ui/navbar/wallets.svg"),
         {}},
        {QStringLiteral("dashboard_page_apps_action_button_key"), QStringLiteral("KVN"),
         QStringLiteral("assets/new-ui/navbar/kvn.svg"),
         [](const DashboardViewModel& vm) { return vm.showApps.get(); }},
        {QStringLiteral("dashboard_page_dex_action_button_key"),
         QStringLiteral("DEX"),
         QStringLiteral("assets/new-ui/navbar/dex.svg"),
         {}},
        {QStringLiteral("dashboard_page_charts_action_button_key"),
         QStringLiteral("NanoGPT"),
         QStringLiteral("assets/new-ui/navbar/nanogpt.svg"),
         {}},
    };
    // The two translated labels are read at every call, so that the bar shows the current language.
    all[0].label = S::current().home();
    all[1].label = S::current().wallets();
    return all;
}

std::vector<int> shownMainActions(bool showApps) {
    std::vector<int> shown;
    for (int i = 0; i < static_cast<int>(allMainActions().size()); ++i) {
        if (i != main_tab::apps || showApps)
            shown.push_back(i);
    }
    return shown;
}

NavBarGeometry navBarGeometry(const std::vector<int>& shown, int selectedIndex, double labelWidth) {
    NavBarGeometry g;
    const auto it = std::find(shown.begin(), shown.end(), selectedIndex);
    if (it != shown.end()) {
        g.selectedPosition = static_cast<int>(it - shown.begin());
        g.pillWidth = labelWidth + NavBarGeometry::kPillExtra;
    }
    const double extra = g.pillWidth - NavBarGeometry::kSlot;
    for (int pos = 0; pos < static_cast<int>(shown.size()); ++pos) {
        const bool selected = g.selectedPosition && pos == *g.selectedPosition;
        const bool after = g.selectedPosition && pos > *g.selectedPosition;
        g.entries.push_back({shown[pos], pos * NavBarGeometry::kSlot + (after ? extra : 0.0),
                             selected ? g.pillWidth : NavBarGeometry::kSlot});
    }
    g.width = 46.0 * static_cast<double>(shown.size()) + g.pillWidth - 24.0;
    // The bar's own formula leaves less than a slot per entry; it never cuts the last entry off.
    if (!g.entries.empty())
        g.width = std::max(g.width, g.entries.back().left + g.entries.back().width);
    return g;
}

// ---- sync bar ----

SyncGroup syncGroupOf(const SyncStatus* status) {
    if (!status)
        return SyncGroup::none;
    const std::type_info& t = typeid(*status);
    if (t == typeid(SyncedSyncStatus))
        return SyncGroup::synced;
    if (t == typeid(FailedSyncStatus) || t == typeid(LostConnectionSyncStatus))
        return SyncGroup::error;
    if (t == typeid(SyncingSyncStatus) || t == typeid(NotConnectedSyncStatus) ||
        t == typeid(SyncronizingSyncStatus) || t == typeid(AttemptingSyncStatus) ||
        t == typeid(StartingScanSyncStatus) || t == typeid(AttemptingScanSyncStatus) ||
        t == typeid(SyncedTipSyncStatus) || t == typeid(ConnectingSyncStatus) ||
        t == typeid(ConnectedSyncStatus))
        return SyncGroup::inProgress;
    return SyncGroup::none;
}

SyncBarForm syncBarForm(const SyncBarInputs& in) {
    SyncBarForm f;
    const SyncStatus* status = in.status.get();
    const SyncGroup group = syncGroupOf(status);
    const bool showingSynced = in.showSyncedMessage && group == SyncGroup::synced;
    f.full = group == SyncGroup::synced ? (in.isSyncHeavy && showingSynced)
                                        : (in.isSyncHeavy || group == SyncGroup::error);
    f.dot = !in.isSyncHeavy && group == SyncGroup::inProgress;
    f.lightCheck = !in.isSyncHeavy && showingSynced;
    f.torIcon = in.isTorEnabled;
    if (in.hasSilentPayments && in.silentPaymentsScanning && status &&
        typeid(*status) == typeid(SyncingSyncStatus))
        f.silentProgress =
            QString::number(static_cast<int>(std::trunc(status->progress() * 100))) + QLatin1Char('%');
    if (!f.full) {
        QStringList parts;
        if (f.torIcon)
            parts << S::current().tor_connection();
        if (f.dot)
            parts << S::current().synchronizing();
        if (f.lightCheck)
            parts << S::current().sync_synced();
        f.accessibleName = parts.join(QStringLiteral(", "));
        return f;
    }
    f.title = in.statusTitle.isEmpty() ? S::current().synchronizing() : in.statusTitle;
    if (group == SyncGroup::synced) {
        f.icon = SyncBarIcon::check;
    } else if (status && typeid(*status) == typeid(LostConnectionSyncStatus)) {
        f.icon = SyncBarIcon::offline;
    } else if (status && typeid(*status) == typeid(FailedSyncStatus)) {
        f.icon = SyncBarIcon::warning;
    } else {
        f.icon = SyncBarIcon::features;
        f.mwebIcon = in.hasMweb;
        f.silentIcon = in.hasSilentPayments;
    }
    f.height = f.silentProgress ? 40 : 36;
    f.errorBackground = group == SyncGroup::error;
    f.border = group == SyncGroup::inProgress || showingSynced;
    QStringList parts{f.title};
    if (group != SyncGroup::error) {
        if (in.isTorEnabled)
            parts << S::current().tor_connection();
        if (in.hasMweb)
            parts << S::current().litecoin_mweb();
        if (in.hasSilentPayments)
            parts << S::current().silent_payments();
    }
    f.accessibleName = parts.join(QStringLiteral(", "));
    f.accessibleValue = f.silentProgress.value_or(QString());
    return f;
}

bool syncReplacesWalletName(const SyncStatus* status, bool showSyncedMessage, bool isSyncHeavy) {
    const SyncGroup group = syncGroupOf(status);
    if (group == SyncGroup::synced)
        return showSyncedMessage;
    if (isSyncHeavy)
        return true;
    return group == SyncGroup::inProgress || group == SyncGroup::error;
}

// ---- balance cards ----

double effectiveCardWidth(double screenWidth, bool mobileLayout) {
    return std::min(0.878 * screenWidth, mobileLayout ? 768.0 : 512.0);
}

CardStackGeometry cardStackGeometry(int count, int selected, double screenWidth, double cardWidth) {
    CardStackGeometry g;
    g.cardHeight = cardWidth * CardStackGeometry::kHeightRatio;
    if (count <= 0)
        return g;
    if (selected < 0 || selected >= count)
        selected = count - 1;
    g.compact = count >= 4;
    g.step = g.compact ? 5 : 46;
    g.boxHeight = g.cardHeight + g.step * (count - 1);
    const int deepest = std::min(count - 1, CardStackGeometry::kMaxDrawn - 1);
    for (int d = deepest; d >= 0; --d) {
        CardSlot slot;
        slot.depth = d;
        slot.position = ((selected - d) % count + count) % count;
        slot.left = (screenWidth - cardWidth) / 2;
        slot.top = g.step * (count - 1) - d * g.step;
        slot.scale = g.compact ? 1.0 : std::pow(0.96, d);
        g.cards.push_back(slot);
    }
    return g;
}

// ---- scan ----

ScanRoute scanRouteOf(const QString& text) {
    if (text.isEmpty())
        return ScanRoute::none;
    static const QRegularExpression invoice(QStringLiteral("^(lightning:)?(lnbc|lntb|lnbs|lnbcrt)[a-z0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lnurl(QStringLiteral("^(lightning:)?(lnurl)[a-z0-9]+$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (invoice.match(text).hasMatch()) {
        QString bare = text;
        if (bare.startsWith(QLatin1String("lightning:"), Qt::CaseInsensitive))
            bare = bare.mid(10);
        if (!isBolt11ZeroInvoice(bare))
            return ScanRoute::lightningInvoice;
    }
    if (lnurl.match(text).hasMatch())
        return ScanRoute::lnurl;
    const std::optional<QUrl> uri = PaymentRequest::parseUri(text);
    if (uri && uri->scheme() == QLatin1String("wc"))
        return ScanRoute::walletConnect;
    if (!OpenCryptoPayService::isOpenCryptoPayQR(text) && uri) {
        const QString scheme = uri->scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("tcp"))
            return ScanRoute::node;
    }
    return ScanRoute::rawSend;
}

QString switchToWalletConnectCompatibleWallet() {
    return S::current().switchToWCCompatibleWallet(walletConnectCompatibleChainsLabel());
}

} // namespace qv
