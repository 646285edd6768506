#include "ui/new/home/home_rules.h"

#include "app_core/app_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

// ---- navigation ----

TEST(NavBarGeometry, EntriesAfterThePillSitToItsRightAndTheTabIndexesStay) {
    const double label = 40;
    const double pill = label + 62;
    struct Case {
        bool showApps;
        int selected;
        std::vector<int> indexes;
        std::vector<double> lefts;
    };
    const Case cases[] = {
        {true, 0, {0, 1, 2, 3, 4}, {0, pill, pill + 48, pill + 96, pill + 144}},
        {true, 3, {0, 1, 2, 3, 4}, {0, 48, 96, 144, 144 + pill}},
        // Without KVN the DEX entry still reports 3, and what follows the pill still clears it.
        {false, 3, {0, 1, 3, 4}, {0, 48, 96, 96 + pill}},
        {false, 1, {0, 1, 3, 4}, {0, 48, 48 + pill, 96 + pill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        const NavBarGeometry g = navBarGeometry(shownMainActions(c.showApps), c.selected, label);
        ASSERT_EQ(g.entries.size(), c.indexes.size());
        EXPECT_DOUBLE_EQ(g.pillWidth, pill);
        for (std::size_t i = 0; i < g.entries.size(); ++i) {
            EXPECT_EQ(g.entries[i].index, c.indexes[i]);
            EXPECT_DOUBLE_EQ(g.entries[i].left, c.lefts[i]);
            EXPECT_DOUBLE_EQ(g.entries[i].width, c.indexes[i] == c.selected ? pill : 48);
            // No entry overlaps the one before it.
            if (i > 0) {
                EXPECT_GE(g.entries[i].left, g.entries[i - 1].left + g.entries[i - 1].width);
            }
        }
        EXPECT_GE(g.width, 46.0 * double(c.indexes.size()) + pill - 24);
        EXPECT_GE(g.width, g.entries.back().left + g.entries.back().width);
    }
    // A selected entry that is not shown draws no pill.
    const NavBarGeometry hidden = navBarGeometry(shownMainActions(false), main_tab::apps, label);
    EXPECT_FALSE(hidden.selectedPosition);
    EXPECT_DOUBLE_EQ(hidden.pillWidth, 48);
}

TEST(NavBarGeometry, TheEntriesKeysLabelsAndIcons) {
    const auto& all = allMainActions();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].key, QStringLiteral("dashboard_page_home_action_button_key"));
    EXPECT_EQ(all[1].label, QStringLiteral("Wallets"));
    EXPECT_EQ(all[2].label, QStringLiteral("KVN"));
    EXPECT_TRUE(all[2].isVisible);
    EXPECT_FALSE(all[3].isVisible);
    EXPECT_EQ(all[3].key, QStringLiteral("dashboard_page_dex_action_button_key"));
    EXPECT_EQ(all[4].label, QStringLiteral("NanoGPT"));
    EXPECT_EQ(all[4].iconPath, QStringLiteral("assets/new-ui/navbar/nanogpt.svg"));
}

// ---- sync bar ----

SyncStatusPtr synced() {
    return std::make_shared<SyncedSyncStatus>();
}

TEST(SyncBarForm, EveryKindOfWalletAndStatus) {
    enum Form { compactNothing, compactDot, compactCheck, fullProgress, fullCheck, fullError };
    struct Case {
        const char* name;
        SyncStatusPtr status;
        bool heavy;
        bool showSynced;
        Form form;
        bool replacesName;
    };
    const auto syncing = std::make_shared<SyncingSyncStatus>(120, 0.5);
    const auto lost = std::make_shared<LostConnectionSyncStatus>();
    const auto failed = std::make_shared<FailedSyncStatus>(QStringLiteral("Node down"));
    const Case cases[] = {
        {"light synced, first 3 s", synced(), false, true, compactCheck, true},
        {"light synced, after", synced(), false, false, compactNothing, false},
        {"light in progress", syncing, false, false, compactDot, true},
        {"light lost connection", lost, false, false, fullError, true},
        {"light failed", failed, false, false, fullError, true},
        {"heavy synced, first 3 s", synced(), true, true, fullCheck, true},
        {"heavy synced, after", synced(), true, false, compactNothing, false},
        {"heavy in progress", syncing, true, false, fullProgress, true},
        {"heavy lost connection", lost, true, false, fullError, true},
        {"heavy failed", failed, true, false, fullError, true},
        // Synced to the tip is a kind of its own: in progress, never the synced message.
        {"light at the tip", std::make_shared<SyncedTipSyncStatus>(10), false, true, compactDot, true},
        {"heavy at the tip", std::make_shared<SyncedTipSyncStatus>(10), true, true, fullProgress, true},
    };
    for (bool tor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tor ? ", Tor" : ""));
            SyncBarInputs in;
            in.status = c.status;
            in.isSyncHeavy = c.heavy;
            in.showSyncedMessage = c.showSynced;
            in.isTorEnabled = tor;
            in.statusTitle = QStringLiteral("Title");
            const SyncBarForm f = syncBarForm(in);
            EXPECT_EQ(f.full, c.form >= fullProgress);
            EXPECT_EQ(f.dot, c.form == compactDot);
            EXPECT_EQ(f.lightCheck, c.form == compactCheck);
            EXPECT_EQ(f.torIcon, tor);
            EXPECT_EQ(syncReplacesWalletName(c.status.get(), c.showSynced, c.heavy), c.replacesName);
            if (c.form == fullError) {
                EXPECT_TRUE(f.errorBackground);
                EXPECT_FALSE(f.border);
                EXPECT_EQ(f.icon, c.status == lost ? SyncBarIcon::offline : SyncBarIcon::warning);
                // An error names no feature.
                EXPECT_EQ(f.accessibleName, QStringLiteral("Title"));
            }
            if (c.form == fullCheck) {
                EXPECT_EQ(f.icon, SyncBarIcon::check);
                EXPECT_TRUE(f.border);
            }
            if (c.form == fullProgress) {
                EXPECT_EQ(f.icon, SyncBarIcon::features);
                EXPECT_TRUE(f.border);
                EXPECT_EQ(f.accessibleName,
                          tor ? QStringLiteral("Title, Tor connection") : QStringLiteral("Title"));
            }
            if (!f.full) {
                QStringList parts;
                if (tor)
                    parts << QStringLiteral("Tor connection");
                if (f.dot)
                    parts << QStringLiteral("Synchronizing");
                if (f.lightCheck)
                    parts << QStringLiteral("Synced");
                EXPECT_EQ(f.accessibleName, parts.join(QStringLiteral(", ")));
            }
        }
    }
}

