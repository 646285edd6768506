#include "ui/classic/details/details_routes.h"
#include "ui/classic/details/fullscreen_qr_page.h"
#include "ui/classic/wallet_keys/wallet_keys_page.h"
#include "ui/classic/wallet_keys/wallet_keys_routes.h"

#include "lifecycle/restore_from_qr_code.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/routing/navigator.h"

#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "lifecycle_test_support.h"
#include "page_test_support.h"
#include "qr_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::barShown;
using test::runTask;
using test::waitUntil;

const QString kPhrase =
    QStringLiteral("abandon ability able about above absent absorb abstract absurd abuse access accident");

class KeysPageTest : public test::LifecycleTest {
protected:
    static void SetUpTestSuite() {
        static const bool once = [] {
            test::registerProxyDoubles({WalletType::bitcoin, WalletType::ethereum, WalletType::monero});
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        LifecycleTest::SetUp();
        registry.registerFactory<WalletKeysViewModel>(
            [store = appStore] { return std::make_shared<WalletKeysViewModel>(store); });
        std::vector<RouteEntry> routes = walletKeysRoutes();
        for (RouteEntry& entry : detailsRoutes())
            routes.push_back(std::move(entry));
        routes.push_back(test::blankPageRoute(QStringLiteral("/empty")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(500, 900);
        window.show();
        navigator->pushNamed(QStringLiteral("/empty"));
    }

    void TearDown() override {
        window.close();
        LifecycleTest::TearDown();
    }

    // Makes a wallet of the engine double current and opens the keys page over it.
    WalletKeysPage* open(WalletType type, test::DoubleWallet::Contents contents, qint64 restoreHeight = 0) {
        auto info = std::make_shared<WalletInfo>();
        info->name = QStringLiteral("Keys");
        info->type = type;
        info->restoreHeight = restoreHeight;
        wallet = std::make_shared<test::DoubleWallet>(engine, info, type, std::move(contents),
                                                      QStringLiteral("pw"));
        runTask(appStore->changeCurrentWallet(wallet));
        navigator->pushNamed(QStringLiteral("/show_keys"));
        WalletKeysPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<WalletKeysPage*>(navigator->currentPage());
            return page && !page->tabLabels().isEmpty();
        }));
        return page;
    }

    template <class T = QWidget> T* visible(WalletKeysPage* page, const QString& name) {
        for (T* w : page->findChildren<T*>(name)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
    std::shared_ptr<test::DoubleWallet> wallet;
};

TEST_F(KeysPageTest, BitcoinShowsPhraseKeysAndSilentPaymentsAndItsCodeReadsBackAsTheWalletUri) {
    test::bitcoinDouble()->walletKeys = {
        {QStringLiteral("xpub"), QStringLiteral("zpub6rFR7y4Q2AijBEqTUquhVz")}};
    test::bitcoinDouble()->silentPaymentKeys = {
        {QStringLiteral("primaryAddress"), QStringLiteral("sp1qqexample")}};
    WalletKeysPage* page = open(WalletType::bitcoin, {kPhrase, {}, {}, {}});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabLabels(), (QStringList{"Recovery Phrase", "Keys", "Silent Payments"}));
    // A record without a restore height.
    ASSERT_TRUE(waitUntil([&] {
        auto* value = visible<QLabel>(page, QStringLiteral("wallet_keys_page_height_value"));
        return value && value->text() == QStringLiteral("---");
    }));
    EXPECT_EQ(visible<QPushButton>(page, QStringLiteral("wallet_keys_page_height_copy")), nullptr);
    EXPECT_EQ(visible(page, QStringLiteral("wallet_keys_page_passphrase_box")), nullptr);
    auto* warning = page->findChild<QWidget*>(QStringLiteral("wallet_keys_page_share_warning_text_key"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->findChild<QLabel*>()->text().startsWith(QStringLiteral("DO NOT SHARE THESE")));

    visible<QPushButton>(page, QStringLiteral("wallet_keys_page_copy_seeds_button_key"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), kPhrase);
    EXPECT_TRUE(
        waitUntil([] { return barShown(QStringLiteral("Copied wallet recovery phrase to Clipboard")); }));

    // The silent-payment rows on their own tab, each copied with its title.
    page->findChild<QPushButton*>(QStringLiteral("wallet_keys_silent_payments_keys"))->click();
    auto* row = visible(page, QStringLiteral("bitcoin_wallet_primary_address_item_key"));
    ASSERT_NE(row, nullptr);
    row->findChild<QPushButton*>(QStringLiteral("text_info_box_copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sp1qqexample"));
    EXPECT_TRUE(waitUntil([] { return barShown(QStringLiteral("Copied Primary Address to Clipboard")); }));

    page->findChild<QPushButton*>(QStringLiteral("wallet_keys_page_seed"))->click();
    visible<QPushButton>(page, QStringLiteral("wallet_keys_page_show_qr_seeds_button_key"))->click();
    FullscreenQRPage* qr = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        qr = qobject_cast<FullscreenQRPage*>(navigator->currentPage());
        return qr && qr->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image"));
    }));
    EXPECT_EQ(qr->qrViewData().version, -1);
    const ZXing::Result read =
        test::readQrCode(*qr->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image")));
    ASSERT_TRUE(read.isValid());
    const QString text = QString::fromStdString(read.text());
    EXPECT_EQ(text, runTask(WalletKeysViewModel(appStore).getUrl()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("bitcoin-wallet:?seed=")));
    // Another device's reader gets the wallet back from it.
    const RestoredWallet restored = readRestoreCode(text, std::nullopt);
    EXPECT_EQ(restored.type, WalletType::bitcoin);
    EXPECT_EQ(restored.restoreMode, WalletRestoreMode::seed);
    EXPECT_EQ(restored.mnemonicSeed, kPhrase);
    EXPECT_EQ(restored.height, 0);
}

