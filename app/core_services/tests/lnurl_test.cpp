#include "core_services/lnurl.h"
#include "core_services/network_errors.h"
#include "core_services/qova_tor_instance.h"

#include "core/qova_exception.h"

#include "fake_servers.h"
#include "run_task.h"
#include "started_tor.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

// The LNURL example of the LUD-01 document, and a link longer than the 90 characters of addresses.
const QString ludUrl = QStringLiteral(
    "https://service.com/api?q=3fc3645b439ce8e7f2553a69e5267081d96dcd340693afabe04be7b0ccd178df");
const QString ludLnurl = QStringLiteral("LNURL1DP68GURN8GHJ7UM9WFMXJCM99E3K7MF0V9CXJ0M385EKVCENXC6R2C35XVUKXE"
                                        "FCV5MKVV34X5EKZD3EV56NYD3HXQURZEPEXEJXXEPNXS"
                                        "CRVWFNV9NXZCN9XQ6XYEFHVGCXXCMYXYMNSERXFQ5FNS");

TEST(Lnurl, EncodesAndDecodesBeyondNinetyCharacters) {
    EXPECT_EQ(LNURL::encode(ludUrl), ludLnurl.toLower());
    EXPECT_EQ(LNURL::decode(ludLnurl), QUrl(ludUrl));
    EXPECT_EQ(LNURL::decode(QStringLiteral("lightning:") + ludLnurl), QUrl(ludUrl));

    for (const QString& url : {QStringLiteral("https://example.com/") + QString(300, QLatin1Char('a')),
                               QStringLiteral("http://abcdefghijklmnop.onion/lnurlp/tip?x=%C3%A9")}) {
        const QString encoded = LNURL::encode(url);
        EXPECT_GT(encoded.size(), 90);
        EXPECT_TRUE(encoded.startsWith(QLatin1String("lnurl1")));
        EXPECT_EQ(LNURL::decode(encoded), QUrl(url)) << encoded.toStdString();
        EXPECT_EQ(LNURL::decode(encoded.toUpper()), QUrl(url));
    }
    // The encoder stops at 999 characters.
    EXPECT_THROW(LNURL::encode(QStringLiteral("https://example.com/") + QString(700, QLatin1Char('a'))),
                 ArgumentException);
}

