#include "ui/classic/settings/nodes/coin_node_pages.h"
#include "ui/classic/settings/nodes/manage_nodes_page.h"
#include "ui/classic/settings/nodes/node_editor_pages.h"
#include "ui/classic/settings/nodes/node_pages_module.h"
#include "ui/classic/settings/node_form.h"
#include "ui/classic/settings/settings_pages_module.h"

#include "app_core/app_store.h"
#include "core/app_database.h"
#include "core/qt_timer_scheduler.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/modal_top_bar.h"

#include "alert_language_test_support.h"
#include "alert_test_support.h"
#include "kit_test_support.h"
#include "page_test_support.h"
#include "qr_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A Monero daemon on loopback that answers get_info after a scripted delay, or never.
class ScriptedDaemon : public QTcpServer {
public:
    explicit ScriptedDaemon(std::optional<int> delayMs) : m_delayMs(delayMs) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        });
    }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }

private:
    void serve(QTcpSocket* socket) {
        m_buffers[socket] += socket->readAll();
        if (!m_buffers[socket].contains("\r\n\r\n") || !m_delayMs)
            return;
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(*m_delayMs, socket, [alive] {
            if (!alive)
                return;
            const QByteArray body = R"({"jsonrpc":"2.0","id":"0","result":{"offline":false,"status":"OK"}})";
            alive->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
            alive->disconnectFromHost();
        });
    }
    std::optional<int> m_delayMs;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

Node storedNode(WalletType type, const QString& address, const QString& label = {}, bool isPow = false) {
    Node node;
    node.setTypeRaw(serializeToInt(type));
    node.setUriRaw(address);
    node.isPow = isPow;
    if (!label.isEmpty())
        node.label = label;
    node.save();
    return *Node::get(node.id);
}

class NodePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousScheduler = reactive::setDefaultScheduler(&scheduler);
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        registry.registerSingleton<SettingsStore>(settings);
        registry.registerSingleton<AppStore>(appStore);
        RegistrySetup setup(registry);
        settingsPagesModule().registerServices(setup);
        nodePagesModule().registerServices(setup);
        std::vector<RouteEntry> routes = nodePagesRoutes();
        routes.push_back(test::blankPageRoute(QStringLiteral("/")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, QSize(420, 820), QStringLiteral("/"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        reactive::setDefaultScheduler(previousScheduler);
    }
    void open(WalletType type) {
        reactive::runInAction([&] {
            appStore->wallet.set(std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), type),
                                                                    nullptr, type, std::nullopt));
        });
    }
    template <class T> T* top() { return qobject_cast<T*>(navigator->currentPage()); }
    static QPoint rowPoint(QListView* view, int row, bool onMore) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return onMore ? QPoint(rect.right() - 16, rect.center().y()) : QPoint(rect.left() + 60, rect.center().y());
    }
    static int rowOf(QListView* view, qint64 id) {
        for (int i = 0; i < view->model()->rowCount(); ++i)
            if (view->model()->index(i, 0).data(NodeListModel::NodeIdRole).toLongLong() == id)
                return i;
        return -1;
    }
    static QString badgeOf(QListView* view, qint64 id) {
        const int row = rowOf(view, id);
        return row < 0 ? QString() : view->model()->index(row, 0).data(NodeListModel::BadgeRole).toString();
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings{harness.load()};
    std::shared_ptr<AppStore> appStore;
    QtTimerScheduler scheduler;
    reactive::Scheduler* previousScheduler = nullptr;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
};

