#include "ui/classic/rescan/rescan_page.h"
#include "ui/classic/rescan/rescan_routes.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "alert_test_support.h"
#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "lifecycle_test_support.h"
#include "page_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

// A wallet of the engine double that notes the heights its own rescan was asked from.
class RecordingWallet : public test::DoubleWallet {
public:
    using test::DoubleWallet::DoubleWallet;
    std::vector<int> rescans;
    QCoro::Task<void> rescan(int height) override {
        rescans.push_back(height);
        co_return;
    }
};

class RescanPageTest : public test::LifecycleTest {
protected:
    static void SetUpTestSuite() {
        static const bool once = [] {
            test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, WalletType::zcash});
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        LifecycleTest::SetUp();
        test::bitcoinDouble()->rescans.clear();
        test::bitcoinDouble()->nodeIsElectrsSPEnabled = true;
        test::bitcoinDouble()->nodeChecks = 0;
        registry.registerFactory<RescanViewModel>(
            [store = appStore] { return std::make_shared<RescanViewModel>(store->wallet.get()); });
        std::vector<RouteEntry> routes = rescanRoutes();
        routes.push_back(test::blankPageRoute(QStringLiteral("/empty")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(500, 800);
        window.show();
        navigator->pushNamed(QStringLiteral("/empty"));
    }

    void TearDown() override {
        test::closeWindowAndDialogs(window);
        LifecycleTest::TearDown();
    }

    RescanPage* open(WalletType type, qint64 restoreHeight = 0) {
        if (!wallet || wallet->type() != type) {
            auto info = std::make_shared<WalletInfo>();
            info->name = QStringLiteral("Scan");
            info->type = type;
            info->restoreHeight = restoreHeight;
            wallet = std::make_shared<RecordingWallet>(
                engine, info, type, test::DoubleWallet::Contents{test::newDoublePhrase(), {}, {}, {}},
                QStringLiteral("pw"));
            runTask(appStore->changeCurrentWallet(wallet));
        }
        navigator->pushNamed(QStringLiteral("/rescan"));
        RescanPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<RescanPage*>(navigator->currentPage());
            return page && page->heightEntry();
        }));
        return page;
    }

    static kit::LoadingPrimaryButton* button(RescanPage* page) {
        return page->findChild<kit::LoadingPrimaryButton*>(QStringLiteral("rescan_page_rescan_button"));
    }
    static void type(RescanPage* page, const QString& text) {
        QTest::keyClicks(page->heightEntry()->heightField()->lineEdit(), text);
    }
    static QString title(RescanPage* page) {
        auto* label = page->findChild<QLabel*>(QStringLiteral("page_title"));
        return label ? label->text() : QString();
    }

    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
    std::shared_ptr<RecordingWallet> wallet;
};

TEST_F(RescanPageTest, ASilentPaymentsScanStartsFromTheHeightTheEntryReads) {
    RescanPage* page = open(WalletType::bitcoin);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(title(page), QStringLiteral("Silent Payments Scanning"));
    EXPECT_NE(page->heightEntry()->dateField(), nullptr);
    EXPECT_TRUE(button(page)->isDisabledState());
    type(page, QStringLiteral("8"));
    EXPECT_FALSE(button(page)->isDisabledState());
    // A height with thousands separators (pasted, say): the digits count, not 0.
    page->heightEntry()->heightField()->setText(QStringLiteral("840,000"));
    button(page)->click();
    ASSERT_TRUE(waitUntil([&] { return !test::bitcoinDouble()->rescans.isEmpty(); }));
    EXPECT_EQ(test::bitcoinDouble()->rescans, (QList<QPair<int, bool>>{{840000, false}}));
    EXPECT_EQ(test::bitcoinDouble()->nodeChecks, 1);
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(wallet->rescans.empty());
}

