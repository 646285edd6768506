#include "ui/classic/kit/checkboxes.h"

#include "kit_test_support.h"
#include "kit_themed_test.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <vector>

namespace qv::kit {
namespace {

using test::painted;

using Accent = BlackThemeAccentColor;

class KitCheckboxesTest : public test::ThemedTest {};

TEST_F(KitCheckboxesTest, StandardCheckboxReportsTheOppositeValueAndKeepsWhatItIsGiven) {
    std::vector<bool> reported;
    StandardCheckbox box(false, QStringLiteral("Use a passphrase"), [&](bool v) { reported.push_back(v); });
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    auto* caption = box.findChild<QLabel*>(QStringLiteral("checkbox_caption"));
    ASSERT_NE(caption, nullptr);
    QTest::mouseClick(&box, Qt::LeftButton, {}, caption->geometry().center());
    EXPECT_EQ(reported, (std::vector<bool>{true, true}));
    EXPECT_FALSE(box.value());
    box.setValue(true);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(reported.back(), false);
    EXPECT_TRUE(box.value());
}

TEST_F(KitCheckboxesTest, StandardCheckboxWithoutCaptionIsJustTheBox) {
    StandardCheckbox box(true, QString(), nullptr);
    box.adjustSize();
    EXPECT_EQ(box.size(), QSize(24, 24));
    EXPECT_EQ(box.findChild<QLabel*>(), nullptr);
    StandardCheckbox captioned(true, QStringLiteral("Remember"), nullptr);
    captioned.adjustSize();
    EXPECT_GT(captioned.width(), 24 + 10);
}

// A caption that fits its row stays on one line; a narrow row wraps it within the row.
TEST_F(KitCheckboxesTest, TheCaptionWrapsOnlyWhenTheRowIsTooNarrow) {
    for (const int width : {452, 150}) {
        SCOPED_TRACE(width);
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* box = new StandardCheckbox(false, QStringLiteral("This wallet has a passphrase"), nullptr);
        layout->addWidget(box);
        layout->addStretch();
        column.resize(width, 300);
        column.show();
        QApplication::processEvents();
        auto* caption = box->findChild<QLabel*>(QStringLiteral("checkbox_caption"));
        ASSERT_NE(caption, nullptr);
        const int lines = caption->height() / caption->fontMetrics().lineSpacing();
        EXPECT_LE(box->geometry().right(), width - 1);
        if (width == 452)
            EXPECT_EQ(lines, 1);
        else
            EXPECT_GE(lines, 2);
    }
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

TEST_F(KitCheckboxesTest, ACheckedBoxWithoutGradientIsTheUncheckedBoxPlusACheckMark) {
    StandardCheckbox off(false, QString(), nullptr);
    StandardCheckbox on(true, QString(), nullptr);
    for (StandardCheckbox* b : {&off, &on})
        b->resize(24, 24);
    const QImage offImage = painted(off);
    const QImage onImage = painted(on);
    EXPECT_EQ(offImage.pixelColor(1, 12).rgb(), color(ColorRole::outline).rgb());
    int markPixels = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const QColor a = offImage.pixelColor(x, y);
            const QColor b = onImage.pixelColor(x, y);
            if (a.alpha() == 255)
                ASSERT_EQ(a, b) << x << "," << y; // the border is the same
            else if (b.alpha() > 128 && near(b, color(ColorRole::primary)))
                ++markPixels;
        }
    }
    EXPECT_GT(markPixels, 15);
    // Nothing inside an unchecked box.
    EXPECT_EQ(offImage.pixelColor(10, 16).alpha(), 0);
}

TEST_F(KitCheckboxesTest, ACheckedBoxWithGradientHasAFillAndNoBorder) {
    StandardCheckbox box(true, QString(), nullptr, {.gradientBackground = true});
    box.resize(24, 24);
    const QImage image = painted(box);
    const QColor start = image.pixelColor(3, 3);
    // Towards the far corner the primary colour fades to 70 %.
    const QColor end = image.pixelColor(19, 19);
    EXPECT_TRUE(near(start, color(ColorRole::primary)));
    EXPECT_TRUE(near(end, color(ColorRole::primary)));
    EXPECT_NEAR(end.alpha(), 255 * (1 - 0.3 * 19.5 / 24), 8);
    EXPECT_NE(image.pixelColor(1, 12).rgb(), color(ColorRole::outline).rgb());
}

TEST_F(KitCheckboxesTest, NewSimpleCheckboxFollowsTheScheme) {
    std::vector<bool> reported;
    NewSimpleCheckbox box(false, [&](bool v) { reported.push_back(v); });
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_FALSE(box.value());
    EXPECT_EQ(box.size(), QSize(24, 24));

    QColor light = color(ColorRole::onSurfaceVariant);
    light.setAlpha(80);
    const QColor unchecked = painted(box).pixelColor(12, 12);
    EXPECT_TRUE(near(unchecked, light));
    EXPECT_NEAR(unchecked.alpha(), 80, 1);
    useTheme(ThemeList::darkTheme());
    EXPECT_EQ(painted(box).pixelColor(12, 12), color(ColorRole::surfaceContainerHighest));
    box.setValue(true);
    EXPECT_EQ(painted(box).pixelColor(3, 12), color(ColorRole::primary));
}

TEST_F(KitCheckboxesTest, AnUncheckedRoundedCheckboxTakesNoSpace) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Bitcoin"));
    auto* check = new RoundedCheckbox(false);
    layout->addWidget(label);
    layout->addWidget(check);
    row.show();
    EXPECT_EQ(check->size(), QSize(0, 0));
    EXPECT_TRUE(check->isCheckable());
    EXPECT_FALSE(check->isChecked());
    check->setValue(true);
    QApplication::processEvents();
    EXPECT_EQ(check->size(), QSize(20, 20));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(painted(*check).pixelColor(10, 2), color(ColorRole::primary));
    // Taps belong to its row.
    EXPECT_TRUE(check->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(KitCheckboxesTest, CheckboxWidgetKeepsItsOwnValue) {
    std::vector<bool> reported;
    bool parentValue = false;
    CheckboxWidget box(parentValue, QStringLiteral("I saved my seed"),
                       [&](bool v) { reported.push_back(v); });
    box.resize(300, 30);
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(200, 15));
    EXPECT_TRUE(box.value());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 15));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 15));
    // The parent never fed a value back, and the row still shows its own.
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(box.value());
    EXPECT_FALSE(parentValue);
    auto* square = box.findChild<QWidget*>(QStringLiteral("checkbox_box"));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->size(), QSize(24, 24));
    EXPECT_EQ(box.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(KitCheckboxesTest, SwitchColoursPerTheme) {
    const struct {
        MaterialTheme theme;
        quint32 offTrack;
        bool whiteThumb;
    } cases[] = {
        {ThemeList::lightTheme(), 0xFFCACAE7, true},
        {ThemeList::darkTheme(), 0xFF3A4F88, false},
        {MaterialTheme::black(Accent::moneroOrange, true), 0xFF2B292B, false},
        {MaterialTheme::black(Accent::qovaPrimary, false), 0xFF2B292B, false},
    };
    for (const auto& c : cases) {
        useTheme(c.theme);
        StandardSwitch off(false, nullptr);
        const QImage image = painted(off);
        EXPECT_EQ(off.trackColor(), QColor::fromRgba(c.offTrack)) << c.theme.toString().toStdString();
        EXPECT_EQ(image.pixelColor(45, 14), QColor::fromRgba(c.offTrack));
        const QColor thumb = c.whiteThumb ? QColor(Qt::white) : color(ColorRole::surface);
        EXPECT_EQ(image.pixelColor(14, 14), thumb) << c.theme.toString().toStdString();

        StandardSwitch on(true, nullptr);
        EXPECT_EQ(painted(on).pixelColor(5, 14), color(ColorRole::primary));
        EXPECT_EQ(painted(on).pixelColor(36, 14), thumb);

        StandardSwitch custom(false, nullptr, QColor(0xFF123456));
        EXPECT_EQ(painted(custom).pixelColor(45, 14), QColor(0xFF123456));
    }
}

TEST_F(KitCheckboxesTest, ASwitchTapOnlyReportsAndTheNewValueAnimates) {
    int taps = 0;
    StandardSwitch sw(false, [&] { ++taps; });
    sw.show();
    EXPECT_EQ(sw.size(), QSize(50, 28));
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(sw.value());
    EXPECT_FALSE(sw.isChecked());

    sw.setValue(true);
    EXPECT_TRUE(sw.isChecked());
    // A third of the way through the animation's own clock, whatever the machine's load.
    auto* animation = sw.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    animation->pause();
    animation->setCurrentTime(StandardSwitch::kAnimationMs / 3);
    EXPECT_GT(sw.position(), 0.0);
    EXPECT_LT(sw.position(), 1.0);
    animation->resume();
    EXPECT_TRUE(test::waitUntil([&] { return sw.position() == 1.0; }));
    EXPECT_EQ(sw.trackColor(), color(ColorRole::primary));
}

} // namespace
} // namespace qv::kit
