// The first-run screens in their frame: artwork sized by the body's height, the back and help keys where
// the screen has them, the help sheet, the product's palette by the theme's brightness, the headline
// spacing, the Russian texts and the kit's coin marks.
#include "kit_themed_test.h"

#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/welcome_pages.h"

#include "ui/classic/kit/asset_image.h"

#include "l10n/texts.h"

#include "animations_settled.h"
#include "wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

using test::waitUntil;

// The page alone in a window whose body (below the 56-high app bar) is `bodyHeight` high.
template <class Page> std::unique_ptr<QWidget> show(Page*& page, int bodyHeight) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page = new Page;
    layout->addWidget(page);
    window->resize(500, bodyHeight + 56);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

TEST(OnboardingScreens, ArtworkFollowsTheBodyHeightWithinItsBounds) {
    struct Case {
        int body;
        int emblem;
        int illustration;
    };
    for (const Case c : {Case{400, 170, 180}, Case{700, 224, 259}, Case{1000, 260, 290}}) {
        SCOPED_TRACE(c.body);
        CreatePinWelcomePage* welcome = nullptr;
        const auto first = show(welcome, c.body);
        auto* orbit = welcome->findChild<BrandOrbit*>();
        ASSERT_NE(orbit, nullptr);
        auto* scroll = welcome->findChild<QScrollArea*>(QStringLiteral("corvane_onboarding_scroll"));
        ASSERT_TRUE(waitUntil([&] { return scroll->viewport()->height() == c.body; }))
            << scroll->viewport()->height();
        EXPECT_TRUE(waitUntil([&] { return orbit->width() == c.emblem; })) << orbit->width();

        WelcomePage* setUp = nullptr;
        const auto second = show(setUp, c.body);
        auto* illustration = setUp->findChild<QWidget*>(QStringLiteral("welcome_page_illustration"));
        ASSERT_NE(illustration, nullptr);
        EXPECT_TRUE(waitUntil([&] { return illustration->width() == c.illustration; }))
            << illustration->width();
        EXPECT_EQ(illustration->height(), illustration->width());
    }
}

TEST(OnboardingScreens, OnlyTheWalletScreenHasBackAndHelpAndHelpOpensItsSheet) {
    CreatePinWelcomePage* welcome = nullptr;
    const auto first = show(welcome, 700);
    EXPECT_EQ(welcome->findChild<QWidget*>(OnboardingFrame::backKey()), nullptr);
    EXPECT_EQ(welcome->findChild<QWidget*>(OnboardingFrame::helpKey()), nullptr);
    // The app bar's mark is the kit's asset icon of the product at 30.
    auto* mark = welcome->findChild<CorvaneAssetIcon*>(QStringLiteral("corvane_onboarding_mark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->asset(), CorvaneAsset::corvane);
    EXPECT_EQ(mark->size(), QSize(30, 30));
    EXPECT_EQ(welcome->findChildren<QWidget*>(QStringLiteral("corvane_badge")).size(), 2);
    // "Set a PIN" carries its arrow as a glyph, not in its text.
    auto* setPin = welcome->findChild<QAbstractButton*>(CreatePinWelcomePage::setPinButtonKey());
    ASSERT_NE(setPin, nullptr);
    EXPECT_EQ(setPin->accessibleName(), QStringLiteral("Set a PIN"));

    WelcomePage* setUp = nullptr;
    const auto second = show(setUp, 700);
    auto* back = setUp->findChild<QAbstractButton*>(OnboardingFrame::backKey());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back"));
    auto* help = setUp->findChild<QAbstractButton*>(OnboardingFrame::helpKey());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), QStringLiteral("Wallet help"));
    help->click();
    const auto sheet = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<QWidget*>(OnboardingFrame::helpSheetKey());
                found && found->isVisible())
                return found;
        }
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    auto* gotIt = sheet()->findChild<QAbstractButton*>(QStringLiteral("corvane_onboarding_help_got_it"));
    ASSERT_NE(gotIt, nullptr);
    gotIt->click();
    EXPECT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
}