// Open on a Bitcoin wallet and on a Monero one, the page shows every text in the new language after a change.
TEST_F(RescanPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    for (WalletType walletType : {WalletType::bitcoin, WalletType::monero}) {
        RescanPage* page = open(walletType);
        ASSERT_NE(page, nullptr);
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        for (QWidget* child : page->findChildren<QWidget*>())
            QApplication::sendEvent(child, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        l10n::TextTable::setCurrent(S::base());
    }
}

// The question about switching nodes, open while the language changes, shows the new language.
TEST_F(RescanPageTest, TheOpenNodeQuestionFollowsALanguageChange) {
    test::bitcoinDouble()->nodeIsElectrsSPEnabled = false;
    RescanPage* page = open(WalletType::bitcoin);
    ASSERT_NE(page, nullptr);
    type(page, QStringLiteral("100"));
    button(page)->click();
    EXPECT_TRUE(test::alertFollowsALanguageChange(window, "rescan_page_switch_node_alert"));
    ASSERT_TRUE(
        test::pressAlertButton(window, "rescan_page_switch_node_alert", "rescan_page_switch_node_cancel"));
}

TEST_F(RescanPageTest, ANodeWithoutTweaksAsksFirstAndCancelScansNothing) {
    test::bitcoinDouble()->nodeIsElectrsSPEnabled = false;
    RescanPage* page = open(WalletType::bitcoin);
    ASSERT_NE(page, nullptr);
    type(page, QStringLiteral("100"));
    button(page)->click();
    ASSERT_TRUE(
        test::pressAlertButton(window, "rescan_page_switch_node_alert", "rescan_page_switch_node_cancel"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(test::bitcoinDouble()->rescans.isEmpty());
    EXPECT_EQ(navigator->depth(), 1);

    page = open(WalletType::bitcoin);
    ASSERT_NE(page, nullptr);
    type(page, QStringLiteral("100"));
    button(page)->click();
    ASSERT_TRUE(
        test::pressAlertButton(window, "rescan_page_switch_node_alert", "rescan_page_switch_node_confirm"));
    EXPECT_TRUE(waitUntil([&] {
        return test::bitcoinDouble()->rescans == QList<QPair<int, bool>>{{100, false}};
    }));
}

TEST_F(RescanPageTest, LitecoinOffersNoDateAndRescansItselfFromTheDigits) {
    RescanPage* page = open(WalletType::litecoin);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(title(page), QStringLiteral("Rescan"));
    EXPECT_EQ(page->heightEntry()->dateField(), nullptr);
    page->heightEntry()->heightField()->setText(QStringLiteral("2,500,000"));
    button(page)->click();
    ASSERT_TRUE(waitUntil([&] { return !wallet->rescans.empty(); }));
    EXPECT_EQ(wallet->rescans, (std::vector<int>{2500000}));
    EXPECT_TRUE(test::bitcoinDouble()->rescans.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
}

TEST_F(RescanPageTest, AMoneroWalletOpensWithItsStoredHeight) {
    RescanPage* page = open(WalletType::monero, 3000000);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->heightEntry()->dateField(), nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return page->heightEntry()->heightField()->text() == QStringLiteral("3000000"); }));
    EXPECT_FALSE(button(page)->isDisabledState());
    // Clearing the field turns the button off again.
    page->heightEntry()->heightField()->lineEdit()->selectAll();
    QTest::keyClick(page->heightEntry()->heightField()->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(button(page)->isDisabledState());
    // The back arrow closes the page without a scan.
    page->findChild<QAbstractButton*>(QStringLiteral("rescan_page_back_button"))->click();
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(wallet->rescans.empty());
}

// Without a stored height a Monero wallet opens with its engine's; a Zcash wallet always with its account's
// birth height.
TEST_F(RescanPageTest, MoneroAndZcashOpenWithTheirEnginesHeights) {
    test::moneroDouble()->engineRestoreHeight = 2500;
    test::zcashDouble()->birthHeight = 1700000;
    const std::tuple<WalletType, qint64, QString> cases[] = {
        {WalletType::monero, 0, QStringLiteral("2500")},
        {WalletType::zcash, 5, QStringLiteral("1700000")},
    };
    for (const auto& [walletType, recorded, shown] : cases) {
        SCOPED_TRACE(enumToString(walletType).toStdString());
        if (navigator->depth() > 1) {
            navigator->pop();
            ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        }
        RescanPage* page = open(walletType, recorded);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(waitUntil([&, &shown = shown] { return page->heightEntry()->heightField()->text() == shown; }))
            << page->heightEntry()->heightField()->text().toStdString();
    }
    test::moneroDouble()->engineRestoreHeight.reset();
    test::zcashDouble()->birthHeight.reset();
}

} // namespace
} // namespace qv
