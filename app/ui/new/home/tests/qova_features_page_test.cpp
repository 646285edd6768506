// The apps page: its cards in order, the dEuro card following the wallet's type, sites opened over
// https through the given opener (a failure changes nothing), and the dEuro card's route.

#include "ui/new/home/apps_widget.h"
#include "ui/new/home/qova_features_page.h"

#include "home_test_support.h"

#include <QUrl>

namespace qv::test {
namespace {

class QovaFeaturesPageTest : public HomeTest {};

TEST_F(QovaFeaturesPageTest, TheDEuroCardEndsTheListOnlyWhileTheWalletIsAnEthereumOne) {
    open(QStringLiteral("Bits"), WalletType::bitcoin);
    auto vm = model();
    QList<QUrl> opened;
    auto* page = show<newui::QovaFeaturesPage>([&](QWidget* parent) {
        return new newui::QovaFeaturesPage(
            vm,
            [&](const QUrl& url) {
                opened << url;
                return true;
            },
            {QStringLiteral("gift.example"), QStringLiteral("companion.example"),
             QStringLiteral("messages.example"), QStringLiteral("gpt.example")},
            parent);
    });
    ASSERT_NE(page, nullptr);
    const QStringList base{QStringLiteral("Qova Pay"), QStringLiteral("Pastelle"), QStringLiteral("Vintrel"),
                           QStringLiteral("NanoGPT")};
    EXPECT_EQ(page->cardTitles(), base);

    open(QStringLiteral("Ether"), WalletType::ethereum);
    ASSERT_TRUE(waitUntil([&] { return page->cardTitles().size() == 5; }));
    EXPECT_EQ(page->cardTitles(), base + QStringList{QStringLiteral("dEuro Savings")});
    open(QStringLiteral("Bits 2"), WalletType::bitcoin);
    ASSERT_TRUE(waitUntil([&] { return page->cardTitles() == base; }));

    // Each site opens by its host over https, with an empty path.
    const std::vector<std::pair<QString, QString>> sites{
        {QStringLiteral("Qova Pay"), QStringLiteral("gift.example")},
        {QStringLiteral("Pastelle"), QStringLiteral("companion.example")},
        {QStringLiteral("Vintrel"), QStringLiteral("messages.example")},
        {QStringLiteral("NanoGPT"), QStringLiteral("gpt.example")}};
    for (const auto& [title, host] : sites) {
        QTest::mouseClick(page->card(title), Qt::LeftButton);
        ASSERT_FALSE(opened.isEmpty()) << title.toStdString();
        EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://") + host)) << title.toStdString();
        EXPECT_TRUE(opened.last().path().isEmpty());
    }
    EXPECT_TRUE(page->card(QStringLiteral("Pastelle"))->options().opensExternally);
    EXPECT_FALSE(page->card(QStringLiteral("Qova Pay"))->options().opensExternally);
    EXPECT_TRUE(page->card(QStringLiteral("Qova Pay"))->options().labsBadge);
    EXPECT_FALSE(page->card(QStringLiteral("NanoGPT"))->options().labsBadge);
}

TEST_F(QovaFeaturesPageTest, ASiteThatCannotOpenChangesNothingAndDEuroOpensItsRoute) {
    open(QStringLiteral("Ether"), WalletType::ethereum);
    auto vm = model();
    int asked = 0;
    auto* page = show<newui::QovaFeaturesPage>([&](QWidget* parent) {
        return new newui::QovaFeaturesPage(
            vm,
            [&](const QUrl&) -> bool {
                ++asked;
                throw std::runtime_error("no browser");
            },
            newui::FeaturedSites::configured(), parent);
    });
    ASSERT_NE(page, nullptr);
    const QStringList before = page->cardTitles();
    QTest::mouseClick(page->card(QStringLiteral("Vintrel")), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page->cardTitles(), before);
    EXPECT_EQ(navigator->currentPage(), page);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_TRUE(top->findChildren<QDialog*>().isEmpty() || !top->isVisible());

    QTest::mouseClick(page->card(QStringLiteral("dEuro Savings")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil(
        [&] { return noRouteText() == QStringLiteral("No route defined for /integration/dEuro/savings"); }));
}

// The open page shows its heading and the cards' texts in the new language after a change.
TEST_F(QovaFeaturesPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    open(QStringLiteral("Ether"), WalletType::ethereum);
    auto vm = model();
    auto* page = show<newui::QovaFeaturesPage>([&](QWidget* parent) {
        return new newui::QovaFeaturesPage(
            vm, [](const QUrl&) { return true; },
            {QStringLiteral("gift.example"), QStringLiteral("companion.example"),
             QStringLiteral("messages.example"), QStringLiteral("gpt.example")},
            parent);
    });
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->cardTitles().size() == 5; }));
    EXPECT_EQ(englishLeftAfterALanguageChange(*page), QStringList());
    // The cards paint their texts: what they paint is checked here.
    EXPECT_EQ(page->card(QStringLiteral("Qova Pay"))->options().subtitle, S::current().qova_pay_subtitle());
    EXPECT_EQ(page->card(QStringLiteral("NanoGPT"))->options().subtitle, S::current().nanogpt_subtitle());
    EXPECT_EQ(page->card(S::current().deuro_savings())->options().subtitle,
              S::current().deuro_savings_subtitle());
    EXPECT_EQ(page->card(QStringLiteral("NanoGPT"))->accessibleDescription(),
              S::current().opens_externally());
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv::test