TEST(SyncBarForm, TitleFallbackAndSilentPaymentProgress) {
    SyncBarInputs in;
    in.status = std::make_shared<SyncingSyncStatus>(5000, 0.429);
    in.isSyncHeavy = true;
    EXPECT_EQ(syncBarForm(in).title, QStringLiteral("Synchronizing"));
    EXPECT_EQ(syncBarForm(in).height, 36);

    in.hasSilentPayments = true;
    in.silentPaymentsScanning = true;
    in.statusTitle = QStringLiteral("5000 Blocks Remaining");
    SyncBarForm f = syncBarForm(in);
    EXPECT_EQ(f.silentProgress, QStringLiteral("42%"));
    EXPECT_EQ(f.height, 40);
    EXPECT_TRUE(f.silentIcon);
    EXPECT_EQ(f.accessibleValue, QStringLiteral("42%"));
    EXPECT_EQ(f.accessibleName, QStringLiteral("5000 Blocks Remaining, Silent Payments"));

    // Only while the scan runs, and only for the syncing kind itself.
    in.silentPaymentsScanning = false;
    EXPECT_FALSE(syncBarForm(in).silentProgress);
    in.silentPaymentsScanning = true;
    in.status = std::make_shared<SyncronizingSyncStatus>();
    EXPECT_FALSE(syncBarForm(in).silentProgress);
}

TEST(SyncGroup, ByTheExactKind) {
    EXPECT_EQ(syncGroupOf(synced().get()), SyncGroup::synced);
    EXPECT_EQ(syncGroupOf(std::make_shared<SyncedTipSyncStatus>(3).get()), SyncGroup::inProgress);
    EXPECT_EQ(syncGroupOf(std::make_shared<NotConnectedSyncStatus>().get()), SyncGroup::inProgress);
    EXPECT_EQ(syncGroupOf(std::make_shared<LostConnectionSyncStatus>().get()), SyncGroup::error);
    EXPECT_EQ(syncGroupOf(std::make_shared<TimedOutSyncStatus>().get()), SyncGroup::none);
    EXPECT_EQ(syncGroupOf(nullptr), SyncGroup::none);
}

// ---- cards ----

