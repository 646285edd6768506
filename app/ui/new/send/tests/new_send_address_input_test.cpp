// The recipient field: what a paste, a scan and a picked contact put into it and whom they tell, its
// accessibility label, its error, and when the overlay with the resolved name lies over it.
#include "ui/new/send/fade.h"
#include "ui/new/send/new_send_address_input.h"
#include "ui/new/send/send_inputs.h"

#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/kit/kit_style.h"

#include "core_services/native_utils.h"

#include "channels/messenger.h"
#include "channels/method_channel.h"

#include "send_parts_test.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

const QString kAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

class Picked : public ContactBase {
public:
    explicit Picked(QString address) : m_address(std::move(address)) {}
    QString name() const override { return QStringLiteral("Alice"); }
    QString address() const override { return m_address; }
    CryptoCurrency::Ptr type() const override { return nullptr; }

private:
    QString m_address;
};

// A navigator whose first page holds the field; what is pushed is recorded.
class AddressInputTest : public SendPartsTest {
protected:
    channels::LocalMessenger messenger;
    channels::MethodChannel camera{QStringLiteral("dev.brenholt.quskan/scanner/method"), &messenger};
    int cameraStatus = 1; // granted
    void SetUp() override {
        SendPartsTest::SetUp();
        QApplication::clipboard()->clear();
        setScanPageBuilder([](bool, bool, QWidget* parent) { return new QWidget(parent); });
        // The scanner plug-in's end answers the camera status.
        camera.setMethodCallHandler([this](const channels::MethodCall& call, channels::MethodResult result) {
            if (call.method == QLatin1String("state"))
                result.success(cameraStatus);
            else
                result.success(false); // the request is refused
        });
        setAppMessenger(&messenger);
    }
    void TearDown() override {
        setAppMessenger(nullptr);
        setScanPageBuilder({});
        SendPartsTest::TearDown();
    }
    void open(bool callerFocusNode = false, std::optional<QString> displayName = std::nullopt) {
        args.onPaymentUri = [this](const QUrl& uri) { uris.push_back(uri.toString()); };
        args.onPasted = [this](QWidget*) { ++pastes; };
        args.onAddressReplaced = [this](QWidget*) { events.push_back(QStringLiteral("replaced")); };
        args.onContactSelected = [this](const ContactResult& c) { events.push_back(c->name()); };
        args.onEditingDone = [this] { ++editsDone; };
        args.callerFocusNode = callerFocusNode;
        args.displayName = std::move(displayName);
        args.validator = [](const QString& t) -> std::optional<QString> {
            if (t.startsWith(QStringLiteral("bc1")))
                return std::nullopt;
            return QStringLiteral("Invalid address");
        };
        nav.pushNamed(QStringLiteral("/"));
        nav.resize(400, 300);
        nav.QWidget::show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        ASSERT_TRUE(input);
    }
    PageRoute generate(const RouteSettings& s) {
        pushed.push_back(s.name.value_or(QString()));
        const bool first = s.name == QStringLiteral("/");
        return handleRouteWithPlatformAwareness([this, first](QWidget* parent) {
            auto* page = new QWidget(parent);
            if (first) {
                auto* column = new QVBoxLayout(page);
                field = new QLineEdit;
                input = new NewSendAddressInput(field, args, page);
                column->addWidget(input);
                other = new QLineEdit(page);
                column->addWidget(other);
                column->addStretch(1);
            }
            return page;
        });
    }
    void paste(const QString& clipboard) {
        QApplication::clipboard()->setText(clipboard);
        QTest::mouseClick(input->findChild<QWidget*>(QStringLiteral("new_send_address_paste")),
                          Qt::LeftButton);
    }

    NewSendAddressInputArgs args;
    std::vector<QString> pushed, uris, events;
    int pastes = 0, editsDone = 0;
    QLineEdit* field = nullptr;
    QLineEdit* other = nullptr;
    NewSendAddressInput* input = nullptr;
    Navigator nav{[this](const RouteSettings& s) { return generate(s); }};
};

