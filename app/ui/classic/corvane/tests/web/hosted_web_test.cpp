// The hosted web view in a real web engine over a loopback HTTPS site (every host name resolves to
// loopback, the test certificate is accepted by fingerprint): another path of the start host loads inside,
// a subdomain and another host go to the browser, HTTP is cancelled, a new window on the start host loads
// in place, a 404 shows the cover and "Retry" loads the start page again, a failing image does not; and
// the AI chat page over the same site.

#include "ui/classic/corvane/hosted_web_content.h"
#include "ui/classic/corvane/nano_gpt_page.h"

#include "http/fake_http_server.h"
#include "kit_themed_test.h"
#include "qstring_printer.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// The site: a start page with one link of each kind, two inside pages, a 404 and a page whose image fails.
class HostedSite : public test::FakeHttpServer {
public:
    QList<QByteArray> targets;
    QString home() const { return QStringLiteral("https://chat.test:%1").arg(port()); }

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        targets.push_back(request.target);
        const QByteArray p = QByteArray::number(port());
        const QByteArray& t = request.target;
        if (t == "/")
            respond(200, "text/html; charset=utf-8",
                    "<!doctype html><html><head><title>Start</title></head><body style='font:20px sans-serif'>"
                    "<h1>Loopback chat</h1>"
                    "<p><a id='inside' href='https://chat.test:" + p + "/inside'>Another page</a></p>"
                    "<p><a id='sub' href='https://sub.chat.test:" + p + "/sub'>Subdomain</a></p>"
                    "<p><a id='other' href='https://other.test:" + p + "/other'>Other host</a></p>"
                    "<p><a id='plain' href='http://chat.test:" + p + "/plain'>Plain HTTP</a></p>"
                    "<p><a id='popup' target='_blank' href='https://chat.test:" + p + "/popup'>New window</a></p>"
                    "<p><a id='popout' target='_blank' href='https://other.test:" + p + "/popout'>Outside window</a></p>"
                    "<p><a id='image' href='/image'>Broken image</a></p></body></html>");
        else if (t == "/inside" || t == "/popup")
            respond(200, "text/html; charset=utf-8",
                    "<!doctype html><html><head><title>" + t.mid(1) + "</title></head><body>" + t + "</body></html>");
        else if (t == "/image")
            respond(200, "text/html; charset=utf-8",
                    "<!doctype html><html><head><title>image</title></head><body><img src='/none.png'>"
                    "<p>text</p></body></html>");
        else
            respond(404, "text/html; charset=utf-8", "<!doctype html><html><body>Not here</body></html>");
    }
};

class HostedWebTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        const test::TestCertificate& tls = test::loopbackCertificate();
        site.useTls(tls.certificate, tls.key);
        HostedWebContent::trustCertificateForTests(tls.certificate);
    }

    HostedWebContent& open() {
        content = std::make_unique<HostedWebContent>(QUrl(site.home()), [this](const QUrl& url) {
            opened << url;
            return true;
        }, false);
        content->resize(420, 640);
        content->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(content.get()));
        EXPECT_TRUE(waitUntil([&] { return titleIs(QStringLiteral("Start")); }, 30000));
        return *content;
    }
    bool titleIs(const QString& title) const {
        return !content->loading() && content->view()->page()->title() == title;
    }
    void click(const char* id) {
        content->view()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()")
                                                    .arg(QString::fromLatin1(id)));
    }
    QString path() const { return content->view()->url().path(); }
    bool asked(const QByteArray& target) const { return site.targets.contains(target); }
    void shoot(const QString& name) {
        if (const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS"); !folder.isEmpty())
            content->grab().toImage().save(QDir(folder).filePath(name));
    }

    HostedSite site;
    std::unique_ptr<HostedWebContent> content;
    QList<QUrl> opened;
};

TEST_F(HostedWebTest, TheStartHostLoadsInsideOtherHostsGoToTheBrowserHttpGoesNowhere) {
    open();
    EXPECT_FALSE(content->failed());
    // A subdomain and another host: the browser gets them, the view stays on its page.
    click("sub");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://sub.chat.test:%1/sub").arg(site.port())));
    click("other");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1].host(), QStringLiteral("other.test"));
    // HTTP to the start host itself: cancelled, opened nowhere; the next click shows it was passed over.
    click("plain");
    click("inside");
    ASSERT_TRUE(waitUntil([&] { return titleIs(QStringLiteral("inside")); }));
    EXPECT_EQ(path(), QStringLiteral("/inside"));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(asked("/plain"));
    EXPECT_FALSE(asked("/sub"));
    EXPECT_FALSE(asked("/other"));
    EXPECT_FALSE(content->failed());
}

