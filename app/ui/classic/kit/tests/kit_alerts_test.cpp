#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include "l10n_pseudo_walk.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

class KitAlertTest : public ::testing::Test {
protected:
    QWidget window;
    void SetUp() override {
        window.resize(420, 700);
        window.show();
    }
    static void pressAt(QWidget* target, QPoint pos) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
        QApplication::processEvents();
    }
};

TEST_F(KitAlertTest, TwoActionsRunTheirActionsAndCarryKeys) {
    int left = 0;
    int right = 0;
    TwoActionsOptions options;
    options.alertLeftActionButtonKey = QStringLiteral("cancel_key");
    options.alertRightActionButtonKey = QStringLiteral("confirm_key");
    AlertWithTwoActions alert(
        &window, QStringLiteral("Remove wallet"), QStringLiteral("Sure?"), QStringLiteral("Cancel"),
        QStringLiteral("Remove"), [&left] { ++left; }, [&right] { ++right; }, options);
    alert.show();
    auto* cancel = alert.findChild<QPushButton*>(QStringLiteral("cancel_key"));
    auto* confirm = alert.findChild<QPushButton*>(QStringLiteral("confirm_key"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    cancel->click();
    EXPECT_EQ(left, 1);
    // The actions decide about closing; a button press alone leaves the dialog open.
    EXPECT_TRUE(alert.isVisible());
    // Without styles: left on surfaceContainer with primary text, right on primary with onPrimary text.
    EXPECT_EQ(cancel->property("backgroundRole").toString(), QStringLiteral("surfaceContainer"));
    EXPECT_EQ(cancel->property("foregroundRole").toString(), QStringLiteral("primary"));
    EXPECT_EQ(confirm->property("backgroundRole").toString(), QStringLiteral("primary"));
    EXPECT_EQ(confirm->property("foregroundRole").toString(), QStringLiteral("onPrimary"));
    EXPECT_EQ(alert.findChild<QLabel*>(QStringLiteral("alert_content"))->text(), QStringLiteral("Sure?"));
    EXPECT_EQ(alert.findChild<QWidget*>(QStringLiteral("alert_divider")), nullptr);
}

TEST_F(KitAlertTest, BarrierTapClosesOnlyWhenDismissible) {
    for (bool dismissible : {true, false}) {
        TwoActionsOptions options;
        options.alertBarrierDismissible = dismissible;
        AlertWithTwoActions alert(
            &window, QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("L"), QStringLiteral("R"),
            [] {}, [] {}, options);
        alert.show();
        QApplication::processEvents();
        // A tap on the card itself never closes.
        pressAt(&alert, alert.card()->geometry().center());
        EXPECT_TRUE(alert.isVisible());
        pressAt(&alert, QPoint(2, 2));
        EXPECT_EQ(alert.isVisible(), !dismissible) << dismissible;
    }
}

TEST_F(KitAlertTest, OneActionHasOneButtonAndOptionalHeader) {
    int pressed = 0;
    AlertWithOneAction plain(
        &window, QStringLiteral("Error"), QStringLiteral("Broken"), QStringLiteral("OK"),
        [&pressed] { ++pressed; }, true, QString(), QStringLiteral("ok_key"));
    EXPECT_EQ(plain.findChildren<AlertActionButton*>().size(), 1);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("alert_header_title")), nullptr);
    plain.findChild<QPushButton*>(QStringLiteral("ok_key"))->click();
    EXPECT_EQ(pressed, 1);

    AlertWithOneAction headed(
        &window, QStringLiteral("Address found"), QStringLiteral("bc1..."), QStringLiteral("OK"), [] {}, true,
        QStringLiteral("Alice"));
    auto* header = headed.findChild<QLabel*>(QStringLiteral("alert_header_title"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Alice"));
    EXPECT_EQ(headed.findChild<QWidget*>(QStringLiteral("alert_header_image")), nullptr);

    AlertWithOneAction pictured(
        &window, QStringLiteral("Address found"), QStringLiteral("bc1..."), QStringLiteral("OK"), [] {}, true,
        QStringLiteral("Alice"), QString(), QStringLiteral("assets/images/tor_logo.svg"));
    pictured.show();
    QApplication::processEvents();
    auto* picture = pictured.findChild<QWidget*>(QStringLiteral("alert_header_image"));
    ASSERT_NE(picture, nullptr);
    // Raised half its size above the card's top edge.
    EXPECT_EQ(picture->y(), pictured.card()->y() - 50);
    EXPECT_EQ(picture->size(), QSize(100, 100));
}

// Black on the left half of its width, white on the right: one sharp edge to look at through the backdrop.
class HalfBlack : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
    }
};