TEST(Lnurl, LinkSchemesCarryTheServiceUrl) {
    struct Case {
        const char* link;
        const char* expected;
    };
    const Case cases[] = {
        {"lnurlp://service.com/pay?tag=x", "https://service.com/pay?tag=x"},
        {"lnurlw://abcdefghijklmnop.onion/withdraw", "http://abcdefghijklmnop.onion/withdraw"},
        {"keyauth://service.com/login?k1=ab", "https://service.com/login?k1=ab"},
        {"lnurlc://service.com/channel", "https://service.com/channel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LNURL::decode(QString::fromLatin1(c.link)), QUrl(QString::fromLatin1(c.expected)))
            << c.link;
}

TEST(Lnurl, TextsWithoutExactlyOneLnurlAreRejected) {
    const QString other = LNURL::encode(QStringLiteral("https://other.example/"));
    const QString rejected[] = {
        QString(),
        QStringLiteral("no link here"),
        ludLnurl + QStringLiteral(" ") + other,
        QStringLiteral("lnurl"),
    };
    for (const QString& text : rejected) {
        try {
            LNURL::decode(text);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not a valid lnurl string"));
        }
    }
    // One LNURL with a damaged checksum is found, and then fails to decode.
    QString damaged = ludLnurl;
    damaged[20] = damaged[20] == QLatin1Char('Q') ? QLatin1Char('P') : QLatin1Char('Q');
    EXPECT_THROW(LNURL::decode(damaged), FormatException);
    // A comma before the link is not part of it.
    EXPECT_EQ(LNURL::decode(QStringLiteral("pay,") + ludLnurl), QUrl(ludUrl));
}

TEST(Lnurl, ConvertBitsChecksPadding) {
    EXPECT_EQ(convertBits({0xff}, 8, 5, true), (std::vector<std::uint8_t>{31, 28}));
    EXPECT_EQ(convertBits({31, 28}, 5, 8, false), (std::vector<std::uint8_t>{0xff}));
    try {
        convertBits({31, 29}, 5, 8, false);
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Non-zero padding"));
    }
    try {
        convertBits({31, 28, 0}, 5, 8, false);
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Excess padding"));
    }
}

// Invoice texts with valid Bech32 checksums; the first is the example of the BOLT11 document.
TEST(Bolt11, AmountsWithEveryMultiplier) {
    struct Case {
        const char* invoice;
        std::optional<const char*> msat;
        std::optional<const char*> sats;
    };
    const Case cases[] = {
        {"lnbc2500u1pvjluezpp5qqqsyqcyq5rqwzqfqqqsyqcyq5rqwzqfqqqsyqcyq5rqwzqfqypqdq5xysxxatsyp3k7enxv4jsxqzp"
         "uaztrnwn"
         "gzn3kdzw5hydlzf03qdgm2hdq27cqv3agm2awhz5se903vruatfhq77w3ls4evs3ch9zw97j25emudupq63nyw24cg27h2rspfj"
         "9srp",
         "250000000", "250000"},
        {"lnbc25m1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg75vfzh", "2500000000", "2500000"},
        {"lnbc11vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg785rr0", "100000000000", "100000000"},
        {"lntbs20n1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9xpmfg", "2000", "2"},
        {"lntb10p1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgm7jahu", "1", std::nullopt},
        {"lnbcrt1m1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgaqhh0f", "100000000", "100000"},
        {"lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv", std::nullopt, std::nullopt},
        {"lnbcrt1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgnqyhju", std::nullopt, std::nullopt},
        {"LIGHTNING:LNBC25M1VDHHYANPDEJJQAR9WD6ZQ6TWWEHKJCM9YPCXZ7TVDASKG75VFZH", "2500000000", "2500000"},
        // Leading zeros are decimal, never octal.
        {"lnbc0025u1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg02p8py", "2500000", "2500"},
        {"lnbc010n1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgdyvpgs", "1000", "1"},
    };
    for (const auto& c : cases) {
        const QString invoice = QString::fromLatin1(c.invoice);
        SCOPED_TRACE(c.invoice);
        const auto msat = getAmountBolt11Msat(invoice);
        EXPECT_EQ(msat.has_value(), c.msat.has_value());
        if (msat && c.msat) {
            EXPECT_EQ(*msat, BigInt(*c.msat));
        }
        const auto money = getBolt11Amount(invoice);
        EXPECT_EQ(money.has_value(), c.sats.has_value());
        if (money && c.sats) {
            EXPECT_EQ(money->amount(), BigInt(*c.sats));
            EXPECT_EQ(money->currency()->raw(), currency_raw::btcln);
        }
        EXPECT_EQ(isBolt11ZeroInvoice(invoice), !c.msat.has_value());
    }
}

TEST(Bolt11, MalformedInvoicesFailWithTheirReason) {
    struct Case {
        QString invoice;
        const char* message;
    };
    const Case cases[] = {
        {QStringLiteral("lntb1p1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgqva0gg"),
         "Invalid BOLT11 invoice: amount not representable in whole msat."},
        {QStringLiteral("lnxx10u1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg2pxupt"),
         "Invalid BOLT11 invoice: unknown HRP prefix."},
        {QStringLiteral("lnbcxyz1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgwwr8l7"),
         "Invalid BOLT11 invoice: invalid amount number in HRP."},
        {QStringLiteral("lnbc2500x1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskggnpgkj"),
         "Invalid BOLT11 invoice: invalid amount number in HRP."},
        {QStringLiteral("lnbc123456789012345678901234567890123456789011vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7"
                        "tvdaskg6k82e3"),
         "Invalid BOLT11 invoice: invalid amount number in HRP."},
    };
    for (const auto& c : cases) {
        try {
            getAmountBolt11Msat(c.invoice);
            ADD_FAILURE() << "accepted " << c.invoice.toStdString();
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_FALSE(isBolt11ZeroInvoice(c.invoice));
    }
    // Not an invoice text at all: a FormatException too, and never a zero invoice.
    for (const QString& text : {QString(), QStringLiteral("lnbc"), QStringLiteral("lnbc1qqqqqq"),
                                QStringLiteral("lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szw"),
                                QString::fromUtf8("lnbc1\xc3\xa9")}) {
        EXPECT_THROW(getAmountBolt11Msat(text), FormatException) << text.toStdString();
        EXPECT_FALSE(isBolt11ZeroInvoice(text));
    }
}

// A pay service at an onion host, reached through a started Tor whose SOCKS port is a fake that routes
// that host to the loopback server.
class PayRequest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = sharedTorInstance();
        socks.route(onionHost, server.port());
        setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    }
    void TearDown() override { setSharedTorInstance(m_previous); }

    std::optional<Money> ask(const QByteArray& body, int status = 200) {
        server.status = status;
        server.responseBody = body;
        const QString lnurl =
            LNURL::encode(QStringLiteral("http://") + onionHost + QStringLiteral("/lnurlp/tip"));
        return runTask(LNURL::getPayRequestAmount(lnurl));
    }

    const QString onionHost =
        QStringLiteral("payservicexyzabcdefghijklmnopqrstuvwxyz234567abcdefghijkl.onion");
    test::FakeHttpServer server;
    test::FakeSocks5Server socks;

private:
    QovaTorInstancePtr m_previous;
};

TEST_F(PayRequest, OnlyAFixedWholeSatoshiAmountIsAnAmount) {
    const auto fixed = ask(R"({"tag":"payRequest","minSendable":1000,"maxSendable":1000,"callback":"x"})");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->amount(), BigInt(1));
    EXPECT_EQ(fixed->currency()->raw(), currency_raw::btcln);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "GET");
    EXPECT_EQ(server.requests[0].path, "/lnurlp/tip");

    const auto big =
        ask(R"({"tag":"payRequest","minSendable":9007199254740993000,"maxSendable":9007199254740993000})");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->amount(), BigInt("9007199254740993"));

    const QByteArray nothing[] = {
        R"({"tag":"payRequest","minSendable":1000,"maxSendable":2000})",
        R"({"tag":"payRequest"})",
        R"({"tag":"payRequest","minSendable":1000})",
        R"({"tag":"payRequest","minSendable":1500,"maxSendable":1500})",
        R"({"tag":"payRequest","minSendable":"1000","maxSendable":"1000"})",
        R"({"tag":"payRequest","minSendable":1000.5,"maxSendable":1000.5})",
        R"({"tag":"payRequest","minSendable":0,"maxSendable":0})",
        R"({"tag":"withdrawRequest","minSendable":1000,"maxSendable":1000})",
        R"([1000])",
        R"(not json)",
    };
    for (const QByteArray& body : nothing)
        EXPECT_EQ(ask(body), std::nullopt) << body.toStdString();
    EXPECT_EQ(ask(R"({"tag":"payRequest","minSendable":1000,"maxSendable":1000})", 404), std::nullopt);
}

