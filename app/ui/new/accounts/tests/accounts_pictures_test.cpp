// The account pages as a person sees them, in the light and the dark theme: written into the folder that
// SHOTS_DIR names (accounts_<what>_<theme>.png), each checked for what must be whole on screen.

#include "accounts_test_support.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/accounts/accounts_education.h"
#include "ui/new/accounts/card_customizer.h"
#include "ui/new/accounts/hidden_accounts_page.h"
#include "ui/new/accounts/wallet_accounts_page.h"
#include "ui/new/settings/education_page.h"

#include <QDir>

namespace qv::test {
namespace {

using newui::CardCustomizer;
using newui::HiddenAccountsPage;
using newui::WalletAccountsPage;

class AccountsPicturesTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        themes.loadThemePreferences(*themePrefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        shots = qEnvironmentVariable("SHOTS_DIR");
        settings->dismissEducation();
    }
    void TearDown() override {
        AccountsTest::TearDown();
        provider.reset();
    }
    void picture(QWidget& what, const QString& name, const QString& theme) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QImage image = what.grab().toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (!shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("accounts_%1_%2.png").arg(name, theme))));
        }
    }
    // Each named part is shown and lies whole inside the window.
    void whole(QWidget& top, const QStringList& keys) {
        for (const QString& key : keys) {
            QWidget* w = nullptr;
            for (QWidget* candidate : top.findChildren<QWidget*>(key)) {
                if (candidate->isVisible())
                    w = candidate;
            }
            ASSERT_NE(w, nullptr) << key.toStdString();
            const QRect box(w->mapTo(&top, QPoint(0, 0)), w->size());
            EXPECT_TRUE(top.rect().contains(box)) << key.toStdString();
        }
    }
    void eachTheme(const std::function<void(const QString&)>& take) {
        for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                          std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
            SCOPED_TRACE(name.toStdString());
            themes.setTheme(theme);
            take(name);
            closeAll();
            // A confirmation still awaited ends once its alert is gone. The alerts were only marked for
            // deletion, which no loop run from here carries out, so they are deleted now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(drainPostedEvents());
        }
    }
    void threeAccounts() {
        bitcoinWallet({{QStringLiteral("Everyday"), 1250000},
                       {QStringLiteral("Savings"), 48000000},
                       {QStringLiteral("Travel"), 0}},
                      2);
        CardOrderMap order{{0, 0}, {1, 1}, {2, 2}};
        BalanceCardStyleSettings::setOrder(walletId(), order);
    }

    std::unique_ptr<qvprefs::Preferences> themePrefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    QString shots;
};

TEST_F(AccountsPicturesTest, TheAccountsPageWithThreeCards) {
    eachTheme([&](const QString& theme) {
        threeAccounts();
        auto* page = qobject_cast<WalletAccountsPage*>(show<QWidget>([this](QWidget* parent) {
            return buildRegisteredPage(registry, QStringLiteral("WalletAccountsPage"), viewModel,
                                       std::nullopt, parent);
        }));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->stack()->count() == 3; }));
        whole(window, {WalletAccountsPage::toggleKey(), WalletAccountsPage::hintKey(),
                       WalletAccountsPage::helpKey(), WalletAccountsPage::archiveKey(),
                       WalletAccountsPage::addAccountKey(), newui::AccountCards::itemKey(2)});
        picture(window, QStringLiteral("three_cards"), theme);
    });
}

TEST_F(AccountsPicturesTest, TheCustomiserAndItsArchiveConfirmation) {
    eachTheme([&](const QString& theme) {
        threeAccounts();
        QWidget* context = show<QWidget>([](QWidget* parent) { return new QWidget(parent); });
        const AccountListItem savings = accounts->items.get()[1];
        dashboardBitcoin().currentAccount = Account{1, savings.label, {}};
        newui::CardCustomizerOptions options;
        options.asPage = true;
        options.canHide = true;
        ExceptionHandler::runGuarded(CardCustomizer::show(savings, context, viewModel, registry, options));
        ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::key()) != nullptr; }));
        auto* page = shownWidget<CardCustomizer>(CardCustomizer::key());
        QTest::mouseClick(page->findChild<QWidget*>(CardCustomizer::designTileKey(1)), Qt::LeftButton);
        whole(window,
              {CardCustomizer::previewKey(), CardCustomizer::nameFieldKey(), CardCustomizer::designTileKey(2),
               CardCustomizer::iconTileKey(5), CardCustomizer::colorKey(0)});
        picture(window, QStringLiteral("customizer"), theme);
        // A style in its own colours, on the preview and on its tile.
        QTest::mouseClick(page->findChild<QWidget*>(CardCustomizer::iconTileKey(4)), Qt::LeftButton);
        picture(window, QStringLiteral("customizer_coloured_icon"), theme);
        QWidget* row = page->findChild<QWidget*>(CardCustomizer::archiveRowKey());
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) != nullptr; }));
        QWidget* alert = shownWidget(CardCustomizer::archiveAlertKey());
        whole(*alert,
              {QStringLiteral("account_funds_summary"), QStringLiteral("archive_account_funded_disclaimer")});
        picture(*alert, QStringLiteral("archive_confirmation"), theme);
    });
}

TEST_F(AccountsPicturesTest, TheArchiveWithBothGroupsAndEmpty) {
    eachTheme([&](const QString& theme) {
        bitcoinWallet({{QStringLiteral("Everyday"), 0},
                       {QStringLiteral("Old savings"), 48000000},
                       {QString(), 0},
                       {QStringLiteral("Holiday 2024"), 0}});
        BalanceCardStyleSettings::setVisibleOrder(walletId(), {{0, 0}});
        for (int id : {1, 2, 3}) {
            BalanceCardStyleSettings row;
            row.walletInfoId = walletId();
            row.accountIndex = id;
            row.hidden = true;
            row.insert();
        }
        auto* page = show<HiddenAccountsPage>(
            [this](QWidget* parent) { return new HiddenAccountsPage(accounts, viewModel, parent); });
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        whole(window, {HiddenAccountsPage::rowKey(1), HiddenAccountsPage::rowKey(3),
                       QStringLiteral("archived_account_balance")});
        picture(window, QStringLiteral("archive"), theme);
        QTest::mouseClick(page->findChild<QWidget*>(HiddenAccountsPage::rowKey(1)), Qt::LeftButton);
        ASSERT_TRUE(
            waitUntil([] { return shownWidget(HiddenAccountsPage::unarchiveAlertKey()) != nullptr; }));
        picture(*shownWidget(HiddenAccountsPage::unarchiveAlertKey()),
                QStringLiteral("unarchive_confirmation"), theme);
    });
}

TEST_F(AccountsPicturesTest, TheEducationSlides) {
    eachTheme([&](const QString& theme) {
        bitcoinWallet({{QStringLiteral("Everyday"), 0}});
        QWidget* context = show<QWidget>([](QWidget* parent) { return new QWidget(parent); });
        newui::AccountEducationPage::show(context, settings);
        newui::EducationPage* education = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (education = shownWidget<newui::EducationPage>(QString())) != nullptr; }));
        for (int i = 0; i < education->pageCount(); ++i) {
            education->showPage(i);
            ASSERT_TRUE(waitUntil([&] { return education->currentPage() == i; }));
            picture(*education->window(), QStringLiteral("education_%1").arg(i + 1), theme);
        }
    });
}

} // namespace
} // namespace qv::test