class OnboardingLook : public test::ThemedTest {
protected:
    void TearDown() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        l10n::TextTable::setCurrent(S::base());
    }
};

TEST_F(OnboardingLook, ThePaletteFollowsTheThemesBrightness) {
    struct Case {
        MaterialTheme theme;
        CorvaneColors colors;
    };
    for (const Case& c : {Case{ThemeList::lightTheme(), CorvaneColors(CorvaneColors::Brightness::light)},
                          Case{ThemeList::darkTheme(), CorvaneColors(CorvaneColors::Brightness::dark)},
                          Case{ThemeList::all()[2], CorvaneColors(CorvaneColors::Brightness::dark)}}) {
        SCOPED_TRACE(c.theme.toString().toStdString());
        useTheme(c.theme);
        WelcomePage* page = nullptr;
        const auto window = show(page, 700);
        QApplication::processEvents();
        const QImage picture = page->grab().toImage();
        // Far from the glow, the frame is the palette's background.
        EXPECT_EQ(QColor(picture.pixel(2, picture.height() - 2)), c.colors.background());
        auto* create = page->findChild<CorvaneButton*>(WelcomePage::createButtonKey());
        auto* restore = page->findChild<CorvaneButton*>(WelcomePage::restoreButtonKey());
        ASSERT_NE(create, nullptr);
        ASSERT_NE(restore, nullptr);
        const QPoint inside = create->mapTo(page, QPoint(8, create->height() / 2));
        EXPECT_EQ(QColor(picture.pixel(inside)), c.colors.accent());
        EXPECT_EQ(create->textColor(), c.colors.accentInk());
        // "Restore wallet" is outlined: no fill, the line colour round it, the accent for its text.
        EXPECT_EQ(restore->kind(), CorvaneButton::Kind::outlined);
        EXPECT_EQ(restore->fillColor().alpha(), 0);
        EXPECT_EQ(restore->outlineColor(), c.colors.line());
        EXPECT_EQ(restore->textColor(), c.colors.accent());
        const QPoint edge = restore->mapTo(page, QPoint(restore->width() / 2, 0));
        const QPoint middle = restore->mapTo(page, QPoint(8, restore->height() / 2));
        EXPECT_NE(QColor(picture.pixel(edge)), QColor(picture.pixel(middle)));
        EXPECT_EQ(restore->height(), 48);
        EXPECT_EQ(create->height(), 50);
    }
}

TEST_F(OnboardingLook, HeadlinesKeepTheirLetterSpacing) {
    CreatePinWelcomePage* welcome = nullptr;
    const auto first = show(welcome, 700);
    WelcomePage* setUp = nullptr;
    const auto second = show(setUp, 700);
    QApplication::processEvents();
    struct Case {
        QWidget* page;
        const char* name;
        qreal spacing;
        int size;
    };
    for (const Case& c : {Case{welcome, "create_pin_welcome_page_welcome_to", 2, 11},
                          Case{welcome, "create_pin_welcome_page_title", -1.3, 38},
                          Case{setUp, "welcome_page_title", -0.7, 34}}) {
        SCOPED_TRACE(c.name);
        auto* label = c.page->findChild<QLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->font().letterSpacing(), c.spacing, 1.0 / 64); // kept in 64ths
        EXPECT_EQ(label->font().pixelSize(), c.size);
        // The spacing reaches the drawing: the text is as much wider or narrower as its gaps.
        QFont plain = label->font();
        plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const int gaps = static_cast<int>(label->text().size());
        const int difference = QFontMetrics(label->font()).horizontalAdvance(label->text()) -
                               QFontMetrics(plain).horizontalAdvance(label->text());
        EXPECT_NEAR(difference, c.spacing * gaps, gaps * 0.5 + 1);
    }
}

