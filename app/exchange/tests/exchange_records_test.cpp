#include "exchange/anonpay_api.h"
#include "exchange/anonpay_invoice_info.h"
#include "exchange/exchange_template.h"

#include "core_services/proxy_wrapper.h"
#include "http/fake_http_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace qv {
namespace {

// The record body alone, as its adapter writes it.
template <class A, class T> qvbox::Bytes body(const T& record) {
    qvbox::BinaryWriter writer;
    A().write(writer, record);
    return writer.take();
}
template <class A> auto readBody(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(qvcommon::ByteView(bytes.data(), bytes.size()));
    return A().read(reader);
}

AnonpayInvoiceInfo invoice() {
    AnonpayInvoiceInfo r;
    r.invoiceId = QStringLiteral("inv1");
    r.status = QStringLiteral("new");
    r.amountTo = 0.5;
    r.coinTo = QStringLiteral("Monero");
    r.address = QStringLiteral("4addr");
    r.clearnetStatusUrl = QStringLiteral("https://example.invalid/track");
    r.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000);
    r.walletId = QStringLiteral("monero_w");
    r.provider = QStringLiteral("Trocador");
    return r;
}

TEST(ExchangeRecordsTest, InvoicesRoundTripThroughABoxValue) {
    qvbox::TypeRegistry registry;
    registry.registerAdapter(std::make_shared<const AnonpayInvoiceInfoAdapter>());
    const AnonpayInvoiceInfo original = invoice();
    const qvbox::Bytes bytes = qvbox::encodeValue(qvbox::Value::object(original), &registry);
    const auto back = qvbox::decodeValue(qvcommon::ByteView(bytes.data(), bytes.size()), &registry)
                          .as<AnonpayInvoiceInfo>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->invoiceId, original.invoiceId);
    EXPECT_EQ(back->amountTo, original.amountTo);
    EXPECT_FALSE(back->fiatAmount);
    EXPECT_FALSE(back->fiatEquiv);
    EXPECT_EQ(back->createdAt, original.createdAt);
    EXPECT_EQ(back->provider, original.provider);
    EXPECT_EQ(back->listKey(), QStringLiteral("anonpay_invoice_transaction_list_item_inv1_key"));
}

TEST(ExchangeRecordsTest, InvoiceReadsIgnoreUnknownFieldsAndRefuseDamage) {
    qvbox::Bytes bytes = body<AnonpayInvoiceInfoAdapter>(invoice());
    // One more pair of a number nobody knows: the count byte grows by one.
    {
        qvbox::BinaryWriter extra;
        extra.writeByte(40);
        extra.write(qvbox::Value("later"));
        qvbox::Bytes withExtra = bytes;
        withExtra[0] = std::uint8_t(withExtra[0] + 1);
        withExtra.insert(withExtra.end(), extra.bytes().begin(), extra.bytes().end());
        EXPECT_EQ(readBody<AnonpayInvoiceInfoAdapter>(withExtra).invoiceId, QStringLiteral("inv1"));
    }
    qvbox::Bytes truncated(bytes.begin(), bytes.end() - 3);
    try {
        (void)readBody<AnonpayInvoiceInfoAdapter>(truncated);
        ADD_FAILURE();
    } catch (const qvbox::RangeError& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes available.");
    }
    // A required text of another kind.
    qvbox::BinaryWriter wrong;
    qvbox::writeFields(wrong, {{0, qvbox::Value(std::int64_t(5))}, {1, qvbox::Value("s")}});
    EXPECT_THROW((void)readBody<AnonpayInvoiceInfoAdapter>(wrong.bytes()), qvbox::BoxError);
    // A required field missing.
    qvbox::BinaryWriter missing;
    qvbox::writeFields(missing, {{0, qvbox::Value("id")}});
    EXPECT_THROW((void)readBody<AnonpayInvoiceInfoAdapter>(missing.bytes()), qvbox::FormatError);
}

TEST(ExchangeRecordsTest, ATemplateWithOneTextReadsTheOthersAsNone) {
    qvbox::BinaryWriter writer;
    qvbox::writeFields(writer, {{3, qvbox::Value("only")}});
    const ExchangeTemplate read = readBody<ExchangeTemplateAdapter>(writer.bytes());
    for (std::size_t i = 0; i < read.texts.size(); ++i)
        EXPECT_EQ(read.texts[i].has_value(), i == 3) << i;
    EXPECT_EQ(*read.texts[3], QStringLiteral("only"));
    const qvbox::Bytes written = body<ExchangeTemplateAdapter>(read);
    EXPECT_EQ(written[0], 8); // every field is written back
    EXPECT_EQ(readBody<ExchangeTemplateAdapter>(written).texts, read.texts);
}

// "/anonpay/status/<id>": answers per id, and records what was asked.
class AnonpayFake : public test::FakeHttpServer {
public:
    QList<QByteArray> targets;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        targets.append(request.target);
        const QByteArray json = "application/json";
        const QByteArray target = request.target;
        if (target.endsWith("/paid"))
            respond(200, json,
                    R"({"Status":"paid","Fiat_Amount":12.5,"Fiat_Equiv":"USD","AmountTo":0.1,)"
                    R"("CoinTo":"Monero","Address":"4addr"})");
        else if (target.endsWith("/noFiat"))
            respond(200, json, R"({"Status":"new","CoinTo":"Monero","Address":"4addr"})");
        else if (target.endsWith("/textFiat"))
            respond(200, json, R"({"Status":"new","Fiat_Amount":"12","CoinTo":"Monero","Address":"4addr"})");
        else if (target.endsWith("/numberStatus"))
            respond(200, json, R"({"Status":7,"CoinTo":"Monero","Address":"4addr"})");
        else if (target.endsWith("/html"))
            respond(200, "text/html", "<html>busy</html>");
        else
            respond(404, "text/plain", "Not Found");
    }
};

TEST(AnonPayApiTest, StatusAnswersAreCheckedBeforeUse) {
    AnonpayFake fake;
    const AnonPayApi api([&fake] { return QUrl(fake.url() + QStringLiteral("/")); });
    EXPECT_EQ(test::runTask(api.paymentStatus(QStringLiteral("paid"))).status, QStringLiteral("paid"));
    EXPECT_EQ(test::runTask(api.paymentStatus(QStringLiteral("noFiat"))).status, QStringLiteral("new"));
    EXPECT_EQ(fake.targets.at(0), QByteArray("/anonpay/status/paid"));
    for (const char* id : {"textFiat", "numberStatus", "html", "unknown"})
        EXPECT_THROW(test::runTask(api.paymentStatus(QString::fromLatin1(id))), AnonpayResponseException)
            << id;
    // An id cannot leave its path segment.
    EXPECT_THROW(test::runTask(api.paymentStatus(QStringLiteral("../x?y=1#paid"))), AnonpayResponseException);
    EXPECT_EQ(fake.targets.last(), QByteArray("/anonpay/status/..%2Fx%3Fy%3D1%23paid"));
}

} // namespace
} // namespace qv
