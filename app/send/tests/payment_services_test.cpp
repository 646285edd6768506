#include "send/lightning_address/lightning_address_invoice.h"
#include "send/open_crypto_pay/open_crypto_pay_service.h"
#include "send/view_model/send_view_model.h"

#include "core/spl_token.h"
#include "core/transaction_priority.h"
#include "core_services/lnurl.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

#include "payment_services/fake_payment_services.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "send_view_model_support.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
namespace cr = currency_raw;

const QString merchantHost = QStringLiteral("pay.merchant.test");
const QString lightningHost = QStringLiteral("wallet.example.org");

const test::TestCertificate& certificate() {
    static const test::TestCertificate made = [] {
        test::TestCertificate c = test::makeSelfSignedCertificate(
            QStringList{QStringLiteral("DNS:") + merchantHost, QStringLiteral("DNS:") + lightningHost});
        test::FakeHttpServer::trustInThisProcess(c.certificate);
        return c;
    }();
    return made;
}

CryptoCurrency::Ptr currency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class PaymentServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousTor = sharedTorInstance();
        m_previousTimeout = ProxyWrapper::socksConnectTimeout();
        ProxyWrapper::setSocksConnectTimeout(60s);
        setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
        for (test::FakeHttpServer* server :
             {static_cast<test::FakeHttpServer*>(&merchant), static_cast<test::FakeHttpServer*>(&lightning)})
            server->useTls(certificate().certificate, certificate().key);
        socks.route(merchantHost, merchant.port());
        socks.route(lightningHost, lightning.port());

        merchant.transferAmounts = QJsonArray{
            QJsonObject{{"method", "Bitcoin"},
                        {"assets", QJsonArray{QJsonObject{{"asset", "BTC"}, {"amount", "0.00012"}}}}},
            QJsonObject{{"method", "Tron"},
                        {"assets", QJsonArray{QJsonObject{{"asset", "TRX"}, {"amount", "41"}}}}},
            // A repeated method starts over.
            QJsonObject{{"method", "Tron"},
                        {"assets", QJsonArray{QJsonObject{{"asset", "usdt"}, {"amount", "10.5"}}}}},
            QJsonObject{{"method", "Ethereum"},
                        {"assets", QJsonArray{QJsonObject{{"asset", "ETH"}, {"amount", "0.0031"}},
                                              QJsonObject{{"asset", "USDT"}, {"amount", "10.49"}}}}},
            QJsonObject{{"method", "Monero"},
                        {"assets", QJsonArray{QJsonObject{{"asset", "XMR"}, {"amount", "0.05"}}}}},
        };
    }
    void TearDown() override {
        setSharedTorInstance(m_previousTor);
        ProxyWrapper::setSocksConnectTimeout(m_previousTimeout);
    }

    OpenCryptoPayRequest invoice() { return runTask(service.getOpenCryptoPayInvoice(merchant.lnurl())); }

    // The exception's text, or "no failure".
    template <class T> QString failureOf(QCoro::Task<T> task) {
        try {
            runTask(std::move(task));
        } catch (const OpenCryptoPayException& error) {
            return (dynamic_cast<const OpenCryptoPayNotSupportedException*>(&error)
                        ? QStringLiteral("unsupported: ")
                        : QString()) +
                   error.toString();
        }
        return QStringLiteral("no failure");
    }

    test::FakeSocks5Server socks;
    test::FakeOpenCryptoPayMerchant merchant{merchantHost};
    test::FakeLnurlPayService lightning{lightningHost};
    OpenCryptoPayService service;

private:
    QovaTorInstancePtr m_previousTor;
    std::chrono::milliseconds m_previousTimeout{};
};

