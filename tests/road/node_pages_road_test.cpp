// The node pages through the running application, on a Litecoin wallet served by the Electrum fake that a
// regtest litecoind feeds: the settings sheet's Nodes row opens the node list, whose speed test marks the
// fake fast and a port that refuses connections disconnected; a node's editor, its share page, the
// proof-of-work editor and the MWEB node page, each looked at and walked by Tab.

#include "app_core/app_store.h"
#include "core/node.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "settings/settings_store.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/settings/nodes/coin_node_pages.h"
#include "ui/classic/settings/nodes/manage_nodes_page.h"
#include "ui/classic/settings/nodes/node_editor_pages.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/settings/settings_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

class NodePagesRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerBitcoinFamilyProxies([] { return appBoxStore(); });
    }
    NodePagesRoadTest()
        : node([] {
              test::LitecoindOptions options;
              options.litecoinPolicy = true;
              options.mwebInactive = true;
              return options;
          }()) {
        node.mine(101);
        chain.sync();
    }

    // The page on top of the sheet's own navigator, once it has stopped sliding.
    bool sheetShows(const QString& page) const {
        return test::waitUntil([&] {
            auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
            QWidget* top = modal ? modal->navigator()->currentPage() : nullptr;
            return top && top->objectName() == page && top->isVisible() && !modal->isSliding();
        });
    }
    Navigator* sheetNavigator() const {
        auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
        return modal ? modal->navigator() : nullptr;
    }
    template <class T> T* sheetTop() const {
        Navigator* navigator = sheetNavigator();
        return navigator ? qobject_cast<T*>(navigator->currentPage()) : nullptr;
    }

    test::LitecoindRegtest node;
    test::FakeElectrumServer electrum;
    test::LitecoindChainSource chain{node, electrum};
    AppRoad road{AppRoad::loopbackOptions(QString(), electrum.port())};
    QPointer<newui::ModalSheet> sheet;
};

TEST_F(NodePagesRoadTest, TheNodeListItsEditorsTheSharePageAndTheMwebNodePage) {
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(QStringLiteral("2580")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_litecoin_button_key"),
                                                               QStringLiteral("Nodes"), QString()));

    // Only loopback nodes are listed (the speed test asks every one): the built-in ones go, and two more
    // Litecoin nodes come: one that listens, one whose port refuses every connection.
    for (const Node& builtin : Node::getAllForWalletType(WalletType::litecoin))
        if (builtin.uri().host() != QStringLiteral("127.0.0.1"))
            builtin.delete_();
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    quint16 refusedPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        refusedPort = closed.serverPort();
    }
    for (const auto& [address, label] :
         {std::pair{QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()), QStringLiteral("Backup server")},
          std::pair{QStringLiteral("127.0.0.1:%1").arg(refusedPort), QString()}}) {
        Node extra;
        extra.setTypeRaw(serializeToInt(WalletType::litecoin));
        extra.setUriRaw(address);
        if (!label.isEmpty())
            extra.label = label;
        extra.save();
    }

    // ---- the settings sheet's Nodes row opens the list ----
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    sheet = newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(road.tap(newui::SettingsMainPage::walletTypeRowKey()));
    ASSERT_TRUE(sheetShows(QStringLiteral("wallet_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("/manage_nodes")));
    ASSERT_TRUE(sheetShows(QStringLiteral("manage_nodes_page")));
    auto* list = sheetTop<ManageNodesPage>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !list->viewModel().isTestingNodeSpeed.get() && !list->viewModel().nodeSpeeds.empty() &&
                   list->othersModel()->rowCount() == 2;
        },
        30000))
        << list->othersModel()->rowCount() << " other rows, " << list->viewModel().nodeSpeeds.size() << " answers";
    QStringList badges;
    for (int i = 0; i < list->othersModel()->rowCount(); ++i)
        badges << list->othersModel()->index(i).data(NodeListModel::BadgeRole).toString();
    // The refused port is disconnected; loopback answers in under a millisecond, and a best time of 0 ms
    // gives the nodes that answered no badge.
    EXPECT_EQ(badges.filter(QStringLiteral("disconnected")).size(), 1) << badges.join(u'|').toStdString();
    QTest::qWait(0);
    road.shoot(QStringLiteral("nodes_01_list"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(list));

    // ---- a node's editor and its share page ----
    const int backupRow = [&] {
        for (int i = 0; i < list->othersModel()->rowCount(); ++i)
            if (list->othersModel()->index(i).data().toString() == QStringLiteral("Backup server"))
                return i;
        return -1;
    }();
    ASSERT_GE(backupRow, 0);
    const QRect rowRect = list->othersView()->visualRect(list->othersModel()->index(backupRow));
    QTest::mouseClick(list->othersView()->viewport(), Qt::LeftButton, {},
                      QPoint(rowRect.right() - 16, rowRect.center().y()));
    ASSERT_TRUE(sheetShows(QStringLiteral("node_create_or_edit_page")));
    road.shoot(QStringLiteral("nodes_02_editor"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(sheetTop<QWidget>()));
    auto* editor = sheetTop<NodeCreateOrEditPage>();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QWidget*>(QStringLiteral("share")), Qt::LeftButton);
    ASSERT_TRUE(sheetShows(QStringLiteral("node_share_page")));
    road.shoot(QStringLiteral("nodes_03_share"));
    sheetNavigator()->maybePop();
    ASSERT_TRUE(sheetShows(QStringLiteral("node_create_or_edit_page")));
    sheetNavigator()->maybePop();
    ASSERT_TRUE(sheetShows(QStringLiteral("manage_nodes_page")));

    // ---- the proof-of-work editor (only Nano lists such servers; no Nano wallet can be made) ----
    sheetNavigator()->pushNamed(QStringLiteral("/new_pow_node_list"));
    ASSERT_TRUE(sheetShows(QStringLiteral("pow_node_create_or_edit_page")));
    road.shoot(QStringLiteral("nodes_04_pow_editor"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(sheetTop<QWidget>()));
    sheetNavigator()->maybePop();
    ASSERT_TRUE(sheetShows(QStringLiteral("manage_nodes_page")));

    // ---- the MWEB node page of this Litecoin wallet ----
    sheetNavigator()->pushNamed(QStringLiteral("/mweb_node"));
    ASSERT_TRUE(sheetShows(QStringLiteral("mweb_node_page")));
    road.shoot(QStringLiteral("nodes_05_mweb_node"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(sheetTop<QWidget>()));
    auto* mweb = sheetTop<MwebNodePage>();
    ASSERT_NE(mweb, nullptr);
    const auto settings = serviceRegistry().get<SettingsStore>();
    const QString before = settings->mwebNodeUri.get();
    mweb->controller()->setText(QStringLiteral("peer.example:70000"));
    QTest::mouseClick(mweb->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("list_item_field_error")) != nullptr; }));
    road.shoot(QStringLiteral("nodes_06_mweb_node_refused"));
    EXPECT_EQ(settings->mwebNodeUri.get(), before) << "a refused address is not saved";
    mweb->controller()->setText(QStringLiteral("127.0.0.1:9333"));
    QTest::mouseClick(mweb->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(sheetShows(QStringLiteral("manage_nodes_page")));
    EXPECT_EQ(settings->mwebNodeUri.get(), QStringLiteral("127.0.0.1:9333"));
}

} // namespace
} // namespace qv
