// The hosted web view's navigation rule on its own, the AI chat's start address from its host, and the
// AI chat page's messages while Tor is enabled or outside requests are disabled (nothing loads then).

#include "ui/classic/corvane/hosted_web_content.h"
#include "ui/classic/corvane/nano_gpt_page.h"

#include "kit_themed_test.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(HostedNavigationTest, InsideLoadsOutsideHttpsOpensInTheBrowserEverythingElseIsCancelled) {
    const QUrl start(QStringLiteral("https://chat.test:8443"));
    struct Row {
        QString address;
        HostedNavigation expected;
        bool opensOutside;
    };
    const std::vector<Row> rows{
        {QStringLiteral("https://chat.test:8443/c/42?x=1"), HostedNavigation::allow, false},
        {QStringLiteral("https://CHAT.test:8443/"), HostedNavigation::allow, false},
        {QStringLiteral("https://chat.test/other"), HostedNavigation::allow, false}, // the host decides
        {QStringLiteral("https://sub.chat.test:8443/"), HostedNavigation::cancel, true},
        {QStringLiteral("https://other.test/page"), HostedNavigation::cancel, true},
        {QStringLiteral("http://chat.test:8443/"), HostedNavigation::cancel, false},
        {QStringLiteral("mailto:help@chat.test"), HostedNavigation::cancel, false},
        {QStringLiteral("chatapp://open"), HostedNavigation::cancel, false},
        {QStringLiteral("https://"), HostedNavigation::cancel, false},
        {QString(), HostedNavigation::cancel, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address.toStdString());
        QList<QUrl> opened;
        const HostedNavigation got = hostedNavigate(start, QUrl(row.address), [&](const QUrl& url) {
            opened << url;
            return true;
        });
        EXPECT_EQ(got, row.expected);
        EXPECT_EQ(opened, row.opensOutside ? QList<QUrl>{QUrl(row.address)} : QList<QUrl>{});
        EXPECT_EQ(hostedIsInternal(start, QUrl(row.address)), row.expected == HostedNavigation::allow);
    }
    // A browser that fails leaves the view where it is all the same.
    EXPECT_EQ(hostedNavigate(start, QUrl(QStringLiteral("https://other.test/")), [](const QUrl&) { return false; }),
              HostedNavigation::cancel);
    EXPECT_EQ(hostedNavigate(start, QUrl(QStringLiteral("https://other.test/")), nullptr), HostedNavigation::cancel);
}

TEST(NanoGptStartTest, TheStartAddressIsTheHostOverHttps) {
    EXPECT_EQ(nanoGptStartAddress(QStringLiteral("chat.test")), QUrl(QStringLiteral("https://chat.test")));
    EXPECT_EQ(nanoGptStartAddress(QStringLiteral("chat.test:8443")), QUrl(QStringLiteral("https://chat.test:8443")));
    EXPECT_TRUE(nanoGptStartAddress(QString()).isEmpty());
    EXPECT_TRUE(nanoGptStartAddress(QStringLiteral("chat.test/path")).isEmpty());
}

class NanoGptPageTest : public test::ThemedTest {};

TEST_F(NanoGptPageTest, WithoutAConfiguredHostThePageShowsTheCoverAndStartsNoEngine) {
    for (const bool russian : {false, true}) {
        SCOPED_TRACE(russian ? "ru" : "en");
        NanoGptPageArguments arguments;
        arguments.start = nanoGptStartAddress(QString());
        arguments.russian = russian;
        NanoGptPage page(std::move(arguments));
        page.resize(420, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_TRUE(page.content());
        EXPECT_TRUE(page.content()->failed());
        EXPECT_FALSE(page.content()->loading());
        EXPECT_EQ(page.content()->view(), nullptr);
        auto* cover = page.content()->findChild<QWidget*>(HostedWebContent::coverKey());
        ASSERT_TRUE(cover && cover->isVisible());
        EXPECT_EQ(cover->size(), page.content()->size());
        QStringList shown;
        for (QLabel* label : cover->findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        EXPECT_EQ(shown, QStringList{russian ? QStringLiteral("Не удалось загрузить страницу")
                                             : QStringLiteral("Could not load this page")});
        auto* retry = cover->findChild<QPushButton*>(HostedWebContent::retryKey());
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->text(), russian ? QStringLiteral("Повторить") : QStringLiteral("Retry"));
        // Nothing to try again.
        EXPECT_FALSE(retry->isVisible());
        EXPECT_FALSE(page.findChild<QLabel*>(NanoGptPage::messageKey()));
    }
}

TEST_F(NanoGptPageTest, TorEnabledOrOutsideRequestsDisabledShowTheirMessageAndLoadNothing) {
    struct Row {
        bool tor, disabled, russian;
        QString message;
    };
    const QString disabled =
        QStringLiteral("NanoGPT is unavailable while external API access is disabled in privacy settings.");
    const std::vector<Row> rows{
        {true, false, false,
         QStringLiteral("NanoGPT is unavailable while Tor is enabled: embedded pages do not use the wallet proxy.")},
        {true, false, true,
         QStringLiteral("NanoGPT недоступен при включённом Tor: встроенная веб-страница не использует прокси "
                        "кошелька.")},
        {false, true, false, disabled},
        {false, true, true, disabled}, // English in both languages
        {true, true, false, disabled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        QList<QUrl> opened;
        NanoGptPageArguments arguments;
        arguments.start = QUrl(QStringLiteral("https://chat.test"));
        arguments.torEnabled = row.tor;
        arguments.externalDisabled = row.disabled;
        arguments.russian = row.russian;
        arguments.openOutside = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        NanoGptPage page(std::move(arguments));
        page.resize(420, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        EXPECT_FALSE(page.content());
        EXPECT_FALSE(page.findChild<HostedWebContent*>());
        auto* message = page.findChild<QLabel*>(NanoGptPage::messageKey());
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), row.message);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(page.findChild<QLabel*>(NanoGptPage::titleKey())->text(), QStringLiteral("NanoGPT"));
        EXPECT_EQ(page.findChild<QToolButton*>(NanoGptPage::backKey())->toolTip(),
                  row.russian ? QStringLiteral("Вернуться в кошелёк") : QStringLiteral("Back to wallet"));
        EXPECT_TRUE(opened.isEmpty());
    }
}

} // namespace
} // namespace qv