TEST_F(HostedWebTest, ANewWindowOnTheStartHostLoadsInPlaceAnOutsideOneOpensInTheBrowser) {
    open();
    click("popout");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/popout"));
    click("popup");
    ASSERT_TRUE(waitUntil([&] { return titleIs(QStringLiteral("popup")); }));
    EXPECT_EQ(path(), QStringLiteral("/popup"));
    EXPECT_FALSE(asked("/popout"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(HostedWebTest, A404ShowsTheCoverUntilRetryAFailingImageDoesNot) {
    open();
    click("image");
    ASSERT_TRUE(waitUntil([&] { return titleIs(QStringLiteral("image")) && asked("/none.png"); }));
    EXPECT_FALSE(content->failed());
    EXPECT_FALSE(content->findChild<QWidget*>(HostedWebContent::coverKey())->isVisible());

    content->view()->page()->runJavaScript(QStringLiteral("location.href = '/missing'"));
    ASSERT_TRUE(waitUntil([&] { return content->failed(); }));
    auto* cover = content->findChild<QWidget*>(HostedWebContent::coverKey());
    ASSERT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), content->rect());
    EXPECT_TRUE(cover->findChild<QLabel*>() &&
                cover->findChild<QLabel*>()->text() == QStringLiteral("Could not load this page"));
    QApplication::processEvents();
    shoot(QStringLiteral("hosted_web_cover.png"));
    auto* retry = cover->findChild<QPushButton*>(HostedWebContent::retryKey());
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return titleIs(QStringLiteral("Start")); }));
    EXPECT_FALSE(content->failed());
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(content->view()->url().toString(), site.home() + QStringLiteral("/"));
}

TEST_F(HostedWebTest, TheAiChatPageShowsTheSiteWhenNeitherTorNorTheDisabledModeStandsInTheWay) {
    NanoGptPageArguments arguments;
    arguments.start = QUrl(site.home());
    arguments.openOutside = [this](const QUrl& url) {
        opened << url;
        return true;
    };
    NanoGptPage page(std::move(arguments));
    page.resize(420, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(page.content());
    EXPECT_FALSE(page.findChild<QLabel*>(NanoGptPage::messageKey()));
    ASSERT_TRUE(waitUntil(
        [&] { return !page.content()->loading() && page.content()->view()->page()->title() == QStringLiteral("Start"); },
        30000));
    EXPECT_TRUE(asked("/"));
}

TEST_F(HostedWebTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const char* kind : {"site", "cover", "tor", "disabled"}) {
            const QString name = QString::fromLatin1(kind);
            NanoGptPageArguments arguments;
            arguments.start = QUrl(site.home() + (name == QLatin1String("cover") ? QStringLiteral("/missing")
                                                                                   : QString()));
            arguments.torEnabled = name == QLatin1String("tor");
            arguments.externalDisabled = name == QLatin1String("disabled");
            arguments.openOutside = [](const QUrl&) { return true; };
            NanoGptPage page(std::move(arguments));
            page.resize(420, 640);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            if (HostedWebContent* content = page.content()) {
                ASSERT_TRUE(waitUntil([&] { return !content->loading(); }, 30000));
                ASSERT_EQ(content->failed(), name == QLatin1String("cover")) << kind;
                // Drawn once the view shows the page's heading or the cover is up.
                waitUntil([&] {
                    const QImage drawn = page.grab().toImage();
                    for (int y = 80; y < 200; ++y)
                        for (int x = 20; x < 300; ++x)
                            if (qGray(drawn.pixel(x, y)) < 100 || content->failed())
                                return true;
                    return false;
                });
            }
            QApplication::processEvents();
            EXPECT_TRUE(page.grab().save(
                QStringLiteral("%1/nano_gpt_%2_%3.png").arg(folder, name, QLatin1String(themeName))));
        }
    }
}

} // namespace
} // namespace qv
