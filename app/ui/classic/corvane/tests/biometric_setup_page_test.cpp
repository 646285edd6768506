#include "ui/classic/corvane/biometric_setup_page.h"
#include "ui/classic/corvane/corvane_biometric_setup_screen.h"

#include "kit_themed_test.h"
#include "ui/classic/auth/onboarding_frame.h"

#include "l10n/texts.h"
#include "animations_settled.h"
#include "wait_until.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace qv {
namespace {

using test::waitUntil;

// The platform's answers, scripted: the enrolled kinds (or a failing question) and the prompt's outcome,
// which waits until the test releases it.
class ScriptedLocalAuthentication : public qvbio::LocalAuthentication {
public:
    std::vector<qvbio::BiometricType> enrolled;
    bool listFails = false;
    bool listReleased = true;
    bool answer = true;
    bool refuse = false;
    bool released = true;
    int prompts = 0;
    std::optional<qvbio::AuthenticationOptions> lastOptions;
    QString lastReason;

    QCoro::Task<bool> canCheckBiometrics() override { co_return !enrolled.empty(); }
    QCoro::Task<bool> authenticate(QString) override { co_return answer; }
    QCoro::Task<std::vector<qvbio::BiometricType>> getAvailableBiometrics() override {
        while (!listReleased) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(10);
            co_await tick;
        }
        if (listFails)
            throw std::runtime_error("not available");
        // A copy: the task's result is moved out of whatever is handed to co_return.
        std::vector<qvbio::BiometricType> answer = enrolled;
        co_return answer;
    }
    QCoro::Task<bool> authenticateWith(QString reason, qvbio::AuthenticationOptions options) override {
        ++prompts;
        lastReason = reason;
        lastOptions = options;
        while (!released) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(10);
            co_await tick;
        }
        if (refuse)
            throw std::runtime_error("UserCancel");
        co_return answer;
    }
};

class BiometricPageTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedLocalAuthentication> platform = std::make_shared<ScriptedLocalAuthentication>();
    int continues = 0;
    int enabledRuns = 0;
    bool storeFails = false;
    QWidget window;
    BiometricSetupPage* page = nullptr;

    void open() {
        page = new BiometricSetupPage(
            std::make_shared<BiometricEnrollment>(platform),
            [this]() -> QCoro::Task<> {
                ++enabledRuns;
                if (storeFails)
                    throw std::runtime_error("keychain locked");
                co_return;
            },
            [this] { ++continues; }, &window);
        window.resize(500, 800);
        page->resize(window.size());
        page->ensureBuilt();
        page->show();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    template <class T = QWidget> T* find(const QString& name) const { return page->findChild<T*>(name); }
    QString title() const { return find<QLabel>(CorvaneBiometricSetupScreen::titleName())->text(); }
    QPushButton* enable() const { return find<QPushButton>(CorvaneBiometricSetupScreen::enableButtonKey()); }
    QPushButton* skip() const { return find<QPushButton>(CorvaneBiometricSetupScreen::skipButtonKey()); }
};

