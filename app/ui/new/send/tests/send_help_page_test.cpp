// The help page of a layer-two send mode: the mode's texts, and both the back arrow and "I understand"
// returning to the page below.
#include "ui/new/send/send_help_page.h"

#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/send/scan_routes.h"

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "send_parts_test.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>

namespace qv::test {
namespace {

using namespace qv::newui;

class SendHelpPageTest : public SendPartsTest {
protected:
    SendPageHelpContent content() const { return *sendPageMode(SendPageModes::mwebDeposit).helpContent; }
};

} // namespace

TEST_F(SendHelpPageTest, BackAndIUnderstandBothReturnToTheSendPage) {
    for (const char* leave : {"back", "understood"}) {
        SCOPED_TRACE(leave);
        Navigator nav([](const RouteSettings&) {
            return handleRouteWithPlatformAwareness(
                [](QWidget* p) { return new QLabel(QStringLiteral("send"), p); });
        });
        nav.resize(420, 800);
        nav.pushNamed(QStringLiteral("/send"));
        nav.push(handleRouteWithPlatformAwareness(
            [this](QWidget* p) { return new SendHelpPage(content(), {}, p); }));
        nav.QWidget::show();
        ASSERT_EQ(nav.depth(), 2);
        auto* page = nav.findChild<SendHelpPage*>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("send_help_page_description"))->text(),
                  content().description);
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("send_help_page_disclaimer"))->text(),
                  content().disclaimer);
        if (QString::fromLatin1(leave) == QLatin1String("back"))
            page->findChild<ModernButton*>()->click();
        else
            page->findChild<QAbstractButton*>(QStringLiteral("send_help_page_understood"))->click();
        EXPECT_EQ(nav.depth(), 1);
    }
}

// An open help page shows its mode's texts in the new language after a change.
TEST_F(SendHelpPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    QWidget host;
    host.resize(420, 800);
    auto* page = new SendHelpPage(
        *sendPageMode(SendPageModes::lightningWithdrawal).helpContent, [] {}, &host);
    page->resize(host.size());
    host.show();
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    for (QWidget* widget : host.findChildren<QWidget*>())
        QApplication::sendEvent(widget, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(host), QStringList());
    auto* description = host.findChild<QLabel*>(QStringLiteral("send_help_page_description"));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), S::current().lightning_withdraw_desc());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(SendHelpPageTest, AsSeenInBothThemes) {
    for (const SendPageModes mode : {SendPageModes::mwebDeposit, SendPageModes::lightningWithdrawal}) {
        const SendPageHelpContent help = *sendPageMode(mode).helpContent;
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + help.imagePath)) << help.imagePath.toStdString();
        pictures(
            QStringLiteral("help_%1").arg(int(mode)), {420, 800}, kit::ColorRole::surface,
            [&](QWidget& host) {
                auto* page = new SendHelpPage(
                    help, [] {}, &host);
                page->resize(host.size());
            },
            [&](QWidget& host) {
                for (const char* name : {"send_help_page_image", "send_help_page_description",
                                         "send_help_page_disclaimer", "send_help_page_understood"})
                    inside(host, host.findChild<QWidget*>(QString::fromLatin1(name)),
                           QString::fromLatin1(name));
            });
    }
}

} // namespace qv::test
