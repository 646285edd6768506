// The receive page and its sheets over the proxy doubles, by route and object name: the address type a
// Bitcoin wallet opens on, the code read back as a scanner would, copy with and without an amount or a
// payjoin endpoint, the lasting dismissal of the information box, where rotation is offered, the
// selector's groups, the amount sheet in satoshis and the states of the label sheet.

#include "qr_test_support.h"
#include "receive_pages_fixture.h"
#include "receive_test_wallet.h"
#include "run_task.h"
#include "send_test_doubles.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/app_store.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "settings/settings_enums.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/receive/receive_routes.h"
#include "ui/new/receive/receive_sheets.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

const bool kDoubles = test::registerSendDoubles();

using test::waitUntil;

ReceivePageOption option(const char* value, const char* description = "", bool main = false,
                         bool suffix = false) {
    return ReceivePageOption(QString::fromLatin1(value), {}, QString::fromLatin1(description), main, suffix);
}

const QList<ReceivePageOption> kBitcoinOptions{
    option("Lightning", "Instant, low fee payments", true),
    option("Silent Payments", "Privacy-preserving static address", true),
    option("Standard", "Default (P2WPKH)", true, true),
    option("Taproot", "P2TR"),
    option("Segwit", "P2WSH"),
    option("Segwit-Compatible", "P2SH"),
    option("Legacy", "P2PKH")};

class ReceivePageTest : public test::ReceivePagesTest {
protected:
    // Animations run only in the tests that look at them; the rest see each change at once.
    void SetUp() override {
        m_scale = newui::setAnimationScale(0);
        ReceivePagesTest::SetUp();
    }
    void TearDown() override {
        ReceivePagesTest::TearDown();
        newui::setAnimationScale(m_scale);
    }
    // The size or fade animation of `property` running on or under the widget, null when there is none.
    static QPropertyAnimation* running(QObject* root, const char* property) {
        for (auto* a : root->findChildren<QPropertyAnimation*>())
            if (a->propertyName() == property && a->state() == QAbstractAnimation::Running)
                return a;
        return nullptr;
    }
    void registerViewModels() override {
        registerAddressViewModels();
        registry.registerFactoryParam<ReceiveOptionViewModel, ReceivePageOption>(
            [this](std::optional<ReceivePageOption> o) {
                options = std::make_shared<ReceiveOptionViewModel>(appStore->wallet.get(), std::move(o));
                return options;
            });
    }
    std::shared_ptr<test::ReceiveWallet> open(WalletType type, QString address = QStringLiteral("A")) {
        wallet = std::make_shared<test::ReceiveWallet>(type);
        wallet->book.shown = std::move(address);
        wallet->walletInfo()->save();
        appStore->wallet.set(wallet);
        return wallet;
    }
    void bitcoinUris() {
        wallet->book.makeUri = [](const QString& a, const QString& amount) {
            return std::make_shared<BitcoinURI>(a, amount, test::bitcoinDouble()->payjoinEndpoint);
        };
    }
    newui::NewReceivePage* openPage() {
        auto* page = ReceivePagesTest::openPage<newui::NewReceivePage>(QStringLiteral("/new_receive_page"));
        QApplication::processEvents(); // the first frame's work
        return page;
    }
    static QWidget* sheetContent(const char* name) { return test::shownWidget(QString::fromLatin1(name)); }
    // Every shown label of the view lies inside the window and shows its whole text; the picture goes
    // into SHOTS_DIR (receive_<name>_<theme>.png) when one is given.
    void picture(QWidget& view, const QString& name, const QString& theme) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QWidget* top = view.window();
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(top) || label->text().isEmpty())
                continue;
            const QRect box(label->mapTo(top, QPoint(0, 0)), label->size());
            EXPECT_TRUE(top->rect().contains(box))
                << name.toStdString() << ": " << label->objectName().toStdString();
            if (!label->wordWrap() && label->textFormat() != Qt::RichText) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width() + 1)
                    << name.toStdString() << ": " << label->objectName().toStdString() << " cut";
            }
        }
        const QImage image = top->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("receive_%1_%2.png").arg(name, theme))));
        }
    }

    std::shared_ptr<test::ReceiveWallet> wallet;
    std::shared_ptr<ReceiveOptionViewModel> options;
    double m_scale = 1;
};

