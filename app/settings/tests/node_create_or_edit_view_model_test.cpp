#include "settings/node_create_or_edit_view_model.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

class NodeEditorTest : public ::testing::Test {
protected:
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings = harness.load();

    std::unique_ptr<NodeCreateOrEditViewModel> editor(WalletType type, bool isPow = false,
                                                      std::shared_ptr<Node> node = nullptr) {
        return std::make_unique<NodeCreateOrEditViewModel>(type, *settings, isPow, std::move(node),
                                                           [] { return false; });
    }
};

TEST_F(NodeEditorTest, ANewNodeIsSavedWithItsFieldsAndMadeCurrent) {
    const auto vm = editor(WalletType::monero);
    EXPECT_EQ(vm->editingNode.get(), nullptr);
    vm->setLabel(QStringLiteral("Home"));
    vm->setAddress(QStringLiteral("192.168.1.20"));
    vm->setPort(QStringLiteral("18081"));
    vm->setSSL(true);
    vm->setLogin(QStringLiteral("ann"));
    vm->setPassword(QStringLiteral("secret"));
    runTask(vm->save(true));

    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<Node> saved = vm->editingNode.get();
    ASSERT_NE(saved, nullptr);
    EXPECT_GT(saved->id, 0);
    const std::optional<Node> row = Node::get(saved->id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->uriRaw(), QStringLiteral("192.168.1.20:18081"));
    EXPECT_EQ(row->typeRaw(), 0);
    EXPECT_FALSE(row->isPow);
    EXPECT_EQ(row->useSSL, true);
    EXPECT_FALSE(row->trusted);
    EXPECT_EQ(row->label, QStringLiteral("Home"));
    EXPECT_EQ(row->login, QStringLiteral("ann"));
    EXPECT_EQ(row->password, QStringLiteral("secret"));
    EXPECT_EQ(settings->nodes.get(WalletType::monero)->id, saved->id);
}

TEST_F(NodeEditorTest, EditingWritesIntoTheGivenNodeAndAnEmptyPortLeavesTheBareAddress) {
    auto node = std::make_shared<Node>();
    node->setTypeRaw(serializeToInt(WalletType::bitcoin));
    node->setUriRaw(QStringLiteral("electrum.example.org:50002"));
    node->label = QStringLiteral("Old");
    node->trusted = true;
    node->socksProxyAddress = QStringLiteral("127.0.0.1:9050");
    node->isOfficial = true;
    node->save();
    const qint64 id = node->id;

    const auto vm = editor(WalletType::bitcoin, false, node);
    EXPECT_EQ(vm->label.get(), QStringLiteral("Old"));
    EXPECT_EQ(vm->address.get(), QStringLiteral("electrum.example.org"));
    EXPECT_EQ(vm->port.get(), QStringLiteral("50002"));
    EXPECT_TRUE(vm->trusted.get());
    EXPECT_TRUE(vm->useSocksProxy.get());
    EXPECT_EQ(vm->getTextValue(node_row_key::socksProxyAddress), QStringLiteral("127.0.0.1:9050"));

    vm->updateViewModelFromText(node_row_key::port, QString());
    vm->updateViewModelFromText(node_row_key::label, QStringLiteral("New"));
    vm->updateViewModelFromText(QStringLiteral("unknown_key"), QStringLiteral("ignored"));
    runTask(vm->save());
    EXPECT_EQ(node->uriRaw(), QStringLiteral("electrum.example.org"))
        << "the caller's object holds the values";
    EXPECT_EQ(node->id, id);
    EXPECT_TRUE(node->isOfficial) << "flags of the lists stay";
    EXPECT_EQ(Node::get(id)->uriRaw(), QStringLiteral("electrum.example.org"));
    EXPECT_EQ(Node::get(id)->label, QStringLiteral("New"));
    EXPECT_FALSE(settings->nodes.get(WalletType::bitcoin).has_value() &&
                 settings->nodes.get(WalletType::bitcoin)->id == id)
        << "not made current without asking";
}

TEST_F(NodeEditorTest, ReadinessNeedsAnAddressButForDecred) {
    EXPECT_FALSE(editor(WalletType::bitcoin)->isReady.get());
    EXPECT_TRUE(editor(WalletType::decred)->isReady.get());
    const auto vm = editor(WalletType::dogecoin);
    vm->setAddress(QStringLiteral("x"));
    EXPECT_TRUE(vm->isReady.get());
    EXPECT_EQ(vm->uri(), QStringLiteral("x"));
    vm->setPort(QStringLiteral("1"));
    EXPECT_EQ(vm->uri(), QStringLiteral("x:1"));
}

