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
#include "core/balance.h"
#include "core/erc20_token.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "settings/settings_enums.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/receive/receive_parts.h"
#include "ui/new/receive/receive_routes.h"
#include "ui/new/receive/receive_sheets.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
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
    // The Ethereum wallet holds its coin and six tokens, the second of them without an icon.
    void holdTokens() {
        const auto eth = walletTypeToCryptoCurrency(WalletType::ethereum);
        wallet->balance.set(eth, std::make_shared<Balance>(Money::zero(eth), Money::zero(eth)));
        for (const WalletType t : {WalletType::bitcoin, WalletType::none, WalletType::litecoin,
                                   WalletType::monero, WalletType::solana, WalletType::tron}) {
            Erc20Token::Args args;
            args.contractAddress = QStringLiteral("0xtoken%1").arg(int(t));
            args.symbol = QStringLiteral("T%1").arg(int(t));
            args.decimal = 6;
            if (t != WalletType::none)
                args.iconPath = walletTypeToCryptoCurrency(t)->iconPath();
            const auto token = std::make_shared<Erc20Token>(args);
            wallet->balance.set(token, std::make_shared<Balance>(Money::zero(token), Money::zero(token)));
        }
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
    // Both rows show their icon: the coin's in its colours, payjoin's in the text colour.
    for (const char* key : {"btc", "pj"}) {
        const QImage icon =
            sheet->findChild<QPushButton*>(QString::fromLatin1(key))->icon().pixmap(24).toImage();
        bool drawn = false;
        for (int y = 0; y < icon.height() && !drawn; ++y)
            for (int x = 0; x < icon.width() && !drawn; ++x)
                drawn = qAlpha(icon.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << key << " has no icon";
    }
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("pj")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), addresses->uri.get());
    EXPECT_TRUE(waitUntil([] { return test::shownWidget(QStringLiteral("payjoin_copy_sheet")) == nullptr; }));

    // With an amount the plain row is a request without the payjoin parameters.
    newui::PayjoinCopyModal withAmount(QStringLiteral("bc1qpayjoin"), QStringLiteral("0.01"), QString(), {});
    EXPECT_EQ(withAmount.standardText(), "bitcoin:bc1qpayjoin?amount=0.01");
}

TEST_F(ReceivePageTest, EveryChainsEmblemInTheCodeIsAPictureThePageHas) {
    for (const WalletType t :
         {WalletType::bitcoin, WalletType::litecoin, WalletType::monero, WalletType::ethereum,
          WalletType::nano, WalletType::bitcoinCash, WalletType::polygon, WalletType::solana,
          WalletType::tron, WalletType::wownero, WalletType::zano, WalletType::decred, WalletType::dogecoin,
          WalletType::base, WalletType::arbitrum, WalletType::zcash, WalletType::bsc,
          WalletType::robinhood}) {
        open(t);
        const QString emblem = WalletAddressListViewModel(appStore, fiat).qrImage.get();
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + emblem))
            << walletTypeToDisplayName(t).toStdString() << ": " << emblem.toStdString();
    }
}

// The open page shows every text in the new language after a change, the information box too.
TEST_F(ReceivePageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::enabled);
    open(WalletType::litecoin, QStringLiteral("ltc1qlanguage"));
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(test::englishLeftAfterALanguageChange(*page), QStringList());
    EXPECT_EQ(page->infoBoxText(), S::current().infobox_auto_address());
    l10n::TextTable::setCurrent(S::base());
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

    // The multichain wording with the row of token icons: the chain's, then the first four tokens that
    // have one; none while addresses do not rotate.
    open(WalletType::ethereum, QStringLiteral("0xinfo"));
    const auto eth = walletTypeToCryptoCurrency(WalletType::ethereum);
    holdTokens();
    auto* multichain = openPage();
    EXPECT_EQ(multichain->infoBoxText(), "Use this address to receive any token or collectible on Ethereum");
    auto* tokens = multichain->findChild<newui::TokenIconRow*>(QStringLiteral("receive_info_tokens"));
    ASSERT_NE(tokens, nullptr);
    EXPECT_TRUE(tokens->isVisible());
    EXPECT_EQ(tokens->chainIcon(), eth->iconPath().value_or(QString()));
    QStringList expected;
    for (const WalletType t :
         {WalletType::bitcoin, WalletType::litecoin, WalletType::monero, WalletType::solana})
        expected << walletTypeToCryptoCurrency(t)->iconPath().value_or(QString());
    EXPECT_EQ(tokens->tokenIcons(), expected);
    const QRect row(tokens->mapTo(&window, QPoint(0, 0)), tokens->size());
    EXPECT_TRUE(window.rect().contains(row));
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