TEST_F(ReceivePageTest, BitcoinOpensOnStandardAndTheCodeReadsAsTheRequest) {
    open(WalletType::bitcoin, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"));
    bitcoinUris();
    wallet->book.options = kBitcoinOptions;
    test::bitcoinDouble()->addressType = QStringLiteral("Taproot"); // chosen elsewhere before
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return options->selectedReceiveOption.get().value == QLatin1String("Standard"); }));
    EXPECT_EQ(test::bitcoinDouble()->addressType, "P2WPKH") << "the wallet is set back to Standard";

    addresses->changeAmount(QStringLiteral("0.0015"));
    const QString uri = addresses->uri.get();
    EXPECT_EQ(uri, "bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq?amount=0.0015");
    ASSERT_TRUE(waitUntil([&] { return page->qrCode() && page->qrCode()->data() == uri; }));
    const auto read = test::readQrCode(*page->qrCode());
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(QString::fromStdString(read.text()), uri) << "the code on screen carries exactly the URI";
    EXPECT_TRUE(find(QStringLiteral("receive_amount_chip"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("receive_address_type"))->isVisible()) << "seven options: a selector";

    // Copy: the whole URI with an amount, the bare address without one.
    QTest::mouseClick(find(QStringLiteral("receive_copy")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), uri);
    EXPECT_EQ(find<QLabel>(QStringLiteral("receive_copy_caption"))->text(), "Copied");
    addresses->changeAmount(QString());
    QTest::mouseClick(find(QStringLiteral("receive_copy")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    EXPECT_FALSE(find(QStringLiteral("receive_amount_chip"))->isVisible());
}

TEST_F(ReceivePageTest, PayjoinCopyOffersThePlainAddressAndThePayjoinUri) {
    open(WalletType::bitcoin, QStringLiteral("bc1qpayjoin"));
    test::bitcoinDouble()->payjoinEndpoint = QStringLiteral("https://payjo.in/ABC#RK1");
    bitcoinUris();
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(addresses->hasPayjoin());
    EXPECT_TRUE(find(QStringLiteral("receive_payjoin_tab"))->isVisible());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(find(QStringLiteral("receive_copy")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "nothing is copied directly";
    newui::PayjoinCopyModal* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<newui::PayjoinCopyModal*>(sheetContent("payjoin_copy_sheet"));
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->standardText(), "bc1qpayjoin") << "no amount: the bare address";
    EXPECT_EQ(sheet->payjoinText(), addresses->uri.get());
    EXPECT_TRUE(sheet->payjoinText().contains(QLatin1String("pj=https%3A%2F%2Fpayjo.in")));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("pj")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), addresses->uri.get());
    EXPECT_TRUE(waitUntil([] { return test::shownWidget(QStringLiteral("payjoin_copy_sheet")) == nullptr; }));

    // With an amount the plain row is a request without the payjoin parameters.
    newui::PayjoinCopyModal withAmount(QStringLiteral("bc1qpayjoin"), QStringLiteral("0.01"), QString(), {});
    EXPECT_EQ(withAmount.standardText(), "bitcoin:bc1qpayjoin?amount=0.01");
}

TEST_F(ReceivePageTest, TappingTheCodeDismissesTheInformationBoxForGood) {
    settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::enabled);
    open(WalletType::litecoin, QStringLiteral("ltc1qinfo"));
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->showsInfoBox());
    EXPECT_EQ(page->infoBoxText(), "Your receive address will rotate every time you receive a transaction");
    EXPECT_TRUE(find(QStringLiteral("receive_info_box"))->isVisible());
    QTest::mouseClick(find(QStringLiteral("receive_qr_tap")), Qt::LeftButton);
    EXPECT_TRUE(page->isFullScreen());
    EXPECT_TRUE(find(QStringLiteral("receive_share"))) << "full screen: the action shares";
    EXPECT_FALSE(find(QStringLiteral("receive_buttons"))->isVisible());
    QTest::mouseClick(find(QStringLiteral("receive_qr_tap")), Qt::LeftButton);
    EXPECT_FALSE(page->isFullScreen());
    EXPECT_FALSE(find(QStringLiteral("receive_info_box"))->isVisible());
    EXPECT_TRUE(wallet->walletInfo()->receiveInfoboxDismissed);
    // The stored record keeps it: a later opening shows no box either.
    const auto stored = WalletInfo::get(wallet->walletInfo()->name, wallet->walletInfo()->type);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->receiveInfoboxDismissed);
    navigator->pop();
    auto* again = openPage();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->showsInfoBox());

    // The multichain wording, and none while addresses do not rotate.
    open(WalletType::ethereum, QStringLiteral("0xinfo"));
    EXPECT_EQ(openPage()->infoBoxText(), "Use this address to receive any token or collectible on Ethereum");
    settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::disabled);
    open(WalletType::monero, QStringLiteral("8Ainfo"));
    EXPECT_FALSE(openPage()->showsInfoBox());
}