TEST_F(PayRequest, DecodingAndTransportFailuresReachTheCaller) {
    EXPECT_THROW(runTask(LNURL::getPayRequestAmount(QStringLiteral("nothing"))), ArgumentException);
    const QString closed =
        LNURL::encode(QStringLiteral("https://127.0.0.1:%1/lnurlp/tip").arg(test::freeLoopbackPort()));
    EXPECT_THROW(runTask(LNURL::getPayRequestAmount(closed)), NetworkException);
}

// Over plain http anyone on the way could swap the pay service's answer: such a service is never asked,
// and neither is an onion host while Tor does not carry the request.
TEST_F(PayRequest, OnlyHttpsOrAnOnionHostThroughTorIsAsked) {
    struct Case {
        const char* name;
        QString url;
        bool torStarted;
        const char* reason;
    };
    const QString local = QStringLiteral("http://127.0.0.1:%1/lnurlp/tip").arg(server.port());
    const QString onion = QStringLiteral("http://") + onionHost + QStringLiteral("/lnurlp/tip");
    const Case cases[] = {
        {"plain http", local, false, "is not reached over https"},
        {"plain http through Tor", local, true, "is not reached over https"},
        {"an onion host without Tor", onion, false, "reached only through Tor"},
        {"an https onion host without Tor", QStringLiteral("https://") + onionHost + QStringLiteral("/x"),
         false, "reached only through Tor"},
    };
    server.responseBody = R"({"tag":"payRequest","minSendable":1000,"maxSendable":1000})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.torStarted)
            setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
        else
            setSharedTorInstance(std::make_shared<QovaTorDisabled>());
        QString failure;
        try {
            runTask(LNURL::getPayRequestAmount(LNURL::encode(c.url)));
        } catch (const InsecurePayServiceException& e) {
            failure = e.message();
        }
        EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << failure.toStdString();
        EXPECT_TRUE(server.requests.isEmpty());
        EXPECT_TRUE(socks.requests.isEmpty());
    }
    // The onion host through Tor is asked.
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    const auto amount = runTask(LNURL::getPayRequestAmount(LNURL::encode(onion)));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->amount(), BigInt(1));
    EXPECT_EQ(server.requests.size(), 1);
}

} // namespace
} // namespace qv
