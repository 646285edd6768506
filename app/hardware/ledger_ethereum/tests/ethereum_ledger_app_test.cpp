// The Ethereum app client over the fake Ledger's Ethereum app on a test seed: addresses, chunked
// transactions and messages whose signatures recover to the device's key, refusals as their status
// text, and ERC-20 descriptions fetched from a loopback crypto-asset list and checked by the device.

#include "hardware/ledger_ethereum/ethereum_ledger_app.h"
#include "hardware/ledger_ethereum/ledger_ethereum_endpoints.h"
#include "crypto_asset_list.h"

#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <ledger/ethereum_app.h>
#include <ledger/fake_ledger.h>
#include <run_task.h>

#include <gtest/gtest.h>

namespace qv::ledger_ethereum {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;
using test::runTask;

const Bytes kSeed = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const char* kPath = "m/44'/60'/0'/0/0";
const std::string kUsdc = "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48";

// The address that signed a hash: "0x" and 40 lower-case hex digits.
std::string signer(const Bytes& vrs, std::uint8_t recovery, const qvcommon::Hash256& hash) {
    Bytes rsv(vrs.begin() + 1, vrs.begin() + 65);
    rsv.push_back(recovery);
    const Bytes key = qvcommon::secp256k1::recoverPublicKey(rsv, hash, false);
    const auto digest = qvcommon::keccak256(qvcommon::ByteView(key.data() + 1, 64));
    return "0x" + toHex(qvcommon::ByteView(digest.data() + 12, 20));
}

// A legacy transaction on chain 1337 with `data` as its input, unsigned (EIP-155 form).
Bytes legacyTransaction(const std::string& toHexText, const Bytes& data) {
    Bytes items = fromHex("80" "8504a817c800" "82ea60" "94" + toHexText + "80");
    if (data.size() < 56) {
        items.push_back(std::uint8_t(0x80 + data.size()));
    } else {
        items.push_back(0xb9);
        items.push_back(std::uint8_t(data.size() >> 8));
        items.push_back(std::uint8_t(data.size()));
    }
    items.insert(items.end(), data.begin(), data.end());
    const Bytes tail = fromHex("820539" "80" "80");
    items.insert(items.end(), tail.begin(), tail.end());
    Bytes list;
    list.reserve(3 + items.size());
    list.push_back(0xf9);
    list.push_back(std::uint8_t(items.size() >> 8));
    list.push_back(std::uint8_t(items.size()));
    list.insert(list.end(), items.begin(), items.end());
    return list;
}

class EthereumLedgerAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = LedgerEthereumEndpoints::current();
        LedgerEthereumEndpoints::replace({QStringLiteral("127.0.0.1:%1").arg(list.port())});
        device->installApp("Ethereum", fake);
        device->openApp("Ethereum");
        connection = runTask(usb->connect(device->record()));
        app = std::make_unique<EthereumLedgerApp>(connection, kPath);
    }
    void TearDown() override { LedgerEthereumEndpoints::replace(m_saved); }

    std::vector<std::uint32_t> path() const { return qvcommon::BIPPath::fromString(kPath).path(); }

    CryptoAssetList list;
    std::shared_ptr<test::FakeEthereumApp> fake = std::make_shared<test::FakeEthereumApp>(
        kSeed, qvcommon::secp256k1::publicKeyFromPrivate(kListKey));
    test::FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device = backend.addDevice({"usb-1", "Nano X", LedgerConnectionType::usb});
    std::unique_ptr<LedgerInterface> usb = backend.createUsb();
    std::shared_ptr<LedgerConnection> connection;
    std::unique_ptr<EthereumLedgerApp> app;

private:
    LedgerEthereumEndpoints m_saved;
};

TEST_F(EthereumLedgerAppTest, AccountsAreTheDevicesAddresses) {
    runTask(app->getAppConfig());
    EXPECT_EQ(toHex(device->exchanges().back().apdu), "e0060000");
    const std::vector<std::string> accounts = runTask(app->getAccounts("m/44'/60'/3'/0/0"));
    EXPECT_EQ(accounts, std::vector<std::string>{fake->addressAt(qvcommon::BIPPath::fromString("m/44'/60'/3'/0/0").path())});
    EXPECT_EQ(toHex(device->exchanges().back().apdu), "e002000115058000002c8000003c800000030000000000000000");
}