TEST_F(BiometricPageTest, TheEnrolledKindNamesTheScreen) {
    struct Case {
        std::vector<qvbio::BiometricType> enrolled;
        QString title;
        QString button;
        QString icon;
    };
    using T = qvbio::BiometricType;
    const Case cases[] = {
        {{T::fingerprint, T::face}, "Enable Face ID?", "Enable Face ID", "face"},
        {{T::fingerprint}, "Enable Touch ID?", "Enable Touch ID", "fingerprint"},
        {{T::strong}, "Enable biometric unlock?", "Enable biometric unlock", "verifiedUser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        platform->enrolled = c.enrolled;
        platform->listReleased = false;
        open();
        // While the detection runs: the generic title and only a spinner where the buttons go.
        EXPECT_EQ(title(), QStringLiteral("Enable biometric unlock?"));
        EXPECT_TRUE(find(CorvaneBiometricSetupScreen::checkingName())->isVisible());
        EXPECT_FALSE(enable()->isVisible());
        platform->listReleased = true;
        ASSERT_TRUE(waitUntil([&] { return !page->isChecking(); }));
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(enable()->accessibleName(), c.button);
        EXPECT_EQ(enable()->text(), c.button);
        EXPECT_EQ(
            find<CorvaneBiometricSetupScreen>(QStringLiteral("corvane_biometric_setup_screen"))->iconName(),
            c.icon);
        EXPECT_TRUE(enable()->isVisible());
        EXPECT_TRUE(skip()->isVisible());
        EXPECT_EQ(continues, 0);
        delete page;
    }
}

// The language setting "ru" (its text table) under an English system locale: the kind's name, the title,
// the button, the platform's reason and the failure in Russian; the setting "en" under a Russian locale:
// English.
TEST_F(BiometricPageTest, TheLanguageSettingNotTheLocaleChoosesTheTexts) {
    struct Restore {
        ~Restore() {
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            l10n::TextTable::setCurrent(S::base());
        }
    } restore;
    struct Case {
        const char* setting;
        QLocale locale;
        QString title;
        QString button;
        QString reason;
        QString failure;
    };
    const Case cases[] = {
        {"ru", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Включить биометрический вход?"),
         QStringLiteral("Включить биометрический вход"),
         QStringLiteral("Подтвердите включение биометрического входа в Corvane Wallet"),
         QStringLiteral("Не удалось включить биометрический вход. Повторите попытку или продолжите с PIN-кодом.")},
        {"en", QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("Enable biometric unlock?"),
         QStringLiteral("Enable biometric unlock"),
         QStringLiteral("Confirm to enable biometric unlock for Corvane Wallet"),
         QStringLiteral("Couldn’t enable biometric unlock. Try again or continue with your PIN.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        QLocale::setDefault(c.locale);
        const S* table = S::forCode(QString::fromLatin1(c.setting));
        ASSERT_NE(table, nullptr);
        l10n::TextTable::setCurrent(*table);
        platform->enrolled = {qvbio::BiometricType::strong};
        platform->refuse = true;
        open();
        ASSERT_TRUE(waitUntil([&] { return !page->isChecking(); }));
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(enable()->text(), c.button);
        enable()->click();
        ASSERT_TRUE(waitUntil([&] { return find(CorvaneBiometricSetupScreen::errorName())->isVisible(); }));
        EXPECT_EQ(platform->lastReason, c.reason);
        EXPECT_EQ(find<QLabel>(CorvaneBiometricSetupScreen::errorName())->text(), c.failure);
        delete page;
    }
}

TEST_F(BiometricPageTest, WithNothingEnrolledOrAFailingQuestionThePageMovesOnByItself) {
    for (const bool fails : {false, true}) {
        platform->listFails = fails;
        continues = 0;
        open();
        EXPECT_TRUE(waitUntil([&] { return continues == 1; }));
        ASSERT_TRUE(test::drainPostedEvents());
        EXPECT_EQ(continues, 1);
        EXPECT_EQ(platform->prompts, 0);
        delete page;
    }
}

TEST_F(BiometricPageTest, TwoPressesAskOnceAndASuccessStoresThenLeavesOnce) {
    platform->enrolled = {qvbio::BiometricType::face};
    platform->released = false;
    open();
    ASSERT_TRUE(waitUntil([&] { return !page->isChecking(); }));
    enable()->click();
    enable()->click();
    EXPECT_TRUE(waitUntil([&] { return platform->prompts == 1; }));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(platform->prompts, 1);
    ASSERT_TRUE(platform->lastOptions);
    EXPECT_TRUE(platform->lastOptions->biometricOnly);
    EXPECT_TRUE(platform->lastOptions->stickyAuth);
    EXPECT_FALSE(platform->lastOptions->useErrorDialogs);
    // While enabling both buttons are off and the enable button spins.
    EXPECT_FALSE(enable()->isEnabled());
    EXPECT_FALSE(skip()->isEnabled());
    EXPECT_EQ(enable()->text(), QString());
    // A back request while the prompt is up does not leave.
    page->onBackRequest();
    EXPECT_EQ(continues, 0);
    platform->released = true;
    EXPECT_TRUE(waitUntil([&] { return continues == 1; }));
    EXPECT_EQ(enabledRuns, 1);
    skip()->click();
    page->onBackRequest();
    EXPECT_EQ(continues, 1);
}

TEST_F(BiometricPageTest, ARefusalOrAFailedStoreShowsTheErrorAndStaysUntilNotNow) {
    platform->enrolled = {qvbio::BiometricType::fingerprint};
    struct Case {
        bool refuse;
        bool answer;
        bool storeFails;
        int enabledRuns;
    };
    for (const Case c :
         {Case{true, true, false, 0}, Case{false, false, false, 0}, Case{false, true, true, 1}}) {
        platform->refuse = c.refuse;
        platform->answer = c.answer;
        storeFails = c.storeFails;
        enabledRuns = 0;
        continues = 0;
        open();
        ASSERT_TRUE(waitUntil([&] { return !page->isChecking(); }));
        enable()->click();
        ASSERT_TRUE(waitUntil([&] { return find(CorvaneBiometricSetupScreen::errorName())->isVisible(); }));
        EXPECT_EQ(find<QLabel>(CorvaneBiometricSetupScreen::errorName())->text(),
                  BiometricSetupPage::failedText(false));
        EXPECT_EQ(enabledRuns, c.enabledRuns);
        EXPECT_EQ(continues, 0);
        EXPECT_TRUE(enable()->isEnabled());
        // A second attempt clears the text while it runs.
        platform->released = false;
        enable()->click();
        EXPECT_FALSE(find(CorvaneBiometricSetupScreen::errorName())->isVisible());
        platform->released = true;
        ASSERT_TRUE(waitUntil([&] { return !page->isEnabling(); }));
        skip()->click();
        EXPECT_EQ(continues, 1);
        delete page;
    }
}

TEST(BiometricScreen, TheEmblemFollowsTheBodyHeight) {
    for (const auto& [height, side] : std::vector<std::pair<int, int>>{{400, 150}, {700, 210}, {1000, 230}})
        EXPECT_EQ(CorvaneBiometricSetupScreen::emblemSize(height), side);
}

class BiometricScreenLook : public test::ThemedTest {
protected:
    void TearDown() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        l10n::TextTable::setCurrent(S::base());
    }

    // The screen alone in a window whose body (below the 56-high app bar) is `bodyHeight` high.
    std::unique_ptr<CorvaneBiometricSetupScreen> show(int bodyHeight,
                                                      CorvaneBiometricSetupScreen::Params params) {
        auto screen = std::make_unique<CorvaneBiometricSetupScreen>(std::move(params));
        screen->resize(500, bodyHeight + 56);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }
    static CorvaneBiometricSetupScreen::Params choice() {
        CorvaneBiometricSetupScreen::Params params;
        params.title = QStringLiteral("Enable Touch ID?");
        params.enableLabel = QStringLiteral("Enable Touch ID");
        return params;
    }
};

// The screen is drawn in the onboarding frame (no back or help key) and sizes its emblem by the body.
TEST_F(BiometricScreenLook, TheFrameHoldsItAndTheEmblemFollowsTheBody) {
    for (const auto& [body, side] : std::vector<std::pair<int, int>>{{400, 150}, {700, 210}, {1000, 230}}) {
        SCOPED_TRACE(body);
        const auto screen = show(body, choice());
        ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("corvane_onboarding_frame")), nullptr);
        EXPECT_EQ(screen->findChild<QWidget*>(OnboardingFrame::backKey()), nullptr);
        EXPECT_EQ(screen->findChild<QWidget*>(OnboardingFrame::helpKey()), nullptr);
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("corvane_onboarding_scroll"));
        ASSERT_TRUE(waitUntil([&] { return scroll->viewport()->height() == body; }));
        auto* emblem = screen->findChild<QWidget*>(QStringLiteral("corvane_biometric_emblem"));
        EXPECT_TRUE(waitUntil([&] { return emblem->width() == side; })) << emblem->width();
        // The kit's product mark at 44, 0.08 of the side from the emblem's right and bottom edges.
        auto* mark = emblem->findChild<CorvaneAssetIcon*>(QStringLiteral("corvane_biometric_mark"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->asset(), CorvaneAsset::corvane);
        EXPECT_EQ(mark->size(), QSize(44, 44));
        EXPECT_NEAR(side - (mark->geometry().right() + 1), 0.08 * side, 1);
        EXPECT_NEAR(side - (mark->geometry().bottom() + 1), 0.08 * side, 1);
    }
}