TEST(OpenCryptoPay, RecognisesMerchantCodesAndNamesMethods) {
    EXPECT_TRUE(OpenCryptoPayService::isOpenCryptoPayQR(QStringLiteral("LNURL1DP68GURN8GHJ7")));
    EXPECT_TRUE(
        OpenCryptoPayService::isOpenCryptoPayQR(QStringLiteral("https://shop.test/pl/?LIGHTNING=LNURL1DP")));
    EXPECT_FALSE(OpenCryptoPayService::isOpenCryptoPayQR(QStringLiteral("https://shop.test/pl/?lnurl=x")));
    EXPECT_FALSE(OpenCryptoPayService::isOpenCryptoPayQR(QStringLiteral("lightning:lnbc1x")));

    struct Case {
        int raw;
        const char* method;
        bool clientCommit;
    };
    const Case cases[] = {
        {cr::btc, "Bitcoin", false},        {cr::xmr, "Monero", true},         {cr::ltc, "Litecoin", false},
        {cr::eth, "Ethereum", false},       {cr::baseth, "Ethereum", false},   {cr::usdttrc20, "Tron", false},
        {cr::usdterc20, "Ethereum", false}, {cr::maticpoly, "Polygon", false}, {cr::usdcsol, "Solana", true},
        {cr::sol, "Solana", true},          {cr::zano, "Zano", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenCryptoPayService::methodName(*currency(c.raw)), QString::fromLatin1(c.method)) << c.raw;
        EXPECT_EQ(OpenCryptoPayService::requiresClientCommit(*currency(c.raw)), c.clientCommit) << c.raw;
    }
    SPLToken::Args bonk;
    bonk.mintAddress = QStringLiteral("DezXAZ8z7PnrnRJjz3wXBoRgixCa6xjnB7YaB1pPB263");
    bonk.name = bonk.symbol = QStringLiteral("BONK");
    EXPECT_TRUE(OpenCryptoPayService::requiresClientCommit(SPLToken(bonk)));

    EXPECT_EQ(OpenCryptoPayException(QString()).toString(), QStringLiteral("OpenCryptoPayException"));
    EXPECT_STREQ(OpenCryptoPayException(QString()).what(), "OpenCryptoPayException");
    const OpenCryptoPayNotSupportedException unsupported(QStringLiteral("shop.test:8443"));
    EXPECT_EQ(unsupported.message(), QStringLiteral("shop.test:8443 does not support Open CryptoPay"));
    EXPECT_EQ(unsupported.provider(), QStringLiteral("shop.test:8443"));
}

TEST_F(PaymentServicesTest, ReadsTheMerchantsQuote) {
    for (const QString& code : {merchant.lnurl(), merchant.lnurl().toLower(), merchant.webLink()}) {
        const OpenCryptoPayRequest request = runTask(service.getOpenCryptoPayInvoice(code));
        EXPECT_EQ(request.callback, merchant.callback());
        EXPECT_EQ(request.quote, QStringLiteral("quote-42"));
        EXPECT_EQ(request.transferAmounts.keys(),
                  (QStringList{QStringLiteral("Bitcoin"), QStringLiteral("Ethereum"),
                               QStringLiteral("Monero"), QStringLiteral("Tron")}));
        EXPECT_EQ(request.transferAmounts.value(QStringLiteral("Tron")),
                  (QList<OpenCryptoPayQuoteAsset>{{QStringLiteral("usdt"), QStringLiteral("10.5")}}));
        EXPECT_EQ(request.transferAmounts.value(QStringLiteral("Ethereum")).size(), 2);
    }
    // Every request went through the proxy, which was handed the merchant's name.
    ASSERT_EQ(socks.requests.size(), 3);
    for (const auto& asked : socks.requests) {
        EXPECT_EQ(asked.host, merchantHost);
        EXPECT_EQ(asked.addressType, 3);
        EXPECT_EQ(asked.port, 443);
    }
    EXPECT_EQ(merchant.requests.last().path, QStringLiteral("/lnurlp/pl_7"));
    EXPECT_EQ(merchant.requests.last().host, merchantHost.toUtf8());
}

