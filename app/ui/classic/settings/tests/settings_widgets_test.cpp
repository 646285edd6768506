// The settings cells and the node form, driven by object name.

#include "ui/classic/settings/node_form.h"
#include "ui/classic/settings/settings_cells.h"
#include "ui/classic/settings/settings_pages_module.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/state_error.h"

#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/pickers.h"

#include "kit_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <tuple>

namespace qv {
namespace {

using test::waitUntil;

class SettingsWidgetsTest : public ::testing::Test {
protected:
    QWidget window;
    void SetUp() override {
        window.resize(420, 800);
        new QVBoxLayout(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    template <class W> W* place(W* widget) {
        window.layout()->addWidget(widget);
        widget->show();
        QCoreApplication::processEvents();
        return widget;
    }
    kit::PickerWrapperWidget* openPickerWrapper() {
        for (auto* wrapper : window.findChildren<kit::PickerWrapperWidget*>()) {
            if (wrapper->isVisible())
                return wrapper;
        }
        return nullptr;
    }
};

TEST_F(SettingsWidgetsTest, SwitchRowFlipsFromTitleUnlessItHasItsOwnTap) {
    std::vector<bool> changes;
    int taps = 0;
    auto* plain = place(new SettingsSwitcherCell(QStringLiteral("Plain"), false,
                                                 [&](QWidget*, bool v) { changes.push_back(v); }));
    plain->click();
    plain->switcher()->click();
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
    EXPECT_FALSE(plain->switcher()->value()) << "the cell keeps showing what it was given";
    plain->setValue(true);
    plain->click();
    EXPECT_EQ(changes.back(), false);
    EXPECT_TRUE(plain->switcher()->value());

    SettingsSwitcherCellOptions options;
    options.onTap = [&](QWidget*) { ++taps; };
    auto* tapped = place(new SettingsSwitcherCell(
        QStringLiteral("Tapped"), false, [&](QWidget*, bool v) { changes.push_back(v); }, options));
    changes.clear();
    tapped->click();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(changes.empty());
    tapped->switcher()->click();
    EXPECT_EQ(changes, std::vector<bool>{true});

    // A screen reader announces the row and its switch by the row's title.
    EXPECT_EQ(tapped->accessibleName(), QStringLiteral("Tapped"));
    EXPECT_EQ(tapped->switcher()->accessibleName(), QStringLiteral("Tapped"));
}

TEST_F(SettingsWidgetsTest, PickerRowShowsTheItemTextAndOpensWithoutSelectionForAnUnknownItem) {
    QList<int> chosen;
    auto* cell = place(new SettingsPickerCell<QString>(
        QStringLiteral("Length"), {QStringLiteral("12"), QStringLiteral("24")}, QStringLiteral("18"),
        [&](const QString& v) { chosen << v.toInt(); }));
    EXPECT_EQ(cell->findChild<QLabel*>(QStringLiteral("settings_picker_cell_value"))->text(), "18");
    kit::PickerView* picker = cell->openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->shownIndexes(), (QList<int>{0, 1})) << "index -1: nothing is set apart";
    picker->chooseRow(1);
    EXPECT_EQ(chosen, QList<int>{24});
    EXPECT_TRUE(waitUntil([&] { return openPickerWrapper() == nullptr; }));

    auto* shown = place(new SettingsPickerCell<int>(
        QStringLiteral("Words"), {12, 24}, 24, [](const int&) {},
        [](const int& v) { return QString::number(v) + " words"; }));
    EXPECT_EQ(shown->trailingText(), "24 words");
    shown->setSelectedItem(12);
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("settings_picker_cell_value"))->text(), "12 words");
}

TEST_F(SettingsWidgetsTest, SegmentedChoiceHighlightsOnlyAKnownItemAndReportsTaps) {
    QStringList picked;
    ChoicesListItem<QString> item(
        QString(), QStringLiteral("Other"),
        {QStringLiteral("Enabled"), QStringLiteral("Tor only"), QStringLiteral("Disabled")},
        [&](const QString& v) { picked << v; });
    auto* cell = place(new SettingsChoicesCell(item));
    EXPECT_FALSE(cell->titleLabel()->isVisible()) << "no title, no title row";
    EXPECT_FALSE(cell->highlight()->isVisible());
    ASSERT_EQ(cell->segments().size(), 3);
    cell->segments()[1]->click();
    EXPECT_EQ(picked, QStringList{"Tor only"});

    item.title = QStringLiteral("Fiat API");
    item.selectedItem = QStringLiteral("Disabled");
    cell->setItem(item);
    EXPECT_TRUE(cell->titleLabel()->isVisible());
    EXPECT_EQ(cell->selectedIndex(), 2);
    EXPECT_TRUE(cell->highlight()->isVisible());
    EXPECT_TRUE(waitUntil([&] {
        return cell->highlight()->geometry().left() == 2 * (cell->highlight()->parentWidget()->width() / 3);
    }));
}

TEST_F(SettingsWidgetsTest, LinkRowOpensOnlyALinkThatParses) {
    QList<QUrl> opened;
    setSettingsLinkLauncher([&](const QUrl& url) {
        opened << url;
        return true;
    });
    place(new SettingsLinkProviderCell(QStringLiteral("Bad"), std::nullopt, std::nullopt,
                                       QStringLiteral("::not a link"), QStringLiteral("x")))
        ->click();
    EXPECT_TRUE(opened.isEmpty());
    place(new SettingsLinkProviderCell(QStringLiteral("Mail"), std::nullopt, std::nullopt,
                                       QStringLiteral("mailto:support@example.org"),
                                       QStringLiteral("support")))
        ->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    setSettingsLinkLauncher(nullptr);
}

class NodeFormTest : public SettingsWidgetsTest {
protected:
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings = harness.load();