TEST_F(BiometricScreenLook, TheErrorIsInThePalettesPeachAndTheTextsFollowTheLanguage) {
    CorvaneBiometricSetupScreen::Params params = choice();
    params.errorText = BiometricSetupPage::failedText(false);
    const auto screen = show(700, params);
    auto* error = screen->findChild<QLabel*>(CorvaneBiometricSetupScreen::errorName());
    ASSERT_TRUE(error->isVisible());
    EXPECT_TRUE(error->styleSheet().contains(kit::cssColor(CorvaneColors::current().peach())));
    EXPECT_EQ(screen->findChild<QPushButton*>(CorvaneBiometricSetupScreen::skipButtonKey())->text(),
              QStringLiteral("Not now"));

    // The table of the language setting "ru", not the system locale, makes the screen Russian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    l10n::TextTable::setCurrent(*S::forCode(u"ru"));
    const auto russian = show(700, choice());
    EXPECT_EQ(russian->findChild<QPushButton*>(CorvaneBiometricSetupScreen::skipButtonKey())->text(),
              QStringLiteral("Не сейчас"));
    EXPECT_EQ(russian->findChild<QWidget*>(QStringLiteral("corvane_pin_is_set_badge"))->accessibleName(),
              QStringLiteral("PIN-КОД СОЗДАН"));
}