TEST_F(NodeEditorTest, AProofOfWorkEditorMakesThePowNodeCurrentOnly) {
    const std::optional<Node> before = settings->nodes.get(WalletType::nano);
    const auto vm = editor(WalletType::nano, true);
    vm->setAddress(QStringLiteral("pow.example.org"));
    runTask(vm->save(true));
    ASSERT_EQ(vm->state.get(), ExecutionState::success());
    EXPECT_TRUE(vm->editingNode.get()->isPow);
    EXPECT_EQ(settings->powNodes.get(WalletType::nano)->id, vm->editingNode.get()->id);
    const std::optional<Node> after = settings->nodes.get(WalletType::nano);
    EXPECT_EQ(before.has_value(), after.has_value());
    if (before && after) {
        EXPECT_EQ(before->id, after->id);
    }
}

TEST_F(NodeEditorTest, TheEmbeddedProxyFollowsTheGivenTest) {
    bool up = false;
    NodeCreateOrEditViewModel vm(WalletType::bitcoin, *settings, false, nullptr, [&] { return up; });
    EXPECT_FALSE(vm.usesEmbeddedProxy());
    up = true;
    EXPECT_TRUE(vm.usesEmbeddedProxy());
    EXPECT_EQ(NodeCreateOrEditViewModel::textFieldKeys().size(), 7);
}

// A scanned code fills the fields as a user would find them; a code that is none leaves them as they were
// and says why.
TEST_F(NodeEditorTest, AScannedNodeCodeFillsTheFieldsOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::optional<QString> scanned;
        QString address, path, port, login, password;
        bool ssl, trusted;
        QString failure;
    };
    const Case cases[] = {
        {"monero_node with protocol and trusted",
         QStringLiteral("monero_node:10.0.0.7:18089?protocol=https&trusted=true"), QStringLiteral("10.0.0.7"),
         QString(), QStringLiteral("18089"), QString(), QString(), true, true, QString()},
        {"bare host and port", QStringLiteral("node.example.org:50002"), QStringLiteral("node.example.org"),
         QString(), QStringLiteral("50002"), QString(), QString(), false, false, QString()},
        {"user info with a colon",
         QStringLiteral("http://ann:s3cret@10.1.2.3:18081/json_rpc?username=x&password=y"),
         QStringLiteral("10.1.2.3"), QStringLiteral("/json_rpc"), QStringLiteral("18081"),
         QStringLiteral("ann"), QStringLiteral("s3cret"), false, false, QString()},
        {"user info without a colon: the query's",
         QStringLiteral("https://ann@10.1.2.3?username=bob&password=pw&port=443&protocol=http&trusted=yes"),
         QStringLiteral("10.1.2.3"), QString(), QStringLiteral("443"), QStringLiteral("bob"),
         QStringLiteral("pw"), false, false, QString()},
        {"a port but no host",
         QStringLiteral("tcp://:18081"),
         {},
         {},
         {},
         {},
         {},
         false,
         false,
         QStringLiteral("Invalid QR code: Unable to parse or missing host.")},
        {"empty",
         QString(),
         {},
         {},
         {},
         {},
         {},
         false,
         false,
         QStringLiteral("Unexpected scan QR code value: value is empty")},
        {"scanner left",
         std::nullopt,
         {},
         {},
         {},
         {},
         {},
         false,
         false,
         QStringLiteral("Unexpected QR code value: aborted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto vm = editor(WalletType::monero);
        vm->setAddress(QStringLiteral("kept.example"));
        NodeQrScanner scanner;
        scanner.checkPermission = []() -> QCoro::Task<bool> { co_return true; };
        scanner.scan = [scanned = c.scanned]() -> QCoro::Task<std::optional<QString>> { co_return scanned; };
        runTask(vm->scanQRCodeForNewNode(scanner));
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(vm->connectionState.get(), ExecutionState::failure(c.failure));
            EXPECT_EQ(vm->address.get(), QStringLiteral("kept.example"));
            continue;
        }
        EXPECT_EQ(vm->connectionState.get(), ExecutionState::initialState());
        EXPECT_EQ(vm->address.get(), c.address);
        EXPECT_EQ(vm->path.get(), c.path);
        EXPECT_EQ(vm->port.get(), c.port);
        EXPECT_EQ(vm->login.get(), c.login);
        EXPECT_EQ(vm->password.get(), c.password);
        EXPECT_EQ(vm->useSSL.get(), c.ssl);
        EXPECT_EQ(vm->trusted.get(), c.trusted);
    }

    // Without the camera permission nothing is scanned and nothing changes.
    const auto vm = editor(WalletType::monero);
    bool scanned = false;
    NodeQrScanner refused;
    refused.checkPermission = []() -> QCoro::Task<bool> { co_return false; };
    refused.scan = [&scanned]() -> QCoro::Task<std::optional<QString>> {
        scanned = true;
        co_return QStringLiteral("10.0.0.1:1");
    };
    runTask(vm->scanQRCodeForNewNode(refused));
    EXPECT_FALSE(scanned);
    EXPECT_EQ(vm->address.get(), QString());
    EXPECT_EQ(vm->connectionState.get(), ExecutionState::initialState());
}

} // namespace
} // namespace qv
