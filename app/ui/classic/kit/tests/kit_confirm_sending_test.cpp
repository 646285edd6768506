#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/kit/ui_utils.h"

#include "l10n_pseudo_table.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

ConfirmSendingOutput output(const QString& address, const QString& name = {}, const QString& amount = "0.1") {
    ConfirmSendingOutput o;
    o.address = address;
    o.recipientName = name;
    o.cryptoAmount = amount;
    return o;
}

ConfirmSendingOptions baseOptions(QList<ConfirmSendingOutput> outputs) {
    ConfirmSendingOptions o;
    o.titleText = QStringLiteral("Confirm transaction");
    o.key = QStringLiteral("confirm_sending_bottom_sheet_key");
    o.currencyTitle = QStringLiteral("BTC");
    o.amount = QStringLiteral("Amount:");
    o.amountValue = QStringLiteral("0.3 BTC");
    o.fee = QStringLiteral("Fee:");
    o.feeValue = QStringLiteral("0.0001 BTC");
    o.outputs = std::move(outputs);
    o.walletType = WalletType::bitcoin;
    return o;
}

QString titleOf(const QWidget& sheet, int index) {
    auto* tile = sheet.findChild<QWidget*>(QStringLiteral("recipient_tile_%1").arg(index));
    if (!tile)
        return QStringLiteral("<none>");
    return tile->findChild<QLabel*>(QStringLiteral("tile_title"))->text();
}

TEST(KitConfirmSendingTest, ManyOutputsAreCompactAndScrollFromFour) {
    const struct {
        int count;
        bool scrolls;
    } cases[] = {{3, false}, {4, true}};
    for (const auto& c : cases) {
        QList<ConfirmSendingOutput> outputs;
        for (int i = 0; i < c.count; ++i)
            outputs << output(QStringLiteral("bc1qexampleaddress%1").arg(i),
                              i == 1 ? QStringLiteral("Alice") : QString());
        ConfirmSendingBottomSheet sheet(baseOptions(outputs));
        EXPECT_EQ(sheet.objectName(), QStringLiteral("confirm_sending_bottom_sheet_key"));
        EXPECT_EQ(titleOf(sheet, 1), QStringLiteral("1/%1 - Address").arg(c.count));
        EXPECT_EQ(titleOf(sheet, 2), QStringLiteral("2/%1 - Alice").arg(c.count));
        EXPECT_EQ(titleOf(sheet, c.count), QStringLiteral("%1/%1 - Address").arg(c.count));
        auto* scroll = sheet.findChild<QScrollArea*>(QStringLiteral("confirm_sending_scroll"));
        EXPECT_EQ(scroll != nullptr, c.scrolls) << c.count;
        if (scroll) {
            EXPECT_EQ(scroll->height(), 380);
            EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            EXPECT_EQ(scroll->widget()->layout()->contentsMargins().right(), 16);
        }
    }
}

TEST(KitConfirmSendingTest, LightningInvoiceHidesOnlyItsOwnAddress) {
    for (const char* invoice : {"lnbc10u1pexample", "LIGHTNING:LNBC10U1PEXAMPLE", "lntb1500n1pabc"}) {
        EXPECT_TRUE(ConfirmSendingBottomSheet::isLightningInvoice(QString::fromLatin1(invoice))) << invoice;
        ConfirmSendingBottomSheet sheet(
            baseOptions({output(QString::fromLatin1(invoice)),
                         output(QStringLiteral("bc1qother"), QStringLiteral("Bob"))}));
        EXPECT_EQ(titleOf(sheet, 1), QStringLiteral("<none>")) << invoice;
        EXPECT_EQ(titleOf(sheet, 2), QStringLiteral("2/2 - Bob")) << invoice;
    }
    EXPECT_FALSE(ConfirmSendingBottomSheet::isLightningInvoice(QStringLiteral("bc1qlnbc")));
}

TEST(KitConfirmSendingTest, SingleOutputTiles) {
    const struct {
        QString name;
        bool openCryptoPay;
        QString title;
        QString value;
    } cases[] = {
        {QString(), false, QStringLiteral("Address"), QStringLiteral("1234.5 BTC")},
        {QStringLiteral("Alice"), false, QStringLiteral("Contact"), QStringLiteral("Alice")},
        {QStringLiteral("Alice"), true, QStringLiteral("Open CryptoPay"), QStringLiteral("Alice")},
    };
    for (const auto& c : cases) {
        auto options = baseOptions({output(QStringLiteral("bc1qsingle"), c.name, QStringLiteral("1.234,5"))});
        options.isOpenCryptoPay = c.openCryptoPay;
        ConfirmSendingBottomSheet sheet(options);
        auto* tile = sheet.findChild<QWidget*>(QStringLiteral("recipient_tile_1"));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("tile_title"))->text(), c.title);
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("tile_value"))->text(), c.value);
    }
}

