// A Monero payment signed over the fake Trezor, whose answers are the pieces of the same payment signed
// by a full wallet (monero-wallet-rpc) on a regtest chain: the host's assembly equals the full wallet's
// transaction byte for byte, and monerod accepts and mines it.

#include "connection_test_manager.h"

#include "hardware/trezor_host/monero/trezor_monero.h"

#include "fake_trezor_monero.h"
#include "monero_regtest.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qvtrezor;
using qvcommon::Bytes;
using trezortest::finished;

// Every request goes to the fake device's Monero application.
class FakeMoneroClient : public TrezorClient {
public:
    explicit FakeMoneroClient(qvfaketrezor::FakeTrezorMonero& device) : TrezorClient(nullptr), m_device(device) {}

    QCoro::Task<TrezorResponse> call(Bytes message, TrezorMessageType type) override {
        TrezorResponse response{0, m_device.answer(rawValue(type), message)};
        co_return response;
    }
    QCoro::Task<void> createChannel() override { co_return; }
    QCoro::Task<TrezorSessionInfo> createSession(TrezorPassphrase) override { co_return TrezorSessionInfo{}; }

private:
    qvfaketrezor::FakeTrezorMonero& m_device;
};

TEST(MoneroRegtest, TheTransactionAssembledFromTheDevicesAnswersIsTheFullWalletsAndIsMined) {
    qv::test::MoneroTempDir dir;
    std::filesystem::create_directories(dir.path() + "/node");
    qv::test::MoneroRegtest node(dir.path() + "/node");
    ASSERT_TRUE(node.started()) << node.error();
    qv::test::MoneroWalletRpc full(dir.path() + "/full", node.rpcAddress());
    ASSERT_TRUE(full.started()) << full.error();
    full.rpc("create_wallet", {{"filename", "full"}, {"password", ""}, {"language", "English"}});
    const std::string address = full.rpc("get_address", {{"account_index", 0}})["address"];
    node.generateBlocks(80, address);
    full.rpc("refresh");

    // More than the largest output, so that the payment spends at least two.
    std::uint64_t largest = 0;
    const auto available = full.rpc("incoming_transfers", {{"transfer_type", "available"}});
    for (const auto& transfer : available["transfers"])
        if (transfer["unlocked"].get<bool>())
            largest = std::max<std::uint64_t>(largest, transfer["amount"].get<std::uint64_t>());
    ASSERT_GT(largest, 0u);
    const std::uint64_t amount = largest + largest / 2;
    const auto made = full.rpc("transfer", {{"destinations", {{{"amount", amount}, {"address", address}}}},
                                            {"do_not_relay", true},
                                            {"get_tx_hex", true}});
    const std::string blob = made["tx_blob"];
    const std::string txid = made["tx_hash"];

    const std::vector<std::uint32_t> account = {2147483692u, 2147483776u, 2147483648u};
    qvfaketrezor::FakeTrezorMonero device(qvcommon::fromHex(blob), account);
    ASSERT_GE(device.inputCount(), 2u);
    QJsonArray outputs;
    for (std::size_t j = 0; j < device.outputCount(); ++j)
        outputs.push_back(QJsonObject{{"amount", static_cast<qint64>(amount)},
                                      {"original", QString::fromStdString(address)},
                                      {"is_subaddress", false}});
    QJsonArray inputs;
    for (std::size_t i = 0; i < device.inputCount(); ++i)
        inputs.push_back(QJsonObject{{"real_output", static_cast<qint64>(i)}, {"rct", true}});
    const QJsonObject commit{
        {"tsx_data",
         QJsonObject{{"version", 2}, {"outputs", outputs}, {"num_inputs", static_cast<qint64>(device.inputCount())},
                     {"mixin", 15}, {"fee", 0}, {"unlock_time", 0}}},
        {"inputs", inputs}};

    auto client = std::make_shared<FakeMoneroClient>(device);
    qvtrezor::TrezorMonero trezor(client);
    const QString signedTx = finished(trezor.signTransaction(commit));
    EXPECT_TRUE(device.finished());
    ASSERT_EQ(signedTx.toStdString(), blob);

    const auto sent = node.call("/send_raw_transaction", {{"tx_as_hex", signedTx.toStdString()}});
    ASSERT_EQ(sent["status"], "OK") << sent.dump();
    EXPECT_TRUE(node.mineTransaction(txid, address));
}

} // namespace