TEST_F(PaymentServicesTest, RefusesWhatDoesNotSpeakTheProtocol) {
    EXPECT_EQ(failureOf(service.getOpenCryptoPayInvoice(QStringLiteral("https://shop.test:8443/pay?id=5"))),
              QStringLiteral("unsupported: shop.test:8443 does not support Open CryptoPay"));
    EXPECT_TRUE(socks.requests.isEmpty());

    merchant.overrides.insert(QStringLiteral("/lnurlp/"), {404, "no such payment"});
    EXPECT_EQ(failureOf(service.getOpenCryptoPayInvoice(merchant.lnurl())),
              QStringLiteral("Failed to get Open CryptoPay Request. Status: 404 no such payment"));

    struct Case {
        const char* name;
        QByteArray body;
    };
    const Case notQuotes[] = {
        {"no quote", R"({"callback":"https://pay.merchant.test/cb/1","transferAmounts":[]})"},
        {"no callback", R"({"transferAmounts":[],"quote":{"id":"q","expiration":"2026-12-19T12:30:00Z"}})"},
        {"not an object", R"([1,2])"},
        {"amount as a number",
         R"({"callback":"https://pay.merchant.test/cb/1","quote":{"id":"q","expiration":"2026-12-19T12:30:00Z"},)"
         R"("transferAmounts":[{"method":"Bitcoin","assets":[{"asset":"BTC","amount":0.1}]}]})"},
        {"expiration no date",
         R"({"callback":"https://pay.merchant.test/cb/1","quote":{"id":"q","expiration":"soon"},"transferAmounts":[]})"},
    };
    for (const Case& c : notQuotes) {
        merchant.overrides.insert(QStringLiteral("/lnurlp/"), {200, c.body});
        EXPECT_EQ(failureOf(service.getOpenCryptoPayInvoice(merchant.lnurl())),
                  QStringLiteral("unsupported: pay.merchant.test does not support Open CryptoPay"))
            << c.name;
    }
    merchant.overrides.insert(QStringLiteral("/lnurlp/"), {200, "<html>"});
    EXPECT_THROW(runTask(service.getOpenCryptoPayInvoice(merchant.lnurl())), FormatException);
    merchant.overrides.insert(QStringLiteral("/lnurlp/"),
                              {200, QByteArray(OpenCryptoPayService::maxAnswerBytes + 1, ' ')});
    EXPECT_EQ(failureOf(service.getOpenCryptoPayInvoice(merchant.lnurl())),
              QStringLiteral("The Open CryptoPay answer is too large"));
}

TEST_F(PaymentServicesTest, AsksForThePaymentUriOfTheChosenAsset) {
    const QString usdtContract = QStringLiteral("0xdAC17F958D2ee523a2206206994597C13D831ec7");
    const QString recipient = QStringLiteral("0x") + QString(40, QLatin1Char('7'));
    merchant.paymentUris.insert(QStringLiteral("Tron/USDT"),
                                QStringLiteral("tron:TPayee?amount=10.5&token=TR7"));
    merchant.paymentUris.insert(QStringLiteral("Ethereum/USDT"), QStringLiteral("ethereum:") + usdtContract +
                                                                     QStringLiteral("@1/transfer?address=") +
                                                                     recipient);
    merchant.paymentUris.insert(QStringLiteral("Ethereum/ETH"),
                                QStringLiteral("ethereum:") + recipient + QStringLiteral("@8453"));
    const OpenCryptoPayRequest request = invoice();

    // An answer that names its amount is used as it is.
    EXPECT_EQ(runTask(service.getOpenCryptoPayAddress(request, currency(cr::usdttrc20))),
              QStringLiteral("tron:TPayee?amount=10.5&token=TR7"));
    const auto& asked = merchant.requests.last();
    EXPECT_EQ(asked.path, QStringLiteral("/cb/pl_7"));
    EXPECT_EQ(asked.query.value("method"), QStringLiteral("Tron"));
    EXPECT_EQ(asked.query.value("asset"), QStringLiteral("USDT"));
    EXPECT_EQ(asked.query.value("quote"), QStringLiteral("quote-42"));

    // Without one it gains the quoted amount and loses the chain, but stays a token transfer.
    const QString token = runTask(service.getOpenCryptoPayAddress(request, currency(cr::usdterc20)));
    EXPECT_EQ(token, QStringLiteral("ethereum:") + usdtContract + QStringLiteral("/transfer?address=") +
                         recipient + QStringLiteral("&amount=10.49"));
    EXPECT_EQ(runTask(service.getOpenCryptoPayAddress(request, currency(cr::baseth))),
              QStringLiteral("ethereum:") + recipient + QStringLiteral("?amount=0.0031"));
    EXPECT_EQ(merchant.requests.last().query.value("method"), QStringLiteral("Ethereum"));

    EXPECT_EQ(failureOf(service.getOpenCryptoPayAddress(request, currency(cr::ltc))),
              QStringLiteral(
                  "Failed to create Open CryptoPay Request. Status: 404 {\"message\":\"unknown asset\"}"));
    // A URI without amount for an asset the quote does not price.
    merchant.paymentUris.insert(QStringLiteral("Polygon/POL"),
                                QStringLiteral("ethereum:") + recipient + "@137");
    EXPECT_EQ(failureOf(service.getOpenCryptoPayAddress(request, currency(cr::maticpoly))),
              QStringLiteral("The merchant quoted no amount of POL on Polygon"));

    merchant.overrides.insert(QStringLiteral("/cb/"), {200, R"({"expiryDate":"2026-12-19T12:30:00Z"})"});
    EXPECT_EQ(failureOf(service.getOpenCryptoPayAddress(request, currency(cr::btc))),
              QStringLiteral("unsupported: pay.merchant.test does not support Open CryptoPay"));
}

TEST_F(PaymentServicesTest, CommitsAndCancelsWithTheMerchant) {
    const OpenCryptoPayRequest request = invoice();
    EXPECT_EQ(runTask(service.commitOpenCryptoPayRequest(QString(), currency(cr::xmr), request,
                                                         QStringLiteral("ab12"))),
              QStringLiteral("merchant-tx-1"));
    const auto withoutHex = merchant.requests.last();
    EXPECT_EQ(withoutHex.path, QStringLiteral("/tx/pl_7"));
    EXPECT_EQ(withoutHex.query.value("tx"), QStringLiteral("ab12"));
    EXPECT_EQ(withoutHex.query.value("method"), QStringLiteral("Monero"));
    EXPECT_EQ(withoutHex.query.value("asset"), QStringLiteral("XMR"));
    EXPECT_FALSE(withoutHex.query.contains("hex"));

    runTask(service.commitOpenCryptoPayRequest(QStringLiteral("0200ff"), currency(cr::xmr), request,
                                               QStringLiteral("ab12")));
    EXPECT_EQ(merchant.requests.last().query.value("hex"), QStringLiteral("0200ff"));

    merchant.overrides.insert(QStringLiteral("/tx/"), {200, R"({"status":"pending"})"});
    EXPECT_EQ(failureOf(service.commitOpenCryptoPayRequest(QString(), currency(cr::btc), request,
                                                           QStringLiteral("t"))),
              QStringLiteral("{\"status\":\"pending\"}"));
    merchant.overrides.insert(QStringLiteral("/tx/"), {400, R"({"message":"Quote expired"})"});
    EXPECT_EQ(failureOf(service.commitOpenCryptoPayRequest(QString(), currency(cr::btc), request,
                                                           QStringLiteral("t"))),
              QStringLiteral("400: Quote expired"));

    runTask(service.cancelOpenCryptoPayRequest(request));
    EXPECT_EQ(merchant.requests.last().method, QByteArray("DELETE"));
    EXPECT_EQ(merchant.requests.last().path, QStringLiteral("/cancel/pl_7"));
    for (const auto& asked : socks.requests)
        EXPECT_EQ(asked.host, merchantHost);
}

// ---- the send view model paying a merchant ----

class SendOpenCryptoPayTest : public PaymentServicesTest, public test::SendFixture {
protected:
    void SetUp() override {
        PaymentServicesTest::SetUp();
        settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::medium());
        settings->setPriority(WalletType::monero, &MoneroTransactionPriority::automatic());
    }
    // The merchant's code read, its request applied to the send as the send page does, built.
    void readAndBuild(SendViewModel& vm) {
        const std::optional<PaymentRequest> request = runTask(vm.getOpenCryptoPayRequest(merchant.lnurl()));
        ASSERT_TRUE(request);
        ASSERT_TRUE(vm.ocpRequest.get().has_value());
        ASSERT_EQ(vm.outputs.size(), 1u);
        reactive::runInAction([&] { vm.outputs[0]->address.set(request->address); });
        vm.outputs[0]->setCryptoAmount(request->amount);
        ASSERT_NE(runTask(vm.createTransaction()), nullptr);
    }
};

TEST_F(SendOpenCryptoPayTest, ABitcoinPaymentGoesToTheMerchantUnbroadcast) {
    merchant.paymentUris.insert(QStringLiteral("Bitcoin/BTC"),
                                QStringLiteral("bitcoin:bc1qmerchant?amount=0.00012"));
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    ASSERT_NO_FATAL_FAILURE(readAndBuild(*vm));
    EXPECT_EQ(vm->outputs[0]->address.get(), "bc1qmerchant");
    EXPECT_EQ(vm->outputs[0]->cryptoAmount.get(), "0.00012");
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::transactionCommitted);
    EXPECT_EQ(wallet->made.back()->commits, 0) << "the merchant broadcasts";
    const auto handed = merchant.requests.last();
    EXPECT_EQ(handed.path, QStringLiteral("/tx/pl_7"));
    EXPECT_EQ(handed.query.value("hex"), QStringLiteral("raw-tx1"));
    EXPECT_EQ(handed.query.value("tx"), QStringLiteral("tx1"));
}