    std::shared_ptr<NodeCreateOrEditViewModel> editor(WalletType type, std::shared_ptr<Node> node = nullptr,
                                                      bool tor = false) {
        return std::make_shared<NodeCreateOrEditViewModel>(type, *settings, false, std::move(node),
                                                           [tor] { return tor; });
    }
    static QStringList shownRows(NodeForm& form) {
        QStringList keys;
        for (const QString& key :
             {node_row_key::label, node_row_key::address, node_row_key::path, node_row_key::port,
              node_row_key::username, node_row_key::password, node_row_key::useSSL, node_row_key::trusted,
              node_row_key::embeddedTorProxy, node_row_key::useSocksProxy, node_row_key::socksProxyAddress}) {
            if (form.sections()->row(key))
                keys << key;
        }
        return keys;
    }
};

TEST_F(NodeFormTest, RowsFollowTheWalletTypeAndABuiltInNode) {
    NodeForm* monero = place(new NodeForm(editor(WalletType::monero)));
    EXPECT_EQ(shownRows(*monero),
              (QStringList{node_row_key::label, node_row_key::address, node_row_key::port,
                           node_row_key::username, node_row_key::password, node_row_key::useSSL,
                           node_row_key::trusted, node_row_key::useSocksProxy}));
    NodeForm* ethereum = place(new NodeForm(editor(WalletType::ethereum, nullptr, true)));
    EXPECT_EQ(shownRows(*ethereum),
              (QStringList{node_row_key::label, node_row_key::address, node_row_key::path, node_row_key::port,
                           node_row_key::useSSL, node_row_key::trusted, node_row_key::embeddedTorProxy,
                           node_row_key::useSocksProxy}));
    // Every field and check box is announced by the title its row shows.
    const auto announced = [](NodeForm* form, const QString& key) {
        if (auto* row = qobject_cast<kit::ListItemCheckboxWidget*>(form->sections()->row(key)))
            return row->box()->accessibleName();
        QLineEdit* edit = form->sections()->row(key) ? form->controller(key) : nullptr;
        return edit ? edit->accessibleName() : QStringLiteral("(no row)");
    };
    const QList<std::tuple<NodeForm*, QString, QString>> titles{
        {ethereum, node_row_key::label, "Node label"},
        {ethereum, node_row_key::address, "Node Address"},
        {ethereum, node_row_key::path, "/path"},
        {ethereum, node_row_key::port, "Node port"},
        {monero, node_row_key::username, "Login"},
        {monero, node_row_key::password, "Password"},
        {ethereum, node_row_key::useSSL, "Use SSL"},
        {ethereum, node_row_key::trusted, "Trusted"},
        {ethereum, node_row_key::embeddedTorProxy, "Embedded Tor SOCKS Proxy"},
        {ethereum, node_row_key::useSocksProxy, "Use SOCKS Proxy"}};
    for (const auto& [form, key, title] : titles) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(announced(form, key), title);
    }
    auto builtin = std::make_shared<Node>();
    builtin->setTypeRaw(serializeToInt(WalletType::bitcoin));
    builtin->setUriRaw(QStringLiteral("electrum.example.org:50002"));
    builtin->isBuiltin = true;
    NodeForm* locked = place(new NodeForm(editor(WalletType::bitcoin, builtin)));
    EXPECT_EQ(shownRows(*locked), QStringList{node_row_key::useSocksProxy});
}

// The node's password is typed unseen; the other fields show what is typed.
TEST_F(NodeFormTest, OnlyThePasswordIsHiddenAsItIsTyped) {
    auto vm = editor(WalletType::monero);
    NodeForm* form = place(new NodeForm(vm));
    QTest::keyClicks(form->controller(node_row_key::password), "s3cret");
    EXPECT_EQ(vm->password.get(), "s3cret");
    for (const QString& key : {node_row_key::label, node_row_key::address, node_row_key::port,
                               node_row_key::username, node_row_key::password}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(form->controller(key)->echoMode(),
                  key == node_row_key::password ? QLineEdit::Password : QLineEdit::Normal);
    }
}