TEST_F(ReceivePageTest, FullScreenFadesAcrossInHalfASecondAndADismissedBoxFadesAndCollapses) {
    settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::enabled);
    open(WalletType::litecoin, QStringLiteral("ltc1qfade"));
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    QWidget* box = find(QStringLiteral("receive_info_box"));
    ASSERT_TRUE(box->isVisible());
    newui::setAnimationScale(1);

    // Dismissed: still there at first, fading and shrinking for 200 ms, then gone with its sizes back.
    const int height = box->height();
    QTest::mouseClick(find(QStringLiteral("receive_info_dismiss")), Qt::LeftButton);
    ASSERT_TRUE(wallet->walletInfo()->receiveInfoboxDismissed);
    EXPECT_TRUE(box->isVisible());
    QPropertyAnimation* shrink = running(box, "maximumHeight");
    QPropertyAnimation* fade = running(box, "opacity");
    ASSERT_TRUE(shrink && fade) << "the box went at once";
    EXPECT_EQ(shrink->duration(), 200);
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_EQ(shrink->startValue().toInt(), height);
    EXPECT_EQ(shrink->endValue().toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }, 3000));
    EXPECT_EQ(box->maximumHeight(), QWIDGETSIZE_MAX);

    // The full-screen switch both ways: the old look lies over the new and fades out over 500 ms.
    for (const bool fullScreen : {true, false}) {
        page->toggleFullScreen();
        EXPECT_EQ(page->isFullScreen(), fullScreen);
        QPointer<QWidget> cover = page->findChild<QWidget*>(QStringLiteral("cross_fade_cover"));
        ASSERT_TRUE(cover) << "the page switched without a transition";
        QPropertyAnimation* across = running(cover, "opacity");
        ASSERT_TRUE(across);
        EXPECT_EQ(across->duration(), 500);
        EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents)) << "taps reach the page";
        EXPECT_TRUE(waitUntil([&] { return cover.isNull(); }, 3000));
    }
    EXPECT_FALSE(box->isVisible()) << "dismissed for good";
}