TEST_F(AddressInputTest, PasteHandsAPaymentUriOnAndPutsOtherTextsAsTheyAre) {
    open();
    const struct {
        QString clipboard;
        QString field;
        bool uri;
    } cases[] = {
        {QStringLiteral("bitcoin:") + kAddress + QStringLiteral("?amount=0.1"), kAddress, true},
        {QStringLiteral("key=value"), QStringLiteral("key=value"), true},
        {QStringLiteral("bitcoin:") + kAddress + QStringLiteral("?label=%zz"),
         QStringLiteral("bitcoin:") + kAddress + QStringLiteral("?label=%zz"), false},
        {kAddress, kAddress, false},
    };
    for (const auto& c : cases) {
        field->setText(QStringLiteral("before"));
        uris.clear();
        pastes = 0;
        paste(c.clipboard);
        EXPECT_EQ(field->text(), c.field) << c.clipboard.toStdString();
        EXPECT_EQ(uris.size(), c.uri ? 1u : 0u) << c.clipboard.toStdString();
        if (c.uri) {
            EXPECT_EQ(uris.front(), c.clipboard);
        }
        EXPECT_EQ(pastes, c.uri ? 0 : 1) << c.clipboard.toStdString();
    }
    field->setText(QStringLiteral("kept"));
    pastes = 0;
    QApplication::clipboard()->clear();
    input->pasteAddress();
    EXPECT_EQ(field->text(), QStringLiteral("kept"));
    EXPECT_EQ(pastes, 1) << "an empty clipboard still reports the paste";
}

TEST_F(AddressInputTest, ScanPutsThePathUnlessItIsATransferLink) {
    open();
    const struct {
        QString scanned;
        QString field;
        std::size_t uris;
    } cases[] = {
        {QStringLiteral("bitcoin:") + kAddress + QStringLiteral("?amount=1"), kAddress, 1},
        {QStringLiteral("https://pay.example/transfer/42"), QStringLiteral("before"), 1},
        {QStringLiteral("bitcoin:x?label=%zz"), QStringLiteral("bitcoin:x?label=%zz"), 0},
        {QString(), QStringLiteral("before"), 0},
    };
    for (const auto& c : cases) {
        field->setText(QStringLiteral("before"));
        uris.clear();
        QTest::mouseClick(input->findChild<QWidget*>(QStringLiteral("new_send_address_scan")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return nav.count() == 2; }, 3000));
        ASSERT_TRUE(nav.pop(c.scanned));
        ASSERT_TRUE(waitUntil([&] { return nav.count() == 1; }, 3000));
        QApplication::processEvents();
        EXPECT_EQ(field->text(), c.field) << c.scanned.toStdString();
        EXPECT_EQ(uris.size(), c.uris) << c.scanned.toStdString();
    }
}

TEST_F(AddressInputTest, ADeniedCameraShowsItsBarAndOpensNothing) {
    open();
    cameraStatus = 2; // denied, and the request below is refused
    field->setText(QStringLiteral("before"));
    QTest::mouseClick(input->findChild<QWidget*>(QStringLiteral("new_send_address_scan")), Qt::LeftButton);
    const QString bar =
        QStringLiteral("Camera permission is required. \nPlease enable it from app settings.");
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QLabel* label : nav.window()->findChildren<QLabel*>()) {
                if (label->text() == bar)
                    return true;
            }
            return false;
        },
        3000));
    EXPECT_EQ(nav.count(), 1);
    EXPECT_EQ(field->text(), "before");
    EXPECT_TRUE(uris.empty());
}

TEST_F(AddressInputTest, APickedContactReplacesTheTextAndIsReportedAfterTheReplacement) {
    open();
    field->setText(QStringLiteral("typed"));
    QTest::mouseClick(input->findChild<QWidget*>(QStringLiteral("new_send_address_book")), Qt::LeftButton);
    ASSERT_EQ(pushed.back(), QStringLiteral("/picker_address_book"));
    ASSERT_TRUE(nav.pop(QStringLiteral("not a contact")));
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
    EXPECT_TRUE(events.empty());
    QTest::mouseClick(input->findChild<QWidget*>(QStringLiteral("new_send_address_book")), Qt::LeftButton);
    ASSERT_TRUE(nav.pop(ContactResult(std::make_shared<Picked>(kAddress))));
    EXPECT_EQ(field->text(), kAddress);
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("replaced"), QStringLiteral("Alice")}));
}

