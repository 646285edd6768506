// The whole road of a Trezor Connect request: the app opens the deep link in its browser, where the
// Trezor Connect fake checks it; the fake answers by opening the callback link, which the program's
// incoming-link socket hands to App's dispatcher and on to the waiting request. EVM signatures come
// from ganache holding the test seed's key, Litecoin ones from litecoind given the seed's keys; each
// node mines what its signatures sign.
#include "hardware/trezor_connect/trezor_connect_client.h"

#include "app_core/incoming_link_dispatcher.h"
#include "evm_devices/evm_device_fakes.h"
#include "ganache_node.h"
#include "link_hand_over.h"
#include "litecoind_regtest.h"
#include "run_task.h"
#include "trezor_connect/trezor_connect_fake.h"
#include "wallets/bitcoin/hardware/trezor_services.h"
#include "wallets/evm/hardware/trezor_connect_ethereum.h"
#include "wallets/evm/utils/rlp.h"

#include "psbt/bip_path.h"
#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::trezorconnect {
namespace {

using evmchain::TrezorConnectEthereum;
using test::FakeTrezorConnectService;
using test::runTask;

const std::string kPath = "m/44'/60'/0'/0/0";
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");

qvcommon::Bytes hexBytes(QString text) {
    if (text.startsWith(QStringLiteral("0x")))
        text = text.mid(2);
    if (text.size() % 2 != 0)
        text.prepend(QLatin1Char('0'));
    return qvcommon::fromHex(text.toStdString());
}

// The quantity of a hex text as RLP writes an integer: no leading zero bytes.
qvcommon::Bytes quantity(const QString& text) {
    qvcommon::Bytes bytes = hexBytes(text);
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros));
    return rlp::encodeString(bytes);
}

// The program's side: its incoming-link socket feeding App's dispatcher.
struct Program {
    QTemporaryDir dir;
    QString socketPath = dir.filePath(QStringLiteral("incoming_links.socket"));
    reactive::ManualScheduler clock;
    FakeTrezorConnectService trezorConnect{socketPath};
    std::shared_ptr<TrezorConnectClient> client =
        std::make_shared<TrezorConnectClient>(TrezorConnectSettings{}, trezorConnect.opener(), &clock);
    channels::LocalMessenger messenger;
    shell::LinkReceiver receiver{&messenger};
    IncomingLinkDispatcher dispatcher{client};

    Program() {
        dispatcher.listen(&messenger);
        if (!receiver.listen(socketPath))
            throw std::runtime_error("no incoming-link socket");
    }
};

TEST(TrezorConnectFake, AnEvmTransferSignedThroughTrezorConnectIsMined) {
    const test::EvmDeviceKeys keys;
    const QString account = QString::fromStdString(keys.addressAt(kPath));
    test::GanacheNode::Options options;
    options.chainId = 1337;
    options.hardfork = QStringLiteral("istanbul"); // a gas price of its own, no base fee
    options.accounts = {{QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(keys.keyAt(kPath))),
                         QStringLiteral("10000000000000000000")}};
    test::GanacheNode ganache(options);
    Program program;

    program.trezorConnect.answer =
        [&](const FakeTrezorConnectService::Opened& link) -> std::optional<QByteArray> {
        if (link.method == QStringLiteral("ethereumGetAddress")) {
            QJsonArray payload;
            for (const QJsonValue& entry : link.params.value(QStringLiteral("bundle")).toArray()) {
                const std::string path = entry[QStringLiteral("path")].toString().toStdString();
                QJsonArray levels;
                const qvcommon::BIPPath parsed = qvcommon::BIPPath::fromString(path);
                for (std::uint32_t level : parsed.path())
                    levels.append(static_cast<qint64>(level));
                payload.append(
                    QJsonObject{{QStringLiteral("address"), QString::fromStdString(keys.addressAt(path))},
                                {QStringLiteral("path"), levels},
                                {QStringLiteral("serializedPath"), QString::fromStdString(path)}});
            }
            return FakeTrezorConnectService::success(payload);
        }
        // The device's signature is ganache's, made with the key of the path asked for.
        const QJsonObject tx = link.params.value(QStringLiteral("transaction")).toObject();
        if (link.params.value(QStringLiteral("path")).toString().toStdString() != kPath)
            return FakeTrezorConnectService::refusal(QStringLiteral("Wrong path"));
        const QString raw =
            ganache
                .rpc(QStringLiteral("eth_signTransaction"),
                     {QJsonObject{{QStringLiteral("from"), account},
                                  {QStringLiteral("to"), tx[QStringLiteral("to")]},
                                  {QStringLiteral("value"), tx[QStringLiteral("value")]},
                                  {QStringLiteral("gas"), tx[QStringLiteral("gasLimit")]},
                                  {QStringLiteral("gasPrice"), tx[QStringLiteral("gasPrice")]},
                                  {QStringLiteral("nonce"), tx[QStringLiteral("nonce")]},
                                  {QStringLiteral("data"), tx[QStringLiteral("data")]}}})
                .toString();
        const rlp::Item signedTx = rlp::decode(hexBytes(raw));
        const auto hex = [&](std::size_t i) {
            return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(signedTx.items.at(i).bytes));
        };
        return FakeTrezorConnectService::success(QJsonObject{
            {QStringLiteral("v"), hex(6)}, {QStringLiteral("r"), hex(7)}, {QStringLiteral("s"), hex(8)}});
    };

    const auto addresses = runTask(TrezorConnectEthereum::ethereumGetAddressBundle(
        program.client, {{QString::fromStdString(kPath), true, false}}));
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 1u);
    EXPECT_EQ(addresses->front().address, account);

    const QString gasPrice = ganache.rpc(QStringLiteral("eth_gasPrice")).toString();
    evmchain::TrezorEthereumTransaction tx{kRecipient,
                                           QStringLiteral("0x38d7ea4c68000"),
                                           QStringLiteral("0x"),
                                           1337,
                                           QStringLiteral("0x0"),
                                           QStringLiteral("0x5208"),
                                           gasPrice,
                                           std::nullopt,
                                           std::nullopt};
    const evmchain::TrezorEthereumSignedTx signature = runTask(
        TrezorConnectEthereum::ethereumSignTransaction(program.client, QString::fromStdString(kPath), tx));
    EXPECT_TRUE(program.trezorConnect.problems.isEmpty())
        << program.trezorConnect.problems.join(u'\n').toStdString();
    EXPECT_TRUE(program.client->waitingIds().isEmpty());

    // The transfer put together from the answer is the account's, and the node mines it.
    const qvcommon::Bytes raw = rlp::encodeList(
        {quantity(tx.nonce), quantity(*tx.gasPrice), quantity(tx.gasLimit),
         rlp::encodeString(hexBytes(tx.to)), quantity(tx.value), rlp::encodeString(hexBytes(tx.data)),
         quantity(signature.v), quantity(signature.r), quantity(signature.s)});
    const QString hash = ganache
                             .rpc(QStringLiteral("eth_sendRawTransaction"),
                                  {QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(raw))})
                             .toString();
    const QJsonObject receipt = ganache.receipt(hash);
    EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(receipt[QStringLiteral("from")].toString(), account.toLower());
    EXPECT_EQ(receipt[QStringLiteral("to")].toString(), kRecipient);
}

