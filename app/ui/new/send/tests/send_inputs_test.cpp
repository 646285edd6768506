// The send page's input parts as the user meets them: what the amount field, fiat bar, memo, address
// overlay and syncing pill show and what their taps and pastes do; and a picture of each in both themes
// (written into the folder that SHOTS_DIR names) whose parts all lie inside the frame.
#include "ui/new/send/send_inputs.h"
#include "ui/new/send/symbol_icons.h"

#include "core/amount_text.h"
#include "core/crypto_currency.h"
#include "forms/amount_validator.h"
#include "l10n/texts.h"
#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "send_parts_test.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class SendInputsTest : public SendPartsTest {
protected:
    void SetUp() override {
        SendPartsTest::SetUp();
        QApplication::clipboard()->clear();
    }

    template <class W> W* child(QWidget& in, const QString& name) { return in.findChild<W*>(name); }
    QString text(QWidget& in, const QString& name) {
        QLabel* label = child<QLabel>(in, name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
};

TEST_F(SendInputsTest, MaxAmountShowsEightSignificantDigitsWithoutTrailingZeros) {
    const struct {
        const char* balance;
        const char* shown;
    } cases[] = {
        {"0.1234", "0.1234"},
        {"150", "150"},
        {"1.2345678912", "1.2345679"},
        {"0", "0"},
        {"99.999999999", "100"},
        {"0.00001", "0.00001"},
        {"abc", "abc"},
        {"", ""},
        {"120000000", "120000000"},
        // Past the 17 digits a double keeps: 2^256 - 1 wei as the send page's balance text shows it,
        // 2^53 + 1, and a balance rounded up at its eighth digit.
        {"115792089237316195423570985008687907853269984665640564039457.58400791",
         "115792089237316195423570985008687907853269984665640564039458"},
        {"9007199254740993", "9007199254740993"},
        {"12345678.999999999999", "12345679"},
        {"0.000000012345678951", "0.000000012345679"},
        {"-1.5", "-1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMaxAmount(QString::fromLatin1(c.balance)), QString::fromLatin1(c.shown)) << c.balance;
}

TEST_F(SendInputsTest, FiatBarShowsTheOtherUnitAndMaxOnlyWithAnAmount) {
    const QString unknown = unknownValueText();
    const struct {
        bool fiatEntry;
        bool priceKnown;
        const char* crypto;
        const char* fiat;
        QString shown;
    } cases[] = {
        {true, true, "", "12.50", QStringLiteral("0 BTC")},
        {true, true, "0.123456789123", "12.50", QStringLiteral("0.12345678 BTC")}, // cut, not rounded
        {false, true, "0.5", "", QStringLiteral("0 USD")},
        {false, true, "0.5", "31,250.00", QStringLiteral("31,250.00 USD")},
        // Without a price the other unit's amount is unknown, whatever is typed: never 0.
        {false, false, "0.5", "", unknown + QStringLiteral(" USD")},
        {false, false, "", "", unknown + QStringLiteral(" USD")},
        {true, false, "", "12.50", unknown + QStringLiteral(" BTC")},
    };
    for (const auto& c : cases) {
        FiatAmountBarArgs args;
        args.isFiatEntry = c.fiatEntry;
        args.priceKnown = c.priceKnown;
        args.cryptoAmount = QString::fromLatin1(c.crypto);
        args.fiatAmount = QString::fromLatin1(c.fiat);
        args.cryptoSymbol = QStringLiteral("BTC");
        args.fiatSymbol = QStringLiteral("USD");
        FiatAmountBar bar(args);
        EXPECT_EQ(text(bar, QStringLiteral("fiat_amount_bar_other_text")), c.shown);
        EXPECT_EQ(child<QWidget>(bar, QStringLiteral("fiat_amount_bar_max")), nullptr) << "no Max amount";
    }

    int switches = 0, maxes = 0;
    FiatAmountBarArgs args;
    args.onSwitch = [&] { ++switches; };
    args.onMax = [&] { ++maxes; };
    args.cryptoSymbol = QStringLiteral("BTC");
    args.fiatSymbol = QStringLiteral("USD");
    args.maxAmount = QString();
    {
        FiatAmountBar bar(args);
        EXPECT_EQ(child<QWidget>(bar, QStringLiteral("fiat_amount_bar_max")), nullptr)
            << "an empty Max amount";
        EXPECT_EQ(child<QWidget>(bar, QStringLiteral("fiat_amount_bar_max_label")), nullptr);
    }
    args.maxAmount = QStringLiteral("150");
    FiatAmountBar bar(args);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(text(bar, QStringLiteral("fiat_amount_bar_max_text")), QStringLiteral("150"));
    EXPECT_EQ(text(bar, QStringLiteral("fiat_amount_bar_max_label")), QStringLiteral("Max."));
    // A language whose word already ends in a full stop gets no second one.
    for (const char* code : {"ru", "pt_BR"}) {
        const S* table = S::forCode(QString::fromLatin1(code));
        ASSERT_TRUE(table) << code;
        l10n::TextTable::setCurrent(*table);
        FiatAmountBar translated(args);
        const QString shown = text(translated, QStringLiteral("fiat_amount_bar_max_label"));
        l10n::TextTable::setCurrent(S::base());
        EXPECT_EQ(shown, table->max()) << code;
        EXPECT_FALSE(shown.endsWith(QStringLiteral(".."))) << code;
    }
    auto* pill = child<QWidget>(bar, QStringLiteral("fiat_amount_bar_max"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("Max"));
    EXPECT_EQ(pill->accessibleDescription(), QStringLiteral("150"));
    QTest::mouseClick(pill, Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(bar, QStringLiteral("fiat_amount_bar_switch")), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(bar, QStringLiteral("fiat_amount_bar_other")), Qt::LeftButton);
    EXPECT_EQ(maxes, 1);
    EXPECT_EQ(switches, 2) << "the switch and the other amount both switch";
}

// Nothing typed or pasted is dropped, so no text becomes another number: the validator's message shows
// under the field while its text is no amount, and goes when it is one.
TEST_F(SendInputsTest, AmountFieldKeepsWhatIsTypedOrPastedAndShowsWhyItIsNoAmount) {
    int selections = 0;
    auto* field = new QLineEdit;
    NewSendAmountInputArgs args;
    args.symbol = QStringLiteral("BTC");
    args.decimals = 2;
    args.onSelectAsset = [&] { ++selections; };
    args.validator = [](const QString& t) -> std::optional<QString> {
        if (t.isEmpty())
            return QStringLiteral("Enter an amount");
        return writtenAmountError(t, 2);
    };
    NewSendAmountInput input(field, args);
    input.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&input));
    auto* error = child<QLabel>(input, QStringLiteral("new_send_amount_error"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("0.00"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("1e308"));
    EXPECT_EQ(field->text(), QStringLiteral("1e308")) << "the letter stays, so the text is never 1308";
    EXPECT_EQ(input.shownError(), QStringLiteral("Amount can only contain numbers"));
    EXPECT_TRUE(error->isVisible());
    field->clear();
    EXPECT_EQ(input.shownError(), QString()) << "an empty field says nothing until Continue";
    QTest::keyClicks(field, QStringLiteral("12,345"));
    EXPECT_EQ(field->text(), QStringLiteral("12,345"));
    EXPECT_EQ(input.shownError(), QStringLiteral("Too many decimal places"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(input.shownError(), QString()) << "12,34 is an amount";

    QApplication::clipboard()->setText(QStringLiteral("1.23456 BTC"));
    QTest::mouseClick(child<QWidget>(input, QStringLiteral("new_send_amount_paste")), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("1.23456 BTC"));
    EXPECT_EQ(field->cursorPosition(), 11);
    EXPECT_EQ(input.shownError(), QStringLiteral("Amount can only contain numbers"));
    QApplication::clipboard()->clear();
    input.paste();
    EXPECT_EQ(field->text(), QStringLiteral("1.23456 BTC")) << "an empty clipboard pastes nothing";

    QTest::mouseClick(child<QWidget>(input, QStringLiteral("new_send_amount_selector")), Qt::LeftButton);
    EXPECT_EQ(selections, 1) << "a tap runs the selector's action even without a choice";
    auto* selector = child<QWidget>(input, QStringLiteral("new_send_amount_selector"));
    EXPECT_EQ(selector->accessibleName(), QStringLiteral("BTC"));

    field->clear();
    EXPECT_FALSE(input.validate());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->accessibleName(), QStringLiteral("Amount: Enter an amount"));
    field->setText(QStringLiteral("1"));
    EXPECT_TRUE(input.validate());
    EXPECT_FALSE(error->isVisible());

    // A notice stays under the empty field it was given with until the user types.
    field->clear();
    input.showNotice(QStringLiteral("not taken"));
    EXPECT_EQ(input.shownError(), QStringLiteral("not taken"));
    QTest::keyClicks(field, QStringLiteral("2"));
    EXPECT_EQ(input.shownError(), QString());
}

TEST_F(SendInputsTest, AmountFieldInBaseUnitsOffersNoDecimalPoint) {
    auto* field = new QLineEdit;
    NewSendAmountInputArgs args;
    args.symbol = QStringLiteral("sats");
    args.decimals = 0;
    args.canSelectAsset = true;
    NewSendAmountInput input(field, args);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("0"));
    EXPECT_EQ(field->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhDigitsOnly);
    auto* selector = child<QWidget>(input, QStringLiteral("new_send_amount_selector"));
    EXPECT_EQ(selector->accessibleName(), QStringLiteral("Select Asset"));
    EXPECT_EQ(selector->accessibleDescription(), QStringLiteral("sats"));
}

TEST_F(SendInputsTest, MemoCountsItsLengthAndPasteReplacesIt) {
    auto* field = new QLineEdit;
    NewSendMemoInput memo(field, 256);
    EXPECT_EQ(text(memo, QStringLiteral("new_send_memo_counter")), QStringLiteral("0 / 256"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Memo (optional)"));
    EXPECT_EQ(text(memo, QStringLiteral("new_send_memo_disclaimer")),
              QStringLiteral("This memo will be visible to the receiver"));
    field->setText(QStringLiteral("rent"));
    QApplication::clipboard()->setText(QStringLiteral("invoice 42"));
    memo.paste();
    EXPECT_EQ(field->text(), QStringLiteral("invoice 42"));
    EXPECT_EQ(text(memo, QStringLiteral("new_send_memo_counter")), QStringLiteral("10 / 256"));
    QApplication::clipboard()->clear();
    memo.paste();
    EXPECT_EQ(field->text(), QStringLiteral("invoice 42"));

    auto* shortField = new QLineEdit;
    NewSendMemoInput limited(shortField, 4, QStringLiteral("Note"), QStringLiteral("Kept by you"));
    QApplication::clipboard()->setText(QStringLiteral("longer than four"));
    limited.paste();
    EXPECT_EQ(shortField->text(), QStringLiteral("long"));
    EXPECT_EQ(shortField->accessibleName(), QStringLiteral("Note"));
    EXPECT_EQ(text(limited, QStringLiteral("new_send_memo_disclaimer")), QStringLiteral("Kept by you"));
}

TEST_F(SendInputsTest, OverlayShowsTheNameOnlyWhenItDiffersFromTheAddress) {
    const QString address = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const struct {
        std::optional<QString> name;
        bool twoLines;
    } cases[] = {
        {std::nullopt, false}, {QString(), false}, {address, false}, {QStringLiteral("Alice"), true}};
    for (const auto& c : cases) {
        SendAddressOverlay overlay(address, c.name);
        overlay.resize(200, 52);
        overlay.show();
        EXPECT_EQ(overlay.showsName(), c.twoLines) << c.name.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(child<QLabel>(overlay, QStringLiteral("send_address_overlay_name"))->isVisible(),
                  c.twoLines);
        const QString shown = text(overlay, QStringLiteral("send_address_overlay_address"));
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "a long address is cut with an ellipsis";
        // Drawn as its characters, without the typeface's substitutions ("0x" stays "0x").
        EXPECT_TRUE(
            child<QLabel>(overlay, QStringLiteral("send_address_overlay_address"))->font().styleStrategy() &
            QFont::PreferNoShaping);
        EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(SendInputsTest, SyncingPillNamesTheTimeLeftWhenThereIsAnEstimate) {
    SyncingSyncStatus::blockHistory().clear();
    SyncingSyncStatus::lastEta().reset();
    SendSyncingIndicator connecting(std::make_shared<NotConnectedSyncStatus>());
    EXPECT_EQ(text(connecting, QStringLiteral("send_syncing_text")), QStringLiteral("Synchronizing... "));
    EXPECT_EQ(child<QWidget>(connecting, QStringLiteral("send_syncing_progress")), nullptr);
    EXPECT_TRUE(connecting.accessibleDescription().isEmpty());

    auto syncing = std::make_shared<SyncingSyncStatus>(5000, 0.426);
    ASSERT_EQ(syncing->getFormattedEta(), std::nullopt) << "one sample gives no rate";
    SendSyncingIndicator pill(syncing);
    EXPECT_EQ(text(pill, QStringLiteral("send_syncing_text")), QStringLiteral("Synchronizing... "));
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("Synchronizing... "));
    EXPECT_EQ(pill.accessibleDescription(), QStringLiteral("43%"));
    ASSERT_TRUE(child<QWidget>(pill, QStringLiteral("send_syncing_progress")));
    SyncingSyncStatus::blockHistory().clear();
}

TEST_F(SendInputsTest, PartsAsSeenInBothThemes) {
    pictures(
        QStringLiteral("inputs"), {400, 420}, kit::ColorRole::surface,
        [](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(12);
            auto* overlay = new SendAddressOverlay(
                QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), QStringLiteral("Alice"), &page);
            overlay->setFixedHeight(56);
            column->addWidget(overlay);
            // A typed text that is no amount, with its message under the field.
            auto* amountField = new QLineEdit(QStringLiteral("1e308"));
            NewSendAmountInputArgs amountArgs;
            amountArgs.symbol = QStringLiteral("BTC");
            amountArgs.canSelectAsset = true;
            amountArgs.iconPath = QStringLiteral("assets/new-ui/paste.svg");
            amountArgs.validator = [](const QString& text) { return writtenAmountError(text, 8); };
            column->addWidget(new NewSendAmountInput(amountField, amountArgs, &page));
            FiatAmountBarArgs barArgs;
            barArgs.cryptoSymbol = QStringLiteral("BTC");
            barArgs.fiatSymbol = QStringLiteral("USD");
            barArgs.fiatAmount = QStringLiteral("781.25");
            barArgs.maxAmount = QStringLiteral("0.42130000");
            column->addWidget(new FiatAmountBar(barArgs, &page));
            column->addWidget(new NewSendMemoInput(new QLineEdit, 256, std::nullopt, std::nullopt, &page));
            auto* pill = new SendSyncingIndicator(std::make_shared<NotConnectedSyncStatus>(), &page);
            column->addWidget(pill, 0, Qt::AlignHCenter);
            column->addStretch(1);
        },
        [](QWidget& page) {
            for (const QString& key :
                 {QStringLiteral("send_address_overlay"), QStringLiteral("new_send_amount_selector"),
                  QStringLiteral("new_send_amount_paste"), QStringLiteral("new_send_amount_error"),
                  QStringLiteral("fiat_amount_bar_max"), QStringLiteral("fiat_amount_bar_other_text"),
                  QStringLiteral("new_send_memo_counter"), QStringLiteral("new_send_memo_paste"),
                  QStringLiteral("send_syncing_text")}) {
                QWidget* w = page.findChild<QWidget*>(key);
                inside(page, w, key);
                if (auto* label = qobject_cast<QLabel*>(w)) {
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                        << key.toStdString() << " is clipped";
                }
            }
        });
}

TEST_F(SendInputsTest, SymbolIconsAreMonochromeAndMissingForTypesWithout) {
    const struct {
        WalletType type;
        const char* icon;
    } cases[] = {
        {WalletType::bitcoin, "assets/new-ui/card_icons/symbol_icons/btc-symbol.svg"},
        {WalletType::bsc, "assets/new-ui/card_icons/symbol_icons/bnb-symbol.svg"},
        {WalletType::nano, "assets/new-ui/card_icons/symbol_icons/xno-symbol.svg"},
        {WalletType::zano, "assets/new-ui/card_icons/symbol_icons/zano-symbol.svg"},
        {WalletType::haven, ""},
        {WalletType::none, ""},
    };
    for (const auto& c : cases) {
        const QString icon = symbolIconForWalletType(c.type);
        EXPECT_EQ(icon, QString::fromLatin1(c.icon)) << static_cast<int>(c.type);
        EXPECT_EQ(isMonochromeSymbolIcon(icon), !icon.isEmpty());
    }
}

} // namespace
} // namespace qv::test
