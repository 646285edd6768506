// The EVM wallet's Ledger service and signer make this client through the registered maker and use
// it over the fake Ledger: accounts of the account-level paths, a legacy signature turned into its
// EIP-155 v, a token description before a transfer, and a personal message as r ‖ s ‖ v.

#include "hardware/ledger_ethereum/ethereum_ledger_app.h"
#include "hardware/ledger_ethereum/ledger_ethereum_endpoints.h"
#include "crypto_asset_list.h"

#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"

#include <ledger/fake_ledger.h>
#include <run_task.h>

#include <gtest/gtest.h>

namespace qv::ledger_ethereum {
namespace {

using qvcommon::toHex;
using test::runTask;

const Bytes kSeed = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
constexpr std::uint32_t kH = 0x80000000u;

class EvmLedgerSignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EthereumLedgerApp::installMaker();
        m_saved = LedgerEthereumEndpoints::current();
        LedgerEthereumEndpoints::replace({QStringLiteral("127.0.0.1:%1").arg(list.port())});
        device->installApp("Ethereum", fake);
        device->openApp("Ethereum");
        connection = runTask(usb->connect(device->record()));
    }
    void TearDown() override {
        LedgerEthereumEndpoints::replace(m_saved);
        qv::EthereumLedgerApp::setMaker(nullptr);
    }

    CryptoAssetList list;
    std::shared_ptr<test::FakeEthereumApp> fake = std::make_shared<test::FakeEthereumApp>(
        kSeed, qvcommon::secp256k1::publicKeyFromPrivate(kListKey));
    test::FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device = backend.addDevice({"usb-1", "Nano X", LedgerConnectionType::usb});
    std::unique_ptr<LedgerInterface> usb = backend.createUsb();
    std::shared_ptr<LedgerConnection> connection;

private:
    LedgerEthereumEndpoints m_saved;
};

TEST_F(EvmLedgerSignerTest, TheWalletsLedgerServiceAndSignerRunOnThisClient) {
    ASSERT_TRUE(qv::EthereumLedgerApp::over(connection, "m/44'/60'/0'/0/0"));
    evmchain::EVMChainLedgerService service(connection);
    const std::vector<HardwareAccountData> accounts = runTask(service.getAvailableAccounts(0));
    ASSERT_EQ(accounts.size(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(accounts[i].address, fake->addressAt({44 | kH, 60 | kH, i | kH, 0, 0})) << i;

    const std::string account = fake->addressAt({44 | kH, 60 | kH, 2 | kH, 0, 0});
    evmchain::EvmLedgerCredentials credentials(QString::fromStdString(account));
    credentials.setLedgerConnection(connection, QStringLiteral("m/44'/60'/2'/0/0"));

    // A legacy list on chain 1337: the signer turns the device's one v byte into 1337 · 2 + 35 + parity.
    const Bytes legacy = fromHex("ee808504a817c80082520894" "3535353535353535353535353535353535353535"
                                 "880de0b6b3a764000080820539" "8080");
    const evmchain::DeviceSignature signature = runTask(credentials.signToSignature(legacy, 1337, false));
    const int parity = int(signature.v - (1337 * 2 + 35));
    ASSERT_TRUE(parity == 0 || parity == 1) << signature.v;
    Bytes rsv;
    for (const BigInt* part : {&signature.r, &signature.s}) {
        Bytes word(32);
        BigInt value = *part;
        for (int i = 31; i >= 0; --i, value >>= 8)
            word[std::size_t(i)] = static_cast<std::uint8_t>(value & 0xff);
        rsv.insert(rsv.end(), word.begin(), word.end());
    }
    rsv.push_back(std::uint8_t(parity));
    const Bytes key = qvcommon::secp256k1::recoverPublicKey(rsv, qvcommon::keccak256(legacy), false);
    const auto digest = qvcommon::keccak256(qvcommon::ByteView(key.data() + 1, 64));
    EXPECT_EQ("0x" + toHex(qvcommon::ByteView(digest.data() + 12, 20)), account);

    // The token's description reaches the device before a transfer.
    const QString usdc = QStringLiteral("0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
    list.bodies["/cryptoassets/evm/1/erc20-signatures.json"] =
        listBody({signedRecord("USDC", fromHex(usdc.mid(2).toStdString()), 6, 1)});
    runTask(credentials.provideERC20Info(usdc, 1));
    EXPECT_EQ(fake->describedTokens.count({1u, usdc.mid(2).toStdString()}), 1u);

    // A personal message comes back as r ‖ s ‖ v (27 or 28).
    const Bytes message = runTask(credentials.signPersonalMessage(Bytes{'o', 'k'}));
    ASSERT_EQ(message.size(), 65u);
    EXPECT_TRUE(message[64] == 27 || message[64] == 28);
}

} // namespace
} // namespace qv::ledger_ethereum
