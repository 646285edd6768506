// The connection, signing, message and go-back sheets: what each shows of its inputs (the dapp and its
// verification, the scam warning, the wallet and its shortened address, the permissions asked for, the
// message and its rows) and the answer each control gives.

#include "ui/new/wallet_connect/wc_cards.h"
#include "ui/new/wallet_connect/wc_request_sheets.h"

#include "wc_sheets_test_support.h"

#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QTextEdit>

namespace qv::test {
namespace {

using newui::WCConnectionRequestSheet;
using newui::WCSigningRequestSheet;

const QString kAddress = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");

wc_sheet::SigningRequest signing() {
    wc_sheet::SigningRequest request;
    request.title = QStringLiteral("Signing request");
    request.swipeText = QStringLiteral("Swipe to sign");
    request.dappName = QStringLiteral("Harbor Swap");
    request.method = QStringLiteral("personal_sign");
    request.message = QStringLiteral("Sign in to Harbor Swap");
    request.walletName = QStringLiteral("Main");
    request.address = kAddress;
    return request;
}

wc_sheet::ConnectionRequest connection() {
    wc_sheet::ConnectionRequest request;
    request.proposer = {QStringLiteral("Harbor Swap"), QStringLiteral("https://harbor.example"), {}};
    return request;
}

QString labelText(const QWidget* in, const QString& name) {
    const auto* label = in->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

QColor labelColor(const QWidget* in, const QString& name) {
    const auto* label = in->findChild<QLabel*>(name);
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

bool barShown(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
    }
    return false;
}

// The names of the body's cards from the top.
QStringList cardOrder(const newui::WCRequestSheetFrame& sheet) {
    QStringList names;
    QLayout* body = sheet.findChild<QWidget*>(QStringLiteral("wc_sheet_body_content"))->layout();
    for (int i = 0; i < body->count(); ++i) {
        if (QWidget* w = body->itemAt(i)->widget(); w && !w->isHidden())
            names << w->objectName();
    }
    return names;
}

TEST_F(WCSheetsTest, AddressesAreShortenedOnlyPastFourteenCharacters) {
    const struct {
        QString address;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("0x1234567890ab"), QStringLiteral("0x1234567890ab")},
        {QStringLiteral("0x1234567890abc"), QStringLiteral("0x1234...7890abc")},
        {kAddress, QStringLiteral("0x5290...4169EE7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(newui::shortenWCAddress(c.address), c.shown);
    }
    EXPECT_EQ(newui::shortenWCAddress(kAddress).size(), 16);
}

TEST_F(WCSheetsTest, VerificationShowsAsABadgeOrAsTheScamBannerUnderTheDapp) {
    const QColor green(0x12, 0xA4, 0x39);
    const QColor amber(0xFF, 0xB8, 0x4E);
    const struct {
        const char* what;
        std::optional<WCVerifyContext> context;
        QString badge; // empty: none
        QColor color;
        bool banner;
    } cases[] = {
        {"absent", std::nullopt, QString(), QColor(), false},
        {"valid", WCVerifyContext{WCVerifyValidation::VALID}, QStringLiteral("Verified"), green, false},
        {"invalid", WCVerifyContext{WCVerifyValidation::INVALID}, QStringLiteral("Not Verified"), amber,
         false},
        {"unknown", WCVerifyContext{WCVerifyValidation::UNKNOWN}, QStringLiteral("Not Verified"), amber,
         false},
        {"scam", WCVerifyContext{WCVerifyValidation::SCAM}, QString(), QColor(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wc_sheet::ConnectionRequest connect = connection();
        connect.verifyContext = c.context;
        wc_sheet::SigningRequest sign = signing();
        sign.verifyContext = c.context;
        WCConnectionRequestSheet connectSheet(connect, *keys, *appStore, {});
        WCSigningRequestSheet signSheet(sign, {});
        for (const newui::WCRequestSheetFrame* sheet :
             {static_cast<const newui::WCRequestSheetFrame*>(&connectSheet),
              static_cast<const newui::WCRequestSheetFrame*>(&signSheet)}) {
            SCOPED_TRACE(sheet->objectName().toStdString());
            EXPECT_EQ(labelText(sheet, QStringLiteral("wc_verify_badge_text")), c.badge);
            if (!c.badge.isEmpty()) {
                EXPECT_EQ(labelColor(sheet, QStringLiteral("wc_verify_badge_text")), c.color);
            }
            const QStringList order = cardOrder(*sheet);
            ASSERT_FALSE(order.isEmpty());
            EXPECT_EQ(order.first(), QStringLiteral("wc_dapp_card"));
            EXPECT_EQ(order.size() > 1 && order[1] == QStringLiteral("wc_scam_banner"), c.banner)
                << order.join(",").toStdString();
            if (c.banner) {
                EXPECT_EQ(labelText(sheet, QStringLiteral("wc_scam_banner_title")),
                          QStringLiteral("WARNING!"));
                EXPECT_EQ(labelText(sheet, QStringLiteral("wc_scam_banner_message")),
                          QStringLiteral(
                              "This request appears to be from a known scam. Please proceed with caution."));
            }
        }
    }
}

TEST_F(WCSheetsTest, TheConnectionSheetShowsTheDappTheCurrentWalletAndThePermissionsAskedFor) {
    // No wallet open: an empty name and address that cannot be tapped; only the balance row without
    // namespaces; the WalletConnect icon for a dapp without icons.
    {
        WCConnectionRequestSheet sheet(connection(), *keys, *appStore, {});
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_sheet_title")), QStringLiteral("Connect request"));
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_dapp_action")),
                  QStringLiteral("Harbor Swap would like to connect"));
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_dapp_subtitle")),
                  QStringLiteral("https://harbor.example"));
        EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("wc_dapp_icon_fallback")), nullptr);
        auto* name = sheet.findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_name"));
        auto* address = sheet.findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"));
        ASSERT_TRUE(name && address);
        EXPECT_EQ(labelText(name, QStringLiteral("wallet_detail_label")), QStringLiteral("Wallet"));
        EXPECT_EQ(name->shownValue(), QString());
        EXPECT_EQ(labelText(address, QStringLiteral("wallet_detail_label")), QStringLiteral("Address"));
        EXPECT_EQ(address->shownValue(), QString());
        EXPECT_FALSE(address->isTappable());
        const QList<QLabel*> rows = sheet.findChildren<QLabel*>(QStringLiteral("wc_permission_label"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->text(), QStringLiteral("View your wallet balance and activity"));
    }
    // A wallet open with no key for its chain: its name, still no address.
    openWallet(QStringLiteral("Savings"));
    {
        WCConnectionRequestSheet sheet(connection(), *keys, *appStore, {});
        EXPECT_EQ(sheet.findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_name"))->shownValue(),
                  QStringLiteral("Savings"));
        EXPECT_FALSE(
            sheet.findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"))->isTappable());
    }
    // With keys: the first key's address, shortened, copied whole on a tap; the rows of the namespaces;
    // the dapp's first icon.
    keys->keys = {keyAt(kAddress), keyAt(QStringLiteral("0x0000000000000000000000000000000000000001"))};
    wc_sheet::ConnectionRequest request = connection();
    request.proposer.icons = {QStringLiteral("https://harbor.example/icon.png"),
                              QStringLiteral("https://harbor.example/other.png")};
    WCNamespace eip155;
    eip155.methods = {QStringLiteral("eth_sendTransaction"), QStringLiteral("personal_sign")};
    eip155.events = {QStringLiteral("chainChanged")};
    request.approvableNamespaces = WCNamespaces{{QStringLiteral("eip155"), eip155}};
    auto* sheet = new WCConnectionRequestSheet(request, *keys, *appStore, {}, nullptr, &window);
    window.setLayout(new QVBoxLayout);
    window.layout()->addWidget(sheet);
    sheet->show();
    auto* address = sheet->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"));
    ASSERT_TRUE(waitUntil([&] { return address->isVisible() && address->width() > 0; }));
    EXPECT_EQ(address->shownValue(), QStringLiteral("0x5290...4169EE7"));
    ASSERT_TRUE(address->isTappable());
    QTest::mouseClick(address, Qt::LeftButton, {}, address->rect().center());
    EXPECT_EQ(QApplication::clipboard()->text(), kAddress);
    EXPECT_TRUE(waitUntil([] { return barShown(QStringLiteral("Copied to Clipboard")); }));
    QStringList rows;
    for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("wc_permission_label")))
        rows << label->text();
    EXPECT_EQ(rows, QStringList({"View your wallet balance and activity", "Request approval for transactions",
                                 "Sign messages and typed data"}));
    auto* icon = sheet->findChild<kit::QovaImageWidget*>(QStringLiteral("wc_dapp_icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->imagePath(), QStringLiteral("https://harbor.example/icon.png"));
    // It cannot load here (no loader): the WalletConnect icon takes its place.
    EXPECT_TRUE(waitUntil([&] { return icon->state() == kit::QovaImageWidget::State::error; }));
    EXPECT_NE(icon->findChild<QWidget*>(QStringLiteral("wc_dapp_icon_fallback")), nullptr);
}

TEST_F(WCSheetsTest, TheSigningSheetShowsItsInputsAndTheSignAllButtonOnlyForSeveralMessages) {
    wc_sheet::SigningRequest request = signing();
    request.rows = {{QStringLiteral("Method"), QStringLiteral("personal_sign")},
                    {QStringLiteral("Chain ID"), QStringLiteral("eip155:1")}};
    {
        WCSigningRequestSheet sheet(request, {});
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_sheet_title")), QStringLiteral("Signing request"));
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_dapp_action")),
                  QStringLiteral("Harbor Swap would like to sign"));
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_dapp_subtitle")), QStringLiteral("personal_sign"));
        EXPECT_EQ(cardOrder(sheet), QStringList({"wc_dapp_card", "wc_wallet_card", "wc_message_card"}));
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_message_heading")), QStringLiteral("Message to sign"));
        auto* text = sheet.findChild<QTextEdit*>(QStringLiteral("wc_message_text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Sign in to Harbor Swap"));
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QStringList rows;
        for (QWidget* row : sheet.findChildren<QWidget*>(QStringLiteral("wc_message_row")))
            rows << labelText(row, QStringLiteral("wc_message_row_label")) + QLatin1Char('=') +
                        labelText(row, QStringLiteral("wc_message_row_value"));
        EXPECT_EQ(rows, QStringList({"Method=personal_sign", "Chain ID=eip155:1"}));
        EXPECT_EQ(
            sheet.findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"))->shownValue(),
            QStringLiteral("0x5290...4169EE7"));
    }
    // A blank subtitle and an empty message without rows: the heading alone.
    request.method = QStringLiteral("  ");
    request.message.clear();
    request.rows.clear();
    {
        WCSigningRequestSheet sheet(request, {});
        EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("wc_dapp_subtitle")), nullptr);
        EXPECT_EQ(sheet.findChild<QTextEdit*>(QStringLiteral("wc_message_text")), nullptr);
        EXPECT_TRUE(sheet.findChildren<QWidget*>(QStringLiteral("wc_message_row")).isEmpty());
        EXPECT_EQ(labelText(&sheet, QStringLiteral("wc_message_heading")), QStringLiteral("Message to sign"));
    }
    const struct {
        std::optional<int> count;
        QString button; // empty: none
    } cases[] = {{std::nullopt, {}},
                 {0, {}},
                 {1, {}},
                 {2, QStringLiteral("Sign all 2 messages")},
                 {12, QStringLiteral("Sign all 12 messages")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.value_or(-1));
        request.requestCount = c.count;
        WCSigningRequestSheet sheet(request, {});
        EXPECT_EQ(sheet.signAllButton() ? sheet.signAllButton()->text() : QString(), c.button);
    }
}

TEST_F(WCSheetsTest, TheDappCardsActionLineFollowsItsAction) {
    const struct {
        newui::WCDappCardAction action;
        QString line;
    } cases[] = {{newui::WCDappCardAction::connect, QStringLiteral("Harbor Swap would like to connect")},
                 {newui::WCDappCardAction::sign, QStringLiteral("Harbor Swap would like to sign")},
                 {newui::WCDappCardAction::connected, QStringLiteral("Connected to Harbor Swap")}};
    for (const auto& c : cases) {
        newui::WCDappCard card(QStringLiteral("Harbor Swap"), std::nullopt, QString(), c.action,
                               std::nullopt);
        EXPECT_EQ(labelText(&card, QStringLiteral("wc_dapp_action")), c.line);
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("wc_verify_badge")), nullptr);
    }
    newui::WCPermissionsCard none({});
    EXPECT_TRUE(none.isHidden());
    EXPECT_TRUE(none.findChildren<QWidget*>(QStringLiteral("wc_permission_row")).isEmpty());
}