TEST_F(SendOpenCryptoPayTest, AMoneroPaymentIsBroadcastThenReported) {
    merchant.paymentUris.insert(QStringLiteral("Monero/XMR"),
                                QStringLiteral("monero:4merchant?tx_amount=0.05"));
    auto wallet = useWallet(WalletType::monero);
    auto vm = make();
    ASSERT_NO_FATAL_FAILURE(readAndBuild(*vm));
    const int asked = merchant.requests.size();
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::transactionCommitted);
    EXPECT_EQ(wallet->made.back()->commits, 1);
    ASSERT_EQ(merchant.requests.size(), asked + 1);
    EXPECT_EQ(merchant.requests.last().query.value("method"), QStringLiteral("Monero"));
    // The note is written a moment after the broadcast, once the engine has filed the transaction.
    clock.advance(4s);

    // Once broadcast, a merchant that refuses the report does not make the payment look failed.
    ASSERT_NO_FATAL_FAILURE(readAndBuild(*vm));
    merchant.overrides.insert(QStringLiteral("/tx/"), {400, R"({"message":"Quote expired"})"});
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::transactionCommitted);
    EXPECT_EQ(wallet->made.back()->commits, 1);
    clock.advance(4s);
}

TEST_F(SendOpenCryptoPayTest, AnUnsupportedCodeIsSilentForBitcoinAndADismissalCancelsTheRequest) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    EXPECT_FALSE(runTask(vm->getOpenCryptoPayRequest(QStringLiteral("https://shop.test:8443/pay?id=5"))));
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::initial);
    EXPECT_FALSE(vm->ocpRequest.get().has_value());

    useWallet(WalletType::monero);
    auto monero = make();
    EXPECT_FALSE(runTask(monero->getOpenCryptoPayRequest(QStringLiteral("https://shop.test:8443/pay?id=5"))));
    EXPECT_EQ(monero->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_EQ(monero->state.get().text, QStringLiteral("shop.test:8443 does not support Open CryptoPay"));

    merchant.paymentUris.insert(QStringLiteral("Monero/XMR"),
                                QStringLiteral("monero:4merchant?tx_amount=0.05"));
    ASSERT_TRUE(runTask(monero->getOpenCryptoPayRequest(merchant.lnurl())));
    monero->addOutput();
    runTask(monero->dismissTransaction());
    EXPECT_FALSE(monero->ocpRequest.get().has_value());
    EXPECT_EQ(monero->outputs.size(), 1u);
    EXPECT_EQ(monero->outputs[0]->address.get(), QString());
    ASSERT_TRUE(test::waitUntil([&] { return merchant.requests.last().method == QByteArray("DELETE"); }));
    EXPECT_EQ(merchant.requests.last().path, QStringLiteral("/cancel/pl_7"));
}

