#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"

#include "kit_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QLabel>
#include <QMimeData>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

TEST(KitResponsiveLayoutTest, MobileAndTabletThresholds) {
    const struct {
        double w, h;
        bool mobile, tablet;
    } cases[] = {
        {550, 300, true, false}, {551, 300, false, true},  {700, 900, true, true},
        {899, 600, false, true}, {900, 600, false, false}, {1280, 800, false, false},
    };
    ResponsiveLayoutUtil util;
    for (const auto& c : cases) {
        util.updateDeviceInfo(QSizeF(c.w, c.h));
        EXPECT_EQ(util.shouldRenderMobileUI(), c.mobile) << c.w << "x" << c.h;
        EXPECT_EQ(util.shouldRenderTabletUI(), c.tablet) << c.w << "x" << c.h;
    }
    EXPECT_TRUE(util.toString().startsWith(QStringLiteral("screenWidth: 1280,\nscreenHeight: 800,")));
}

TEST(KitResponsiveLayoutTest, FollowsTheWindow) {
    ResponsiveLayoutUtil util;
    QWidget window;
    window.resize(1000, 700);
    window.show();
    util.observeWindow(&window);
    EXPECT_EQ(util.orientation.get(), ScreenOrientation::landscape);
    EXPECT_FALSE(util.shouldRenderMobileUI());
    window.resize(400, 700);
    EXPECT_EQ(util.screenWidth.get(), 400);
    EXPECT_EQ(util.orientation.get(), ScreenOrientation::portrait);
    EXPECT_TRUE(util.shouldRenderMobileUI());
}

TEST(KitUtilsTest, TextHelpers) {
    EXPECT_EQ(middleTruncate(QStringLiteral("1234567890123456789")), QStringLiteral("1234567890123456789"));
    EXPECT_EQ(middleTruncate(QStringLiteral("abcdefghij0123456789")), QStringLiteral("abcdefgh...23456789"));
    const struct {
        WalletType type;
        const char* text;
    } cases[] = {
        {WalletType::ethereum, "ERC-20"}, {WalletType::robinhood, "ERC-20"}, {WalletType::bsc, "BEP-20"},
        {WalletType::solana, "SPL"},      {WalletType::tron, "TRC-20"},      {WalletType::bitcoin, "Bitcoin"},
        {WalletType::none, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenStandardFor(c.type), QString::fromLatin1(c.text));
}

TEST(KitUtilsTest, DebounceRunsTheLastActionOnce) {
    Debounce debounce(std::chrono::milliseconds(20));
    QStringList ran;
    debounce.run([&ran] { ran << QStringLiteral("a"); });
    debounce.run([&ran] { ran << QStringLiteral("b"); });
    ASSERT_TRUE(test::waitUntil([&] { return !debounce.isPending(); }));
    EXPECT_EQ(ran, QStringList{QStringLiteral("b")});
    debounce.run([&ran] { ran << QStringLiteral("c"); });
    debounce.cancel();
    // Past the time the cancelled run was due (a coarse timer fires within 5 % of its interval).
    ASSERT_TRUE(test::passTimersOf(40));
    EXPECT_EQ(ran.size(), 1);
    EXPECT_FALSE(debounce.isPending());
}

TEST(KitUtilsTest, BarsShowForOneSecond) {
    QWidget window;
    window.resize(400, 600);
    window.show();
    bool gone = false;
    QPointer<QLabel> bar = showBar(&window, QStringLiteral("Copied to Clipboard"), [&gone] { gone = true; });
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->x(), 50);
    EXPECT_EQ(bar->width(), 300);
    EXPECT_TRUE(test::waitUntil([&gone] { return gone; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar.isNull());

    QLabel* manual = createBar(QStringLiteral("Loading the wallet"), &window);
    EXPECT_FALSE(manual->isVisible());
    EXPECT_EQ(manual->property("foregroundRole").toString(), QStringLiteral("onSurface"));
    delete manual;
}

TEST(KitUtilsTest, SensitiveClipboardIsMarkedAndLeftAloneWhenReplaced) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ClipboardUtil::setSensitiveDataToClipboard(QStringLiteral("seed words here"));
    const QMimeData* mime = clipboard->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("seed words here"));
    EXPECT_EQ(mime->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    ClipboardUtil::setSensitiveDataToClipboard(QStringLiteral("plain"), false);
    EXPECT_FALSE(clipboard->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("plain"));
}

} // namespace
} // namespace qv::kit