// The body texts in the kit's body family, their lines the kit's line height apart (body large 15 at
// 1.65, body small 11 at 1.6), as drawn; the title in the kit's heading family.
TEST_F(BiometricScreenLook, BodyTextsKeepTheKitsLineHeightsAndFamilies) {
    const auto screen = show(700, choice());
    std::vector<std::tuple<CorvaneParagraph*, int, qreal, int>> texts;
    texts.emplace_back(screen->findChild<CorvaneParagraph*>(QStringLiteral("corvane_biometric_subtitle")), 15,
                       1.65, 2);
    for (CorvaneParagraph* detail :
         screen->findChildren<CorvaneParagraph*>(QStringLiteral("corvane_biometric_detail_text")))
        texts.emplace_back(detail, 11, 1.6, 1);
    texts.emplace_back(screen->findChild<CorvaneParagraph*>(QStringLiteral("corvane_biometric_later")), 11, 1.6,
                       1);
    ASSERT_EQ(texts.size(), 4u);
    for (const auto& [text, size, lineHeight, atLeast] : texts) {
        ASSERT_NE(text, nullptr);
        SCOPED_TRACE(text->text().toStdString());
        EXPECT_EQ(text->font().pixelSize(), size);
        EXPECT_EQ(text->font().families().value(0), QStringLiteral("packages/corvane_native/CorvaneJakarta"));
        const qreal step = size * lineHeight;
        EXPECT_DOUBLE_EQ(text->lineStep(), step);
        const int lines = text->lineCountFor(text->contentsRect().width());
        EXPECT_GE(lines, atLeast);
        EXPECT_TRUE(waitUntil([&] { return text->height() >= std::ceil(lines * step); })) << text->height();
        // The tops of the runs of rows with ink: one per line, a line height apart.
        const QImage image = test::painted(*text);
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
        ASSERT_EQ(static_cast<int>(tops.size()), lines);
        for (std::size_t i = 1; i < tops.size(); ++i)
            EXPECT_NEAR(tops[i] - tops[i - 1], step, 2.5);
    }
    EXPECT_EQ(screen->findChild<QLabel*>(CorvaneBiometricSetupScreen::titleName())->font().families().value(0),
              QStringLiteral("packages/corvane_native/CorvaneOutfit"));
}

