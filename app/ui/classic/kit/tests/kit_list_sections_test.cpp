#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/theme_provider.h"

#include "kit_test_support.h"
#include "kit_web_image_support.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

ListItemRegularRow regular(const QString& key) {
    ListItemRegularRow row;
    row.key = key;
    row.label = key.toUpper();
    return row;
}

void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
}

TEST(KitListSections, SectionFlagsShapeTheGroups) {
    NewListSections list(
        {{QStringLiteral("one"), {regular(QStringLiteral("a"))}},
         {QStringLiteral("three"),
          {regular(QStringLiteral("b")), regular(QStringLiteral("c")), regular(QStringLiteral("d"))}}});
    struct Expect {
        const char* key;
        bool first;
        bool last;
    };
    for (const Expect& e : {Expect{"a", true, true}, Expect{"b", true, false}, Expect{"c", false, false},
                            Expect{"d", false, true}}) {
        ListItemStyleWrapper* row = list.row(QString::fromLatin1(e.key));
        ASSERT_NE(row, nullptr) << e.key;
        EXPECT_EQ(row->objectName(), QString::fromLatin1(e.key));
        EXPECT_EQ(row->isFirstInSection(), e.first) << e.key;
        EXPECT_EQ(row->isLastInSection(), e.last) << e.key;
        // A divider under every row but the last of its section.
        EXPECT_EQ(row->hasDivider(), !e.last) << e.key;
    }
}

TEST(KitListSections, DividerInsetFollowsTheLeadingIcon) {
    ListItemRegularRow withIcon = regular(QStringLiteral("icon"));
    withIcon.leadingIconPath = QStringLiteral("assets/images/step.svg");
    NewListSections list(
        {{QString(), {withIcon, regular(QStringLiteral("plain")), regular(QStringLiteral("end"))}}});
    EXPECT_EQ(list.row(QStringLiteral("icon"))->dividerInsets(), qMakePair(50, 13));
    EXPECT_EQ(list.row(QStringLiteral("plain"))->dividerInsets(), qMakePair(12, 12));
}

// A leading icon given by a web address comes through the row's loader; a row without one asks nothing
// and shows it failed.
TEST(KitListSections, AWebLeadingIconComesThroughTheRowsLoader) {
    test::CountingHttpServer server;
    server.body = test::solidPng({8, 8}, Qt::red);
    ListItemRegularRow loaded = regular(QStringLiteral("loaded"));
    loaded.leadingIconPath = server.url(QStringLiteral("/ramp.png"));
    loaded.webImageLoader = test::webImageLoader(false, false);
    ListItemRegularRow bare = regular(QStringLiteral("bare"));
    bare.leadingIconPath = server.url(QStringLiteral("/other.png"));
    NewListSections list({{QString(), {loaded, bare}}});
    list.show();
    const auto iconPart = [&](const QString& key) -> QString {
        QWidget* icon = list.row(key)->findChild<QWidget*>(QStringLiteral("network_image"));
        auto* stack = icon ? icon->findChild<QStackedLayout*>() : nullptr;
        if (!stack || !stack->currentWidget())
            return QStringLiteral("none");
        return stack->currentWidget()->objectName();
    };
    ASSERT_TRUE(test::waitUntil([&] { return server.requests == 1; }));
    ASSERT_TRUE(test::waitUntil([&] {
        const QString part = iconPart(QStringLiteral("loaded"));
        return part != QStringLiteral("image_loading_placeholder") && part != QStringLiteral("none");
    }));
    EXPECT_NE(iconPart(QStringLiteral("loaded")), QStringLiteral("image_error_placeholder"));
    EXPECT_EQ(iconPart(QStringLiteral("bare")), QStringLiteral("image_error_placeholder"));
    EXPECT_TRUE(server.receiveControlRequest());
    EXPECT_EQ(server.requests, 2); // the one image and the control request
}

TEST(KitListSections, SectionTitlesOnlyWhenAskedNamedAndFilled) {
    const NewListSections::Sections sections = {{QStringLiteral("General"), {regular(QStringLiteral("a"))}},
                                                {QString(), {regular(QStringLiteral("b"))}},
                                                {QStringLiteral("Empty"), {}}};
    NewListSections hidden(sections);
    EXPECT_TRUE(hidden.findChildren<QLabel*>(QStringLiteral("list_section_title")).isEmpty());
    NewListSections shown(sections, {}, {}, true);
    const auto titles = shown.findChildren<QLabel*>(QStringLiteral("list_section_title"));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.front()->text(), QStringLiteral("General"));
    // The empty section still takes its place.
    EXPECT_EQ(shown.findChildren<QWidget*>(QStringLiteral("list_section")).size(), 3);
}