const QString invoiceText = QStringLiteral("lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv");

TEST(LightningAddressUrl, NamesTheWellKnownFile) {
    EXPECT_EQ(getURlOfLightningAddress(QStringLiteral("satoshi@wallet.example.org")),
              QStringLiteral("https://wallet.example.org/.well-known/lnurlp/satoshi"));
    EXPECT_EQ(getURlOfLightningAddress(QStringLiteral("nodomain")),
              QStringLiteral("https://nodomain/.well-known/lnurlp/nodomain"));
    EXPECT_EQ(getURlOfLightningAddress(QStringLiteral("a@b@c.example")),
              QStringLiteral("https://c.example/.well-known/lnurlp/a"));
    // A name cannot leave the well-known folder.
    EXPECT_EQ(getURlOfLightningAddress(QStringLiteral("../../admin?x@c.example")),
              QStringLiteral("https://c.example/.well-known/lnurlp/..%2F..%2Fadmin%3Fx"));
}

TEST_F(PaymentServicesTest, AsksALightningAddressForAnInvoiceWithoutAmount) {
    lightning.invoice = invoiceText;
    EXPECT_EQ(runTask(getBolt11FromLightingAddress(QStringLiteral("satoshi@") + lightningHost)), invoiceText);
    ASSERT_EQ(lightning.requests.size(), 2);
    EXPECT_EQ(lightning.requests[0].path, QStringLiteral("/.well-known/lnurlp/satoshi"));
    EXPECT_EQ(lightning.requests[1].path, QStringLiteral("/lnurlp/cb/satoshi"));
    EXPECT_EQ(lightning.requests[1].query, (QMap<QString, QString>{{"amount", "0"}}));

    // A callback with a query of its own keeps it and adds the amount.
    lightning.callbackQuery = QStringLiteral("?k1=abc");
    EXPECT_EQ(runTask(getBolt11FromLightingAddress(QStringLiteral("satoshi@") + lightningHost)), invoiceText);
    EXPECT_EQ(lightning.requests.last().query, (QMap<QString, QString>{{"k1", "abc"}, {"amount", "0"}}));
    lightning.callbackQuery.clear();
    for (const auto& asked : socks.requests)
        EXPECT_EQ(asked.host, lightningHost);

    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case failures[] = {
        {"no metadata", [&] { lightning.removedKeys = {QStringLiteral("metadata")}; }},
        {"minSendable as text",
         [&] {
             lightning.replacedKeys = {{"minSendable", "1000"}};
         }},
        {"fractional maxSendable",
         [&] {
             lightning.replacedKeys = {{"maxSendable", 1.5}};
         }},
        {"callback of another scheme",
         [&] {
             lightning.replacedKeys = {{"callback", "file:///etc/passwd"}};
         }},
        {"well-known status 404", [&] { lightning.wellKnownOverride = qMakePair(404, QByteArray("{}")); }},
        {"well-known not JSON", [&] { lightning.wellKnownOverride = qMakePair(200, QByteArray("<html>")); }},
        {"callback status 500",
         [&] {
             lightning.callbackOverride =
                 qMakePair(500, (QStringLiteral("{\"pr\":\"") + invoiceText + "\"}").toUtf8());
         }},
        {"pr is no invoice", [&] { lightning.invoice = QStringLiteral("lnbc1notaninvoice"); }},
        {"pr not text", [&] { lightning.callbackOverride = qMakePair(200, QByteArray(R"({"pr":5})")); }},
    };
    for (const Case& c : failures) {
        lightning.removedKeys.clear();
        lightning.replacedKeys = {};
        lightning.wellKnownOverride.reset();
        lightning.callbackOverride.reset();
        lightning.invoice = invoiceText;
        c.setUp();
        EXPECT_EQ(runTask(getBolt11FromLightingAddress(QStringLiteral("satoshi@") + lightningHost)),
                  std::nullopt)
            << c.name;
    }
    // A domain the proxy cannot reach.
    EXPECT_EQ(runTask(getBolt11FromLightingAddress(QStringLiteral("satoshi@unreachable.example"))),
              std::nullopt);
}

