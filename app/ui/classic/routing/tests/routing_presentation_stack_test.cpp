// The window's presentation stack: a layer belongs to the page or layer it is opened from and is shown
// exactly while that place is; it passes on to the place below when the layer it was opened from closes
// first; a page that goes away takes its layers with it; a layer that belongs to the window stays over
// every page; the pages' shortcuts are not reached under a layer; a layer never leaves its window's area.
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/presentation_stack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

bool holds(const QWidget* container, const QWidget* widget) {
    return container && widget && (container == widget || container->isAncestorOf(widget));
}

// A layer with one field, deleted when closed.
PresentedLayer* layerWithField(QWidget* parent, const QString& name) {
    auto* layer = new PresentedLayer(parent);
    layer->setObjectName(name);
    layer->setAttribute(Qt::WA_DeleteOnClose);
    auto* field = new QLineEdit(layer);
    field->setObjectName(name + QStringLiteral("_field"));
    field->move(20, 20);
    return layer;
}

class PresentationStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Navigator(
            [](const RouteSettings& s) {
                const QString name = s.name.value_or(QString());
                return handleRouteWithPlatformAwareness([name](QWidget* parent) {
                    auto* page = new QWidget(parent);
                    page->setObjectName(name);
                    (new QLineEdit(page))->setObjectName(name + QStringLiteral("_field"));
                    return page;
                });
            },
            &window);
        layout->addWidget(root);
        root->pushNamed(QStringLiteral("/home"));
        window.resize(360, 640);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget* page(const QString& name) const { return window.findChild<QWidget*>(name); }
    PresentationStack* stack() const { return PresentationStack::find(&window); }

    QWidget window;
    Navigator* root = nullptr;
};

TEST_F(PresentationStackTest, ALayerFollowsThePlaceItWasOpenedFromAndPassesOnWhenThatLayerClosesFirst) {
    QPointer<PresentedLayer> lower = layerWithField(page(QStringLiteral("/home")), QStringLiteral("lower"));
    lower->open();
    EXPECT_EQ(lower->place(), page(QStringLiteral("/home")));
    QPointer<PresentedLayer> upper = layerWithField(lower->findChild<QLineEdit*>(), QStringLiteral("upper"));
    upper->open();
    EXPECT_EQ(upper->place(), lower.data());
    ASSERT_EQ(stack()->layers(), (QList<PresentedLayer*>{lower, upper}));
    EXPECT_EQ(stack()->topLayer(), upper.data());
    EXPECT_EQ(upper->geometry(), window.rect());

    // Pushed over, both are hidden; popped back, both are shown in their order.
    root->pushNamed(QStringLiteral("/other"));
    EXPECT_FALSE(lower->isVisible());
    EXPECT_FALSE(upper->isVisible());
    EXPECT_EQ(stack()->topLayer(), nullptr);
    root->pop();
    EXPECT_TRUE(lower->isVisible());
    EXPECT_TRUE(upper->isVisible());
    EXPECT_EQ(stack()->topLayer(), upper.data());
    EXPECT_EQ(window.childAt(100, 300), upper.data());

    // The lower one closes first: the upper one now belongs to the page and still follows it.
    QSignalSpy rejected(lower.data(), &QDialog::rejected);
    lower->reject();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(upper->place(), page(QStringLiteral("/home")));
    EXPECT_TRUE(upper->isVisible());
    root->pushNamed(QStringLiteral("/other"));
    EXPECT_FALSE(upper->isVisible());
    root->pop();
    EXPECT_TRUE(upper->isVisible());
    upper->accept();
    EXPECT_EQ(stack()->topLayer(), nullptr);
    EXPECT_TRUE(stack()->layers().isEmpty());
}

TEST_F(PresentationStackTest, ALayerOpenedOutsideAnyPageBelongsToTheWindowAndStaysOverEveryPage) {
    auto* layer = new PresentedLayer(&window);
    layer->setOpenedFrom(&window);
    layer->open();
    EXPECT_EQ(layer->place(), nullptr);
    root->pushNamed(QStringLiteral("/other"));
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(window.childAt(100, 300), layer);
    // One opened from a navigator belongs to its page on top.
    auto* over = new PresentedLayer(&window);
    over->setOpenedFrom(root);
    over->open();
    EXPECT_EQ(over->place(), page(QStringLiteral("/other")));
    root->pop();
    EXPECT_FALSE(over->isPresented());
    EXPECT_TRUE(layer->isVisible());
    delete over;
    delete layer;
}

TEST_F(PresentationStackTest, ALayerOpenedWithoutSayingFromWhereBelongsToTheFocusedControlsPlace) {
    root->pushNamed(QStringLiteral("/other"));
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("/other_field"));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QPointer<PresentedLayer> layer = layerWithField(&window, QStringLiteral("plain"));
    layer->open();
    EXPECT_EQ(layer->place(), page(QStringLiteral("/other")));
    EXPECT_TRUE(holds(layer, QApplication::focusWidget()));
    root->pop();
    EXPECT_FALSE(layer->isPresented());
}

TEST_F(PresentationStackTest, APlaceDeletedOutsideItsNavigatorClosesItsLayersOnTheNextTurn) {
    auto* holder = new QWidget(page(QStringLiteral("/home")));
    auto* inner = new Navigator(
        [](const RouteSettings&) {
            return handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); });
        },
        holder);
    inner->pushNamed(QStringLiteral("/"));
    holder->show();
    QPointer<PresentedLayer> layer = layerWithField(inner->currentPage(), QStringLiteral("inner"));
    layer->open();
    EXPECT_EQ(layer->place(), inner->currentPage());
    QSignalSpy finished(layer.data(), &QDialog::finished);
    delete holder;
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
}

TEST_F(PresentationStackTest, ThePagesShortcutsAreNotReachedUnderALayer) {
    int fired = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), page(QStringLiteral("/home")));
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    ASSERT_EQ(fired, 1);
    QPointer<PresentedLayer> layer = layerWithField(page(QStringLiteral("/home")), QStringLiteral("over"));
    layer->open();
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    EXPECT_EQ(fired, 1);
    layer->reject();
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    EXPECT_EQ(fired, 2);
}

// As in a dialog window, Return presses the layer's first button wherever the focus is inside it (an
// alert's focus starts on its text), and it reaches nothing on the page under it.
TEST_F(PresentationStackTest, ReturnPressesTheLayersFirstButtonWhereverItsFocusIs) {
    int pagePresses = 0;
    auto* pageButton = new QPushButton(QStringLiteral("Page"), page(QStringLiteral("/home")));
    pageButton->setDefault(true);
    QObject::connect(pageButton, &QPushButton::clicked, [&] { ++pagePresses; });
    QPointer<PresentedLayer> layer = layerWithField(page(QStringLiteral("/home")), QStringLiteral("alert"));
    int okPresses = 0;
    auto* ok = new QPushButton(QStringLiteral("OK"), layer);
    ok->move(20, 60);
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okPresses; });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), layer);
    cancel->move(20, 100);
    layer->open();
    auto* field = layer->findChild<QLineEdit*>();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(okPresses, 1);
    EXPECT_EQ(pagePresses, 0);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    layer->reject();
}

TEST_F(PresentationStackTest, ALayerCoversItsWindowAsTheWindowChangesSize) {
    QPointer<PresentedLayer> layer = layerWithField(page(QStringLiteral("/home")), QStringLiteral("cover"));
    layer->open();
    window.resize(500, 700);
    QApplication::processEvents();
    EXPECT_EQ(layer->geometry(), window.rect());
    layer->reject();
}

} // namespace
} // namespace qv::test