TEST(KitListSections, TapHandlersReplaceOnlyRegularAndDropdownTaps) {
    QStringList calls;
    ListItemRegularRow row = regular(QStringLiteral("row"));
    row.onTap = [&calls] { calls << QStringLiteral("row own"); };
    ListItemDropdown dropdown{QStringLiteral("drop"), QStringLiteral("Drop"),
                              [&calls] { calls << "drop own"; }};
    ListItemToggle toggle{QStringLiteral("toggle"), QStringLiteral("Toggle"), false, [&calls](bool v) {
                              calls << QStringLiteral("toggle %1").arg(v ? "true" : "false");
                          }};
    QMap<QString, std::function<void()>> handlers = {
        {QStringLiteral("row"), [&calls] { calls << QStringLiteral("row handler"); }},
        {QStringLiteral("drop"), [&calls] { calls << QStringLiteral("drop handler"); }},
        {QStringLiteral("toggle"), [&calls] { calls << QStringLiteral("toggle handler"); }},
    };
    NewListSections list({{QString(), {row, dropdown, toggle}}}, {}, handlers);
    list.resize(400, 400);
    list.show();
    tap(list.row(QStringLiteral("row")));
    tap(list.row(QStringLiteral("drop")));
    tap(list.row(QStringLiteral("toggle")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("row handler"), QStringLiteral("drop handler"),
                                  QStringLiteral("toggle true")}));
    // The switch has no text of its own: it is announced by its row's label.
    auto* toggleRow = qobject_cast<ListItemToggleWidget*>(list.row(QStringLiteral("toggle")));
    ASSERT_NE(toggleRow, nullptr);
    EXPECT_EQ(toggleRow->toggle()->accessibleName(), QStringLiteral("Toggle"));
}

TEST(KitListSections, CopyRowShowsCopiedForItsPeriod) {
    ListItemRegularRow row = regular(QStringLiteral("address"));
    row.copyText = QStringLiteral("bc1qcopy");
    NewListSections list({{QString(), {row}}});
    list.resize(400, 200);
    list.show();
    auto* widget = static_cast<ListItemRegularRowWidget*>(list.row(QStringLiteral("address")));
    tap(widget);
    EXPECT_TRUE(widget->isCopied());
    EXPECT_EQ(widget->titleText(), QStringLiteral("Copied"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc1qcopy"));
    // The background cross-fades to the high container colour.
    EXPECT_TRUE(test::waitUntil(
        [widget] { return widget->backgroundColor() == ThemeX::color(ColorRole::surfaceContainerHigh); }));
    EXPECT_TRUE(test::waitUntil([widget] { return !widget->isCopied(); }));
    EXPECT_EQ(widget->titleText(), QStringLiteral("ADDRESS"));
    EXPECT_TRUE(test::waitUntil(
        [widget] { return widget->backgroundColor() == ThemeX::color(ColorRole::surfaceContainer); }));
}

TEST(KitListSections, TapActionWinsOverCopy) {
    int taps = 0;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    ListItemRegularRow row = regular(QStringLiteral("both"));
    row.copyText = QStringLiteral("never copied");
    row.onTap = [&taps] { ++taps; };
    NewListSections list({{QString(), {row}}});
    list.show();
    auto* widget = static_cast<ListItemRegularRowWidget*>(list.row(QStringLiteral("both")));
    tap(widget);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(widget->isCopied());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST(KitListSections, TrailingArrowUnlessSwitchedOff) {
    ListItemRegularRow withArrow = regular(QStringLiteral("arrow"));
    ListItemRegularRow without = regular(QStringLiteral("bare"));
    without.showArrow = false;
    ListItemRegularRow withText = regular(QStringLiteral("text"));
    withText.trailingText = QStringLiteral("USD");
    withText.trailingView = [](QWidget* parent) {
        auto* label = new QLabel(QStringLiteral("view"), parent);
        label->setObjectName(QStringLiteral("own_view"));
        return label;
    };
    NewListSections list({{QString(), {withArrow, without, withText}}});
    EXPECT_NE(list.row(QStringLiteral("arrow"))->findChild<QWidget*>(QStringLiteral("list_item_arrow")),
              nullptr);
    EXPECT_EQ(list.row(QStringLiteral("bare"))->findChild<QWidget*>(QStringLiteral("list_item_arrow")),
              nullptr);
    QWidget* text = list.row(QStringLiteral("text"));
    EXPECT_NE(text->findChild<QLabel*>(QStringLiteral("own_view")), nullptr);
    EXPECT_EQ(text->findChild<QWidget*>(QStringLiteral("list_item_arrow")), nullptr);
    EXPECT_EQ(text->findChild<QLabel*>(QStringLiteral("list_item_trailing_text"))->text(),
              QStringLiteral("USD"));
}

TEST(KitListSections, CheckboxRowTapsAndBoxTaps) {
    QStringList calls;
    ListItemCheckbox plain{QStringLiteral("plain"), QStringLiteral("Plain"), true, [&calls](bool v) {
                               calls << QStringLiteral("plain %1").arg(v ? "true" : "false");
                           }};
    ListItemCheckbox withTap{
        QStringLiteral("tap"), QStringLiteral("Tap"), false,
        [&calls](bool v) { calls << QStringLiteral("tap changed %1").arg(v ? "true" : "false"); },
        [&calls] { calls << QStringLiteral("tap action"); }};
    withTap.subtitle = QStringLiteral("more");
    NewListSections list({{QString(), {plain, withTap}}});
    list.resize(400, 400);
    list.show();
    auto* plainRow = static_cast<ListItemCheckboxWidget*>(list.row(QStringLiteral("plain")));
    auto* tapRow = static_cast<ListItemCheckboxWidget*>(list.row(QStringLiteral("tap")));
    EXPECT_EQ(plainRow->height(), 50 + 1); // and its divider
    EXPECT_EQ(tapRow->height(), 64);
    tap(plainRow);
    tap(tapRow);
    tap(tapRow->box());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("plain false"), QStringLiteral("tap action"),
                                  QStringLiteral("tap changed true")}));
}