TEST_F(OnboardingLook, TheRussianLanguageSettingShowsTheRussianTextsWhateverTheLocale) {
    // The table the window loads for the language setting "ru", under an English system locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    l10n::TextTable::setCurrent(*S::forCode(u"ru"));
    CreatePinWelcomePage* welcome = nullptr;
    const auto first = show(welcome, 700);
    EXPECT_EQ(welcome->findChild<QAbstractButton*>(CreatePinWelcomePage::setPinButtonKey())->accessibleName(),
              QStringLiteral("Создать PIN-код"));
    EXPECT_EQ(welcome->findChild<QAbstractButton*>(CreatePinWelcomePage::termsButtonKey())->text(),
              QStringLiteral("Условия использования"));
    EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("create_pin_welcome_page_welcome_to"))->text(),
              QStringLiteral("ДОБРО ПОЖАЛОВАТЬ В"));
    // The product's name stays as it is.
    EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("create_pin_welcome_page_title"))->text(),
              QStringLiteral("Corvane Wallet"));

    WelcomePage* setUp = nullptr;
    const auto second = show(setUp, 700);
    EXPECT_EQ(setUp->findChild<QLabel*>(QStringLiteral("welcome_page_title"))->text(),
              QStringLiteral("Ваш кошелёк"));
    EXPECT_EQ(setUp->findChild<QAbstractButton*>(WelcomePage::createButtonKey())->text(),
              QStringLiteral("Создать кошелёк"));
    EXPECT_EQ(setUp->findChild<QAbstractButton*>(WelcomePage::restoreButtonKey())->text(),
              QStringLiteral("Восстановить кошелёк"));
    EXPECT_EQ(setUp->findChild<QAbstractButton*>(OnboardingFrame::backKey())->toolTip(),
              QStringLiteral("Назад"));
    EXPECT_EQ(setUp->findChild<QAbstractButton*>(OnboardingFrame::helpKey())->toolTip(),
              QStringLiteral("О кошельке"));

    // English by the setting under a Russian system locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    l10n::TextTable::setCurrent(S::base());
    CreatePinWelcomePage* english = nullptr;
    const auto third = show(english, 700);
    EXPECT_EQ(english->findChild<QAbstractButton*>(CreatePinWelcomePage::setPinButtonKey())->accessibleName(),
              QStringLiteral("Set a PIN"));
    EXPECT_EQ(english->findChild<QLabel*>(QStringLiteral("create_pin_welcome_page_welcome_to"))->text(),
              QStringLiteral("WELCOME TO"));
}

// The tops of the runs of rows a text draws ink on: one per line.
std::vector<int> inkLineTops(QWidget& text) {
    const QImage image = test::painted(text);
    std::vector<int> tops;
    bool inInk = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qAlpha(image.pixel(x, y)) > 100;
        if (ink && !inInk)
            tops.push_back(y);
        inInk = ink;
    }
    return tops;
}