namespace qv::kit {
namespace {

TEST(KitUtilsTest, ReviewIsAskedAtMostOnceInThirtyDays) {
    auto prefs = qvprefs::Preferences::inMemory();
    int asked = 0;
    const auto ask = [&asked] { ++asked; };
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));
    requestReview(*prefs, ask, start);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(prefs->getString("last_app_review_date"), start.toString(Qt::ISODateWithMs));
    requestReview(*prefs, ask, start.addDays(1));
    requestReview(*prefs, ask, start.addDays(29));
    EXPECT_EQ(asked, 1);
    requestReview(*prefs, ask, start.addDays(30));
    EXPECT_EQ(asked, 2);
    prefs->setString("last_app_review_date", "not a date");
    requestReview(*prefs, ask, start.addDays(31));
    EXPECT_EQ(asked, 3);
}

TEST(KitUtilsTest, DateFormatterPatterns) {
    const QDateTime when(QDate(2026, 12, 17), QTime(9, 5));
    EXPECT_EQ(DateFormatter::withCurrentLocal("en").format(when), QStringLiteral("December 17, 2026, 09:05"));
    EXPECT_EQ(DateFormatter::withCurrentLocal("en", true).format(when),
              QStringLiteral("09:05  December 17, 2026"));
    EXPECT_EQ(DateFormatter::withCurrentLocal("de").format(when), QStringLiteral("Dezember 17, 2026, 09:05"));
    EXPECT_EQ(DateFormatter::withCurrentLocal("ha").format(when), QStringLiteral("disamba 17, 2026, 09:05"));
    EXPECT_EQ(DateFormatter::withCurrentLocal("yo", true).format(when), QStringLiteral("09:05  dẹsẹ̀mbà 17, 2026"));
}

// The glyphs a font draws for a text as it is laid out on screen, and the ones of its characters.
QList<quint32> drawnGlyphs(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs << run.glyphIndexes();
    return glyphs;
}

QList<quint32> characterGlyphs(const QFont& font, const QString& text) {
    return QRawFont::fromFont(font).glyphIndexesForString(text);
}

// An address is drawn glyph for character in the interface's and the monospaced families alike: the
// typeface's own substitutions (Inter draws an "x" between digits as a multiplication sign) are off,
// also once a page gives the address label a font of its own.
TEST(KitUtilsTest, AnAddressIsDrawnAsItsCharacters) {
    const QString addresses[] = {QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"),
                                 QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                                 QStringLiteral("9x4 0x0 1x1x1")};
    QFont interface;
    interface.setFamilies(fontFamilies());
    interface.setPixelSize(16);
    QFont mono;
    mono.setFamilies(monospaceFontFamilies());
    mono.setPixelSize(13);
    // The fault is real with the interface's typeface: shaped, it draws another glyph than the "x".
    ASSERT_NE(drawnGlyphs(interface, addresses[0]), characterGlyphs(interface, addresses[0]));
    for (const QFont& font : {interface, mono}) {
        SCOPED_TRACE(font.family().toStdString());
        for (const QString& address : addresses)
            EXPECT_EQ(drawnGlyphs(addressFont(font), address), characterGlyphs(font, address))
                << address.toStdString();
    }

    QWidget page;
    QLabel* label = buildSegmentedAddress(addresses[0], WalletType::ethereum, &page);
    EXPECT_EQ(drawnGlyphs(label->font(), addresses[0]), characterGlyphs(label->font(), addresses[0]));
    label->setFont(interface);
    EXPECT_EQ(drawnGlyphs(label->font(), addresses[0]), characterGlyphs(label->font(), addresses[0]))
        << "a font the page sets afterwards";
}

} // namespace
} // namespace qv::kit