// A descriptor of the test seed's Litecoin account with its checksum, as the node wants it.
QString descriptor(const test::LitecoindRegtest& node, const QString& body) {
    // The node's own form of the descriptor drops the private key, which hardened levels need.
    return body + u'#' +
           node.rpc(QStringLiteral("getdescriptorinfo"), {body})
               .toObject()[QStringLiteral("checksum")]
               .toString();
}

TEST(TrezorConnectFake, ALitecoinPaymentSignedThroughTrezorConnectIsMined) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << qPrintable(node.error());
    const qvcommon::bip32::ExtendedKey root = qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::bip39::toSeed(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"));
    const qvcommon::SecureString tprv = root.toXprv(0x04358394u);
    const QString key = QString::fromLatin1(tprv.data(), static_cast<qsizetype>(tprv.size()));
    // The device's keys sign inside the node (signrawtransactionwithkey): our signing code does not.
    const QString receive = descriptor(node, QStringLiteral("wpkh(%1/84h/2h/0h/0/*)").arg(key));
    const QString change = descriptor(node, QStringLiteral("wpkh(%1/84h/2h/0h/1/*)").arg(key));
    const auto wifAt = [&](const QJsonArray& path) {
        std::vector<std::uint32_t> levels;
        for (const QJsonValue& level : path)
            levels.push_back(static_cast<std::uint32_t>(level.toInteger()));
        const qvcommon::SecureBytes priv = root.derivePath(levels).privateKey();
        qvcommon::Bytes payload{0xEF};
        payload.insert(payload.end(), priv.begin(), priv.end());
        payload.push_back(0x01);
        return QString::fromStdString(qvcommon::base58CheckEncode(payload));
    };
    const QString funded =
        node.rpc(QStringLiteral("deriveaddresses"), {receive, QJsonArray{0, 0}}).toArray().at(0).toString();
    node.mine(101); // a spendable coinbase for the fixture's wallet
    const QString fundingTx =
        node.rpc(QStringLiteral("sendtoaddress"), {funded, 0.01}, QStringLiteral("fixture")).toString();
    node.mine(1);
    const auto scriptOf = [&](const QString& address) {
        return node.rpc(QStringLiteral("validateaddress"), {address})
            .toObject()[QStringLiteral("scriptPubKey")]
            .toString();
    };
    const int vout = node.outputIndex(fundingTx, scriptOf(funded));
    ASSERT_GE(vout, 0);
    const QString payee = node.rpc(QStringLiteral("getnewaddress"), {QString(), QStringLiteral("bech32")},
                                   QStringLiteral("fixture"))
                              .toString();

    Program program;
    program.trezorConnect.answer =
        [&](const FakeTrezorConnectService::Opened& link) -> std::optional<QByteArray> {
        QJsonArray inputs;
        QJsonArray keys;
        QJsonArray previous;
        for (const QJsonValue& in : link.params[QStringLiteral("inputs")].toArray()) {
            const QJsonValue txid = in[QStringLiteral("prev_hash")];
            const QJsonValue index = in[QStringLiteral("prev_index")];
            inputs.append(QJsonObject{{"txid", txid}, {"vout", index}});
            keys.append(wifAt(in[QStringLiteral("address_n")].toArray()));
            const QJsonObject spent = node.rpc(QStringLiteral("gettxout"), {txid, index}).toObject();
            previous.append(
                QJsonObject{{"txid", txid},
                            {"vout", index},
                            {"scriptPubKey", spent[QStringLiteral("scriptPubKey")][QStringLiteral("hex")]},
                            {"amount", spent[QStringLiteral("value")]}});
        }
        QJsonArray outputs;
        for (const QJsonValue& out : link.params[QStringLiteral("outputs")].toArray()) {
            QString address = out[QStringLiteral("address")].toString();
            if (out.toObject().contains(QStringLiteral("address_n"))) {
                const int index = out[QStringLiteral("address_n")].toArray().at(4).toInt();
                address = node.rpc(QStringLiteral("deriveaddresses"), {change, QJsonArray{index, index}})
                              .toArray()
                              .at(0)
                              .toString();
            }
            outputs.append(QJsonObject{{address, out[QStringLiteral("amount")].toDouble() / 1e8}});
        }
        const QString unsignedTx =
            node.rpc(QStringLiteral("createrawtransaction"), {inputs, outputs}).toString();
        const QJsonObject signedTx =
            node.rpc(QStringLiteral("signrawtransactionwithkey"), {unsignedTx, keys, previous}).toObject();
        if (!signedTx[QStringLiteral("complete")].toBool())
            return FakeTrezorConnectService::refusal(QStringLiteral("Signing failed"));
        return FakeTrezorConnectService::success(
            QJsonObject{{"serializedTx", signedTx[QStringLiteral("hex")]}, {"signatures", QJsonArray{}}});
    };
    const qint64 h = 2147483648;
    std::vector<TrezorTxInput> inputs{
        {fundingTx, vout, 1000000, {84 + h, 2 + h, h, 0, 0}, QStringLiteral("SPENDWITNESS")}};
    TrezorTxOutput toChange;
    toChange.addressN = std::vector<qint64>{84 + h, 2 + h, h, 1, 0};
    toChange.amount = 590000;
    toChange.scriptType = QStringLiteral("PAYTOWITNESS");
    std::vector<TrezorTxOutput> outputs{{payee, std::nullopt, 400000, QStringLiteral("PAYTOWITNESS")},
                                        toChange};
    const std::optional<TrezorSignedTransaction> signedTx =
        runTask(btc::TrezorConnectBitcoin::signTransaction(program.client, inputs, outputs));
    ASSERT_TRUE(signedTx);
    EXPECT_TRUE(program.trezorConnect.problems.isEmpty())
        << program.trezorConnect.problems.join(u'\n').toStdString();
    const QString txid = node.rpc(QStringLiteral("sendrawtransaction"), {signedTx->serializedTx}).toString();
    node.mine(1);
    EXPECT_EQ(node.rpc(QStringLiteral("getrawtransaction"), {txid, true})
                  .toObject()[QStringLiteral("confirmations")]
                  .toInt(),
              1);
    EXPECT_EQ(node.outputIndex(txid, scriptOf(payee)), 0);
}