TEST_F(AddressInputTest, OverlayNeedsTheCallersFocusAndAText) {
    open(true, QStringLiteral("Alice"));
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }, 3000));
    EXPECT_FALSE(input->overlayShown()) << "an empty field";
    field->setText(kAddress);
    EXPECT_TRUE(input->overlayShown());
    EXPECT_EQ(input->fieldSemanticsLabel(), QStringLiteral("Address or alias, Alice"));
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 3000));
    EXPECT_FALSE(input->overlayShown()) << "the focused field is edited bare";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(input->overlayShown());
    EXPECT_GE(editsDone, 1);
    input->setDisplayName(kAddress);
    EXPECT_EQ(input->fieldSemanticsLabel(), QStringLiteral("Address or alias"))
        << "a name equal to the address";
}

// With animations on, the overlay cross-fades: it is on show (and out of the way of nothing) while it
// fades, and hidden once faded out.
TEST_F(AddressInputTest, TheOverlayCrossFades) {
    const double scale = setAnimationScale(1);
    open(true, QStringLiteral("Alice"));
    field->setText(kAddress);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 3000));
    auto* overlay = input->findChild<SendAddressOverlay*>();
    ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }, 3000));

    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }, 3000));
    EXPECT_TRUE(input->overlayShown());
    EXPECT_TRUE(overlay->isVisible());
    auto* fading = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
    ASSERT_TRUE(fading) << "fading in";
    EXPECT_LT(fading->opacity(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return overlay->graphicsEffect() == nullptr; }, 3000));
    EXPECT_TRUE(overlay->isVisible());

    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 3000));
    EXPECT_FALSE(input->overlayShown());
    EXPECT_TRUE(overlay->isVisible()) << "still fading out";
    ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }, 3000));
    setAnimationScale(scale);
}

// Showing a fading widget can fade it again from inside (its owner is laid out and fades it once more):
// the inner fade replaces the first one's effect, and the first one then leaves the widget to it rather
// than animating the effect that was deleted.
TEST(Fade, AFadeStartedWhileShowingTheWidgetIsTheOneThatRuns) {
    const double scale = setAnimationScale(1);
    QWidget owner;
    auto* widget = new QWidget(&owner);
    widget->hide();
    owner.show();
    struct Refade : QObject {
        QWidget* target = nullptr;
        int times = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == target && event->type() == QEvent::Show && times++ == 0)
                newui::fadeTo(target, true, 150);
            return false;
        }
    } refade;
    refade.target = widget;
    widget->installEventFilter(&refade);
    newui::fadeTo(widget, true, 150);
    EXPECT_EQ(refade.times, 1);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_LE(
        widget->findChildren<QPropertyAnimation*>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly).size(),
        1);
    ASSERT_TRUE(waitUntil([&] { return widget->graphicsEffect() == nullptr; }, 3000));
    EXPECT_TRUE(widget->isVisible());
    setAnimationScale(scale);
}

TEST_F(AddressInputTest, WithoutTheCallersFocusTheOverlayNeverShowsAndErrorsWaitForValidation) {
    open(false, QStringLiteral("Alice"));
    field->setText(QStringLiteral("nonsense"));
    EXPECT_FALSE(input->overlayShown());
    auto* error = input->findChild<QLabel*>(QStringLiteral("new_send_address_error"));
    EXPECT_FALSE(error->isVisible()) << "no error before the form validates";
    EXPECT_FALSE(input->validate());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->accessibleName(), QStringLiteral("Address or alias, Invalid address"));
    field->setText(kAddress);
    EXPECT_TRUE(input->validate());
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search or enter"));
}

TEST_F(AddressInputTest, AsSeenInBothThemes) {
    NewSendAddressInput* filled = nullptr;
    pictures(
        QStringLiteral("address_input"), {400, 200}, kit::ColorRole::surface,
        [&](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->addWidget(new NewSendAddressInput(new QLineEdit, {}, &page));
            NewSendAddressInputArgs named;
            named.callerFocusNode = true;
            named.displayName = QStringLiteral("Alice");
            named.validator = [](const QString&) {
                return std::optional<QString>(QStringLiteral("Invalid address"));
            };
            filled = new NewSendAddressInput(new QLineEdit(kAddress), named, &page);
            column->addWidget(filled);
            column->addStretch(1);
        },
        [&](QWidget& page) {
            filled->validate();
            QApplication::processEvents();
            EXPECT_TRUE(filled->overlayShown());
            for (QWidget* w : filled->findChildren<QWidget*>()) {
                if (w->isVisible())
                    inside(page, w, w->objectName());
            }
        });
}

} // namespace
} // namespace qv::test