TEST_F(EthereumLedgerAppTest, ALongTransactionIsSentInChunksAndItsSignatureRecoversToTheAccount) {
    const Bytes transaction = legacyTransaction(std::string(40, '3'), Bytes(256, 0xab));
    ASSERT_EQ(transaction.size(), 299u);
    device->clearExchanges();
    const Bytes vrs = runTask(app->signTransaction(transaction));
    ASSERT_EQ(vrs.size(), 65u);
    ASSERT_EQ(device->exchanges().size(), 3u);
    EXPECT_EQ(device->exchanges()[0].apdu.size(), 5u + 21 + 129);
    EXPECT_EQ(device->exchanges()[1].apdu.size(), 5u + 150);
    EXPECT_EQ(device->exchanges()[2].apdu.size(), 5u + 20);
    // One v byte: EIP-155's v for chain 1337, cut to its low byte.
    const std::uint8_t recovery = std::uint8_t(vrs[0] - std::uint8_t(1337 * 2 + 35));
    ASSERT_LE(recovery, 1);
    EXPECT_EQ(signer(vrs, recovery, qvcommon::keccak256(transaction)), fake->addressAt(path()));
}

TEST_F(EthereumLedgerAppTest, APersonalMessageIsSignedAsOne) {
    const std::string text = "Sign in to the test dapp";
    const Bytes vrs = runTask(app->signMessage(Bytes(text.begin(), text.end())));
    ASSERT_EQ(vrs.size(), 65u);
    const std::string prefixed = "\x19" "Ethereum Signed Message:\n" + std::to_string(text.size()) + text;
    EXPECT_EQ(signer(vrs, std::uint8_t(vrs[0] - 27), qvcommon::keccak256(Bytes(prefixed.begin(), prefixed.end()))),
              fake->addressAt(path()));
    EXPECT_EQ(device->exchanges().size(), 1u);
}

TEST_F(EthereumLedgerAppTest, DeviceStatusesReachTheCallerAsTheirText) {
    const std::pair<std::uint16_t, const char*> cases[] = {{0x6985, "6985"}, {0x5515, "5515"}, {0x6e01, "6e01"}};
    for (const auto& [status, text] : cases) {
        device->script(test::FakeLedgerFault::status(status));
        try {
            runTask(app->signMessage(Bytes{'h', 'i'}));
            ADD_FAILURE() << "no error for " << text;
        } catch (const QovaException& e) {
            EXPECT_EQ(e.message().toStdString(), text);
        }
    }
}

TEST_F(EthereumLedgerAppTest, ATokenTransferNeedsTheListsDescriptionWhichIsFoundWhateverTheCase) {
    list.bodies["/cryptoassets/evm/1/erc20-signatures.json"] =
        listBody({signedRecord("DAI", fromHex("6b175474e89094c44da98b954eedeac495271d0f"), 18, 1),
                  signedRecord("USDC", fromHex(kUsdc.substr(2)), 6, 1)});
    // transfer(0x35…35, 1)
    const Bytes transfer = fromHex("a9059cbb" + std::string(24, '0') + std::string(40, '3') + std::string(63, '0') + "1");
    Bytes onChainOne = legacyTransaction(kUsdc.substr(2), transfer);
    onChainOne[onChainOne.size() - 5] = 0x01; // chain id 1: "820539" becomes "01"
    onChainOne.erase(onChainOne.end() - 4, onChainOne.end() - 2);
    onChainOne[2] = std::uint8_t(onChainOne.size() - 3);

    // Without the description the device refuses to sign blind.
    try {
        runTask(app->signTransaction(onChainOne));
        ADD_FAILURE() << "signed blind";
    } catch (const QovaException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("6a80"));
    }

    runTask(app->getAndProvideERC20TokenInformation(1, "0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48"));
    EXPECT_EQ(list.targets.back(), QByteArray("/cryptoassets/evm/1/erc20-signatures.json"));
    EXPECT_EQ(fake->describedTokens.count({1u, kUsdc.substr(2)}), 1u);
    const Bytes vrs = runTask(app->signTransaction(onChainOne));
    EXPECT_EQ(signer(vrs, std::uint8_t(vrs[0] - 37), qvcommon::keccak256(onChainOne)), fake->addressAt(path()));

    // A contract without its "0x" is not in the list.
    try {
        runTask(app->getERC20Signatures(1, kUsdc.substr(2)));
        ADD_FAILURE() << "found";
    } catch (const LedgerEthereumException& e) {
        EXPECT_EQ(e.message().toStdString(), kUsdc.substr(2) + " on 1 seems to be not trusted by ledger");
    }
    // Nor on another chain, whose list does not exist: its error body is no JSON text.
    EXPECT_THROW(runTask(app->getERC20Signatures(137, kUsdc)), QovaException);
    // A description the list's key did not sign is refused by the device.
    EXPECT_THROW(runTask(app->provideERC20TokenInformation(1, 18, kUsdc, "USDC", toHex(Bytes{0x30, 0x00}))),
                 QovaException);
}

} // namespace
} // namespace qv::ledger_ethereum