QString failureOf(QCoro::Task<std::optional<QString>> task) {
    try {
        runTask(std::move(task));
    } catch (const TrezorConnectException& e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

TEST(TrezorConnectFake, ARefusalFailsWithItsTextAndSilenceEndsAtTheTimeLimit) {
    Program program;
    program.trezorConnect.answer = [](const FakeTrezorConnectService::Opened&) {
        return std::optional<QByteArray>(
            FakeTrezorConnectService::refusal(QStringLiteral("Cancelled by user")));
    };
    const QString path = QString::fromStdString(kPath);
    EXPECT_EQ(
        failureOf(TrezorConnectEthereum::ethereumSignMessage(program.client, path, QStringLiteral("6869"))),
        QStringLiteral("Cancelled by user"));

    program.trezorConnect.answer = [](const FakeTrezorConnectService::Opened&) { return std::nullopt; };
    auto silent = TrezorConnectEthereum::ethereumSignMessage(program.client, path, QStringLiteral("6869"));
    ASSERT_EQ(program.client->waitingIds().size(), 1);
    program.clock.advance(std::chrono::minutes(10));
    EXPECT_EQ(failureOf(std::move(silent)),
              QStringLiteral("Trezor Connect did not answer within 10 minutes"));
    EXPECT_TRUE(program.client->waitingIds().isEmpty());
    EXPECT_EQ(program.trezorConnect.opened.size(), 2u);
    EXPECT_TRUE(program.trezorConnect.problems.isEmpty())
        << program.trezorConnect.problems.join(u'\n').toStdString();
}

} // namespace
} // namespace qv::trezorconnect