TEST_F(ReceivePageTest, FullScreenGrowsTheCodeAboutItsBottomCentreMovesItDownAndSlidesTheBrandIn) {
    open(WalletType::bitcoin, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"));
    bitcoinUris();
    auto* page = openPage();
    ASSERT_NE(page, nullptr);
    QWidget* card = page->codeCard();
    QWidget* slot = page->codeSlot();
    const QRect normal = card->geometry();
    EXPECT_EQ(normal, slot->geometry()) << "the card lies on its place in the column";
    const int side = std::clamp(std::min(page->width(), page->height()) / 2, 160, 360);
    EXPECT_EQ(normal.width(), side + 2 * newui::NewReceivePage::kCodeMargin);
    EXPECT_EQ(normal.height(), normal.width()) << "no payjoin tab";
    EXPECT_FALSE(find(QStringLiteral("receive_brand"))->isVisible());

    // At once while animations are off: the card 1.7 times as large, its bottom the drop below the normal
    // card's bottom on the slot, centred over it; the code still reads as the request, the brand line
    // with the logo above it.
    page->toggleFullScreen();
    QApplication::processEvents();
    const QRect full = card->geometry();
    const QRect fullSlot = slot->geometry();
    EXPECT_NEAR(full.width(), normal.width() * 1.7, 1);
    EXPECT_EQ(full.height(), full.width());
    EXPECT_EQ(full.bottom() + 1, fullSlot.top() + normal.height() + newui::NewReceivePage::kFullScreenDrop);
    EXPECT_NEAR(full.center().x(), fullSlot.center().x(), 1);
    EXPECT_EQ(fullSlot.bottom() + 1, full.bottom() + 1) << "what follows starts under the grown card";
    const QRect inWindow(card->mapTo(&window, QPoint(0, 0)), card->size());
    EXPECT_TRUE(window.rect().contains(inWindow));
    QWidget* brand = find(QStringLiteral("receive_brand"));
    EXPECT_TRUE(brand->isVisible());
    EXPECT_TRUE(find(QStringLiteral("receive_brand_logo"))->isVisible());
    EXPECT_LE(brand->geometry().bottom(), full.top()) << "the brand line stands above the code";
    const auto read = test::readQrCode(*page->qrCode());
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(QString::fromStdString(read.text()), addresses->uri.get());
    page->toggleFullScreen();
    QApplication::processEvents();
    EXPECT_EQ(card->geometry(), normal);

    // Animated: a picture of the code flies between the two places in 500 ms while the card waits out of
    // sight; the brand line slides down into place and fades in over the same time.
    newui::setAnimationScale(1);
    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "into full screen" : "out of full screen");
        const QRect from(card->mapTo(page, QPoint(0, 0)), card->size());
        page->toggleFullScreen();
        QPointer<QWidget> flight = page->findChild<QWidget*>(QStringLiteral("receive_code_flight"));
        ASSERT_TRUE(flight) << "the code jumped";
        QPropertyAnimation* move = running(flight, "geometry");
        ASSERT_TRUE(move);
        EXPECT_EQ(move->duration(), 500);
        EXPECT_EQ(move->startValue().toRect(), from);
        EXPECT_EQ(move->endValue().toRect(), QRect(card->mapTo(page, QPoint(0, 0)), card->size()));
        EXPECT_EQ(card->size(), fullScreen ? full.size() : normal.size());
        EXPECT_FALSE(card->isVisible()) << "the card shows twice";
        EXPECT_TRUE(flight->testAttribute(Qt::WA_TransparentForMouseEvents));
        if (fullScreen) {
            QPropertyAnimation* fade = running(brand, "opacity");
            QPropertyAnimation* slide = running(brand, "pos");
            ASSERT_TRUE(fade && slide) << "the brand line appeared at once";
            EXPECT_EQ(fade->duration(), 500);
            EXPECT_EQ(slide->duration(), 500);
            EXPECT_EQ(slide->startValue().toPoint(),
                      slide->endValue().toPoint() - QPoint(0, newui::NewReceivePage::kBrandSlide));
        }
        ASSERT_TRUE(waitUntil([&] { return flight.isNull(); }, 3000));
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->size(), fullScreen ? full.size() : normal.size());
    }
    EXPECT_TRUE(waitUntil([&] { return brand->graphicsEffect() == nullptr; }, 3000))
        << "the brand line kept drawing through its fade";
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
    ASSERT_NE(sheet->moreArrowTurn(), nullptr);
    EXPECT_EQ(sheet->moreArrowTurn()->value(), 180) << "closed: the arrow points up from the start";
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
    // The arrow turns down over the same time.
    newui::Tween* turn = sheet->moreArrowTurn();
    EXPECT_TRUE(turn->running());
    EXPECT_EQ(turn->target(), 0);
    ASSERT_TRUE(waitUntil([&] { return !running(rows, "maximumHeight") && rows->height() == open; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return !turn->running(); }, 3000));
    EXPECT_EQ(turn->value(), 0);
    // Closed again: it shrinks away and is then hidden, so assistive technology skips the rows.
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(rows->isVisible());
    grow = running(rows, "maximumHeight");
    ASSERT_TRUE(grow);
    EXPECT_EQ(grow->duration(), 300);
    EXPECT_EQ(grow->endValue().toInt(), 0);
    EXPECT_TRUE(turn->running());
    EXPECT_EQ(turn->target(), 180);
    EXPECT_TRUE(waitUntil([&] { return !rows->isVisible(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return !turn->running() && turn->value() == 180; }, 3000));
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

// The requested amount as typed: a text that is no amount of the coin, or more of it than can ever exist,
// stays in the field with the amount message under it, and Continue keeps the sheet open and the amount
// as it was; an amount closes the sheet and becomes the request, and a cleared field keeps the amount.
TEST_F(ReceivePageTest, AmountSheetRequestsOnlyAnAmountOfTheCoinAndSaysWhyNot) {
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const QString places = QStringLiteral("Too many decimal places");
    const QString above = QStringLiteral("Amount is more than the maximum");
    const struct Case {
        bool satoshi;
        QString typed;
        QString message;   // under the field, empty when the text is an amount
        QString requested; // the request's canonical amount afterwards
    } cases[] = {
        {false, QStringLiteral("1e308"), numbers, QString()},
        {false, QString(40, QLatin1Char('9')), above, QString()},
        {false, QStringLiteral("21000000.00000001"), above, QString()},
        {false, QStringLiteral("0x10"), numbers, QString()},
        {false, QStringLiteral("-5"), numbers, QString()},
        {false, QStringLiteral("\u0661\u0662"), numbers, QString()},
        {false, QStringLiteral("0.000000001"), places, QString()},
        {false, QStringLiteral("21000000"), QString(), QStringLiteral("21000000")},
        {false, QStringLiteral("0,25"), QString(), QStringLiteral("0.25")},
        {true, QStringLiteral("1500.5"), places, QString()},
        {true, QStringLiteral("2100000000000001"), above, QString()},
        {true, QStringLiteral("150000"), QString(), QStringLiteral("0.0015")},
    };
    for (const Case& c : cases) {
        const std::string what = c.typed.toStdString() + (c.satoshi ? " in sats" : "");
        appStore->_amountParsingProxy.set(std::make_shared<AmountParsingProxy>(
            c.satoshi ? &BitcoinAmountDisplayMode::sats() : &BitcoinAmountDisplayMode::bitcoin()));
        open(WalletType::bitcoin, QStringLiteral("bc1qsats"));
        bitcoinUris();
        auto* page = openPage();
        ASSERT_NE(page, nullptr);
        page->openAmountSheet();
        newui::ReceiveAmountModal* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = qobject_cast<newui::ReceiveAmountModal*>(sheetContent("receive_amount_sheet"));
            return sheet != nullptr;
        })) << what;
        QLineEdit* field = sheet->field();
        EXPECT_EQ(field->placeholderText(), c.satoshi ? "0" : "0.00000000");
        field->setFocus();
        test::typeText(field, c.typed);
        EXPECT_EQ(field->text(), c.typed) << what << ": nothing typed is dropped";
        EXPECT_EQ(sheet->shownError(), c.message) << what;
        QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("receive_amount_continue")),
                          Qt::LeftButton);
        EXPECT_EQ(addresses->amount.get(), c.requested) << what;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(sheet->shownError(), c.message) << what << ": Continue says what is wrong";
            EXPECT_EQ(test::shownWidget(QStringLiteral("receive_amount_sheet")), sheet) << what;
            sheet->field()->clear();
            sheet->submit();
            EXPECT_TRUE(waitUntil(
                [] { return test::shownWidget(QStringLiteral("receive_amount_sheet")) == nullptr; }));
            continue;
        }
        EXPECT_TRUE(waitUntil([] {
            return test::shownWidget(QStringLiteral("receive_amount_sheet")) == nullptr;
        })) << what;
        // A cleared field keeps the amount; the sheet still closes.
        page->openAmountSheet();
        ASSERT_TRUE(waitUntil([&] {
            sheet = qobject_cast<newui::ReceiveAmountModal*>(sheetContent("receive_amount_sheet"));
            return sheet != nullptr;
        }));
        EXPECT_EQ(sheet->field()->text(), addresses->displayAmount.get());
        sheet->field()->clear();
        sheet->submit();
        EXPECT_EQ(addresses->amount.get(), c.requested) << what;
        EXPECT_TRUE(
            waitUntil([] { return test::shownWidget(QStringLiteral("receive_amount_sheet")) == nullptr; }));
    }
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

        // A chain of many tokens: the information box with its row of token icons.
        settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::enabled);
        open(WalletType::ethereum, QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"));
        holdTokens();
        auto* multichain = openPage();
        ASSERT_NE(multichain, nullptr);
        ASSERT_TRUE(multichain->showsInfoBox());
        picture(*multichain, QStringLiteral("multichain"), name);
        navigator->pop();
    }
}

} // namespace
} // namespace qv