// The page's own texts come from the text table and follow a language change while it is open; the
// keys' titles are the wallet's and stay.
TEST_F(KeysPageTest, TheOpenPageShowsItsTextsInANewLanguage) {
    WalletKeysPage* page = open(WalletType::bitcoin, {kPhrase, QStringLiteral("hunter2 horse"), {}, {}}, 840000);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    // The keys' titles come with the wallet's keys from its view model.
    QStringList left = l10n::englishTextsShownIn(*page);
    left.removeIf([](const QString& shown) { return shown.startsWith(QStringLiteral("text_info_box_title: ")); });
    EXPECT_EQ(left, QStringList());
    EXPECT_EQ(page->tabLabels().value(0), l10n::pseudoTable().widgets_seed());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(KeysPageTest, LitecoinHasNoHeightBoxAndAPrivateKeyWalletOnlyItsKeysTab) {
    test::bitcoinDouble()->walletKeys = {
        {QStringLiteral("xpub"), QStringLiteral("Ltub2SSUS19CirucWFod2ZsYA")}};
    WalletKeysPage* page = open(WalletType::litecoin, {kPhrase, {}, {}, {}});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabLabels(), (QStringList{"Recovery Phrase", "Keys"}));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("wallet_keys_page_height_box")), nullptr);

    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    const QString key = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
    page = open(WalletType::ethereum, {QString(), {}, key, {}});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabLabels(), (QStringList{"Keys"}));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("wallet_keys_page_copy_seeds_button_key")),
              nullptr);
    auto* row = visible(page, QStringLiteral("ethereum_wallet_private_key_item_key"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("text_info_box_value"))->text(), key);
    row->findChild<QPushButton*>(QStringLiteral("text_info_box_copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), key);
    EXPECT_TRUE(waitUntil([] { return barShown(QStringLiteral("Copied Private key to Clipboard")); }));
}

TEST_F(KeysPageTest, APassphraseStaysMaskedUntilTheEyeAndAKnownHeightIsCopied) {
    test::bitcoinDouble()->walletKeys = {};
    test::bitcoinDouble()->silentPaymentKeys = {};
    WalletKeysPage* page =
        open(WalletType::bitcoin, {kPhrase, QStringLiteral("hunter2 horse"), {}, {}}, 840000);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabLabels(), (QStringList{"Recovery Phrase"}));
    auto* passphrase = visible<QLabel>(page, QStringLiteral("wallet_keys_page_passphrase_value"));
    ASSERT_NE(passphrase, nullptr);
    EXPECT_EQ(passphrase->text(), QStringLiteral("*****"));
    visible<QPushButton>(page, QStringLiteral("wallet_keys_page_passphrase_eye"))->click();
    EXPECT_EQ(passphrase->text(), QStringLiteral("hunter2 horse"));
    visible<QPushButton>(page, QStringLiteral("wallet_keys_page_passphrase_eye"))->click();
    EXPECT_EQ(passphrase->text(), QStringLiteral("*****"));

    QPushButton* copyHeight = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (copyHeight = visible<QPushButton>(page, QStringLiteral("wallet_keys_page_height_copy")));
    }));
    EXPECT_EQ(visible<QLabel>(page, QStringLiteral("wallet_keys_page_height_value"))->text(),
              QStringLiteral("840000"));
    copyHeight->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("840000"));
    EXPECT_TRUE(waitUntil([] { return barShown(QStringLiteral("Copied Block height to Clipboard")); }));

    // The code carries the height and the passphrase with the phrase.
    const RestoredWallet restored =
        readRestoreCode(runTask(WalletKeysViewModel(appStore).getUrl()), std::nullopt);
    EXPECT_EQ(restored.mnemonicSeed, kPhrase);
    EXPECT_EQ(restored.height, 840000);
    EXPECT_EQ(restored.passphrase, QStringLiteral("hunter2 horse"));
}

