// A Monero payment signed over the fake Trezor, whose answers are the pieces of the same payment signed
// by a full wallet (monero-wallet-rpc) on a regtest chain: the host's assembly equals the full wallet's
// transaction byte for byte, and monerod accepts and mines it. The watch key then restores a view-only
// wallet of the same address, and the key images synced through the device show it the spent outputs.

#include "connection_test_manager.h"

#include "hardware/trezor_host/monero/trezor_monero.h"

#include "fake_trezor_monero.h"
#include "monero_regtest.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

using namespace qvtrezor;
using qvcommon::Bytes;
using trezortest::finished;

using Answer = std::function<Bytes(std::uint16_t, const Bytes&)>;

// Every request goes to the fake device's Monero application.
class FakeMoneroClient : public TrezorClient {
public:
    explicit FakeMoneroClient(Answer device) : TrezorClient(nullptr), m_device(std::move(device)) {}

    QCoro::Task<TrezorResponse> call(Bytes message, TrezorMessageType type) override {
        TrezorResponse response{0, m_device(rawValue(type), message)};
        co_return response;
    }
    QCoro::Task<void> createChannel() override { co_return; }
    QCoro::Task<TrezorSessionInfo> createSession(TrezorPassphrase) override { co_return TrezorSessionInfo{}; }

private:
    Answer m_device;
};

Bytes hexBytes(const std::string& hex) {
    return qvcommon::fromHex(hex);
}

// What the device needs of one output: its transaction's public keys (from the extra field) and its place.
qv::MoneroKeyImageTxData transferDetail(const qv::test::MoneroRegtest& node, const nlohmann::json& transfer) {
    const auto found = node.call("/get_transactions", {{"txs_hashes", {transfer["tx_hash"]}}, {"decode_as_json", true}});
    const auto tx = nlohmann::json::parse(found["txs"][0]["as_json"].get<std::string>());
    const std::vector<std::uint8_t> extra = tx["extra"].get<std::vector<std::uint8_t>>();
    qv::MoneroKeyImageTxData detail;
    for (std::size_t at = 0; at < extra.size();) {
        const std::uint8_t tag = extra[at++];
        if (tag == 0x01) {
            detail.txPubKey = QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(extra).subspan(at, 32)));
            at += 32;
        } else if (tag == 0x04) {
            const std::size_t count = extra[at++];
            for (std::size_t k = 0; k < count; ++k, at += 32)
                detail.additionalTxPubKeys.push_back(
                    QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(extra).subspan(at, 32))));
        } else if (tag == 0x02) {
            at += 1 + extra[at];
        } else {
            break;
        }
    }
    const auto& vout = tx["vout"];
    for (std::size_t j = 0; j < vout.size(); ++j) {
        const auto& target = vout[j]["target"];
        const std::string key = target.contains("tagged_key") ? target["tagged_key"]["key"] : target["key"];
        if (key == transfer["pubkey"])
            detail.internalOutputIndex = j;
    }
    detail.outKey = QString::fromStdString(transfer["pubkey"].get<std::string>());
    detail.subAddrMajor = transfer["subaddr_index"]["major"];
    detail.subAddrMinor = transfer["subaddr_index"]["minor"];
    return detail;
}