TEST_F(ReceivePageTest, MoreOptionsOpenAndCloseInThreeHundredMilliseconds) {
    open(WalletType::bitcoin, QStringLiteral("bc1qmore"));
    wallet->book.options = kBitcoinOptions;
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    options->selectReceiveOption(kBitcoinOptions[2]); // Standard: a main option, so collapsed
    page->openAddressTypeSelector();
    newui::ReceiveAddressTypeSelector* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet =
            qobject_cast<newui::ReceiveAddressTypeSelector*>(sheetContent("receive_address_type_selector"));
        return sheet != nullptr && sheet->isVisible();
    }));
    QWidget* rows = sheet->findChild<QWidget*>(QStringLiteral("receive_more_rows"));
    ASSERT_TRUE(rows);
    EXPECT_FALSE(sheet->isMoreExpanded());
    EXPECT_FALSE(rows->isVisible());
    newui::setAnimationScale(1);
    auto* header = sheet->findChild<QWidget*>(QStringLiteral("receive_more_options"));
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(sheet->isMoreExpanded());
    EXPECT_TRUE(rows->isVisible());
    QPropertyAnimation* grow = running(rows, "maximumHeight");
    ASSERT_TRUE(grow) << "the rows opened at once";
    EXPECT_EQ(grow->duration(), 300);
    EXPECT_EQ(grow->startValue().toInt(), 0);
    EXPECT_GT(grow->endValue().toInt(), 0);
    const int open = grow->endValue().toInt();
    ASSERT_TRUE(waitUntil([&] { return !running(rows, "maximumHeight") && rows->height() == open; }, 3000));
    // Closed again: it shrinks away and is then hidden, so assistive technology skips the rows.
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(rows->isVisible());
    grow = running(rows, "maximumHeight");
    ASSERT_TRUE(grow);
    EXPECT_EQ(grow->duration(), 300);
    EXPECT_EQ(grow->endValue().toInt(), 0);
    EXPECT_TRUE(waitUntil([&] { return !rows->isVisible(); }, 3000));
}

TEST_F(ReceivePageTest, GetNewAddressOnlyWhereAddressesRotateFromThisPage) {
    struct Case {
        WalletType type;
        QList<ReceivePageOption> options;
        const char* startType;
        bool rotates;
    };
    const Case cases[] = {
        {WalletType::bitcoin, kBitcoinOptions, "P2WPKH", true},
        {WalletType::litecoin,
         {option("Standard", "Default (P2WPKH)", true, true), option("Private", "MWEB", true, true)},
         "Private",
         false},
        {WalletType::zcash, {option("Transparent", "Disposable", true)}, nullptr, false},
        {WalletType::ethereum, {option("mainnet")}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        open(c.type, QStringLiteral("start"));
        wallet->book.options = c.options;
        if (c.startType)
            test::bitcoinDouble()->addressType = QString::fromLatin1(c.startType);
        if (c.type == WalletType::zcash)
            test::zcashDouble()->selectedAddressType = c.options[0];
        auto* page = openPage();
        ASSERT_NE(page, nullptr);
        if (c.type == WalletType::litecoin)
            options->selectReceiveOption(c.options[1]);
        QApplication::processEvents();
        EXPECT_EQ(find(QStringLiteral("receive_rotate")) != nullptr, c.rotates);
        navigator->pop();
    }
    test::zcashDouble()->selectedAddressType.reset();
    // Rotation shows the address the engine made.
    open(WalletType::bitcoin, QStringLiteral("bc1qfirst"));
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    auto* rotate = find<newui::ModernButton>(QStringLiteral("receive_rotate"));
    ASSERT_NE(rotate, nullptr);
    QTest::mouseClick(rotate, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !addresses->isRotatingAddress.get() && wallet->book.shown != "bc1qfirst"; }));
    ASSERT_FALSE(test::bitcoinDouble()->subAddresses.isEmpty());
    EXPECT_EQ(wallet->book.shown, test::bitcoinDouble()->subAddresses.last().address);
    EXPECT_TRUE(waitUntil([&] {
        auto* shown = find<QLabel>(QStringLiteral("receive_address"));
        return shown && shown->accessibleName() == wallet->book.shown;
    }));
}

