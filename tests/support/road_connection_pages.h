#pragma once
// What the coin roads do on the connection settings: from the dashboard, the settings sheet's
// "Connections" row opens the connection page, whose rows are those of the wallet's type, reached by the
// keyboard; its "Domain lookups" row, opened by the keyboard, shows the fifteen look-up switches. A
// picture of each (`shot` followed by "_connections" and "_lookups"), and the sheet closed again.
// Links: qv_app_road.

#include "core_services/qova_tor_instance.h"
#include "ui/classic/settings/connection_sync_page.h"
#include "ui/classic/settings/domain_lookups_page.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include "app_road.h"
#include "wait_until.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace qv::test {

// The page on top of the shown sheet's navigator.
inline QWidget* sheetPageOnTop() {
    QWidget* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (auto* modal : top->findChildren<newui::ModalNavigator*>())
            if (modal->isVisible() && modal->navigator()->currentPage())
                found = modal->navigator()->currentPage();
    }
    return found;
}

// `ownRows`: the rows of the wallet's type between the exchange switch and the API pickers; `rescan`:
// whether the page ends with the rescan row.
inline void visitConnectionPages(const AppRoad& road, const QString& shot, const QStringList& ownRows,
                                 bool rescan) {
    QStringList expectedRows;
    const QovaTorInstancePtr tor = sharedTorInstance();
    if (tor && !dynamic_cast<const QovaTorDisabled*>(tor.get()))
        expectedRows << QStringLiteral("enable_builtin_tor");
    expectedRows << QStringLiteral("disable_automatic_exchange_status_updates") << ownRows
                 << QStringLiteral("fiat_api") << QStringLiteral("swap") << QStringLiteral("domain_lookups");
    if (rescan)
        expectedRows << QStringLiteral("rescan");
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_TRUE(waitUntil([] {
        QWidget* top = sheetPageOnTop();
        return top && top->objectName() == QStringLiteral("settings_main_page");
    }));
    ASSERT_TRUE(road.tap(QStringLiteral("/connection_sync_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("connection_sync_page")));
    auto* page = qobject_cast<ConnectionSyncPage*>(sheetPageOnTop());
    ASSERT_NE(page, nullptr) << "the sheet shows " << (sheetPageOnTop() ? qPrintable(sheetPageOnTop()->objectName()) : "nothing");
    EXPECT_EQ(page->rowKeys(), expectedRows);
    // Let the sheet finish rising before the picture.
    waitUntil([] { return false; }, 600);
    road.shoot(shot + QStringLiteral("_connections"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInputOf(page));

    // The fiat API's modes in their picker, the current one apart; closed without a choice.
    ASSERT_TRUE(road.tap(QStringLiteral("fiat_api")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("fiat_api_picker")));
    road.shoot(shot + QStringLiteral("_fiat_api_picker"));
    ASSERT_TRUE(road.tap(QStringLiteral("picker_wrapper_close_button_key")));
    ASSERT_TRUE(waitUntil([&] { return road.find(QStringLiteral("fiat_api_picker")) == nullptr; }));
    // Where the mempool fee service is offered, switching it off asks first; "Cancel" keeps it.
    if (ownRows.contains(QStringLiteral("enable_mempool_api"))) {
        ASSERT_TRUE(road.tabTo(QStringLiteral("enable_mempool_api")));
        road.press(Qt::Key_Space);
        ASSERT_TRUE(road.waitFor(QStringLiteral("mempool_off_alert")));
        road.shoot(shot + QStringLiteral("_mempool_warning"));
        ASSERT_TRUE(road.tap(QStringLiteral("mempool_cancel_button")));
        ASSERT_TRUE(waitUntil([&] { return road.find(QStringLiteral("mempool_off_alert")) == nullptr; }));
    }
    ASSERT_TRUE(road.tabTo(QStringLiteral("domain_lookups")));
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitFor(QStringLiteral("domain_lookups_page")));
    auto* lookups = qobject_cast<DomainLookupsPage*>(sheetPageOnTop());
    ASSERT_NE(lookups, nullptr);
    EXPECT_EQ(lookups->cells().size(), 15);
    waitUntil([] { return false; }, 400);
    road.shoot(shot + QStringLiteral("_lookups"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInputOf(lookups));
    ASSERT_TRUE(road.tabTo(QStringLiteral("settings_switcher_cell_switch")));

    QPointer<newui::ModalSheet> sheet = newui::ModalSheet::of(lookups);
    ASSERT_TRUE(sheet);
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
}

} // namespace qv::test