TEST(KitListSections, ToggleFlipsFromRowAndSwitch) {
    QList<bool> changes;
    ListItemToggle toggle{QStringLiteral("tor"), QStringLiteral("Tor"), true,
                          [&changes](bool v) { changes << v; }};
    NewListSections list({{QString(), {toggle}}});
    list.resize(400, 200);
    list.show();
    auto* row = static_cast<ListItemToggleWidget*>(list.row(QStringLiteral("tor")));
    tap(row);
    tap(row->toggle());
    EXPECT_EQ(changes, (QList<bool>{false, false}));
}

TEST(KitListSections, TextFieldRowUsesTheGivenEditor) {
    auto* editor = new QLineEdit; // the list takes it over
    editor->setObjectName(QStringLiteral("node_address_field"));
    QStringList submitted;
    ListItemTextField field{QStringLiteral("node_address"), QStringLiteral("Node address"),
                            [](const QString& text) -> std::optional<QString> {
                                if (text.isEmpty())
                                    return QStringLiteral("Required");
                                return std::nullopt;
                            },
                            [&submitted](const QString& text) { submitted << text; }};
    auto* list = new NewListSections({{QString(), {field}}}, {{QStringLiteral("node_address"), editor}});
    std::unique_ptr<NewListSections> owner(list);
    auto* row = static_cast<ListItemTextFieldWidget*>(list->row(QStringLiteral("node_address")));
    ASSERT_NE(row, nullptr);
    // The text-field row does not carry the item's key; its editor keeps its own.
    EXPECT_NE(row->objectName(), QStringLiteral("node_address"));
    EXPECT_EQ(list->findChild<QLineEdit*>(QStringLiteral("node_address_field")), editor);
    EXPECT_EQ(row->validate(), std::optional<QString>(QStringLiteral("Required")));
    // The label is inside the empty field and floats above the text once there is one.
    auto* label = row->findChild<QLabel*>(QStringLiteral("list_item_field_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Node address"));
    EXPECT_EQ(editor->placeholderText(), QStringLiteral("Node address"));
    EXPECT_FALSE(label->isVisibleTo(row));
    editor->setText(QStringLiteral("127.0.0.1:50001"));
    EXPECT_TRUE(label->isVisibleTo(row));
    EXPECT_EQ(row->validate(), std::nullopt);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{QStringLiteral("127.0.0.1:50001")});
    editor->clear();
    EXPECT_FALSE(label->isVisibleTo(row));
}

// Under the application's style sheet, which gives every widget the theme's text colour, a row's
// suffix and subtitle are still drawn in their own colours.
TEST(KitListSections, SuffixAndSubtitleKeepTheirColoursUnderTheApplicationSheet) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString before = app->styleSheet();
    app->setStyleSheet(QStringLiteral("QWidget { color: #000000; }"));
    ListItemRegularRow item = regular(QStringLiteral("quote"));
    item.labelSuffix = QStringLiteral("Provider");
    item.subtitle = QStringLiteral("Best Rate");
    item.subtitleColor = QColor(QStringLiteral("#ff0000"));
    NewListSections list({{QString(), {item}}});
    list.resize(360, list.sizeHint().height());
    list.show();
    QApplication::processEvents();
    const auto drawnIn = [](QLabel* label, const std::function<bool(QColor)>& wanted) {
        QImage image(label->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label->render(&image);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (wanted(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    auto* subtitle = list.findChild<QLabel*>(QStringLiteral("list_item_subtitle"));
    auto* suffix = list.findChild<QLabel*>(QStringLiteral("list_item_label_suffix"));
    ASSERT_NE(subtitle, nullptr);
    ASSERT_NE(suffix, nullptr);
    EXPECT_TRUE(drawnIn(subtitle, [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }));
    // The dimmer colour is no black: its darkest pixels stay lighter than the title's.
    const QColor dim = ListItemStyleWrapper::secondaryStyle().color;
    EXPECT_FALSE(drawnIn(suffix, [](QColor c) { return c.lightness() < 20; })) << dim.name().toStdString();
    app->setStyleSheet(before);
}

TEST(KitListSections, SelectorShowsItsFirstValue) {
    int taps = 0;
    ListItemSelector selector{QStringLiteral("fiat"),
                              QStringLiteral("Currency"),
                              {QStringLiteral("USD"), QStringLiteral("EUR")},
                              [&taps] { ++taps; }};
    NewListSections list({{QString(), {selector}}});
    list.show();
    QWidget* row = list.row(QStringLiteral("fiat"));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("list_item_value"))->text(), QStringLiteral("USD"));
    tap(row);
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace qv::kit