TEST(CardStackGeometry, OneThreeFourAndEightCards) {
    const double screen = 400;
    const double card = effectiveCardWidth(screen, true);
    EXPECT_DOUBLE_EQ(card, 0.878 * 400);
    EXPECT_DOUBLE_EQ(effectiveCardWidth(1000, false), 512);
    EXPECT_DOUBLE_EQ(effectiveCardWidth(1000, true), 768);
    const double height = card * 0.5022;

    const CardStackGeometry one = cardStackGeometry(1, 0, screen, card);
    EXPECT_FALSE(one.compact);
    EXPECT_DOUBLE_EQ(one.step, 46);
    ASSERT_EQ(one.cards.size(), 1u);
    EXPECT_DOUBLE_EQ(one.cards[0].scale, 1);
    EXPECT_DOUBLE_EQ(one.boxHeight, height);
    EXPECT_DOUBLE_EQ(one.cards[0].left, (screen - card) / 2);

    const CardStackGeometry three = cardStackGeometry(3, 2, screen, card);
    ASSERT_EQ(three.cards.size(), 3u);
    // Back to front: depth 2, 1, 0 at positions 0, 1, 2.
    EXPECT_EQ(three.cards[0].position, 0);
    EXPECT_DOUBLE_EQ(three.cards[0].scale, 0.96 * 0.96);
    EXPECT_DOUBLE_EQ(three.cards[1].scale, 0.96);
    EXPECT_DOUBLE_EQ(three.cards[2].scale, 1);
    EXPECT_DOUBLE_EQ(three.cards[0].top, 0);
    EXPECT_DOUBLE_EQ(three.cards[1].top, 46);
    EXPECT_DOUBLE_EQ(three.cards[2].top, 92);
    EXPECT_DOUBLE_EQ(three.boxHeight, height + 92);
    // The front card follows the selection round the stack.
    const CardStackGeometry turned = cardStackGeometry(3, 0, screen, card);
    EXPECT_EQ(turned.cards.back().position, 0);
    EXPECT_EQ(turned.cards[1].position, 2);

    const CardStackGeometry four = cardStackGeometry(4, 3, screen, card);
    EXPECT_TRUE(four.compact);
    EXPECT_DOUBLE_EQ(four.step, 5);
    for (const CardSlot& s : four.cards)
        EXPECT_DOUBLE_EQ(s.scale, 1);

    const CardStackGeometry eight = cardStackGeometry(8, 7, screen, card);
    EXPECT_EQ(eight.cards.size(), 6u);
    EXPECT_DOUBLE_EQ(eight.boxHeight, height + 35);
    EXPECT_EQ(eight.cards.back().position, 7);
    EXPECT_EQ(eight.cards.front().position, 2);

    // Out of range, the last card is the front.
    EXPECT_EQ(cardStackGeometry(3, 9, screen, card).cards.back().position, 2);
    EXPECT_TRUE(cardStackGeometry(0, 0, screen, card).cards.empty());
    EXPECT_DOUBLE_EQ(cardStackGeometry(0, 0, screen, card).boxHeight, 0);
}

// ---- scan ----

TEST(ScanRoute, TheFirstRuleThatAppliesDecides) {
    const char* withAmount = "lnbc25m1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg75vfzh";
    const char* zeroAmount = "lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv";
    struct Case {
        QString text;
        ScanRoute route;
    };
    const Case cases[] = {
        {QString(), ScanRoute::none},
        {QString::fromLatin1(withAmount), ScanRoute::lightningInvoice},
        {QStringLiteral("lightning:") + QString::fromLatin1(withAmount), ScanRoute::lightningInvoice},
        {QStringLiteral("LIGHTNING:") + QString::fromLatin1(withAmount).toUpper(),
         ScanRoute::lightningInvoice},
        // Not decodable: still the invoice rule; the action fails on it.
        {QStringLiteral("lnbc1qqqqqq"), ScanRoute::lightningInvoice},
        {QString::fromLatin1(zeroAmount), ScanRoute::rawSend},
        {QStringLiteral("lnurl1dp68gurn8ghj7um9wfmxjcm99e3k7mf0v9cxj0m385ekvcenxc6r2c35xvukxefcv5mkvv34x5ekzd"
                        "3ev56nyd3hxqurzepexejxxepnxscrvwfnv9nxzcn9xq6xyefhvgcxxcmyxymnserxfq5fns"),
         ScanRoute::lnurl},
        {QStringLiteral("lightning:LNURL1DP68GURN8GHJ7"), ScanRoute::lnurl},
        {QStringLiteral(
             "wc:7f6e504bfad60b485450578e05678ed3e8e8c4751d3c6160be17160d63ec90f9@2?relay-protocol=irn&"
             "symKey=587d5484ce2a2a6ee3ba1962fdd7e8588e06200c46823bd18fbd67def96ad303"),
         ScanRoute::walletConnect},
        {QStringLiteral("https://node.example:18089?trusted=true"), ScanRoute::node},
        {QStringLiteral("tcp://electrum.example:50001"), ScanRoute::node},
        {QStringLiteral("http://127.0.0.1:18081"), ScanRoute::node},
        // A payment code with an LNURL part is no node.
        {QStringLiteral("https://node.example:18089?trusted=true&lightning=LNURL1DP68"), ScanRoute::rawSend},
        {QStringLiteral("bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq?amount=0.1"), ScanRoute::rawSend},
        {QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), ScanRoute::rawSend},
        {QStringLiteral("some words"), ScanRoute::rawSend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(scanRouteOf(c.text), c.route);
    }
}

TEST(ScanRoute, TheWalletConnectAlertNamesTheTypesThatServeIt) {
    EXPECT_EQ(
        switchToWalletConnectCompatibleWallet(),
        QStringLiteral("Please switch to a WalletConnect compatible wallet and try again (Ethereum, Polygon, "
                       "Base, Arbitrum, BNB Smart Chain, Robinhood Chain, and Solana)."));
    for (WalletType type : walletConnectCompatibleTypes())
        EXPECT_TRUE(isWalletConnectCompatibleChain(type)) << walletTypeToDisplayName(type).toStdString();
    EXPECT_FALSE(isWalletConnectCompatibleChain(WalletType::bitcoin));
}

} // namespace
} // namespace qv