TEST_F(NodeFormTest, EditorsAndViewModelStayInStepBothWays) {
    auto vm = editor(WalletType::monero);
    NodeForm* form = place(new NodeForm(vm));
    QTest::keyClicks(form->controller(node_row_key::address), "10.0.0.5");
    EXPECT_EQ(vm->address.get(), "10.0.0.5");
    // A scanned node fills the view model; the open form shows it.
    vm->setAddress(QStringLiteral("node.example.org"));
    vm->setPort(QStringLiteral("18089"));
    vm->setLogin(QStringLiteral("ann"));
    vm->setPath(QStringLiteral("/p"));
    EXPECT_EQ(form->controller(node_row_key::address)->text(), "node.example.org");
    EXPECT_EQ(form->controller(node_row_key::port)->text(), "18089");
    EXPECT_EQ(form->controller(node_row_key::username)->text(), "ann");
    EXPECT_EQ(form->controller(node_row_key::path)->text(), "/p");

    // Switch rows rebuild the form; the editors keep their texts.
    QTest::mouseClick(form->findChild<QWidget*>(node_row_key::useSSL), Qt::LeftButton);
    EXPECT_TRUE(vm->useSSL.get());
    EXPECT_TRUE(waitUntil([&] { return form->controller(node_row_key::address)->isVisible(); }));
    EXPECT_EQ(form->controller(node_row_key::address)->text(), "node.example.org");
}

TEST_F(NodeFormTest, ValidationShowsRowErrorsOnlyWhenAsked) {
    auto vm = editor(WalletType::bitcoin);
    NodeForm* form = place(new NodeForm(vm));
    QTest::keyClicks(form->controller(node_row_key::port), "8a");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("list_item_field_error")), nullptr)
        << "not while typing";
    EXPECT_FALSE(form->validate());
    QStringList errors;
    for (QLabel* label : form->findChildren<QLabel*>(QStringLiteral("list_item_field_error"))) {
        if (label->isVisible())
            errors << label->text();
    }
    EXPECT_EQ(errors, (QStringList{"Please enter a iPv4 address",
                                   "Node port can only contain numbers between 0 and 65535"}));
    form->controller(node_row_key::port)->setText(QStringLiteral("50002"));
    form->controller(node_row_key::address)->setText(QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(form->validate());

    // The SOCKS address: emptied by every flip of its switch, required while it is on.
    vm->setSocksProxyAddress(QStringLiteral("127.0.0.1:9050"));
    QTest::mouseClick(form->findChild<QWidget*>(node_row_key::useSocksProxy), Qt::LeftButton);
    ASSERT_TRUE(vm->useSocksProxy.get());
    EXPECT_EQ(vm->socksProxyAddress.get(), "");
    EXPECT_TRUE(waitUntil([&] { return form->controller(node_row_key::socksProxyAddress)->isVisible(); }));
    EXPECT_FALSE(form->validate());
    QTest::keyClicks(form->controller(node_row_key::socksProxyAddress), "127.0.0.1:9050");
    EXPECT_TRUE(form->validate());
    QTest::mouseClick(form->findChild<QWidget*>(node_row_key::useSocksProxy), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QWidget*>(node_row_key::useSocksProxy), Qt::LeftButton);
    EXPECT_EQ(vm->socksProxyAddress.get(), "");
    form->hide();
    EXPECT_FALSE(form->validate()) << "a form off screen is not valid";
}

// The registration: an explicit type wins; without one the editor works on the current wallet's type.
TEST_F(NodeFormTest, TheEditorIsMadeForTheGivenTypeOrTheCurrentWallets) {
    ServiceRegistry registry;
    std::shared_ptr<SettingsStore> shared(std::move(settings));
    auto appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), shared, nullptr);
    registry.registerSingleton<SettingsStore>(shared);
    registry.registerSingleton<AppStore>(appStore);
    RegistrySetup setup(registry);
    settingsPagesModule().registerServices(setup);

    auto given =
        registry.get<NodeCreateOrEditViewModel>(NodeCreateOrEditArguments{WalletType::monero, true, nullptr});
    EXPECT_EQ(given->walletType, WalletType::monero);
    EXPECT_TRUE(given->isPow.get());
    EXPECT_THROW(registry.get<NodeCreateOrEditViewModel>(NodeCreateOrEditArguments{}), StateError);
    reactive::runInAction([&] {
        appStore->wallet.set(std::make_shared<test::StubWallet>(
            test::walletInfoFor(QStringLiteral("Doge"), WalletType::dogecoin), nullptr, WalletType::dogecoin,
            std::nullopt));
    });
    auto current = registry.get<NodeCreateOrEditViewModel>(NodeCreateOrEditArguments{});
    EXPECT_EQ(current->walletType, WalletType::dogecoin);
    EXPECT_FALSE(current->isPow.get());
    EXPECT_EQ(registry.get<NodeCreateOrEditViewModel>(NodeCreateOrEditArguments{}).get() == current.get(),
              false)
        << "a new editor per lookup";
}

} // namespace
} // namespace qv
