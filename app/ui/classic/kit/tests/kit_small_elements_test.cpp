#include "ui/classic/kit/clickable_links_text.h"
#include "ui/classic/kit/clippers.h"
#include "ui/classic/kit/info_boxes.h"
#include "ui/classic/kit/sync_indicator_icon.h"

#include "kit_themed_test.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

using test::painted;

using Accent = BlackThemeAccentColor;

// Takes the URLs that the application asks the platform to open, so that nothing is launched.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class KitSmallElementsTest : public test::ThemedTest {};

TEST(KitClickableLinksTest, SplitsTextIntoPlainRunsAndLinks) {
    using P = TextPart;
    const struct {
        const char* text;
        QList<TextPart> parts;
    } cases[] = {
        {"no links here", {P{"no links here", false}}},
        {"", {}},
        {"see https://a.example/x", {P{"see ", false}, P{"https://a.example/x", true}}},
        {"http://a.example then", {P{"http://a.example", true}, P{" then", false}}},
        {"a https://x.example/1\nhttp://y.example/README.md b",
         {P{"a ", false}, P{"https://x.example/1", true}, P{"\n", false},
          P{"http://y.example/README.md", true}, P{" b", false}}},
        {"ftp://no.example and https:/broken", {P{"ftp://no.example and https:/broken", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLinks(QString::fromUtf8(c.text)), c.parts) << c.text;
}

TEST_F(KitSmallElementsTest, LinksOpenThroughThePlatformAndDocumentsOnlyWhenTheyCan) {
    UrlCatcher catcher;
    const TextStyle plain = ThemeX::current().textStyle(TextSlot::bodyMedium);
    const TextStyle link = plain.withColor(QColor(0xFF0000FF)).withWeight(700);
    ClickableLinksText text(
        QStringLiteral("Terms: https://corvane.example/terms and https://x.example/FAQ.MD"), plain, link);
    EXPECT_EQ(text.parts().size(), 4);
    EXPECT_EQ(text.textInteractionFlags(), Qt::LinksAccessibleByMouse);
    EXPECT_FALSE(text.openExternalLinks());
    // The document link takes the 18-point primary style, the other one the given link style.
    EXPECT_TRUE(text.text().contains(QStringLiteral("font-size: 18px")));
    EXPECT_TRUE(text.text().contains(cssColor(QColor(0xFF0000FF))));

    emit text.linkActivated(QStringLiteral("https://corvane.example/terms"));
    emit text.linkActivated(QStringLiteral("https://x.example/FAQ.MD"));
    // A document link that cannot be opened is left alone; a plain link is always handed on.
    emit text.linkActivated(QStringLiteral("https:///notes.md"));
    emit text.linkActivated(QStringLiteral("https:///notes"));
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("https://corvane.example/terms")),
                                           QUrl(QStringLiteral("https://x.example/FAQ.MD")),
                                           QUrl(QStringLiteral("https:///notes"))}));
}

TEST_F(KitSmallElementsTest, WarningBoxFollowsTheTheme) {
    const struct {
        MaterialTheme theme;
        quint32 panel;
        quint32 border;
    } cases[] = {
        {ThemeList::lightTheme(), 0xFFFFCC00, 0xFF312938},
        {ThemeList::darkTheme(), 0xFF8E5800, 0xFFFFB84E},
        {MaterialTheme::black(Accent::bchGreen, true), 0xFF8E5800, 0xFFFFB84E},
    };
    WarningBox bordered(QStringLiteral("Never share your seed"), true, true);
    WarningBox plain(QStringLiteral("Never share your seed"), false, false);
    for (WarningBox* box : {&bordered, &plain}) {
        box->resize(300, 80);
        box->show();
    }
    EXPECT_NE(bordered.findChild<QWidget*>(QStringLiteral("warning_box_icon")), nullptr);
    EXPECT_EQ(bordered.findChild<QWidget*>(QStringLiteral("warning_box_icon"))->size(), QSize(64, 64));
    EXPECT_EQ(plain.findChild<QWidget*>(QStringLiteral("warning_box_icon")), nullptr);
    for (const auto& c : cases) {
        useTheme(c.theme);
        const QImage withBorder = painted(bordered);
        EXPECT_EQ(withBorder.pixel(1, 40), c.border) << c.theme.toString().toStdString();
        EXPECT_EQ(withBorder.pixel(150, 4), c.panel);
        EXPECT_EQ(painted(plain).pixel(1, 40), c.panel);
        const QColor text = bordered.contentLabel()->palette().color(QPalette::WindowText);
        EXPECT_EQ(text, color(ColorRole::onSurface)) << c.theme.toString().toStdString();
    }
    EXPECT_EQ(bordered.contentLabel()->font().weight(), 800);

    WarningBox custom(QStringLiteral("x"), false, false, {.textColor = QColor(0xFF102030)});
    custom.show();
    EXPECT_EQ(custom.contentLabel()->palette().color(QPalette::WindowText), QColor(0xFF102030));
    EXPECT_EQ(custom.contentLabel()->alignment(), Qt::AlignCenter);
}