TEST(KitConfirmSendingTest, PaymentIdNeedsValueAndPurchase) {
    auto options = baseOptions({output(QStringLiteral("bc1q"))});
    options.paymentId = QStringLiteral("Payment ID: ");
    ConfirmSendingBottomSheet without(options);
    EXPECT_EQ(without.findChild<QWidget*>(QStringLiteral("payment_id_tile")), nullptr);
    options.paymentIdValue = QStringLiteral("order-7");
    options.hasExpirationTime = true;
    options.remainingTimeText = [] { return QStringLiteral("04:59"); };
    ConfirmSendingBottomSheet with(options);
    auto* tile = with.findChild<QWidget*>(QStringLiteral("payment_id_tile"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("payment_id_value"))->text(),
              QStringLiteral("order-7"));
    EXPECT_TRUE(
        tile->findChild<QLabel*>(QStringLiteral("tile_subvalue"))->text().endsWith(QStringLiteral("04:59")));
}

TEST(KitConfirmSendingTest, DisabledSlideCannotComplete) {
    int sent = 0;
    auto options = baseOptions({output(QStringLiteral("bc1q"))});
    options.isSlideActionEnabled = false;
    options.onSlideActionComplete = [&sent] { ++sent; };
    ConfirmSendingBottomSheet sheet(options);
    sheet.resize(400, 700);
    sheet.show();
    auto* slide = sheet.findChild<StandardSlideButton*>();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->text(), QStringLiteral("Swipe to send"));
    slide->dragBy(1000);
    slide->endDrag();
    EXPECT_EQ(sent, 0);
}

// Without a text of its own the slide reads the table's, in the language the sheet opens in; a caller's
// text stays as given.
TEST(KitConfirmSendingTest, TheSlideTextComesFromTheTableUnlessGiven) {
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    for (const QString& given : {QString(), QStringLiteral("Swipe to pay")}) {
        auto options = baseOptions({output(QStringLiteral("bc1q"))});
        options.slideActionButtonText = given;
        ConfirmSendingBottomSheet sheet(options);
        auto* slide = sheet.findChild<StandardSlideButton*>();
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->text(), given.isEmpty() ? l10n::pseudoTable().swipe_to_send() : given);
    }
    l10n::TextTable::setCurrent(S::base());
}

TEST(KitSegmentedAddressTest, Groups) {
    const struct {
        QString address;
        WalletType type;
        QStringList groups;
    } cases[] = {
        {QStringLiteral("bitcoincash:qpm2qsznhk"),
         WalletType::bitcoinCash,
         {QStringLiteral("qpm2"), QStringLiteral("qszn"), QStringLiteral("hk")}},
        {QStringLiteral("44AFFq5kSiGB"),
         WalletType::monero,
         {QStringLiteral("44AFFq"), QStringLiteral("5kSiGB")}},
        {QStringLiteral("ltcmweb1qqabc"),
         WalletType::litecoin,
         {QStringLiteral("ltcmweb"), QStringLiteral("1qqa"), QStringLiteral("bc")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentedAddressGroups(c.address, c.type), c.groups) << c.address.toStdString();
    std::unique_ptr<QLabel> plain(buildSegmentedAddress(QStringLiteral("alice@example.com")));
    EXPECT_EQ(plain->text(), QStringLiteral("alice@example.com"));
    std::unique_ptr<QLabel> segmented(buildSegmentedAddress(QStringLiteral("bitcoincash:qpm2qszn")));
    EXPECT_EQ(segmented->accessibleName(), QStringLiteral("qpm2qszn"));
}

} // namespace
} // namespace qv::kit

namespace qv::kit {
namespace {

TEST(KitSegmentedAddressTest, TruncatedForm) {
    using Runs = QList<AddressRun>;
    const struct {
        QString address;
        WalletType type;
        Runs runs;
    } cases[] = {
        // Exactly two groups of 4: shown whole.
        {QStringLiteral("abcd1234"), WalletType::bitcoin, Runs{{"abcd ", false}, {"1234 ", true}}},
        {QStringLiteral("bc1qxy2kgdygjrsqtzq2"), WalletType::bitcoin,
         Runs{{"bc1q ", false}, {"xy2k ", true}, {"... ", true}, {"tzq2", false}}},
        {QStringLiteral("44AFFq5kSiGBoZ4NMDwYtN"), WalletType::monero,
         Runs{{"44AFFq ", false}, {"5kSiGB ", true}, {"... ", true}, {"MDwYtN", false}}},
        {QStringLiteral("ltcmweb1qq0abcdefgh"), WalletType::litecoin,
         Runs{{"ltcmweb ", false}, {"1qq0 ", true}, {"... ", true}, {"efgh", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentedAddressRuns(c.address, c.type, true), c.runs) << c.address.toStdString();
}

} // namespace
} // namespace qv::kit
