#pragma once
// What the coin roads do on the newer interface's home, receive and send pages: the address the receive
// page asks to be paid at, a payment confirmed on the open send page as a user confirms it, and the
// home's short history list read. Links: qv_app_road, qv_ui_new_home_assets_history, qv_ui_new_send.

#include "ui/classic/kit/qr_image.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/send/new_send_page.h"

#include "animations_settled.h"
#include "app_road.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace qv::test {

// A sheet of that name is shown and has finished rising, and Tab reaches every input it shows, in order
// (the rule of every page).
inline ::testing::AssertionResult sheetShows(const AppRoad& road, const QString& name) {
    if (auto result = road.waitFor(name); !result)
        return result;
    if (auto still = waitForAnimationsToEnd(); !still)
        return still << " over " << name.toStdString();
    return road.tabReachesEveryInputOf(road.find(name));
}

// The home's Receive opens the receive page in a sheet: the address its code asks to be paid at, from a
// payment URI of that scheme ("monero:"); empty when the page or its code does not show. A picture
// `shot` of the window, and of the sheet's own window when it has one.
inline QString receiveAddressShown(const AppRoad& road, const QString& scheme, const QString& shot) {
    if (!road.tap(newui::CoinActionRow::receiveKey()) || !road.waitFor(QStringLiteral("new_receive_page")))
        return {};
    if (auto still = waitForAnimationsToEnd(); !still) {
        ADD_FAILURE() << still.message();
        return {};
    }
    auto* receive = road.find<newui::NewReceivePage>(QStringLiteral("new_receive_page"));
    if (!receive ||
        !waitUntil([&] { return receive->qrCode() && receive->qrCode()->data().startsWith(scheme); }))
        return {};
    road.shoot(shot);
    if (const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
        !folder.isEmpty() && receive->window() != road.window()) {
        EXPECT_TRUE(
            receive->window()->grab().save(QDir(folder).filePath(shot + QStringLiteral("_sheet.png"))));
    }
    return receive->qrCode()->data().mid(scheme.size()).section(QLatin1Char('?'), 0, 0);
}

// On the open send page: the recipient and amount typed, Continue, the PIN when asked, the confirmation's
// swipe and the committed screen's Done; a picture of the page, the confirmation and the committed screen
// named after `shot`.
inline void confirmOnSendPage(const AppRoad& road, const QPointer<newui::NewSendPage>& send,
                              const QString& to, const QString& amount, const QString& pin,
                              const QString& shot) {
    ASSERT_FALSE(send.isNull());
    send->addressController(0)->setText(to);
    send->amountController(0)->setText(amount);
    road.shoot(shot + QStringLiteral("_send"));
    // The fee the payment is to cost, under the advanced settings: an estimate, or that there is none.
    if (auto* advanced =
            send->findChild<newui::AnimatedDropdown*>(QStringLiteral("new_send_page_advanced"))) {
        if (!advanced->isExpanded())
            advanced->toggle();
        if (QWidget* fee = send->findChild<QWidget*>(QStringLiteral("new_send_page_fees_row"))) {
            // The section opens as an animation; the picture waits for its end.
            ASSERT_TRUE(waitUntil([&] {
                const auto animations = advanced->findChildren<QVariantAnimation*>();
                return fee->isVisible() && std::none_of(animations.begin(), animations.end(), [](auto* a) {
                           return a->state() == QAbstractAnimation::Running;
                       });
            }));
            if (auto* value = fee->findChild<QLabel*>(QStringLiteral("list_item_trailing_text")))
                std::printf("road: the fee row reads \"%s\"\n", qPrintable(value->text()));
            road.shoot(shot + QStringLiteral("_fee"));
        }
    }
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_page_continue")));
    // The PIN is asked unless it was typed within its time-out.
    ASSERT_TRUE(waitUntil([&] {
        return road.find(QStringLiteral("auth_page")) || road.find(QStringLiteral("send_confirm_sheet"));
    }));
    if (road.find(QStringLiteral("auth_page"))) {
        std::printf("road: the PIN was asked before the confirmation\n");
        // The PIN page is what the screen shows, over the send sheet: its keys are where they are drawn.
        QWidget* key = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (key = road.find(QStringLiteral("pin_code_button_1_key"))) != nullptr; }));
        ASSERT_TRUE(waitForAnimationsToEnd());
        const QWidget* atKey = QApplication::widgetAt(key->mapToGlobal(key->rect().center()));
        ASSERT_TRUE(atKey && (atKey == key || key->isAncestorOf(atKey)))
            << "the screen shows " << (atKey ? atKey->metaObject()->className() : "nothing") << " "
            << (atKey ? atKey->objectName().toStdString() : std::string()) << " over the PIN page's key";
        road.shoot(shot + QStringLiteral("_pin"));
        ASSERT_TRUE(road.enterPin(pin));
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("send_confirm_sheet"), 60000));
    // The sheet shows its swiper once the transaction is made and its fee known.
    newui::ConfirmSwiper* swiper = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            QWidget* sheet = road.find(QStringLiteral("send_confirm_sheet"));
            swiper = sheet ? sheet->findChild<newui::ConfirmSwiper*>() : nullptr;
            return swiper && swiper->isVisible();
        },
        60000));
    ASSERT_TRUE(waitForAnimationsToEnd());
    road.shoot(shot + QStringLiteral("_confirm"));
    ASSERT_NE(swiper, nullptr);
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    ASSERT_TRUE(road.waitFor(QStringLiteral("transaction_committed_done"), 60000));
    road.shoot(shot + QStringLiteral("_committed"));
    ASSERT_TRUE(road.tap(QStringLiteral("transaction_committed_done")));
    ASSERT_TRUE(waitUntil([&] { return send.isNull() || !send->isVisible(); }));
}

// The rows of the home's short history list; -1 when it is not shown.
inline int historyRows(const AppRoad& road) {
    auto* list = road.find<newui::HistoryListView>(QStringLiteral("history_short_list"));
    return list ? list->model()->rowCount() : -1;
}

// The texts of the short list's rows, newest first, for checks and failure messages.
inline QStringList historyTexts(const AppRoad& road) {
    QStringList texts;
    auto* list = road.find<newui::HistoryListView>(QStringLiteral("history_short_list"));
    if (!list)
        return texts;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        texts << list->model()->index(i, 0).data().toString();
    return texts;
}

} // namespace qv::test