// The red of the window's picture at x on row y (the overlay is a child, so it is in the picture).
int redAt(const QImage& shot, int x, int y) {
    return qRed(shot.pixel(x, y));
}

// How many pixels of row y within 10 of x are neither (nearly) the dark nor the light side.
int greysAround(const QImage& shot, int x, int y, int dark, int light) {
    int greys = 0;
    for (int at = x - 10; at <= x + 10; ++at) {
        const int red = redAt(shot, at, y);
        if (red > dark + 4 && red < light - 4)
            ++greys;
    }
    return greys;
}

// A colour laid over plain black or white with the veil's alpha: what the backdrop shows far from the edge.
int veiled(int under, const QColor& veil) {
    return (under * (255 - veil.alpha()) + veil.red() * veil.alpha() + 127) / 255;
}

TEST_F(KitAlertTest, BackdropIsTheBlurredWindowUnderTheVeil) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HalfBlack);
    QApplication::processEvents();

    QColor alertVeil = ThemeX::color(ColorRole::onSurface);
    alertVeil.setAlpha(25);
    QColor backgroundVeil = ThemeX::color(ColorRole::surface);
    backgroundVeil.setAlpha(200);
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> open;
        QColor veil;
    };
    const std::vector<Case> cases = {
        {"two-action alert",
         [](QWidget* w) {
             return new AlertWithTwoActions(
                 w, QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("L"), QStringLiteral("R"),
                 [] {}, [] {});
         },
         alertVeil},
        {"alert background",
         [](QWidget* w) { return new AlertBackground(w, new QLabel(QStringLiteral("Pick")), false); },
         backgroundVeil},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.resize(420, 700);
        std::unique_ptr<QWidget> overlay(c.open(&window));
        overlay->show();
        // Row 4 lies above the centred card, on the backdrop only.
        const int row = 4;
        const int dark = veiled(0, c.veil);
        const int light = veiled(255, c.veil);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QImage shot = window.grab().toImage();
            return redAt(shot, 20, row) == dark && redAt(shot, 400, row) == light;
        })) << "the veil's colour is laid over the window far from the edge";
        QImage shot = window.grab().toImage();
        // The sharp edge at 210 spreads over a few pixels, darker to lighter.
        EXPECT_GE(greysAround(shot, 210, row, dark, light), 6);
        for (int x = 200; x < 220; ++x)
            EXPECT_LE(redAt(shot, x, row), redAt(shot, x + 1, row)) << x;

        // A larger window moves the edge to 260; the picture is taken again, not stretched or kept.
        window.resize(520, 700);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            shot = window.grab().toImage();
            return overlay->width() == 520 && greysAround(shot, 260, row, dark, light) >= 6;
        }));
        EXPECT_EQ(greysAround(shot, 210, row, dark, light), 0);
        EXPECT_EQ(redAt(shot, 500, row), light);
    }
}