TEST_F(KitSmallElementsTest, TextInfoBoxCopiesWithItsOwnContext) {
    QWidget* context = nullptr;
    TextInfoBox box(QStringLiteral("Transaction ID"), QStringLiteral("9f2c"),
                    [&](QWidget* c) { context = c; });
    box.show();
    auto* copy = box.findChild<QPushButton*>(QStringLiteral("text_info_box_copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->size(), QSize(13, 13));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(context, &box);
    auto* title = box.findChild<QLabel*>(QStringLiteral("text_info_box_title"));
    auto* value = box.findChild<QLabel*>(QStringLiteral("text_info_box_value"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("9f2c"));
    EXPECT_EQ(title->palette().color(QPalette::WindowText).alpha(), 128);
    EXPECT_EQ(painted(box).pixelColor(150, box.height() / 2 - 1).rgb(),
              color(ColorRole::surfaceContainer).rgb());
}

TEST(KitClippersTest, TrackStartIsHeldInsideTheWidth) {
    const QSizeF size(200, 40);
    EXPECT_TRUE(trackClipPath(size, -30, 20).contains(QPointF(20, 20)));
    EXPECT_FALSE(trackClipPath(size, 100, 20).contains(QPointF(90, 20)));
    EXPECT_TRUE(trackClipPath(size, 100, 20).contains(QPointF(150, 20)));
    EXPECT_TRUE(trackClipPath(size, 250, 20).isEmpty());
    const QPainterPath hole = holeClipPath(size, 20, 20, 4);
    EXPECT_TRUE(hole.contains(QPointF(5, 5)));
    EXPECT_FALSE(hole.contains(QPointF(100, 20)));
}

TEST(KitClippersTest, ChildrenAreReclippedOnEveryChange) {
    auto* overlay = new QWidget;
    HoleClipper holes(overlay, 100, 100, 12);
    holes.resize(300, 300);
    holes.show();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 300, 300));
    EXPECT_TRUE(holes.clipRegion().contains(QPoint(5, 5)));
    EXPECT_FALSE(holes.clipRegion().contains(QPoint(150, 150)));
    // The rounded corner of the hole stays covered.
    EXPECT_TRUE(holes.clipRegion().contains(QPoint(101, 101)));
    holes.setHole(40, 40, 0);
    EXPECT_FALSE(holes.clipRegion().contains(QPoint(150, 150)));
    EXPECT_TRUE(holes.clipRegion().contains(QPoint(125, 125)));
    holes.resize(600, 600);
    EXPECT_FALSE(holes.clipRegion().contains(QPoint(300, 300)));
    EXPECT_EQ(overlay->mask(), holes.clipRegion());

    auto* track = new QWidget;
    TrackClipper clipper(track, 50, 10);
    clipper.resize(200, 40);
    clipper.show();
    EXPECT_FALSE(clipper.clipRegion().contains(QPoint(40, 20)));
    clipper.setStart(-5);
    EXPECT_TRUE(clipper.clipRegion().contains(QPoint(12, 20)));
    EXPECT_TRUE(track->isVisible());
    clipper.setStart(500);
    EXPECT_TRUE(clipper.clipRegion().isEmpty());
    EXPECT_FALSE(track->isVisible());
}

TEST_F(KitSmallElementsTest, SyncIndicatorColours) {
    const struct {
        const char* value;
        QColor expected;
    } cases[] = {
        {"Completed", QColor(0xFF12A439)},
        {"success", QColor(0xFF12A439)},
        {"CREATED", QColor(0xFF12A439)},
        {"finished", QColor(0xFF12A439)},
        {"complete", QColor(0xFF12A439)},
        {"Action Required", color(ColorRole::surfaceContainer)},
        {"pending", color(ColorRole::errorContainer)},
        {"", color(ColorRole::errorContainer)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncIndicatorIcon::colorFor(QString::fromUtf8(c.value)), c.expected) << c.value;
    SyncIndicatorIcon dot(QStringLiteral("completed"));
    EXPECT_EQ(dot.size(), QSize(6, 6));
    EXPECT_EQ(painted(dot).pixelColor(3, 3), QColor(0xFF12A439));
    dot.setValue(QStringLiteral("failed"));
    // The light theme's error container is translucent.
    EXPECT_EQ(painted(dot).pixelColor(3, 3).alpha(), color(ColorRole::errorContainer).alpha());
}

} // namespace
} // namespace qv::kit

#include "kit_small_elements_test.moc"