TEST_F(ReceivePageTest, SelectorGroupsAndOrdersTheOptions) {
    struct Case {
        QList<ReceivePageOption> options;
        bool lightning;
        QStringList main;
        QStringList more;
    };
    const QList<ReceivePageOption> zcash{
        option("Shielded", "Default (Orchard)", true), option("Legacy Shielded", "Sapling"),
        option("Unified", "Compatible Shielded", true), option("Transparent", "Disposable", true),
        option("Public", "Static & Transparent")};
    const Case cases[] = {
        {kBitcoinOptions,
         false,
         {"Standard", "Lightning", "Silent Payments"},
         {"Taproot", "Segwit", "Segwit-Compatible", "Legacy"}},
        {kBitcoinOptions,
         true,
         {"Lightning", "Silent Payments", "Standard"},
         {"Taproot", "Segwit", "Segwit-Compatible", "Legacy"}},
        {zcash, false, {"Shielded", "Transparent", "Unified"}, {"Legacy Shielded", "Public"}},
        // Three options or fewer: all of them main ones.
        {{option("Standard", "", true), option("Taproot"), option("Legacy")},
         false,
         {"Standard", "Legacy", "Taproot"},
         {}},
    };
    for (const Case& c : cases) {
        const auto groups = newui::receiveOptionGroups({c.options.begin(), c.options.end()}, c.lightning);
        QStringList main, more;
        for (const auto& o : groups.main)
            main << o.value;
        for (const auto& o : groups.more)
            more << o.value;
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(more, c.more);
    }
    // From the page: the sheet starts expanded on a "more" option, and a tapped row is selected.
    open(WalletType::bitcoin, QStringLiteral("bc1qsel"));
    wallet->book.options = kBitcoinOptions;
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    options->selectReceiveOption(kBitcoinOptions[3]); // Taproot
    page->openAddressTypeSelector();
    newui::ReceiveAddressTypeSelector* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet =
            qobject_cast<newui::ReceiveAddressTypeSelector*>(sheetContent("receive_address_type_selector"));
        return sheet != nullptr;
    }));
    EXPECT_TRUE(sheet->isMoreExpanded());
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("receive_option_Legacy")), Qt::LeftButton);
    EXPECT_TRUE(
        waitUntil([&] { return options->selectedReceiveOption.get().value == QLatin1String("Legacy"); }));
    EXPECT_TRUE(waitUntil([] { return test::bitcoinDouble()->addressType == QLatin1String("P2PKH"); }));
}

TEST_F(ReceivePageTest, AmountSheetInSatoshisTakesWholeNumbersAndKeepsTheAmountOnBadInput) {
    appStore->_amountParsingProxy.set(
        std::make_shared<AmountParsingProxy>(&BitcoinAmountDisplayMode::sats()));
    open(WalletType::bitcoin, QStringLiteral("bc1qsats"));
    bitcoinUris();
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    page->openAmountSheet();
    newui::ReceiveAmountModal* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<newui::ReceiveAmountModal*>(sheetContent("receive_amount_sheet"));
        return sheet != nullptr;
    }));
    QLineEdit* field = sheet->field();
    EXPECT_EQ(field->placeholderText(), "0");
    QString text = QStringLiteral("1500.5");
    int at = 0;
    EXPECT_EQ(field->validator()->validate(text, at), QValidator::Invalid) << "no decimal point in sats";
    QTest::keyClicks(field, QStringLiteral("150000"));
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("receive_amount_continue")), Qt::LeftButton);
    EXPECT_EQ(addresses->amount.get(), "0.0015");
    EXPECT_TRUE(
        waitUntil([] { return test::shownWidget(QStringLiteral("receive_amount_sheet")) == nullptr; }));
    // A cleared field keeps the amount; the sheet still closes.
    page->openAmountSheet();
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<newui::ReceiveAmountModal*>(sheetContent("receive_amount_sheet"));
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->field()->text(), addresses->displayAmount.get());
    sheet->field()->clear();
    sheet->submit();
    EXPECT_EQ(addresses->amount.get(), "0.0015");
    EXPECT_TRUE(
        waitUntil([] { return test::shownWidget(QStringLiteral("receive_amount_sheet")) == nullptr; }));
}

