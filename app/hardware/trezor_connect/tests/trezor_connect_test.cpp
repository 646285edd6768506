// Trezor Connect by deep links: the link texts, the parameters of each request, the records read from
// the answers, and how every waiting request ends.
#include "hardware/trezor_connect/trezor_connect_client.h"
#include "hardware/trezor_connect/trezor_connect_links.h"

#include "app_core/incoming_link_dispatcher.h"
#include "wallets/bitcoin/hardware/trezor_services.h"
#include "wallets/evm/hardware/trezor_connect_ethereum.h"

#include "run_task.h"

#include <qvreactive/scheduler.h>

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv::trezorconnect {
namespace {

using qv::test::runTask;

QString callbackWith(const QString& id, const QByteArray& response) {
    return trezorConnectCallbackUri() + QStringLiteral("?id=") + id + QStringLiteral("&response=") +
           formEscape(QString::fromUtf8(response));
}

// Records each opened link; nothing leaves the process.
struct RecordingOpener {
    std::vector<QUrl> links;
    UrlOpener opener() {
        return [this](const QUrl& link) {
            links.push_back(link);
            return true;
        };
    }
    QString lastId() const {
        const QUrlQuery query(links.back());
        const QUrl callback(query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
        return *callbackId(callback);
    }
};

struct Fixture {
    RecordingOpener opener;
    reactive::ManualScheduler scheduler;
    qint64 now = 1700000000000;
    std::shared_ptr<TrezorConnectClient> client = std::make_shared<TrezorConnectClient>(
        TrezorConnectSettings{}, opener.opener(), &scheduler, [this] { return now; });
};

TEST(TrezorConnectLinks, FormEscapingAndEnvironmentBases) {
    EXPECT_EQ(formEscape(QStringLiteral("a b-._~/?=&+é")), QStringLiteral("a+b-._~%2F%3F%3D%26%2B%C3%A9"));
    const TrezorConnectEndpoints endpoints{QStringLiteral("prod.test"), QStringLiteral("dev.test"),
                                           QStringLiteral("companion://")};
    EXPECT_EQ(deeplinkBase(TrezorConnectEnvironment::production, endpoints),
              QStringLiteral("https://prod.test/9/deeplink/1/"));
    EXPECT_EQ(deeplinkBase(TrezorConnectEnvironment::development, endpoints),
              QStringLiteral("https://dev.test/connect/develop/deeplink/1/"));
    EXPECT_EQ(deeplinkBase(TrezorConnectEnvironment::companionApp, endpoints),
              QStringLiteral("companion://connect/1/"));
    EXPECT_EQ(toString(TrezorConnectEnvironment::production),
              QStringLiteral("TrezorConnectEnvironment.production"));
}

TEST(TrezorConnectLinks, TheCallbackIsEscapedAsAWhole) {
    Fixture f;
    f.client->launchDeeplink([](const QUrl&) {}, QStringLiteral("getPublicKey"), QByteArray(R"({"a":1})"));
    ASSERT_EQ(f.opener.links.size(), 1u);
    const QString id = QString::number(f.now);
    EXPECT_EQ(
        f.opener.links[0].toString(QUrl::FullyEncoded),
        QStringLiteral("https://connect.trezor.io/9/deeplink/1/?method=getPublicKey&params=%7B%22a%22%3A1%7D"
                       "&callback=qovawallet%3A%2F%2Ftrezor_connect%3Fid%3D") +
            id + QStringLiteral("&appName=Corvane+Wallet"));
}

TEST(TrezorConnectParams, EachRequestWritesItsKeysInOrder) {
    using evmchain::TrezorConnectEthereum;
    evmchain::TrezorEthereumTransaction eip1559{
        QStringLiteral("0xto"), QStringLiteral("0x1"),    QStringLiteral("0x"), 1337,
        QStringLiteral("0x0"),  QStringLiteral("0x5208"), std::nullopt,         QStringLiteral("0x2"),
        QStringLiteral("0x1")};
    evmchain::TrezorEthereumTransaction legacy = eip1559;
    legacy.gasPrice = QStringLiteral("0x3");
    legacy.maxFeePerGas.reset();
    legacy.maxPriorityFeePerGas.reset();
    TrezorTxOutput change;
    change.addressN = std::vector<qint64>{2147483732, 2147483650, 2147483648, 1, 0};
    change.amount = 5000;
    const struct {
        QByteArray params;
        const char* expected;
    } cases[] = {
        // Both fee-market fees and no gas price: no "gasPrice" key at all.
        {TrezorConnectEthereum::signTransactionParams(QStringLiteral("m/44'/60'/0'/0/0"), eip1559),
         R"({"path":"m/44'/60'/0'/0/0","transaction":{"to":"0xto","value":"0x1","data":"0x","chainId":1337,)"
         R"("nonce":"0x0","gasLimit":"0x5208","maxFeePerGas":"0x2","maxPriorityFeePerGas":"0x1"}})"},
        {TrezorConnectEthereum::signTransactionParams(QStringLiteral("m/44'/60'/0'/0/0"), legacy),
         R"({"path":"m/44'/60'/0'/0/0","transaction":{"to":"0xto","value":"0x1","data":"0x","chainId":1337,)"
         R"("nonce":"0x0","gasLimit":"0x5208","gasPrice":"0x3"}})"},
        {TrezorConnectEthereum::signMessageParams(QStringLiteral("m/44'/60'/0'/0/0"), QStringLiteral("6869")),
         R"({"path":"m/44'/60'/0'/0/0","message":"6869","hex":true})"},
        {TrezorConnectEthereum::getAddressBundleParams({{QStringLiteral("m/44'/60'/0'/0/0"), true, false}}),
         R"({"bundle":[{"path":"m/44'/60'/0'/0/0","showOnTrezor":true,"chunkify":false}]})"},
        {btc::TrezorConnectBitcoin::getPublicKeyBundleParams(
             {{QStringLiteral("m/84'/2'/0'"), true, false, QStringLiteral("LTC")}}),
         R"({"bundle":[{"path":"m/84'/2'/0'","showOnTrezor":true,"chunkify":false,"coin":"LTC"}]})"},
        // A change output has no "address"; one without a script-type name gets null.
        {btc::TrezorConnectBitcoin::signTransactionParams(
             {{QStringLiteral("ab01"),
               1,
               100000,
               {2147483732, 2147483650, 2147483648, 0, 3},
               QStringLiteral("x")}},
             {change, {QStringLiteral("rltc1qdest"), std::nullopt, 90000, QStringLiteral("PAYTOWITNESS")}}),
         R"({"coin":"LTC","inputs":[{"prev_hash":"ab01","prev_index":1,"amount":100000,)"
         R"("address_n":[2147483732,2147483650,2147483648,0,3],"script_type":"SPENDWITNESS"}],)"
         R"("outputs":[{"address_n":[2147483732,2147483650,2147483648,1,0],"amount":5000,"script_type":null},)"
         R"({"address":"rltc1qdest","amount":90000,"script_type":"PAYTOWITNESS"}]})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.params, QByteArray(c.expected));
}

QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).array().at(0);
}

TEST(TrezorConnectRecords, TypeChecksOfTheAnswers) {
    const char* key =
        R"([{"path":[2147483732,2147483650,2147483649],"serializedPath":"m/84'/2'/1'","xpub":"zpub",)"
        R"("chainCode":"00","childNum":2147483649,"publicKey":"02","fingerprint":7,"depth":3%1}])";
    const auto keyWith = [&](const char* extra) {
        return QString::fromLatin1(key).arg(QLatin1String(extra)).toLatin1();
    };
    // Missing "descriptor" and "xpubSegwit" are accepted.
    const TrezorAddressPublicKey accepted =
        TrezorAddressPublicKey::fromJson(QJsonDocument::fromJson(keyWith("")).array().at(0));
    EXPECT_EQ(accepted.path[2], 2147483649);
    EXPECT_EQ(accepted.xpub, QStringLiteral("zpub"));
    EXPECT_NO_THROW(TrezorAddressPublicKey::fromJson(
        QJsonDocument::fromJson(keyWith(R"(,"descriptor":"wpkh","xpubSegwit":"zpub")")).array().at(0)));
    const struct {
        std::function<void()> read;
        const char* why;
    } refused[] = {
        {[&] {
             const QByteArray withoutDepth = keyWith("").replace(R"(,"depth":3)", "");
             TrezorAddressPublicKey::fromJson(QJsonDocument::fromJson(withoutDepth).array().at(0));
         },
         "missing depth"},
        {[&] {
             TrezorAddressPublicKey::fromJson(
                 QJsonDocument::fromJson(keyWith(R"(,"descriptor":5)")).array().at(0));
         },
         "descriptor not a text"},
        {[] { TrezorAddress::fromJson(parse(R"([{"address":"0x1","path":[1.5],"serializedPath":"m"}])")); },
         "path level not an integer"},
        {[] { TrezorSignedTransaction::fromJson(parse(R"([{"serializedTx":"00","signatures":[1]}])")); },
         "signature not a text"},
        {[] {
             TrezorSignedTransaction::fromJson(parse(R"([{"serializedTx":"00","signatures":[],"txid":1}])"));
         },
         "txid not a text"},
        {[] { TrezorMessageSignature::fromJson(parse(R"([{"signature":"aa"}])")); }, "no address"},
        {[] { TrezorEthereumSignedTx::fromJson(parse(R"([{"v":"0x1","r":"0x2"}])")); }, "no s"},
        {[] { bundleOf<TrezorAddress>(parse(R"([{"error":"x"}])"), QStringLiteral("addresses")); },
         "no list"},
    };
    for (const auto& c : refused)
        EXPECT_THROW(c.read(), TrezorConnectException) << c.why;
}

TEST(TrezorConnectRequests, AnAnswerCompletesItsOwnRequestAndItsEntryGoes) {
    Fixture f;
    auto first = f.client->requestJson(QStringLiteral("ethereumSignMessage"), QByteArray("{}"));
    const QString firstId = f.opener.lastId();
    // Two requests in the same millisecond get different ids.
    auto second = f.client->requestJson(QStringLiteral("ethereumSignMessage"), QByteArray("{}"));
    const QString secondId = f.opener.lastId();
    EXPECT_NE(firstId, secondId);
    IncomingLinkDispatcher dispatcher(f.client);
    EXPECT_TRUE(dispatcher.dispatch(QUrl(callbackWith(secondId, R"({"success":true,"payload":{"n":2}})"))));
    EXPECT_TRUE(dispatcher.dispatch(QUrl(callbackWith(firstId, R"({"success":true,"payload":{"n":1}})"))));
    EXPECT_EQ(runTask(std::move(first))->toObject().value(QStringLiteral("n")).toInt(), 1);
    EXPECT_EQ(runTask(std::move(second))->toObject().value(QStringLiteral("n")).toInt(), 2);
    EXPECT_TRUE(f.client->waitingIds().isEmpty());
    // A second answer to an ended request finds nobody waiting.
    EXPECT_FALSE(dispatcher.dispatch(QUrl(callbackWith(firstId, R"({"success":true,"payload":{}})"))));
}

QString failureOf(QCoro::Task<std::optional<QJsonValue>> task) {
    try {
        runTask(std::move(task));
    } catch (const TrezorConnectException& e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

TEST(TrezorConnectRequests, EveryWayARequestFails) {
    const struct {
        const char* response; // nothing: the request is left to end otherwise
        const char* expected;
    } answered[] = {
        {R"({"success":false,"payload":{"error":"Permissions not granted"}})", "Permissions not granted"},
        {R"({"success":false,"payload":{}})", "Trezor Connect reported a failure"},
        {R"(not json)", "Trezor Connect answered an unreadable response"},
        {R"({"success":true})", "Trezor Connect answered without a payload"},
    };
    for (const auto& c : answered) {
        Fixture f;
        auto task = f.client->requestJson(QStringLiteral("getPublicKey"), QByteArray("{}"));
        EXPECT_TRUE(
            f.client->deliverCallback(f.opener.lastId(), QUrl(callbackWith(f.opener.lastId(), c.response))));
        EXPECT_EQ(failureOf(std::move(task)), QString::fromLatin1(c.expected));
        EXPECT_TRUE(f.client->waitingIds().isEmpty());
    }
    {
        Fixture f;
        auto task = f.client->requestJson(QStringLiteral("getPublicKey"), QByteArray("{}"));
        EXPECT_TRUE(f.client->deliverCallback(
            f.opener.lastId(),
            QUrl(trezorConnectCallbackUri() + QStringLiteral("?id=") + f.opener.lastId())));
        EXPECT_EQ(failureOf(std::move(task)), QStringLiteral("Trezor Connect answered without a response"));
    }
    {
        Fixture f;
        auto task = f.client->requestJson(QStringLiteral("getPublicKey"), QByteArray("{}"));
        f.scheduler.advance(std::chrono::minutes(10) - std::chrono::milliseconds(1));
        EXPECT_EQ(f.client->waitingIds().size(), 1);
        f.scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(f.client->waitingIds().isEmpty());
        EXPECT_EQ(failureOf(std::move(task)),
                  QStringLiteral("Trezor Connect did not answer within 10 minutes"));
    }
    {
        Fixture f;
        auto task = f.client->requestJson(QStringLiteral("getPublicKey"), QByteArray("{}"));
        f.client->cancel(f.opener.lastId());
        EXPECT_TRUE(f.client->waitingIds().isEmpty());
        EXPECT_EQ(failureOf(std::move(task)), QStringLiteral("The Trezor Connect request was cancelled"));
    }
}

TEST(TrezorConnectRequests, LinksThatAreNotOursOrNameNoWaitingIdAreDropped) {
    Fixture f;
    auto task = f.client->requestJson(QStringLiteral("getPublicKey"), QByteArray("{}"));
    const QString id = f.opener.lastId();
    IncomingLinkDispatcher dispatcher(f.client);
    const QByteArray ok = R"({"success":true,"payload":[]})";
    const QString links[] = {
        QStringLiteral("qovawallet://trezor_connectx?id=") + id,
        QStringLiteral("qovawallet://other?id=") + id,
        QStringLiteral("https://example.invalid/trezor_connect?id=") + id,
        trezorConnectCallbackUri() + QStringLiteral("?response=x"),
        callbackWith(QStringLiteral("1"), ok),
    };
    for (const QString& link : links)
        EXPECT_FALSE(dispatcher.dispatch(QUrl(link))) << qPrintable(link);
    EXPECT_EQ(f.client->waitingIds(), QStringList{id});
    EXPECT_TRUE(dispatcher.dispatch(QUrl(callbackWith(id, ok))));
    EXPECT_TRUE(runTask(std::move(task))->isArray());
}

} // namespace
} // namespace qv::trezorconnect