TEST_F(NodePagesTest, TheListTestsItsNodesChangesTheCurrentOneAndFollowsTheEditors) {
    ScriptedDaemon quick(0);
    ScriptedDaemon delayed(400);
    ScriptedDaemon silent(std::nullopt);
    const Node a = storedNode(WalletType::monero, quick.authority(), QStringLiteral("Home daemon"));
    const Node b = storedNode(WalletType::monero, delayed.authority());
    const Node c = storedNode(WalletType::monero, silent.authority());
    reactive::runInAction([&] { settings->nodes.set(WalletType::monero, a); });
    open(WalletType::monero);

    navigator->pushNamed(QStringLiteral("/manage_nodes"));
    auto* page = top<ManageNodesPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->currentModel()->rowCount(), 1);
    EXPECT_EQ(page->currentView()->model()->index(0, 0).data().toString(), QStringLiteral("Home daemon"));
    EXPECT_EQ(page->othersModel()->rowCount(), 2);
    EXPECT_TRUE(badgeOf(page->othersView(), c.id).isEmpty()) << "no badge before the first test";

    // The first test starts by itself; the silent daemon is disconnected once another answered.
    ASSERT_TRUE(test::waitUntil([&] { return badgeOf(page->othersView(), b.id) == NodeSpeed::slow.lightIcon; }, 8000));
    EXPECT_EQ(badgeOf(page->currentView(), a.id), NodeSpeed::fast.lightIcon);
    EXPECT_EQ(badgeOf(page->othersView(), b.id), NodeSpeed::slow.lightIcon);
    EXPECT_EQ(badgeOf(page->othersView(), c.id), NodeSpeed::disconnected.lightIcon);

    // Tapping another node asks first; "Change" makes it current.
    QTest::mouseClick(page->othersView()->viewport(), Qt::LeftButton, {}, rowPoint(page->othersView(), rowOf(page->othersView(), c.id), false));
    ASSERT_TRUE(test::waitUntil([&] { return test::findAlert(window, "change_node_alert") != nullptr; }));
    EXPECT_TRUE(
        test::alertFollowsALanguageChange(window, "change_node_alert")); // open while the language changes
    EXPECT_TRUE(test::pressAlertButton(window, "change_node_alert", "change_node_change_button"));
    EXPECT_TRUE(test::waitUntil([&] { return settings->nodes.get(WalletType::monero)->id == c.id; }));
    EXPECT_TRUE(test::waitUntil([&] { return rowOf(page->currentView(), c.id) == 0; }));
    EXPECT_EQ(rowOf(page->othersView(), a.id) >= 0, true);

    // The "more" mark opens the editor; deleting there drops the node from the list.
    QTest::mouseClick(page->othersView()->viewport(), Qt::LeftButton, {}, rowPoint(page->othersView(), rowOf(page->othersView(), b.id), true));
    auto* editor = top<NodeCreateOrEditPage>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->topBar()->title(), QStringLiteral("Edit Node"));
    ASSERT_NE(editor->actions(), nullptr);
    ASSERT_NE(editor->actions()->row(QStringLiteral("delete")), nullptr);
    QTest::mouseClick(editor->actions()->row(QStringLiteral("delete")), Qt::LeftButton);
    EXPECT_TRUE(
        test::alertFollowsALanguageChange(window, "remove_node_alert")); // open while the language changes
    EXPECT_TRUE(test::pressAlertButton(window, "remove_node_alert", "remove_node_remove_button"));
    ASSERT_TRUE(test::waitUntil([&] { return top<ManageNodesPage>() == page; }));
    EXPECT_EQ(rowOf(page->othersView(), b.id), -1);
    EXPECT_FALSE(Node::get(b.id).has_value());

    // Editing the current node: no delete row, and saving keeps it current with the new values.
    QTest::mouseClick(page->currentView()->viewport(), Qt::LeftButton, {}, rowPoint(page->currentView(), 0, true));
    editor = top<NodeCreateOrEditPage>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->actions()->row(QStringLiteral("delete")), nullptr);
    EXPECT_NE(editor->actions()->row(QStringLiteral("share")), nullptr);
    editor->form()->controller(node_row_key::label)->setText(QStringLiteral("Renamed"));
    editor->save();
    ASSERT_TRUE(test::waitUntil([&] { return top<ManageNodesPage>() == page; }));
    EXPECT_EQ(settings->nodes.get(WalletType::monero)->label, QStringLiteral("Renamed"));
    EXPECT_EQ(page->currentView()->model()->index(0, 0).data().toString(), QStringLiteral("Renamed"));

    // Adding a node: a new editor without share or delete; the saved node joins the list.
    page->addNode();
    editor = top<NodeCreateOrEditPage>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->topBar()->title(), QStringLiteral("New Node"));
    EXPECT_EQ(editor->actions(), nullptr);
    editor->form()->controller(node_row_key::address)->setText(QStringLiteral("10.0.0.5"));
    editor->form()->controller(node_row_key::port)->setText(QStringLiteral("18081"));
    editor->save();
    ASSERT_TRUE(test::waitUntil([&] { return top<ManageNodesPage>() == page; }));
    bool listed = false;
    for (const NodeRowData& row : page->othersModel()->rows())
        listed = listed || row.node.uriRaw() == QStringLiteral("10.0.0.5:18081");
    EXPECT_TRUE(listed);
}

TEST_F(NodePagesTest, AFailedSaveKeepsEitherEditorOpenWithTheErrorAlert) {
    open(WalletType::nano);
    const QString databasePath = appDatabase().path();
    for (const char* route : {"/new_node_list", "/new_pow_node_list"}) {
        SCOPED_TRACE(route);
        navigator->pushNamed(QString::fromLatin1(route));
        QWidget* page = navigator->currentPage();
        NodeForm* form = page->findChild<NodeForm*>();
        ASSERT_NE(form, nullptr);
        if (auto* pow = qobject_cast<PowNodeCreateOrEditPage*>(page)) {
            EXPECT_TRUE(pow->saveButton()->isDisabledState()) << "no address yet";
            EXPECT_TRUE(pow->deleteButton()->isDisabledState()) << "a new node cannot be deleted";
        }
        form->controller(node_row_key::address)->setText(QStringLiteral("pow.example"));
        closeAppDatabase();
        if (auto* pow = qobject_cast<PowNodeCreateOrEditPage*>(page)) {
            EXPECT_FALSE(pow->saveButton()->isDisabledState());
            pow->save();
        } else {
            qobject_cast<NodeCreateOrEditPage*>(page)->save();
        }
        ASSERT_TRUE(test::waitUntil([&] { return test::findAlert(window, "node_error_alert") != nullptr; }));
        EXPECT_TRUE(
            test::alertFollowsALanguageChange(window, "node_error_alert")); // open while the language changes
        EXPECT_TRUE(test::pressAlertButton(window, "node_error_alert", "node_error_ok_button"));
        QTest::qWait(0);
        EXPECT_EQ(navigator->currentPage(), page) << "the page stays open";
        openAppDatabase(databasePath);
        test::waitUntil([&] { return test::findAlert(window, "node_error_alert") == nullptr; });
        navigator->maybePop();
    }
}

