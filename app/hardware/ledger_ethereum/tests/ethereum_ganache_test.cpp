// Transactions signed by the Ethereum app client on the fake Ledger are mined by ganache from the
// device's account: an ERC-20 transfer after its token's description from the crypto-asset list, and a
// plain type 2 transfer.

#include "hardware/ledger_ethereum/ethereum_ledger_app.h"
#include "hardware/ledger_ethereum/ledger_ethereum_endpoints.h"
#include "crypto_asset_list.h"

#include "qvcommon/bip32.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/rlp.h"

#include <ganache_node.h>
#include <ledger/fake_ledger.h>
#include <run_task.h>

#include <QFile>

#include <gtest/gtest.h>

namespace qv::ledger_ethereum {
namespace {

using boost::multiprecision::cpp_int;
using qvcommon::toHex;
using test::runTask;

const Bytes kSeed = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const char* kPath = "m/44'/60'/0'/0/0";
const QString kToken = QStringLiteral("0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48");
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");

QString fixtureTokenCode() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the contract fixtures are missing";
    return QJsonDocument::fromJson(file.readAll())
        .object()[QStringLiteral("contracts")][QStringLiteral("FixtureToken")][QStringLiteral("runtime")]
        .toString();
}

cpp_int quantity(const QJsonValue& value) {
    return cpp_int(value.toString().toStdString());
}

Bytes address(const QString& text) {
    return fromHex(text.mid(2).toStdString());
}

Bytes integer(const cpp_int& value) {
    return rlp::encodeInteger(value);
}

Bytes bytes(const Bytes& value) {
    return rlp::encodeString(value);
}

QString hexText(const Bytes& raw) {
    return QStringLiteral("0x") + QString::fromStdString(toHex(raw));
}

class EthereumGanacheTest : public ::testing::Test {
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

    // The device's account key, for ganache's funded account only.
    Bytes accountKey() const {
        const auto key = qvcommon::bip32::ExtendedKey::fromSeed(kSeed).derivePath(std::string_view(kPath));
        return Bytes(key.privateKey().begin(), key.privateKey().end());
    }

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

TEST_F(EthereumGanacheTest, ATokenTransferAndAPlainTransferAreMinedFromTheDevicesAccount) {
    const QString account = QString::fromStdString(fake->addressAt({0x8000002c, 0x8000003c, 0x80000000, 0, 0}));
    test::GanacheNode::Options options;
    options.accounts = {{hexText(accountKey()), QStringLiteral("10000000000000000000")}};
    test::GanacheNode ganache(options);
    ganache.rpc(QStringLiteral("evm_setAccountCode"), {kToken, fixtureTokenCode()});
    // mint(account, 5 tokens), sent by ganache itself from the funded account.
    const QString mint = QStringLiteral("0x40c10f19") + QString(24, u'0') + account.mid(2) +
                         QStringLiteral("%1").arg(5000000, 64, 16, QLatin1Char('0'));
    ganache.rpc(QStringLiteral("eth_sendTransaction"),
                {QJsonObject{{QStringLiteral("from"), account}, {QStringLiteral("to"), kToken},
                             {QStringLiteral("data"), mint}}});
    list.bodies["/cryptoassets/evm/1/erc20-signatures.json"] = listBody({signedRecord("USDC", address(kToken), 6, 1)});

    const cpp_int gasPrice = quantity(ganache.rpc(QStringLiteral("eth_gasPrice"))) * 2;
    cpp_int nonce = quantity(ganache.rpc(QStringLiteral("eth_getTransactionCount"), {account, QStringLiteral("latest")}));

    // transfer(recipient, 1.5 tokens) as a legacy EIP-155 transaction on chain 1.
    Bytes transfer = fromHex("a9059cbb" + std::string(24, '0') + kRecipient.mid(2).toStdString());
    const Bytes amount = fromHex(QStringLiteral("%1").arg(1500000, 64, 16, QLatin1Char('0')).toStdString());
    transfer.insert(transfer.end(), amount.begin(), amount.end());
    const std::vector<Bytes> fields{integer(nonce),  integer(gasPrice), integer(100000),
                                    bytes(address(kToken)), integer(0), bytes(transfer)};
    std::vector<Bytes> unsignedFields = fields;
    for (const cpp_int& tail : {cpp_int(1), cpp_int(0), cpp_int(0)})
        unsignedFields.push_back(integer(tail));
    runTask(app->getAndProvideERC20TokenInformation(1, kToken.toStdString()));
    const Bytes vrs = runTask(app->signTransaction(rlp::encodeList(unsignedFields)));
    ASSERT_EQ(vrs.size(), 65u);
    std::vector<Bytes> signedFields = fields;
    signedFields.push_back(integer(vrs[0]));
    signedFields.push_back(bytes(Bytes(vrs.begin() + 1, vrs.begin() + 33)));
    signedFields.push_back(bytes(Bytes(vrs.begin() + 33, vrs.end())));
    const QString tokenHash =
        ganache.rpc(QStringLiteral("eth_sendRawTransaction"), {hexText(rlp::encodeList(signedFields))}).toString();
    const QJsonObject tokenReceipt = ganache.receipt(tokenHash);
    EXPECT_EQ(tokenReceipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(tokenReceipt[QStringLiteral("from")].toString(), account);
    // balanceOf(recipient)
    const QString balance = ganache.rpc(QStringLiteral("eth_call"),
                                        {QJsonObject{{QStringLiteral("to"), kToken},
                                                     {QStringLiteral("data"), QStringLiteral("0x70a08231") + QString(24, u'0') +
                                                                                 kRecipient.mid(2)}},
                                         QStringLiteral("latest")})
                                .toString();
    EXPECT_EQ(quantity(balance), cpp_int(1500000));

    // One ether as a type 2 transaction: the device signs 0x02 ‖ the list and answers the parity as v.
    ++nonce;
    const std::vector<Bytes> typed{integer(1),        integer(nonce),  integer(gasPrice), integer(gasPrice),
                                   integer(21000),    bytes(address(kRecipient)), integer(cpp_int("1000000000000000000")),
                                   bytes({}),         rlp::encodeList({})};
    Bytes payload{0x02};
    const Bytes typedList = rlp::encodeList(typed);
    payload.insert(payload.end(), typedList.begin(), typedList.end());
    const Bytes typedVrs = runTask(app->signTransaction(payload));
    ASSERT_EQ(typedVrs.size(), 65u);
    ASSERT_LE(typedVrs[0], 1);
    std::vector<Bytes> signedTyped = typed;
    signedTyped.push_back(integer(typedVrs[0]));
    signedTyped.push_back(bytes(Bytes(typedVrs.begin() + 1, typedVrs.begin() + 33)));
    signedTyped.push_back(bytes(Bytes(typedVrs.begin() + 33, typedVrs.end())));
    Bytes raw{0x02};
    const Bytes signedList = rlp::encodeList(signedTyped);
    raw.insert(raw.end(), signedList.begin(), signedList.end());
    const QString plainHash = ganache.rpc(QStringLiteral("eth_sendRawTransaction"), {hexText(raw)}).toString();
    const QJsonObject plainReceipt = ganache.receipt(plainHash);
    EXPECT_EQ(plainReceipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(plainReceipt[QStringLiteral("from")].toString(), account);
}

} // namespace
} // namespace qv::ledger_ethereum