TEST_F(WCSheetsTest, TheMessageAndGoBackSheetsShowTheirTexts) {
    std::optional<WCSheetAnswer> closedWith;
    newui::BottomSheetMessageDisplayWidget message(QStringLiteral("Pairing failed: expired"), true,
                                                   [&](WCSheetAnswer a) { closedWith = a; });
    EXPECT_EQ(labelText(&message, QStringLiteral("wc_message_sheet_heading")), QStringLiteral("Error"));
    EXPECT_EQ(labelText(&message, QStringLiteral("wc_message_sheet_text")),
              QStringLiteral("Pairing failed: expired"));
    message.closeButton()->click();
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_EQ(*closedWith, std::nullopt);

    newui::GoBackModalWidget success(true, QStringLiteral("Success"), std::nullopt);
    EXPECT_EQ(success.height(), newui::GoBackModalWidget::kHeight);
    EXPECT_EQ(labelText(&success, QStringLiteral("wc_go_back_title")), QStringLiteral("Success"));
    EXPECT_EQ(labelText(&success, QStringLiteral("wc_go_back_message")),
              QStringLiteral("You can go back to your dApp now"));
    EXPECT_NE(success.findChild<QWidget*>(QStringLiteral("wc_go_back_success_icon")), nullptr);
    newui::GoBackModalWidget connected(true, QStringLiteral("Success"), QString());
    EXPECT_EQ(labelText(&connected, QStringLiteral("wc_go_back_message")),
              QStringLiteral("You can go back to your dApp now"));
    newui::GoBackModalWidget failure(false, QStringLiteral("Error"), QStringLiteral("User rejected."));
    EXPECT_EQ(labelText(&failure, QStringLiteral("wc_go_back_message")), QStringLiteral("User rejected."));
    EXPECT_NE(failure.findChild<QWidget*>(QStringLiteral("wc_go_back_error_icon")), nullptr);
}

} // namespace
} // namespace qv::test