TEST_F(NodePagesTest, TheSharedCodeReadsBackAsTheNodesAddressWhichTheImportTurnsBackIntoTheNode) {
    Node node = storedNode(WalletType::ethereum, QStringLiteral("rpc.node.example:8545"), QStringLiteral("Secret label"));
    node.path = QStringLiteral("/v1/mainnet");
    node.login = QStringLiteral("ann");
    node.password = QStringLiteral("hidden");
    const QString uri = node.uri().toString();
    navigator->push(handleRouteWithPlatformAwareness(
        [uri](QWidget* parent) { return new NodeSharePage(uri, WalletType::ethereum, parent); }));
    auto* page = top<NodeSharePage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->qrImage() && page->qrImage()->isVisible(); }));
    const ZXing::Result read = test::readQrCode(*page->qrImage());
    ASSERT_TRUE(read.isValid());
    const QString text = QString::fromStdString(read.text());
    EXPECT_EQ(text, uri);
    EXPECT_FALSE(text.contains(QStringLiteral("Secret label")) || text.contains(QStringLiteral("hidden")) ||
                 text.contains(QStringLiteral("ann")));
    const Node imported = Node::fromUri(QUrl(text), WalletType::ethereum);
    EXPECT_EQ(imported.uri().host(), QStringLiteral("rpc.node.example"));
    EXPECT_EQ(imported.uri().port(), 8545);
    EXPECT_EQ(imported.path, QStringLiteral("/v1/mainnet"));
}

TEST_F(NodePagesTest, OnlyTheProofOfWorkEditorScansAndABuiltInNodeCanBeSharedNotDeletedOnTheNormalOne) {
    open(WalletType::nano);
    Node builtin = storedNode(WalletType::nano, QStringLiteral("pow-builtin.example:443"), {}, true);
    builtin.isBuiltin = true;
    builtin.save();
    struct Row {
        const char* route;
        const char* trailing;
    };
    for (const Row& row : {Row{"/new_node_list", "Save"}, Row{"/new_pow_node_list", "Scan"}}) {
        SCOPED_TRACE(row.route);
        RouteMap args{{QStringLiteral("editingNode"), std::any(builtin)}, {QStringLiteral("isSelected"), std::any(false)}};
        navigator->pushNamed(QString::fromLatin1(row.route), args);
        QWidget* page = navigator->currentPage();
        auto* bar = page->findChild<newui::ModalTopBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->trailingSlot()->accessibleName(), QString::fromLatin1(row.trailing));
        EXPECT_EQ(bar->title(), QStringLiteral("Edit Node"));
        if (auto* normal = qobject_cast<NodeCreateOrEditPage*>(page)) {
            ASSERT_NE(normal->actions(), nullptr);
            EXPECT_NE(normal->actions()->row(QStringLiteral("share")), nullptr);
            EXPECT_EQ(normal->actions()->row(QStringLiteral("delete")), nullptr) << "never for a built-in node";
        } else {
            auto* pow = qobject_cast<PowNodeCreateOrEditPage*>(page);
            ASSERT_NE(pow, nullptr);
            EXPECT_FALSE(pow->deleteButton()->isDisabledState()) << "the built-in flag plays no part here";
        }
        navigator->maybePop();
    }
    // The sync bar's sheet asks for the list by its page type, with the proof-of-work flag.
    for (const bool isPow : {false, true}) {
        QWidget* made = buildRegisteredPage(registry, QStringLiteral("ManageNodesPage"), isPow,
                                            QStringLiteral("/manage_nodes"), &window);
        auto* list = qobject_cast<ManageNodesPage*>(made);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->viewModel().isPow, isPow);
        delete made;
    }
    navigator->pushNamed(QStringLiteral("/change_representative"));
    auto* rep = navigator->currentPage();
    ASSERT_EQ(rep->objectName(), QStringLiteral("nano_change_rep_page"));
    EXPECT_EQ(rep->findChild<newui::ModalTopBar*>()->title(), QStringLiteral("Change Representative"));
}

TEST(MwebNodeAddress, IsAHostAndAPortOfOneTo65535) {
    struct Row {
        const char* text;
        bool valid;
    };
    const Row rows[] = {
        {"192.168.1.10:9333", true}, {"mweb.example-node.org:9333", true}, {"localhost:1", true},
        {"node.example:65535", true}, {"node.example:65536", false}, {"node.example:0", false},
        {"node.example", false},     {":9333", false},                   {"300.1.1.1:9333", false},
        {"node_example:9333", false}, {"node.example:93a", false},        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(!mwebNodeAddressError(QString::fromLatin1(row.text)).has_value(), row.valid) << row.text;
}

} // namespace
} // namespace qv