// The body texts in the kit's body family, their lines the kit's line height apart (body large 15 at
// 1.65, body small 11 at 1.6), as drawn; the headlines in the kit's heading family.
TEST_F(OnboardingLook, BodyTextsKeepTheKitsLineHeightsAndFamilies) {
    CreatePinWelcomePage* welcome = nullptr;
    const auto first = show(welcome, 700);
    WelcomePage* setUp = nullptr;
    const auto second = show(setUp, 700);
    struct Case {
        QWidget* page;
        const char* name;
        int size;
        qreal lineHeight;
        int lines; // at least
    };
    for (const Case& c : {Case{welcome, "create_pin_welcome_page_subtitle", 15, 1.65, 2},
                          Case{welcome, "create_pin_welcome_page_agree", 11, 1.6, 1},
                          Case{setUp, "welcome_page_subtitle", 15, 1.65, 2},
                          Case{setUp, "welcome_page_restore_hint_text", 11, 1.6, 1}}) {
        SCOPED_TRACE(c.name);
        auto* text = c.page->findChild<CorvaneParagraph*>(QString::fromLatin1(c.name));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->font().pixelSize(), c.size);
        EXPECT_EQ(text->font().families().value(0), QStringLiteral("packages/corvane_native/CorvaneJakarta"));
        const qreal step = c.size * c.lineHeight;
        EXPECT_DOUBLE_EQ(text->lineStep(), step);
        const int lines = text->lineCountFor(text->contentsRect().width());
        EXPECT_GE(lines, c.lines);
        EXPECT_TRUE(waitUntil([&] { return text->height() >= std::ceil(lines * step); })) << text->height();
        const std::vector<int> tops = inkLineTops(*text);
        ASSERT_EQ(static_cast<int>(tops.size()), lines);
        // A line's ink starts a line height below the one above it (a glyph's top varies by a pixel or two).
        for (std::size_t i = 1; i < tops.size(); ++i)
            EXPECT_NEAR(tops[i] - tops[i - 1], step, 2.5);
    }
    for (const auto& [page, name] : {std::pair<QWidget*, const char*>{welcome, "create_pin_welcome_page_title"},
                                     std::pair<QWidget*, const char*>{setUp, "welcome_page_title"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(page->findChild<QLabel*>(QString::fromLatin1(name))->font().families().value(0),
                  QStringLiteral("packages/corvane_native/CorvaneOutfit"));
    }
}

// A body text set to the start stands where its own direction starts, as a label's does, whatever the
// layout's direction: an English one at the left, an Arabic one at the right.
TEST_F(OnboardingLook, ABodyTextAtTheStartFollowsItsOwnDirection) {
    struct Case {
        const char* text;
        Qt::LayoutDirection layout;
        bool atTheLeft;
    };
    for (const Case& c : {Case{"Restoring a wallet?", Qt::LeftToRight, true},
                          Case{"Restoring a wallet?", Qt::RightToLeft, true},
                          Case{"محفظة", Qt::RightToLeft, false},
                          Case{"محفظة", Qt::LeftToRight, false}}) {
        SCOPED_TRACE(std::string(c.text) + (c.layout == Qt::LeftToRight ? ", left to right" : ", right to left"));
        CorvaneParagraph text(QString::fromUtf8(c.text),
                              corvaneBodySmall(CorvaneColors(CorvaneColors::Brightness::light)),
                              Qt::AlignLeft | Qt::AlignVCenter);
        text.setLayoutDirection(c.layout);
        text.resize(300, 40);
        const QImage image = test::painted(text);
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        if (c.atTheLeft)
            EXPECT_LT(right, 150);
        else
            EXPECT_GT(left, 150);
    }
}

// The screens stand in the kit's theme scope: a turn of the brightness builds the open screen again.
TEST_F(OnboardingLook, ATurnOfTheBrightnessBuildsTheOpenScreenAgain) {
    const CorvaneColors light(CorvaneColors::Brightness::light);
    const CorvaneColors dark(CorvaneColors::Brightness::dark);
    WelcomePage* page = nullptr;
    const auto window = show(page, 700);
    const auto corner = [&] {
        const QImage picture = page->grab().toImage();
        return QColor(picture.pixel(2, picture.height() - 2));
    };
    const auto create = [&] { return page->findChildren<CorvaneButton*>(WelcomePage::createButtonKey()); };
    EXPECT_EQ(corner(), light.background());
    ASSERT_EQ(create().size(), 1);
    EXPECT_EQ(create().front()->textColor(), light.accentInk());
    useTheme(ThemeList::darkTheme());
    EXPECT_TRUE(waitUntil([&] { return corner() == dark.background(); }));
    ASSERT_TRUE(waitUntil([&] { return create().size() == 1; }));
    EXPECT_EQ(create().front()->textColor(), dark.accentInk());
    EXPECT_EQ(create().front()->text(), QStringLiteral("Create new wallet"));
}

// The wallet set-up illustration is the kit's own picture, shipped with it and drawn on the screen.
TEST_F(OnboardingLook, TheWalletIllustrationIsShippedAndDrawn) {
    EXPECT_FALSE(QPixmap(QStringLiteral(":/") + corvaneWalletIllustrationPath()).isNull());
    WelcomePage* page = nullptr;
    const auto window = show(page, 700);
    auto* illustration = page->findChild<QWidget*>(QStringLiteral("welcome_page_illustration"));
    ASSERT_NE(illustration, nullptr);
    ASSERT_TRUE(waitUntil([&] { return illustration->width() == 259; }));
    const QImage picture = test::painted(*illustration);
    // The wallet's teal body left of the centre, opaque.
    const QColor body = picture.pixelColor(illustration->width() * 3 / 10, illustration->height() * 11 / 20);
    EXPECT_EQ(body.alpha(), 255);
    EXPECT_GT(body.green() - body.red(), 60) << body.name().toStdString();
}

// The coin marks are the kit's own drawings; BNB's sits on its dark tile, rounded at 0.28 of its side.
TEST(OnboardingMarks, EveryMarkIsShippedAndBnbHasItsTile) {
    for (const CorvaneAsset asset : {CorvaneAsset::bnb, CorvaneAsset::corvane, CorvaneAsset::usdt}) {
        SCOPED_TRACE(corvaneAssetPath(asset).toStdString());
        QSvgRenderer renderer(QStringLiteral(":/") + corvaneAssetPath(asset));
        EXPECT_TRUE(renderer.isValid());
    }
    QImage usdt(36, 36, QImage::Format_ARGB32);
    usdt.fill(Qt::transparent);
    {
        QPainter p(&usdt);
        paintCorvaneAsset(p, CorvaneAsset::usdt, QRectF(0, 0, 36, 36));
    }
    // Tether's green coin with its white mark, not a letter stand-in.
    EXPECT_EQ(QColor(usdt.pixel(18, 32)), QColor(0x26, 0xA1, 0x7B));
    EXPECT_EQ(QColor(usdt.pixel(18, 24)), QColor(Qt::white));
    QImage bnb(36, 36, QImage::Format_ARGB32);
    bnb.fill(Qt::transparent);
    {
        QPainter p(&bnb);
        paintCorvaneAsset(p, CorvaneAsset::bnb, QRectF(0, 0, 36, 36));
    }
    EXPECT_EQ(QColor(bnb.pixel(18, 2)), QColor(0x0B, 0x0E, 0x11));  // the tile, inside the padding of 7
    EXPECT_EQ(bnb.pixelColor(0, 0).alpha(), 0);                     // its rounded corner
    EXPECT_EQ(QColor(bnb.pixel(18, 18)), QColor(0xF0, 0xB9, 0x0B)); // the mark's centre
}

// Not a check: saves the two screens in the light and dark themes, in English and in Russian, when
// QV_ROAD_SHOTS names a folder.
TEST_F(OnboardingLook, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const char* languageName : {"en", "ru"}) {
            const S* table = S::forCode(QString::fromLatin1(languageName));
            l10n::TextTable::setCurrent(table ? *table : S::base());
            const QString suffix =
                QStringLiteral("_%1_%2.png").arg(QLatin1String(themeName), QLatin1String(languageName));
            CreatePinWelcomePage* welcome = nullptr;
            const auto first = show(welcome, 744);
            ASSERT_TRUE(test::waitForAnimationsToEnd());
            EXPECT_TRUE(first->grab().save(folder + QStringLiteral("/onboarding_welcome") + suffix));
            WelcomePage* setUp = nullptr;
            const auto second = show(setUp, 744);
            ASSERT_TRUE(test::waitForAnimationsToEnd());
            EXPECT_TRUE(second->grab().save(folder + QStringLiteral("/onboarding_wallet") + suffix));
            setUp->findChild<QAbstractButton*>(OnboardingFrame::helpKey())->click();
            QWidget* sheet = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (auto* found = top->findChild<QWidget*>(OnboardingFrame::helpSheetKey());
                        found && found->isVisible())
                        sheet = found;
                }
                return sheet != nullptr;
            }));
            ASSERT_TRUE(test::waitForAnimationsToEnd());
            EXPECT_TRUE(sheet->window()->grab().save(folder + QStringLiteral("/onboarding_help") + suffix));
        }
    }
}

} // namespace
} // namespace qv