TEST_F(ReceivePageTest, LabelSheetBusyWhileSavingClosesOnSuccessAndStaysOnFailure) {
    open(WalletType::bitcoin, QStringLiteral("bc1qlabel"));
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(find(QStringLiteral("receive_label"))->isVisible()) << "unlabelled: the Label button";
    EXPECT_FALSE(find(QStringLiteral("receive_label_pill"))->isVisible());

    // A failing engine: the sheet stays open with its button usable again.
    test::bitcoinDouble()->generateFailure = QStringLiteral("engine down");
    page->openLabelSheet();
    newui::ReceiveLabelModal* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<newui::ReceiveLabelModal*>(sheetContent("receive_label_sheet"));
        return sheet != nullptr;
    }));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("label_suggestion_savings")),
                      Qt::LeftButton);
    EXPECT_EQ(sheet->field()->text(), "Savings");
    sheet->submit();
    auto* button = sheet->findChild<kit::LoadingPrimaryButton*>(QStringLiteral("receive_label_continue"));
    ASSERT_TRUE(waitUntil([&] { return !button->isLoading(); }));
    QApplication::processEvents();
    EXPECT_EQ(test::shownWidget(QStringLiteral("receive_label_sheet")), sheet) << "a failure keeps the sheet";

    // Saved: the sheet closes with a new address of that label.
    test::bitcoinDouble()->generateFailure.reset();
    sheet->submit();
    EXPECT_TRUE(
        waitUntil([] { return test::shownWidget(QStringLiteral("receive_label_sheet")) == nullptr; }));
    ASSERT_EQ(test::bitcoinDouble()->subAddresses.size(), 1);
    EXPECT_EQ(test::bitcoinDouble()->subAddresses[0].name, "Savings");
}

TEST_F(ReceivePageTest, PicturesOfThePageAndItsSheetsInBothThemes) {
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        useTheme(theme);
        open(WalletType::bitcoin, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"));
        test::bitcoinDouble()->payjoinEndpoint = QStringLiteral("https://payjo.in/ABC#RK1");
        test::bitcoinDouble()->subAddresses = {};
        ElectrumSubAddress labelled;
        labelled.address = wallet->book.shown;
        labelled.name = QStringLiteral("Savings");
        test::bitcoinDouble()->subAddresses.append(labelled);
        bitcoinUris();
        wallet->book.options = kBitcoinOptions;
        auto* page = openPage();
        ASSERT_NE(page, nullptr);
        addresses->changeAmount(QStringLiteral("0.0015"));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("receive_label_pill"))->isVisible(); }));
        picture(*page, QStringLiteral("page"), name);
        page->toggleFullScreen();
        picture(*page, QStringLiteral("full_screen"), name);
        page->toggleFullScreen();

        const auto sheet = [&](const char* key, const std::function<void()>& openIt, const QString& shot) {
            openIt();
            QWidget* content = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (content = sheetContent(key)) != nullptr; })) << key;
            picture(*content, shot, name);
            newui::ModalSheet::of(content)->close();
            ASSERT_TRUE(waitUntil([&] { return sheetContent(key) == nullptr; }));
        };
        sheet(
            "receive_address_type_selector", [&] { page->openAddressTypeSelector(); },
            QStringLiteral("type_selector"));
        sheet(
            "receive_amount_sheet", [&] { page->openAmountSheet(); }, QStringLiteral("amount_sheet"));
        sheet(
            "receive_label_sheet", [&] { page->openLabelSheet(); }, QStringLiteral("label_sheet"));
        sheet(
            "payjoin_copy_sheet", [&] { page->copy(); }, QStringLiteral("payjoin_sheet"));
        navigator->pop();
    }
}

} // namespace
} // namespace qv