// The screen stands in the kit's theme scope: a turn of the brightness builds it again in the new
// colours, keeping what its page gave it.
TEST_F(BiometricScreenLook, ATurnOfTheBrightnessBuildsItAgainWithItsState) {
    CorvaneBiometricSetupScreen::Params params = choice();
    params.errorText = BiometricSetupPage::failedText(false);
    params.enabling = true;
    const auto screen = show(700, params);
    const auto error = [&] { return screen->findChildren<QLabel*>(CorvaneBiometricSetupScreen::errorName()); };
    ASSERT_EQ(error().size(), 1);
    EXPECT_TRUE(error().front()->styleSheet().contains(
        kit::cssColor(CorvaneColors(CorvaneColors::Brightness::light).peach())));
    useTheme(ThemeList::darkTheme());
    ASSERT_TRUE(waitUntil([&] {
        return error().size() == 1 && error().front()->styleSheet().contains(kit::cssColor(
                                          CorvaneColors(CorvaneColors::Brightness::dark).peach()));
    }));
    EXPECT_TRUE(error().front()->isVisible());
    EXPECT_EQ(error().front()->text(), BiometricSetupPage::failedText(false));
    EXPECT_EQ(screen->findChild<QLabel*>(CorvaneBiometricSetupScreen::titleName())->text(),
              QStringLiteral("Enable Touch ID?"));
    // Still enabling: both buttons stay disabled in the new build.
    EXPECT_FALSE(screen->findChild<QPushButton*>(CorvaneBiometricSetupScreen::enableButtonKey())->isEnabled());
    EXPECT_FALSE(screen->findChild<QPushButton*>(CorvaneBiometricSetupScreen::skipButtonKey())->isEnabled());
    // The emblem of the new build still follows the body.
    auto* emblem = screen->findChild<QWidget*>(QStringLiteral("corvane_biometric_emblem"));
    EXPECT_TRUE(waitUntil([&] { return emblem->width() == 210; })) << emblem->width();
}

// Not a check: saves the screen (the choice, the error, the check in progress) in the light and dark
// themes when QV_ROAD_SHOTS names a folder.
TEST_F(BiometricScreenLook, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        CorvaneBiometricSetupScreen::Params failed = choice();
        failed.errorText = BiometricSetupPage::failedText(false);
        CorvaneBiometricSetupScreen::Params checking = choice();
        checking.checking = true;
        for (const auto& [params, name] :
             {std::pair{choice(), "choice"}, std::pair{failed, "error"}, std::pair{checking, "checking"}}) {
            const auto screen = show(744, params);
            ASSERT_TRUE(test::waitForAnimationsToEnd());
            EXPECT_TRUE(screen->grab().save(
                folder +
                QStringLiteral("/biometric_%1_%2.png").arg(QLatin1String(name), QLatin1String(themeName))));
        }
    }
}

// Not a check: saves the launch screen when QV_ROAD_SHOTS names a folder.
TEST(LaunchScreen, PictureForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    CorvaneLaunchScreen screen;
    screen.resize(500, 800);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_TRUE(screen.grab().save(folder + QStringLiteral("/launch_screen.png")));
}

TEST(LaunchScreen, IsTheBrandMarkOnBlack) {
    CorvaneLaunchScreen screen;
    screen.resize(500, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto* mark = screen.findChild<QWidget*>(CorvaneLaunchScreen::markName());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->size(), QSize(112, 112));
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("Corvane"));
    EXPECT_EQ(mark->geometry().center(), screen.rect().center());
    const QImage image = screen.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::black));
    // The mark draws something other than black.
    const QImage markImage = image.copy(mark->geometry());
    bool drawn = false;
    for (int y = 0; y < markImage.height() && !drawn; y += 4)
        for (int x = 0; x < markImage.width() && !drawn; x += 4)
            drawn = QColor(markImage.pixel(x, y)) != QColor(Qt::black);
    EXPECT_TRUE(drawn);
}

} // namespace
} // namespace qv