TEST_F(KeysPageTest, AMoneroWalletsTwentyFiveWordsSayBesideThemThatTheyNeedItsPassphraseAsTheirOffset) {
    QStringList legacy;
    for (int i = 1; i <= 25; ++i)
        legacy << QStringLiteral("word%1").arg(i);
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("twelve%1").arg(i);
    struct Case {
        const char* what;
        QString phrase;
        std::optional<QString> passphrase;
        QStringList tabs;
        QString tabWithTheWords; // the tab that shows 25 words
        bool note;
    };
    const Case cases[] = {
        {"twelve words with a passphrase",
         twelve.join(' '),
         QStringLiteral("sample offset"),
         {"Recovery Phrase", "Keys", "Legacy"},
         QStringLiteral("wallet_keys_page_seed_legacy"),
         true},
        {"twelve words without one",
         twelve.join(' '),
         std::nullopt,
         {"Recovery Phrase", "Keys", "Legacy"},
         QStringLiteral("wallet_keys_page_seed_legacy"),
         false},
        {"25 words with a passphrase",
         legacy.join(' '),
         QStringLiteral("sample offset"),
         {"Recovery Phrase", "Keys"},
         QStringLiteral("wallet_keys_page_seed"),
         true},
    };
    test::moneroDouble()->keys = {{QStringLiteral("primaryAddress"), QStringLiteral("4Asample")}};
    test::moneroDouble()->legacySeed = legacy.join(' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (navigator->depth() > 1) {
            navigator->pop();
            ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        }
        WalletKeysPage* page = open(WalletType::monero, {c.phrase, c.passphrase, {}, {}});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->tabLabels(), c.tabs);
        page->findChild<QPushButton*>(c.tabWithTheWords)->click();
        EXPECT_EQ(page->findChildren<QLabel*>(QStringLiteral("wallet_keys_page_seed_word")).size(),
                  c.tabs.size() == 3 ? 12 + 25 : 25);
        auto* note = visible<QLabel>(page, QStringLiteral("wallet_keys_page_seed_offset_note"));
        EXPECT_EQ(note != nullptr, c.note);
        if (note) {
            EXPECT_TRUE(note->text().contains(QStringLiteral("only together with its passphrase, entered as "
                                                             "their seed offset")));
        }
    }
    // The 25-word form was asked in the language of the twelve words' list (none here: English).
    EXPECT_EQ(test::moneroDouble()->askedLegacySeedLanguages.value(0), QStringLiteral("English"));
}

// A Monero wallet's code carries the height its engine restores from, not the stored record's.
TEST_F(KeysPageTest, AMoneroWalletsCodeCarriesItsEnginesRestoreHeight) {
    QStringList words;
    for (int i = 1; i <= 25; ++i)
        words << QStringLiteral("word%1").arg(i);
    test::moneroDouble()->keys = {{QStringLiteral("primaryAddress"), QStringLiteral("4Asample")}};
    test::moneroDouble()->engineRestoreHeight = 2500;
    WalletKeysPage* page = open(WalletType::monero, {words.join(' '), {}, {}, {}}, 3000);
    ASSERT_NE(page, nullptr);
    page->findChild<QPushButton*>(QStringLiteral("wallet_keys_page_seed"))->click();
    visible<QPushButton>(page, QStringLiteral("wallet_keys_page_show_qr_seeds_button_key"))->click();
    FullscreenQRPage* qr = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        qr = qobject_cast<FullscreenQRPage*>(navigator->currentPage());
        return qr && qr->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image"));
    }));
    const ZXing::Result read =
        test::readQrCode(*qr->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image")));
    test::moneroDouble()->engineRestoreHeight.reset();
    ASSERT_TRUE(read.isValid());
    const RestoredWallet restored = readRestoreCode(QString::fromStdString(read.text()), std::nullopt);
    EXPECT_EQ(restored.type, WalletType::monero);
    EXPECT_EQ(restored.mnemonicSeed, words.join(' '));
    EXPECT_EQ(restored.height, 2500);
}

} // namespace
} // namespace qv
