#pragma once
// The home screen's decisions, apart from its widgets so that every rule is checked on its own: the
// navigation entries and where the bar draws them, which form the sync bar takes for a status, where
// the balance cards of a stack stand, and where a scanned text leads.

#include "core/sync_status.h"
#include "core/wallet_type.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

class DashboardViewModel;

// ---- navigation ----

// One entry of the dashboard's navigation bar; its place in allMainActions() is the tab it reports.
struct NewMainActions {
    QString key;
    QString label;
    QString iconPath;
    // None: always shown.
    std::function<bool(const DashboardViewModel&)> isVisible;
};

namespace main_tab {
inline constexpr int home = 0;
inline constexpr int wallets = 1;
inline constexpr int apps = 2;
inline constexpr int dex = 3;
inline constexpr int charts = 4;
} // namespace main_tab

const std::vector<NewMainActions>& allMainActions();
// The indexes (into allMainActions()) of the entries shown, in order; `showApps` is the one condition.
std::vector<int> shownMainActions(bool showApps);

struct NavBarGeometry {
    static constexpr double kSlot = 48;
    static constexpr double kHeight = 68;
    static constexpr double kBottomGap = 12;
    static constexpr double kPillExtra = 62;
    static constexpr double kIconSize = 28;

    double pillWidth = kSlot; // kSlot when the selected entry is not shown
    double width = 0;
    // Per shown entry, in order: its index into allMainActions(), its left edge and its width.
    struct Entry {
        int index;
        double left;
        double width;
    };
    std::vector<Entry> entries;
    // The shown position of the selected entry, none when it is not shown.
    std::optional<int> selectedPosition;
};
// `labelWidth` is the measured width of the selected entry's label.
NavBarGeometry navBarGeometry(const std::vector<int>& shown, int selectedIndex, double labelWidth);

// ---- sync bar ----

enum class SyncGroup { synced, inProgress, error, none };
// By the status's exact kind: a kind derived from a grouped one is not in its group.
SyncGroup syncGroupOf(const SyncStatus* status);

struct SyncBarInputs {
    SyncStatusPtr status;
    bool isSyncHeavy = false;
    bool showSyncedMessage = false;
    bool isTorEnabled = false;
    bool hasMweb = false;
    bool hasSilentPayments = false;
    bool silentPaymentsScanning = false;
    // The status title for the settings' display mode; empty: "Synchronizing".
    QString statusTitle;
};

enum class SyncBarIcon { check, offline, warning, features };

struct SyncBarForm {
    bool full = false;
    // Compact form.
    bool dot = false;
    bool lightCheck = false;
    bool torIcon = false;
    // Full form.
    QString title;
    SyncBarIcon icon = SyncBarIcon::features;
    bool mwebIcon = false;
    bool silentIcon = false;
    std::optional<QString> silentProgress; // "42%"
    int height = 36;
    bool errorBackground = false;
    bool border = false;
    // What assistive technology reads.
    QString accessibleName;
    QString accessibleValue;
};
SyncBarForm syncBarForm(const SyncBarInputs& inputs);

// Whether the top bar shows the sync bar in place of the wallet's name.
bool syncReplacesWalletName(const SyncStatus* status, bool showSyncedMessage, bool isSyncHeavy);

// ---- balance cards ----

struct CardSlot {
    int position; // stack position (0 is the back)
    int depth;    // 0 is the front
    double left;
    double top;
    double scale;
};

struct CardStackGeometry {
    static constexpr double kHeightRatio = 0.5022;
    static constexpr int kMaxDrawn = 6;

    bool compact = false;
    double step = 0;
    double cardHeight = 0;
    double boxHeight = 0;
    // Back to front, as they are drawn.
    std::vector<CardSlot> cards;
};
// The smaller of 0.878 of the screen width and the cap of the layout.
double effectiveCardWidth(double screenWidth, bool mobileLayout);
// `selected` is the front card's stack position; out of range, the last one.
CardStackGeometry cardStackGeometry(int count, int selected, double screenWidth, double cardWidth);

// ---- scan ----

enum class ScanRoute { none, lightningInvoice, lnurl, walletConnect, node, rawSend };
// By the text's form alone, in the order the rules apply; never throws and asks nobody. An invoice
// that does not decode is still a lightning invoice here: the action fails on its amount.
ScanRoute scanRouteOf(const QString& text);
// "Please switch to a WalletConnect compatible wallet and try again (…)." with the display names of the
// types joined by ", " and ", and " before the last.
QString switchToWalletConnectCompatibleWallet();

} // namespace qv