TEST(MoneroRegtest, ASignedPaymentIsTheFullWalletsAndIsMinedAndTheSyncedKeyImagesShowItsInputsSpent) {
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

    auto client = std::make_shared<FakeMoneroClient>(
        [&device](std::uint16_t type, const Bytes& payload) { return device.answer(type, payload); });
    qvtrezor::TrezorMonero trezor(client);
    const QString signedTx = finished(trezor.signTransaction(commit));
    EXPECT_TRUE(device.finished());
    ASSERT_EQ(signedTx.toStdString(), blob);

    const auto sent = node.call("/send_raw_transaction", {{"tx_as_hex", signedTx.toStdString()}});
    ASSERT_EQ(sent["status"], "OK") << sent.dump();
    ASSERT_TRUE(node.mineTransaction(txid, address));
    full.rpc("refresh");

    // The same device's watch key and key images, from the full wallet's keys.
    const std::string viewKey = full.rpc("query_key", {{"key_type", "view_key"}})["key"];
    const auto owned = full.rpc("incoming_transfers", {{"transfer_type", "all"}})["transfers"];
    const auto exported = full.rpc("export_key_images", {{"all", true}})["signed_key_images"];
    std::vector<qvfaketrezor::FakeTrezorMoneroKeys::SignedKeyImage> images;
    for (const auto& transfer : owned)
        for (const auto& image : exported)
            if (image["key_image"] == transfer["key_image"])
                images.push_back({hexBytes(transfer["pubkey"]), hexBytes(image["key_image"]),
                                  hexBytes(image["signature"])});
    ASSERT_EQ(images.size(), owned.size());
    qvfaketrezor::FakeTrezorMoneroKeys keys(images, hexBytes(viewKey), address, account);
    qvtrezor::TrezorMonero keyDevice(std::make_shared<FakeMoneroClient>(
        [&keys](std::uint16_t type, const Bytes& payload) { return keys.answer(type, payload); }));

    const qv::MoneroWatchCredentials watch = finished(keyDevice.getWatchCredentials());
    EXPECT_EQ(watch.watchKey.toStdString(), viewKey);
    qv::test::MoneroWalletRpc view(dir.path() + "/view", node.rpcAddress());
    ASSERT_TRUE(view.started()) << view.error();
    const auto restored = view.rpc("generate_from_keys", {{"filename", "view"},
                                                          {"address", watch.address.toStdString()},
                                                          {"viewkey", watch.watchKey.toStdString()},
                                                          {"password", ""},
                                                          {"restore_height", 0}});
    EXPECT_EQ(restored["address"], address);
    view.rpc("refresh");

    const auto seen = view.rpc("incoming_transfers", {{"transfer_type", "all"}})["transfers"];
    std::vector<qv::MoneroKeyImageTxData> details;
    for (const auto& transfer : seen) {
        EXPECT_FALSE(transfer["spent"].get<bool>()) << "a view-only wallet cannot tell a spend by itself";
        details.push_back(transferDetail(node, transfer));
    }
    ASSERT_EQ(details.size(), owned.size());
    const qv::MoneroKeyImageResponse response = finished(keyDevice.syncKeyImages(details));
    ASSERT_EQ(response.keyImages.size(), details.size());

    // Opened as the wallet library opens them: the signature is the key, each blob its key image and
    // signature.
    const Bytes key = hexBytes(response.signature.toStdString());
    nlohmann::json signedImages = nlohmann::json::array();
    for (const qv::MoneroKeyImage& image : response.keyImages) {
        const Bytes iv = hexBytes(image.iv.toStdString());
        const Bytes sealed = hexBytes(image.keyImage.toStdString());
        ASSERT_EQ(sealed.size(), 96u + crypto_aead_chacha20poly1305_ietf_ABYTES);
        Bytes plain(96);
        unsigned long long length = 0;
        ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, sealed.data(), sealed.size(),
                                                            nullptr, 0, iv.data(), key.data()),
                  0);
        signedImages.push_back({{"key_image", qvcommon::toHex(qvcommon::ByteView(plain).first(32))},
                                {"signature", qvcommon::toHex(qvcommon::ByteView(plain).subspan(32))}});
    }
    view.rpc("import_key_images", {{"signed_key_images", signedImages}});

    // The view-only wallet now knows which outputs are spent: the same as the full wallet, two at least.
    std::map<std::string, bool> fullSpent;
    int spent = 0;
    for (const auto& transfer : owned) {
        fullSpent[transfer["pubkey"]] = transfer["spent"];
        spent += transfer["spent"].get<bool>() ? 1 : 0;
    }
    EXPECT_GE(spent, 2);
    const auto after = view.rpc("incoming_transfers", {{"transfer_type", "all"}})["transfers"];
    ASSERT_EQ(after.size(), owned.size());
    for (const auto& transfer : after)
        EXPECT_EQ(transfer["spent"].get<bool>(), fullSpent.at(transfer["pubkey"])) << transfer.dump();
}

} // namespace