// A callback over plain http could hand back a swapped invoice: it is never asked and the failure says
// why. An onion callback goes through Tor.
TEST_F(PaymentServicesTest, ALightningAddressCallbackIsFollowedOnlyOverHttpsOrToAnOnionHost) {
    lightning.invoice = invoiceText;
    lightning.replacedKeys = {{"callback", QStringLiteral("http://") + lightningHost + "/lnurlp/cb/satoshi"}};
    QString failure;
    try {
        runTask(getBolt11FromLightingAddress(QStringLiteral("satoshi@") + lightningHost));
    } catch (const InsecurePayServiceException& e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, QStringLiteral("The pay service wallet.example.org is not reached over https, so its "
                                      "invoice could be changed on the way: it is not used"));
    ASSERT_EQ(lightning.requests.size(), 1);
    EXPECT_EQ(lightning.requests[0].path, QStringLiteral("/.well-known/lnurlp/satoshi"));

    const QString onionHost =
        QStringLiteral("lnservicexyzabcdefghijklmnopqrstuvwxyz234567abcdefghijklm.onion");
    test::FakeLnurlPayService onion{onionHost};
    onion.invoice = invoiceText;
    socks.route(onionHost, onion.port());
    lightning.replacedKeys = {{"callback", QStringLiteral("http://") + onionHost + "/lnurlp/cb/satoshi"}};
    EXPECT_EQ(runTask(getBolt11FromLightingAddress(QStringLiteral("satoshi@") + lightningHost)), invoiceText);
    ASSERT_EQ(onion.requests.size(), 1);
    EXPECT_EQ(onion.requests[0].path, QStringLiteral("/lnurlp/cb/satoshi"));

    // A merchant's LNURL over plain http is not asked either.
    const QString plain = LNURL::encode(QStringLiteral("http://") + merchantHost + "/lnurlp/pl_7");
    EXPECT_EQ(
        failureOf(service.getOpenCryptoPayInvoice(plain)),
        QStringLiteral("The pay service pay.merchant.test is not reached over https, so its invoice could "
                       "be changed on the way: it is not used"));
    EXPECT_TRUE(merchant.requests.isEmpty());
}

} // namespace
} // namespace qv