TEST_F(KitAlertTest, ShowPopUpNeedsAMountedContext) {
    int built = 0;
    const auto builder = [&built](QWidget* w) -> QDialog* {
        ++built;
        return new AlertWithOneAction(
            w, QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("OK"), [] {}, true);
    };
    QWidget hidden;
    EXPECT_EQ(showPopUp(builder, &hidden), nullptr);
    EXPECT_EQ(showPopUp(builder, nullptr), nullptr);
    EXPECT_EQ(built, 0);

    QPointer<QDialog> dialog = showPopUp(builder, &window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), &window);
    int result = -1;
    QObject::connect(dialog, &QDialog::finished, [&result](int r) { result = r; });
    dialog->accept();
    EXPECT_EQ(result, QDialog::Accepted);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// An alert made from a text provider and open while the language changes shows the new language, and a
// text the caller gave as it is (a message from elsewhere) stays.
TEST_F(KitAlertTest, AlertsFromATextProviderFollowALanguageChange) {
    const QString message = QStringLiteral("node said no");
    TwoActionsOptions options;
    options.alertLeftActionButtonKey = QStringLiteral("left_key");
    options.alertRightActionButtonKey = QStringLiteral("right_key");
    AlertWithTwoActions two(
        &window,
        [] {
            const S& s = S::current();
            return AlertTexts{s.change_current_node_title(), s.confirm_silent_payments_switch_node(),
                              s.cancel(), s.confirm()};
        },
        [] {}, [] {}, options);
    AlertWithOneAction one(
        &window,
        [message] {
            const S& s = S::current();
            return AlertTexts{s.error(), message, {}, s.ok(), s.address_book()};
        },
        [] {}, true, QStringLiteral("ok_key"));
    struct Case {
        BaseAlertDialog* alert;
        QStringList shown; // object name, then the text it shows in the new language
    };
    const auto expectations = [&] {
        const S& s = S::current();
        return std::vector<Case>{
            {&two,
             {QStringLiteral("alert_title"), s.change_current_node_title(), QStringLiteral("alert_content"),
              s.confirm_silent_payments_switch_node(), QStringLiteral("left_key"), s.cancel(),
              QStringLiteral("right_key"), s.confirm()}},
            {&one,
             {QStringLiteral("alert_title"), s.error(), QStringLiteral("alert_content"), message,
              QStringLiteral("alert_header_title"), s.address_book(), QStringLiteral("ok_key"), s.ok()}},
        };
    };
    for (const Case& c : expectations()) {
        c.alert->show();
        EXPECT_FALSE(l10n::englishTextsShownIn(*c.alert).isEmpty());
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*c.alert), QStringList());
        l10n::TextTable::setCurrent(S::base());
    }
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    for (const Case& c : expectations()) {
        for (qsizetype i = 0; i < c.shown.size(); i += 2) {
            const QWidget* widget = c.alert->findChild<QWidget*>(c.shown[i]);
            ASSERT_NE(widget, nullptr) << c.shown[i].toStdString();
            const auto* label = qobject_cast<const QLabel*>(widget);
            EXPECT_EQ(label ? label->text() : qobject_cast<const QAbstractButton*>(widget)->text(),
                      c.shown[i + 1]);
        }
        EXPECT_EQ(c.alert->titleText(), c.shown[1]);
        // The card took the new texts' size: none of its texts reaches past it (SHOTS_DIR: a picture).
        QApplication::processEvents();
        for (const QLabel* label : c.alert->card()->findChildren<QLabel*>()) {
            EXPECT_LE(label->mapTo(c.alert->card(), QPoint(0, label->height())).y(),
                      c.alert->card()->height())
                << label->objectName().toStdString();
        }
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            BaseAlertDialog* other = c.alert == &two ? static_cast<BaseAlertDialog*>(&one) : &two;
            other->hide();
            EXPECT_TRUE(window.grab().save(QStringLiteral("%1/kit_alert_pseudo_%2.png")
                                               .arg(shots, QLatin1String(c.alert == &two ? "two" : "one"))));
            other->show();
        }
    }
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv::kit
