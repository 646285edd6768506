#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/transaction_sent_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

TransactionSentContent content(const QString& orderId, int* closed) {
    TransactionSentContent c;
    c.titleText = QStringLiteral("Transaction sent!");
    c.amountLabel = QStringLiteral("Amount:");
    c.amountText = QStringLiteral("0.01 BTC");
    c.fiatAmountText = QStringLiteral("650.00 USD");
    c.feeLabel = QStringLiteral("Fee:");
    c.feeText = QStringLiteral("0.0001 BTC");
    c.cardName = QStringLiteral("Book store");
    c.cardFiatAmount = QStringLiteral("50 USD");
    c.quantityText = QStringLiteral("QTY: 2");
    c.orderId = orderId;
    c.onClose = [closed] { ++*closed; };
    return c;
}

QString tileText(const QWidget& sheet, const char* tile, const char* label) {
    return sheet.findChild<QWidget*>(QString::fromLatin1(tile))
        ->findChild<QLabel*>(QString::fromLatin1(label))
        ->text();
}

TEST(KitTransactionSentTest, TilesCopyAndClose) {
    for (const QString& orderId : {QStringLiteral("ord-42"), QString()}) {
        int closed = 0;
        QovaPayTransactionSentBottomSheet sheet(content(orderId, &closed));
        EXPECT_EQ(tileText(sheet, "amount_tile", "tile_value"), QStringLiteral("0.01 BTC"));
        EXPECT_EQ(tileText(sheet, "fee_tile", "tile_title"), QStringLiteral("Fee:"));
        EXPECT_EQ(tileText(sheet, "card_tile", "tile_subvalue"), QStringLiteral("QTY: 2"));
        EXPECT_EQ(tileText(sheet, "order_id_tile", "tile_title"), QStringLiteral("Order ID: \n") + orderId);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        sheet.findChild<QToolButton*>(QStringLiteral("order_id_copy_button"))->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), orderId);
        sheet.findChild<PrimaryButton*>(QStringLiteral("transaction_sent_close_button"))->click();
        EXPECT_EQ(closed, 1);
    }
}

} // namespace
} // namespace qv::kit
