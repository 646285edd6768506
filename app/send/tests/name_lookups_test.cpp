#include "send/address_resolver/dns_lookup_providers.h"
#include "send/address_resolver/lookup_providers.h"
#include "send/address_resolver/naming_lookup_providers.h"
#include "send/address_resolver/social_lookup_providers.h"
#include "send/address_resolver/yat_service.h"

#include "core_services/native/sekdrov_binding.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "settings/settings_store.h"

#include "name_services/fake_name_services.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "stub_wallet.h"
#include "test_certificate.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
namespace cr = currency_raw;

const QString dohHost = QStringLiteral("doh.test");
const QString ethHost = QStringLiteral("eth.test");
const QString twitterHost = QStringLiteral("twitter.test");
const QString fioHost = QStringLiteral("fio.test");
const QString udHost = QStringLiteral("ud.test");
const QString yatHost = QStringLiteral("yat.test");
const QString zanoHost = QStringLiteral("zano.test");
const QString zcashNamesHost = QStringLiteral("zcashnames.test");
const QString zcashProfileHost = QStringLiteral("zprofile.test");
const QString midgardHost = QStringLiteral("midgard.test");
// Hosts that come from typed names.
const QString nanoHost = QStringLiteral("nano.example");
const QString lightningHost = QStringLiteral("ln.example");
const QString mastodonHost = QStringLiteral("social.example");
const QString nostrHost = QStringLiteral("nostr.example");
const QString relayHost = QStringLiteral("relay.example");
const QString otherRelayHost = QStringLiteral("relay2.example");

QStringList allHosts() {
    return {dohHost,      ethHost,        twitterHost,      fioHost,       udHost,   yatHost,
            zanoHost,     zcashNamesHost, zcashProfileHost, midgardHost,   nanoHost, lightningHost,
            mastodonHost, nostrHost,      relayHost,        otherRelayHost};
}

const test::TestCertificate& certificate() {
    static const test::TestCertificate made = [] {
        QStringList names;
        for (const QString& h : allHosts())
            names.push_back(QStringLiteral("DNS:") + h);
        test::TestCertificate c = test::makeSelfSignedCertificate(names);
        test::FakeHttpServer::trustInThisProcess(c.certificate);
        return c;
    }();
    return made;
}

LookupEndpoints testEndpoints() {
    LookupEndpoints e;
    e.dnsOverHttpsResolver = QStringLiteral("https://") + dohHost + QStringLiteral("/dns-query");
    e.bip353ProofResolver = QStringLiteral("127.0.0.1:53");
    e.ethereumRpc = QStringLiteral("https://") + ethHost;
    e.ensRegistry = QStringLiteral("0x00000000000c2e074ec69a0dfb2997ba6c7d2e1e");
    e.twitterApiHost = twitterHost;
    e.twitterBearerToken = QStringLiteral("test-token");
    e.fioApi = QStringLiteral("https://") + fioHost;
    e.unstoppableApi = QStringLiteral("https://") + udHost;
    e.yatApi = QStringLiteral("https://") + yatHost;
    e.zanoDaemon = QStringLiteral("https://") + zanoHost;
    e.zcashNamesRpc = QStringLiteral("https://") + zcashNamesHost + QStringLiteral("/rpc");
    e.zcashProfileHost = zcashProfileHost;
    e.thorchainMidgard = QStringLiteral("https://") + midgardHost;
    e.nostrRelayDomains.insert(relayHost, nostrHost);
    return e;
}

CryptoCurrency::Ptr coin(int raw) {
    return CryptoCurrency::deserialize(raw);
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

test::NameServiceAnswer ok(const QJsonObject& o) {
    return {200, "application/json", json(o)};
}

const test::NameServiceAnswer malformed{200, "application/json", "{\"records\": ["};
const test::NameServiceAnswer refused{500, "text/html", "<html>busy</html>"};

// Addresses that pass the validator's patterns.
const QString btcAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
const QString xmrAddress = QStringLiteral(
    "888tNkZrPN6JsEgekjMnABU4TBzc2Dt29EPAvkRxbANsAnjyPbb3iQ1YBRk1UXcdRsiKc9dhwMVgN5S9cQUiyoogDavup3H");
const QString zecAddress = QStringLiteral("t1Hsc1LR8yKnbbe3twRp88p6vFfC5t7DLbs");
const QString nanoAddress =
    QStringLiteral("nano_1natrium1o3z5519ifou7xii8crpxpk8y65qmkih8e8bpsjri651oza8imdd");

class NameLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousTor = sharedTorInstance();
        m_previousTimeout = ProxyWrapper::socksConnectTimeout();
        ProxyWrapper::setSocksConnectTimeout(60s);
        setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
        services.useTls(certificate().certificate, certificate().key);
        for (const QString& h : allHosts())
            socks.route(h, services.port());
        socks.route(relayHost, relay.port());
        socks.route(otherRelayHost, otherRelay.port());
        settings = harness.load();
    }
    void TearDown() override {
        setSharedTorInstance(m_previousTor);
        ProxyWrapper::setSocksConnectTimeout(m_previousTimeout);
        NostrAddressProvider::setRelayLimit(3s);
    }

    // The provider's answer for one currency: the address, or "none" without a record.
    QString resolved(AddressLookupProvider& provider, int raw, const QString& text,
                     const WalletBase* wallet = nullptr) {
        const std::vector<ParsedAddress> found =
            runTask(provider.resolve(std::vector<CryptoCurrency::Ptr>(1, coin(raw)), text, wallet));
        if (found.empty())
            return QStringLiteral("none");
        EXPECT_EQ(found.size(), 1u);
        last = found.front();
        return found.front().addressFor(coin(raw)).value_or(QStringLiteral("no entry"));
    }

    test::FakeSocks5Server socks;
    test::FakeNameServices services;
    test::FakeNostrRelay relay{certificate().certificate, certificate().key};
    test::FakeNostrRelay otherRelay{certificate().certificate, certificate().key};
    LookupEndpoints endpoints = testEndpoints();
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    ParsedAddress last;

private:
    QovaTorInstancePtr m_previousTor;
    std::chrono::milliseconds m_previousTimeout{};
};

// ---- DNS records ----

TEST_F(NameLookupsTest, OpenAliasTakesOnlyAuthenticatedRecordsOfTheTicker) {
    OpenaliasAddressProvider provider(endpoints);
    const QString btcRecord = QStringLiteral("oa1:btc recipient_address=") + btcAddress + QStringLiteral(";");
    const QString xmrRecord =
        QStringLiteral("OA1:XMR recipient_address=") + xmrAddress + QStringLiteral("; recipient_name=Alice;");
    struct Case {
        const char* name;
        test::NameServiceAnswer answer;
        int raw;
        QString expected;
    };
    const Case cases[] = {
        {"ticker in any case",
         ok(QJsonDocument::fromJson(
                test::dohTxtAnswer(QStringLiteral("alice.example"), {btcRecord, xmrRecord}, true))
                .object()),
         cr::xmr, xmrAddress},
        {"unauthenticated answer",
         ok(QJsonDocument::fromJson(test::dohTxtAnswer(QStringLiteral("alice.example"), {xmrRecord}, false))
                .object()),
         cr::xmr, QStringLiteral("none")},
        {"record without recipient",
         ok(QJsonDocument::fromJson(test::dohTxtAnswer(QStringLiteral("alice.example"),
                                                       {QStringLiteral("oa1:xmr recipient_name=A;")}, true))
                .object()),
         cr::xmr, QStringLiteral("none")},
        {"no answer section", ok(QJsonObject{{QStringLiteral("Status"), 3}, {QStringLiteral("AD"), true}}),
         cr::btc, QStringLiteral("none")},
        {"malformed answer", malformed, cr::btc, QStringLiteral("none")},
        {"refused", refused, cr::btc, QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        services.answer(dohHost, QStringLiteral("/dns-query"), c.answer);
        EXPECT_EQ(resolved(provider, c.raw, QStringLiteral("alice@example")), c.expected) << c.name;
    }
    const test::NameServiceRequest asked = services.requestsTo(dohHost).front();
    EXPECT_EQ(asked.query.value(QStringLiteral("name")), QStringLiteral("alice.example"));
    EXPECT_EQ(asked.query.value(QStringLiteral("type")), QStringLiteral("16"));
    EXPECT_EQ(asked.query.value(QStringLiteral("dnssec")), QStringLiteral("true"));
    EXPECT_EQ(asked.headers.value("accept"), QByteArray("application/dns-json"));
    EXPECT_TRUE(provider.canHandle(QStringLiteral("alice@example")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("alice")));
}

// A proof as the DNSSEC library returns it: RRs in wire form, here only the TXT records of the name
// and an unrelated one (the chain's signatures are the library's to check).
QByteArray wireName(const QString& fqdn) {
    QByteArray out;
    for (const QString& label : fqdn.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        out += char(label.toUtf8().size());
        out += label.toUtf8();
    }
    return out + '\0';
}

QByteArray txtRecord(const QString& fqdn, const QByteArray& text) {
    QByteArray rdata;
    for (qsizetype at = 0; at < text.size(); at += 255) {
        const QByteArray piece = text.mid(at, 255);
        rdata += char(piece.size());
        rdata += piece;
    }
    QByteArray rr = wireName(fqdn);
    rr += QByteArray::fromHex("00100001"
                              "00000e10");
    rr += char(rdata.size() >> 8);
    rr += char(rdata.size() & 0xff);
    return rr + rdata;
}

TEST_F(NameLookupsTest, Bip353ReadsTheAddressFromTheCheckedProof) {
    setSharedTorInstance(nullptr); // the proof builder cannot go through Tor
    const QString fqdn = QStringLiteral("alice.user._bitcoin-payment.example.com.");
    const QString sp = QStringLiteral("sp1qqgste7k9hx0qftg6qmwlkqtwuy6cycyavzmzj85c6qdfhjdpdjtdgqjuexzk6murw5"
                                      "6suy3e0rd2cgqvycxttddwsvgxe2usfpxumr70xc9pkqwv");
    std::atomic<int> proofs{0};
    QByteArray proof = txtRecord(QStringLiteral("other.example.com."), "bitcoin:") +
                       txtRecord(fqdn, QStringLiteral("bitcoin:%1?sp=%2").arg(btcAddress, sp).toUtf8());
    QString proofError;
    const TxtProver prover = [&](const QString& name, const QString& resolver) {
        ++proofs;
        EXPECT_EQ(name, fqdn);
        EXPECT_EQ(resolver, QStringLiteral("127.0.0.1:53"));
        if (!proofError.isEmpty())
            throw TxtProofError(proofError.toStdString());
        return proof;
    };
    Bip353AddressProvider provider(endpoints, prover);

    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@example.com")), sp);
    EXPECT_EQ(last.bip353Proof, QString::fromLatin1(proof.toBase64()));
    EXPECT_EQ(last.source, AddressSource::bip353);
    EXPECT_EQ(resolved(provider, cr::btc, QString(QChar(0x20BF)) + QStringLiteral("alice@example.com")), sp);
    EXPECT_EQ(proofs.load(), 2) << "one proof per resolution";

    proof = txtRecord(fqdn, QStringLiteral("bitcoin:%1").arg(btcAddress).toUtf8());
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@example.com")), btcAddress);
    // An unprovable name gives nothing, whatever DNS would say.
    proofError = QStringLiteral("DNSSEC validation failed");
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@example.com")), QStringLiteral("none"));
    proofError.clear();
    proof = txtRecord(QStringLiteral("other.example.com."), "bitcoin:x");
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@example.com")), QStringLiteral("none"));
    proof = txtRecord(fqdn, "bitcoin:x").chopped(3);
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@example.com")), QStringLiteral("none"))
        << "truncated proof";
    const int before = proofs.load();
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("a@b@example.com")), QStringLiteral("none"));
    EXPECT_EQ(proofs.load(), before);

    // With the built-in Tor on, no proof is asked of a resolver outside it.
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    proof = txtRecord(fqdn, QStringLiteral("bitcoin:%1").arg(btcAddress).toUtf8());
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@example.com")), QStringLiteral("none"));
    EXPECT_EQ(proofs.load(), before);
    EXPECT_TRUE(provider.canHandle(QStringLiteral(" alice@example.com ")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("@alice@example.com")));
}

TEST_F(NameLookupsTest, WellKnownNanoNamesNeedJsonAndMatchTheAliasInAnyCase) {
    WellKnownAddressProvider provider;
    const QJsonObject list{
        {QStringLiteral("names"),
         QJsonArray{QStringLiteral("not an object"),
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("Bob")},
                                {QStringLiteral("address"), QStringLiteral("nano_other")}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("Alice")},
                                {QStringLiteral("address"), nanoAddress},
                                {QStringLiteral("image"), QStringLiteral("https://nano.example/a.png")}}}}};
    const QString path = QStringLiteral("/.well-known/nano-currency.json");
    services.answer(nanoHost, path, ok(list));
    EXPECT_EQ(resolved(provider, cr::xno, QStringLiteral("alice@nano.example")), nanoAddress);
    EXPECT_EQ(last.profileName, QStringLiteral("Alice"));
    EXPECT_EQ(last.profileImageUrl, QStringLiteral("https://nano.example/a.png"));
    EXPECT_EQ(services.requestsTo(nanoHost).back().query.value(QStringLiteral("names")),
              QStringLiteral("alice"));
    EXPECT_EQ(resolved(provider, cr::xno, QStringLiteral("carol@nano.example")), QStringLiteral("none"));
    services.answer(nanoHost, path, {200, "text/html", json(list)});
    EXPECT_EQ(resolved(provider, cr::xno, QStringLiteral("alice@nano.example")), QStringLiteral("none"));
    services.answer(nanoHost, path, malformed);
    EXPECT_EQ(resolved(provider, cr::xno, QStringLiteral("alice@nano.example")), QStringLiteral("none"));
    services.answer(nanoHost, path, refused);
    EXPECT_EQ(resolved(provider, cr::xno, QStringLiteral("alice@nano.example")), QStringLiteral("none"));
}

TEST_F(NameLookupsTest, LightningAddressesGiveTheLnurlOfTheirPayEndpointForBitcoinWalletsOnly) {
    LNUrlPayAddressProvider provider;
    const QString path = QStringLiteral("/.well-known/lnurlp/alice");
    services.answer(lightningHost, path,
                    ok(QJsonObject{{QStringLiteral("tag"), QStringLiteral("payRequest")}}));
    const test::StubWallet bitcoin(test::walletInfoFor(QStringLiteral("b"), WalletType::bitcoin), nullptr,
                                   WalletType::bitcoin, std::nullopt);
    const test::StubWallet monero(test::walletInfoFor(QStringLiteral("m"), WalletType::monero), nullptr,
                                  WalletType::monero, std::nullopt);
    const QString lnurl = resolved(provider, cr::btcln, QStringLiteral(" Alice@ln.example "), &bitcoin);
    EXPECT_TRUE(lnurl.startsWith(QStringLiteral("lnurl1"))) << lnurl.toStdString();
    EXPECT_EQ(last.profileName, QStringLiteral("Alice@ln.example"));
    EXPECT_EQ(resolved(provider, cr::btcln, QStringLiteral("alice@ln.example"), &monero),
              QStringLiteral("none"));

    // Whether a name is taken: 200 taken, 404 free, anything else is no answer at all.
    const auto taken = [&](const QString& name) -> QString {
        try {
            const std::optional<QString> found =
                runTask(LNUrlPayAddressProvider::checkWellKnownUsername(name, coin(cr::btc), true));
            return found ? QStringLiteral("taken") : QStringLiteral("free");
        } catch (const std::exception&) {
            return QStringLiteral("error");
        }
    };
    EXPECT_EQ(taken(QStringLiteral("alice@ln.example")), QStringLiteral("taken"));
    EXPECT_EQ(taken(QStringLiteral("nobody@ln.example")), QStringLiteral("free"));
    services.answer(lightningHost, path, refused);
    EXPECT_EQ(taken(QStringLiteral("alice@ln.example")), QStringLiteral("error"));
    EXPECT_EQ(runTask(LNUrlPayAddressProvider::checkWellKnownUsername(QStringLiteral("alice@ln.example"),
                                                                      coin(cr::btc))),
              std::nullopt);
}

// ---- ENS ----

QString word(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.rightJustified(32, '\0').toHex());
}

TEST_F(NameLookupsTest, EnsAsksTheRegistryThenTheResolver) {
    // Bitcoin records are output scripts; the decoder stands for the Bitcoin proxy's.
    const QByteArray btcScript = QByteArray::fromHex("0014e8df018c7e326cc253faac7e46cdc51e68542c42");
    QList<QPair<QByteArray, QString>> decoded;
    EnsAddressProvider provider(endpoints, [&](const QByteArray& script, const QString& network) {
        decoded.push_back(qMakePair(script, network));
        return script == btcScript ? std::optional<QString>(btcAddress) : std::nullopt;
    });
    EXPECT_TRUE(provider.canHandle(QStringLiteral("alice.eth")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("alice.ETH")));
    const QString resolver = QStringLiteral("0x4976fb03c32e5b8cfe2b6ccb31c09ba78ebaba41");
    const QByteArray node = EnsAddressProvider::namehash(QStringLiteral("alice.eth"));
    const QString ethAddress = QStringLiteral("0xd8da6bf26964af9d7eed9e03e53415d37aa96045");
    QString resolverWord = word(QByteArray::fromHex(resolver.mid(2).toLatin1()));
    QString ethWord = word(QByteArray::fromHex(ethAddress.mid(2).toLatin1()));
    QByteArray polRecord = QByteArray::fromHex("d8da6bf26964af9d7eed9e03e53415d37aa96045");
    QString failure;
    // A main-net node holding the registry and one resolver, answering eth_call by target and
    // function (selectors as published for the ENS interfaces).
    services.handler = [&](const test::NameServiceRequest& r) -> std::optional<test::NameServiceAnswer> {
        if (r.host != ethHost)
            return std::nullopt;
        const QJsonObject call = QJsonDocument::fromJson(r.body).object();
        const QJsonObject tx = call.value(QStringLiteral("params")).toArray().at(0).toObject();
        const QString to = tx.value(QStringLiteral("to")).toString().toLower();
        const QString data = tx.value(QStringLiteral("data")).toString();
        const auto result = [&](const QString& hex) {
            return ok(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                  {QStringLiteral("id"), call.value(QStringLiteral("id"))},
                                  {QStringLiteral("result"), QStringLiteral("0x") + hex}});
        };
        if (!failure.isEmpty())
            return ok(
                QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), failure}}}});
        const QString nodeHex = QString::fromLatin1(node.toHex());
        if (to == endpoints.ensRegistry && data == QStringLiteral("0x0178b8bf") + nodeHex)
            return result(resolverWord);
        if (to == resolver && data == QStringLiteral("0x3b3b57de") + nodeHex)
            return result(ethWord);
        if (to == resolver && data.startsWith(QStringLiteral("0xf1cb7e06") + nodeHex)) {
            const QString coinType = data.mid(10 + 64);
            QByteArray record;
            if (coinType == word(QByteArray::fromHex("80000089")))
                record = polRecord;
            else if (coinType == word(QByteArray::fromHex("00")) ||
                     coinType == word(QByteArray::fromHex("02")))
                record = btcScript;
            return result(word(QByteArray::fromHex("20")) + word(QByteArray(1, char(record.size()))) +
                          QString::fromLatin1(record.toHex()).leftJustified(64, QLatin1Char('0')));
        }
        return result(QString());
    };
    EXPECT_EQ(resolved(provider, cr::eth, QStringLiteral("alice.eth")), ethAddress);
    EXPECT_EQ(last.source, AddressSource::ens);
    EXPECT_EQ(runTask(provider.fetchEnsAddress(QStringLiteral("alice.eth"), coin(cr::maticpoly))),
              ethAddress);
    EXPECT_EQ(runTask(provider.fetchEnsAddress(QStringLiteral("alice.eth"), coin(cr::btc))), btcAddress);
    const QList<QPair<QByteArray, QString>> btcDecoded{
        qMakePair(btcScript, QStringLiteral("bitcoinMainnet"))};
    EXPECT_EQ(decoded, btcDecoded);
    polRecord = QByteArray::fromHex("d8da6bf2");
    EXPECT_EQ(runTask(provider.fetchEnsAddress(QStringLiteral("alice.eth"), coin(cr::maticpoly))), QString())
        << "a POL record that is no address";
    EXPECT_EQ(runTask(provider.fetchEnsAddress(QStringLiteral("alice.eth"), coin(cr::xmr))), QString())
        << "no Monero record";
    EXPECT_EQ(runTask(provider.fetchEnsAddress(QStringLiteral("alice.eth"), coin(cr::sol))), QString())
        << "no coin type";

    ethWord = word(QByteArray());
    EXPECT_EQ(resolved(provider, cr::eth, QStringLiteral("alice.eth")), QStringLiteral("none"))
        << "zero address";
    ethWord = QStringLiteral("12");
    EXPECT_EQ(resolved(provider, cr::eth, QStringLiteral("alice.eth")), QStringLiteral("none"))
        << "short answer";
    resolverWord = word(QByteArray());
    EXPECT_EQ(resolved(provider, cr::eth, QStringLiteral("alice.eth")), QStringLiteral("none"))
        << "no resolver";
    failure = QStringLiteral("execution reverted");
    EXPECT_EQ(resolved(provider, cr::eth, QStringLiteral("alice.eth")), QStringLiteral("none"));
    services.handler = nullptr;
    services.answer(ethHost, QStringLiteral("/"), refused);
    EXPECT_EQ(resolved(provider, cr::eth, QStringLiteral("alice.eth")), QStringLiteral("none"));
}

TEST(EnsNamehash, MatchesTheStandardsExamples) {
    EXPECT_EQ(EnsAddressProvider::namehash(QString()).toHex(), QByteArray(64, '0'));
    EXPECT_EQ(EnsAddressProvider::namehash(QStringLiteral("eth")).toHex(),
              QByteArray("93cdeb708b7545dc668eb9280176169d1c33cfd8ed6f04690a0bcc88a93fc4ae"));
    EXPECT_EQ(EnsAddressProvider::namehash(QStringLiteral("foo.eth")).toHex(),
              QByteArray("de9b09fd7c5f901e23a3f19fecc54828e9c848539801e86591bd9801b019f84f"));
}

// ---- naming services ----

TEST_F(NameLookupsTest, UnstoppableRecordsAndTheExactTopLevelDomainTest) {
    UnstoppableAddressProvider provider(endpoints);
    EXPECT_TRUE(provider.canHandle(QStringLiteral("alice.crypto")));
    EXPECT_TRUE(provider.canHandle(QStringLiteral("alice@wallet")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("alice.CRYPTO")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral(".crypto")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("alice.example")));

    const QString path = QStringLiteral("/profile/public/alice.wallet");
    struct Case {
        const char* name;
        test::NameServiceAnswer answer;
        QString expected;
    };
    const Case cases[] = {
        {"record",
         ok(QJsonObject{
             {QStringLiteral("records"), QJsonObject{{QStringLiteral("crypto.BTC.address"), btcAddress}}}}),
         btcAddress},
        {"no record for the currency",
         ok(QJsonObject{
             {QStringLiteral("records"), QJsonObject{{QStringLiteral("crypto.XMR.address"), xmrAddress}}}}),
         QStringLiteral("none")},
        {"no records", ok(QJsonObject{{QStringLiteral("meta"), QJsonObject()}}), QStringLiteral("none")},
        {"malformed", malformed, QStringLiteral("none")},
        {"refused", refused, QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        services.answer(udHost, path, c.answer);
        EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@wallet")), c.expected) << c.name;
    }
    EXPECT_EQ(services.requestsTo(udHost).back().query.value(QStringLiteral("fields")),
              QStringLiteral("records"));
}

TEST_F(NameLookupsTest, FioAsksForAddressesOnlyOfRegisteredHandles) {
    FioAddressProvider provider(endpoints);
    EXPECT_TRUE(provider.canHandle(QStringLiteral("alice@edge")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("alice@edge.io")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("@alice")));
    const QString avail = QStringLiteral("/v1/chain/avail_check");
    const QString pub = QStringLiteral("/v1/chain/get_pub_address");

    services.answer(fioHost, avail, ok(QJsonObject{{QStringLiteral("is_registered"), 0}}));
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@edge")), QStringLiteral("none"));
    EXPECT_EQ(services.requestsTo(fioHost).size(), 1) << "an unregistered handle costs one request";
    EXPECT_EQ(
        QJsonDocument::fromJson(services.requests.back().body).object().value(QStringLiteral("fio_name")),
        QStringLiteral("alice@edge"));

    services.answer(fioHost, avail, ok(QJsonObject{{QStringLiteral("is_registered"), 1}}));
    services.answer(fioHost, pub, ok(QJsonObject{{QStringLiteral("public_address"), btcAddress}}));
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@edge")), btcAddress);
    const QJsonObject asked = QJsonDocument::fromJson(services.requests.back().body).object();
    EXPECT_EQ(asked.value(QStringLiteral("chain_code")), QStringLiteral("BTC"));
    EXPECT_EQ(asked.value(QStringLiteral("token_code")), QStringLiteral("BTC"));

    for (const test::NameServiceAnswer& bad :
         {test::NameServiceAnswer{400, "application/json", "{\"error\":\"x\",\"message\":\"unknown\"}"},
          ok(QJsonObject{{QStringLiteral("public_address"), QString()}}), malformed, refused}) {
        services.answer(fioHost, pub, bad);
        EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@edge")), QStringLiteral("none"))
            << bad.body.constData();
    }
}

TEST_F(NameLookupsTest, YatPrefersTheMoneroSubaddressAndSkipsEmptyRecords) {
    YatAddressProvider provider(endpoints);
    const QString id = QStringLiteral("\U0001F680\U0001F31F");
    EXPECT_TRUE(provider.canHandle(QStringLiteral("\U0001F680 \U0001F31F")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("\U0001F680a")));
    const QString path = QStringLiteral("/emoji_id/") + id + QStringLiteral("/payment");
    const QString sub = QStringLiteral("8") + xmrAddress.mid(1);

    services.answer(
        yatHost, path,
        ok(QJsonObject{
            {QStringLiteral("result"),
             QJsonObject{{QStringLiteral("0x1001"), QJsonObject{{QStringLiteral("address"), xmrAddress}}},
                         {QStringLiteral("0x1002"), QJsonObject{{QStringLiteral("address"), sub}}}}}}));
    EXPECT_EQ(resolved(provider, cr::xmr, QStringLiteral("\U0001F680 \U0001F31F")), sub);
    EXPECT_EQ(services.requests.back().query.value(QStringLiteral("tags")), QStringLiteral("0x1001,0x1002"));

    services.answer(yatHost, path,
                    ok(QJsonObject{{QStringLiteral("result"),
                                    QJsonArray{QJsonObject{{QStringLiteral("tag"), QStringLiteral("0x1003")},
                                                           {QStringLiteral("address"), btcAddress}}}}}));
    EXPECT_EQ(resolved(provider, cr::btc, id), btcAddress);
    // A record without an address is no payee.
    services.answer(
        yatHost, path,
        ok(QJsonObject{{QStringLiteral("result"),
                        QJsonArray{QJsonObject{{QStringLiteral("tag"), QStringLiteral("0x1003")}}}}}));
    EXPECT_EQ(resolved(provider, cr::btc, id), QStringLiteral("none"));
    for (const test::NameServiceAnswer& bad : {malformed, refused}) {
        services.answer(yatHost, path, bad);
        EXPECT_EQ(resolved(provider, cr::btc, id), QStringLiteral("none"));
    }
    const qsizetype asked = services.requests.size();
    EXPECT_EQ(resolved(provider, cr::eth, id), QStringLiteral("none"));
    EXPECT_EQ(services.requests.size(), asked) << "Ethereum has no Yat tags";
    EXPECT_EQ(YatRecord({QStringLiteral("0x1002"), QStringLiteral("a")}).toString(),
              QStringLiteral("YatRecord(tag: 0x1002, address: a)"));
}

TEST_F(NameLookupsTest, ZanoAliasesAskTheDaemon) {
    ZanoAliasAddressProvider provider(endpoints);
    const QString path = QStringLiteral("/json_rpc");
    const QString zano = QStringLiteral(
        "ZxDNaMeZjwCjnHuU5gUNyrP1pM3U5vckbakzzV6dEHyDYeCpW8XGLBFTshcaY8LkG9RQn7FsQx8w2JeJzJwPwuDm2NfixPAXf");
    services.answer(zanoHost, path,
                    ok(QJsonObject{{QStringLiteral("result"),
                                    QJsonObject{{QStringLiteral("alias_details"),
                                                 QJsonObject{{QStringLiteral("address"), zano}}}}}}));
    EXPECT_EQ(resolved(provider, cr::zano, QStringLiteral("@alice")), zano);
    const QJsonObject asked = QJsonDocument::fromJson(services.requests.back().body).object();
    EXPECT_EQ(asked.value(QStringLiteral("method")), QStringLiteral("get_alias_details"));
    EXPECT_EQ(asked.value(QStringLiteral("params")).toObject().value(QStringLiteral("alias")),
              QStringLiteral("alice"));
    for (const test::NameServiceAnswer& bad :
         {ok(QJsonObject{{QStringLiteral("result"), QJsonObject()}}), malformed, refused}) {
        services.answer(zanoHost, path, bad);
        EXPECT_EQ(resolved(provider, cr::zano, QStringLiteral("@alice")), QStringLiteral("none"));
    }
    const qsizetype asked2 = services.requests.size();
    EXPECT_EQ(resolved(provider, cr::zano, QStringLiteral("@")), QStringLiteral("none"));
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice")), QStringLiteral("none"));
    EXPECT_EQ(services.requests.size(), asked2);
}

TEST_F(NameLookupsTest, ZcashNamesAreAskedInLowerCaseAndTheirAddressesValidated) {
    ZcashNameAddressProvider provider(endpoints);
    const QString path = QStringLiteral("/rpc");
    const auto answer = [](const QJsonValue& result) {
        return ok(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                              {QStringLiteral("result"), result}});
    };
    services.answer(zcashNamesHost, path, answer(QJsonObject{{QStringLiteral("address"), zecAddress}}));
    EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("Alice.ZEC")), zecAddress);
    EXPECT_EQ(QJsonDocument::fromJson(services.requests.back().body)
                  .object()
                  .value(QStringLiteral("params"))
                  .toObject()
                  .value(QStringLiteral("query")),
              QStringLiteral("alice"));
    EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("alice.zcash")), zecAddress);

    const test::NameServiceAnswer bad[] = {
        answer(QJsonObject{{QStringLiteral("address"), QStringLiteral("t1notanaddress")}}),
        ok(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -1}}},
                       {QStringLiteral("result"), QJsonObject{{QStringLiteral("address"), zecAddress}}}}),
        answer(QStringLiteral("text")), malformed, refused};
    for (const test::NameServiceAnswer& b : bad) {
        services.answer(zcashNamesHost, path, b);
        EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("alice.zec")), QStringLiteral("none"))
            << b.body.constData();
    }
    const qsizetype asked = services.requests.size();
    EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("al ice.zec")), QStringLiteral("none"));
    EXPECT_EQ(services.requests.size(), asked) << "no request for a text that is no name";

    LookupEndpoints unset = endpoints;
    unset.zcashNamesRpc.clear();
    ZcashNameAddressProvider unconfigured(unset);
    services.answer(zcashNamesHost, path, answer(QJsonObject{{QStringLiteral("address"), zecAddress}}));
    EXPECT_EQ(resolved(unconfigured, cr::zec, QStringLiteral("alice.zec")), QStringLiteral("none"));
    EXPECT_EQ(services.requests.size(), asked) << "no request while the service has no endpoint";
    EXPECT_TRUE(LookupEndpoints::builtIn().zcashNamesRpc.isEmpty());
}

TEST_F(NameLookupsTest, ZcashProfilePagesGiveTheirFirstAddress) {
    ZcashMeAddressProvider provider(endpoints);
    EXPECT_TRUE(provider.canHandle(QStringLiteral(" ZPROFILE.test/Alice ")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("zprofile.test/")));
    services.answer(
        zcashProfileHost, QStringLiteral("/Alice"),
        {200, "text/html", (QStringLiteral("<p>Pay me: ") + zecAddress + QStringLiteral("</p>")).toUtf8()});
    EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("zprofile.test/Alice")), zecAddress);
    EXPECT_EQ(last.profileName, QStringLiteral("Alice"));
    services.answer(zcashProfileHost, QStringLiteral("/Alice"), {200, "text/html", "<p>nothing here</p>"});
    EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("zprofile.test/Alice")), QStringLiteral("none"));
    services.answer(zcashProfileHost, QStringLiteral("/Alice"), refused);
    EXPECT_EQ(resolved(provider, cr::zec, QStringLiteral("zprofile.test/Alice")), QStringLiteral("none"));
}

TEST_F(NameLookupsTest, ThorNamesMapChainsAndGiveOneAddressToOneCurrency) {
    ThorchainAddressProvider provider(endpoints);
    const QString path = QStringLiteral("/v2/thorname/lookup/alice");
    const auto entries = [](std::initializer_list<std::pair<const char*, QString>> list) {
        QJsonArray out;
        for (const auto& [chain, address] : list)
            out.append(QJsonObject{{QStringLiteral("chain"), QLatin1String(chain)},
                                   {QStringLiteral("address"), address}});
        return ok(QJsonObject{{QStringLiteral("entries"), out}});
    };
    services.answer(
        midgardHost, path,
        entries({{"BTC", btcAddress}, {"THOR", QStringLiteral("thor1alice")}, {"LTC", btcAddress}}));
    const std::vector<ParsedAddress> found = runTask(
        provider.resolve(std::vector<CryptoCurrency::Ptr>{coin(cr::btc), coin(cr::ltc), coin(cr::rune)},
                         QStringLiteral("alice"), nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().addressFor(coin(cr::btc)), btcAddress);
    EXPECT_EQ(found.front().addressFor(coin(cr::ltc)), std::nullopt) << "already given to Bitcoin";
    EXPECT_EQ(found.front().addressFor(coin(cr::rune)), QStringLiteral("thor1alice"));

    for (const test::NameServiceAnswer& bad :
         {entries({{"ETH", QStringLiteral("0xabc")}}), malformed, refused}) {
        services.answer(midgardHost, path, bad);
        EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice")), QStringLiteral("none"));
    }
    const qsizetype asked = services.requests.size();
    EXPECT_EQ(resolved(provider, cr::btc, QString(31, QLatin1Char('a'))), QStringLiteral("none"));
    EXPECT_EQ(resolved(provider, cr::btc, btcAddress), QStringLiteral("none"));
    EXPECT_EQ(services.requests.size(), asked) << "a long text or an address is no THORName";
}

// ---- social profiles ----

TEST_F(NameLookupsTest, TwitterSearchesDescriptionLocationAndPinnedTweet) {
    TwitterAddressProvider provider(endpoints);
    EXPECT_TRUE(provider.canHandle(QStringLiteral("@alice")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("@alice@social.example")));
    const QString path = QStringLiteral("/2/users/by/username/alice");
    const auto user = [](const QString& description, const QString& location, const QJsonArray& errors = {}) {
        QJsonObject body{
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Alice")},
                                                 {QStringLiteral("description"), description},
                                                 {QStringLiteral("location"), location},
                                                 {QStringLiteral("profile_image_url"),
                                                  QStringLiteral("https://img.test/a_normal.png")}}}};
        if (!errors.isEmpty())
            body.insert(QStringLiteral("errors"), errors);
        return ok(body);
    };
    const QJsonArray pinnedMissing{QJsonObject{
        {QStringLiteral("detail"), QStringLiteral("Could not find tweet with pinned_tweet_id: [1].")}}};
    struct Case {
        const char* name;
        test::NameServiceAnswer answer;
        QString expected;
    };
    const Case cases[] = {
        {"description", user(QStringLiteral("tips: ") + btcAddress + QStringLiteral(" thanks"), QString()),
         btcAddress},
        {"location without the whitespace rule",
         user(QStringLiteral("hello"), QStringLiteral("BTC:") + btcAddress), btcAddress},
        {"only the pinned tweet is missing",
         user(QStringLiteral("x ") + btcAddress, QString(), pinnedMissing), btcAddress},
        {"another error",
         user(QStringLiteral("x ") + btcAddress, QString(),
              QJsonArray{QJsonObject{{QStringLiteral("detail"), QStringLiteral("User has been suspended")}}}),
         QStringLiteral("none")},
        {"no address", user(QStringLiteral("hello"), QStringLiteral("Paris")), QStringLiteral("none")},
        {"malformed", malformed, QStringLiteral("none")},
        {"refused", refused, QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        services.answer(twitterHost, path, c.answer);
        EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice")), c.expected) << c.name;
    }
    services.answer(twitterHost, path, user(QStringLiteral("tips: ") + btcAddress, QString()));
    resolved(provider, cr::btc, QStringLiteral("@alice"));
    EXPECT_EQ(last.profileImageUrl, QStringLiteral("https://img.test/a_200x200.png"));
    EXPECT_EQ(last.profileName, QStringLiteral("Alice"));
    EXPECT_EQ(services.requestsTo(twitterHost).back().headers.value("authorization"),
              QByteArray("Bearer test-token"));

    // An Unstoppable domain named in the profile stands for its addresses.
    services.answer(twitterHost, path, user(QStringLiteral("find me at alice.crypto"), QString()));
    services.answer(udHost, QStringLiteral("/profile/public/alice.crypto"),
                    ok(QJsonObject{{QStringLiteral("records"),
                                    QJsonObject{{QStringLiteral("crypto.BTC.address"), btcAddress}}}}));
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice")), btcAddress);
}

TEST_F(NameLookupsTest, MastodonNeedsItsPinnedPostsToAnswer) {
    MastodonAddressProvider provider;
    EXPECT_TRUE(provider.canHandle(QStringLiteral("@alice@social.example")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("@alice@localhost")));
    services.answer(mastodonHost, QStringLiteral("/api/v1/accounts/lookup"),
                    ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("42")},
                                   {QStringLiteral("username"), QStringLiteral("alice")},
                                   {QStringLiteral("acct"), QStringLiteral("alice")},
                                   {QStringLiteral("avatar"), QStringLiteral("https://social.example/a.png")},
                                   {QStringLiteral("note"),
                                    QStringLiteral("<p>BTC</p><p>") + btcAddress + QStringLiteral("</p>")}}));
    const QString pinned = QStringLiteral("/api/v1/accounts/42/statuses");
    services.answer(mastodonHost, pinned, {200, "application/json", "[]"});
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice@social.example")), btcAddress);
    EXPECT_EQ(last.profileName, QStringLiteral("alice"));
    const QString other = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
    QJsonArray posts{QJsonObject{
        {QStringLiteral("id"), QStringLiteral("1")},
        {QStringLiteral("content"), QStringLiteral("<p>new: ") + other + QStringLiteral("</p>")}}};
    services.answer(mastodonHost, pinned, {200, "application/json", QJsonDocument(posts).toJson()});
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice@social.example")), other);
    services.answer(mastodonHost, pinned, {404, "application/json", "{}"});
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice@social.example")), QStringLiteral("none"));
    services.answer(mastodonHost, pinned, malformed);
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("@alice@social.example")), QStringLiteral("none"));
}

const QByteArray aliceKey =
    QByteArray::fromHex("0000000000000000000000000000000000000000000000000000000000000003");
const QByteArray malloryKey =
    QByteArray::fromHex("0000000000000000000000000000000000000000000000000000000000000007");

TEST_F(NameLookupsTest, NostrTakesOnlyTheIdentitysSignedProfile) {
    NostrAddressProvider provider(endpoints);
    NostrAddressProvider::setRelayLimit(500ms);
    EXPECT_TRUE(provider.canHandle(QStringLiteral("alice@nostr.example")));
    EXPECT_FALSE(provider.canHandle(QStringLiteral("@alice")));
    const QString key = test::nostrPublicKey(aliceKey);
    const auto nip05 = [&](const QJsonArray& relays) {
        services.answer(nostrHost, QStringLiteral("/.well-known/nostr.json"),
                        ok(QJsonObject{{QStringLiteral("names"), QJsonObject{{QStringLiteral("alice"), key}}},
                                       {QStringLiteral("relays"), QJsonObject{{key, relays}}}}));
    };
    const QJsonObject profile{{QStringLiteral("name"), QStringLiteral("Alice")},
                              {QStringLiteral("picture"), QStringLiteral("https://nostr.example/a.png")},
                              {QStringLiteral("about"), QStringLiteral("zap or send: ") + btcAddress}};
    const QString relayUrl = QStringLiteral("wss://") + relayHost;
    const QString otherUrl = QStringLiteral("https://") + otherRelayHost + QStringLiteral("/some/path");
    nip05(QJsonArray{otherUrl, relayUrl});

    relay.events = {test::signedNostrEvent(aliceKey, 0, profile)};
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), btcAddress);
    EXPECT_EQ(last.profileName, QStringLiteral("Alice"));
    EXPECT_EQ(otherRelay.subscriptions, 0) << "the relay of the identity's domain is asked first";

    // Forged id, a stranger's signature, another kind: none of them counts.
    QJsonObject forged = test::signedNostrEvent(aliceKey, 0, profile);
    forged.insert(QStringLiteral("content"),
                  QStringLiteral("{\"about\":\"") + xmrAddress + QStringLiteral("\"}"));
    QJsonObject stranger = test::signedNostrEvent(malloryKey, 0, profile);
    stranger.insert(QStringLiteral("pubkey"), key);
    relay.events = {forged, stranger, test::signedNostrEvent(aliceKey, 1, profile)};
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), QStringLiteral("none"));

    // A silent relay is left after the limit and the next is asked.
    relay.mode = test::FakeNostrRelay::Mode::silent;
    const int relayBefore = relay.subscriptions;
    const int otherBefore = otherRelay.subscriptions;
    otherRelay.events = {test::signedNostrEvent(aliceKey, 0, profile)};
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), btcAddress);
    EXPECT_EQ(relay.subscriptions, relayBefore + 1);
    EXPECT_EQ(otherRelay.subscriptions, otherBefore + 1);

    // A long list dials only its first relays, each once.
    QJsonArray many;
    for (int i = 0; i < 12; ++i)
        many.append(relayUrl + QStringLiteral("/r") + QString::number(i));
    nip05(many);
    const int silentBefore = relay.subscriptions;
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), QStringLiteral("none"));
    EXPECT_EQ(relay.subscriptions, silentBefore + 8);

    // A message past the size a profile needs is refused, even when it carries a signed profile.
    relay.mode = test::FakeNostrRelay::Mode::serve;
    QJsonObject padded = profile;
    padded.insert(QStringLiteral("banner"), QString(2 << 20, QLatin1Char('x')));
    relay.events = {test::signedNostrEvent(aliceKey, 0, padded)};
    nip05(QJsonArray{relayUrl});
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), QStringLiteral("none"));

    nip05(QJsonArray{});
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), QStringLiteral("none"));
    services.answer(nostrHost, QStringLiteral("/.well-known/nostr.json"), malformed);
    EXPECT_EQ(resolved(provider, cr::btc, QStringLiteral("alice@nostr.example")), QStringLiteral("none"));
}

// ---- the resolver with every look-up ----

TEST_F(NameLookupsTest, AllLookupsOffMakeNoRequestAndTheSocksProxySeesEveryLookup) {
    AddressResolverService service(*settings, [&] { return buildLookupProviders(endpoints); });
    for (auto toggle :
         {&SettingsStore::lookupsTwitter, &SettingsStore::lookupsZanoAlias, &SettingsStore::lookupsMastodon,
          &SettingsStore::lookupsYatService, &SettingsStore::lookupsUnstoppableDomains,
          &SettingsStore::lookupsOpenAlias, &SettingsStore::lookupsENS, &SettingsStore::lookupsZcashNames,
          &SettingsStore::lookupsZcashAddress, &SettingsStore::lookupsWellKnown, &SettingsStore::lookupsFio,
          &SettingsStore::lookupsNostr, &SettingsStore::lookupsThorChain, &SettingsStore::lookupsBip353,
          &SettingsStore::lookupsLNUrl})
        ((*settings).*toggle).set(false);
    for (const char* text : {"alice@wallet", "@alice", "alice.zec", "alice", "alice.eth"})
        EXPECT_TRUE(runTask(service.resolve(coin(cr::btc), QString::fromLatin1(text), nullptr)).empty());
    EXPECT_EQ(socks.connections, 0);
    EXPECT_TRUE(services.requests.isEmpty());

    // Unstoppable comes before FIO for a handle both accept; with Tor each host went through SOCKS.
    settings->lookupsUnstoppableDomains.set(true);
    settings->lookupsFio.set(true);
    services.answer(udHost, QStringLiteral("/profile/public/alice.wallet"),
                    ok(QJsonObject{{QStringLiteral("records"),
                                    QJsonObject{{QStringLiteral("crypto.BTC.address"), btcAddress}}}}));
    std::vector<ParsedAddress> found =
        runTask(service.resolve(coin(cr::btc), QStringLiteral("alice@wallet"), nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().source, AddressSource::unstoppableDomains);
    // Without an answer there, FIO gets its turn.
    services.answer(udHost, QStringLiteral("/profile/public/alice.wallet"), refused);
    services.answer(fioHost, QStringLiteral("/v1/chain/avail_check"),
                    ok(QJsonObject{{QStringLiteral("is_registered"), 1}}));
    services.answer(fioHost, QStringLiteral("/v1/chain/get_pub_address"),
                    ok(QJsonObject{{QStringLiteral("public_address"), btcAddress}}));
    found = runTask(service.resolve(coin(cr::btc), QStringLiteral("alice@wallet"), nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().source, AddressSource::fio);
    QStringList viaSocks;
    for (const test::FakeSocks5Server::ConnectRequest& r : socks.requests)
        viaSocks.push_back(r.host);
    for (const test::NameServiceRequest& r : services.requests)
        EXPECT_TRUE(viaSocks.contains(r.host)) << r.host.toStdString();
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(NostrEvents, SignedEventsCheckOutAndAlteredOnesDoNot) {
    const QByteArray secret =
        QByteArray::fromHex("0000000000000000000000000000000000000000000000000000000000000003");
    const QJsonObject event = test::signedNostrEvent(
        secret, 0, QJsonObject{{QStringLiteral("about"), QStringLiteral("line\nwith \"quotes\" and / é")}});
    EXPECT_TRUE(isValidNostrEvent(event)) << QJsonDocument(event).toJson().toStdString();
    for (const char* key : {"content", "created_at", "kind", "pubkey", "sig"}) {
        QJsonObject altered = event;
        const QJsonValue v = event.value(QLatin1String(key));
        if (v.isDouble())
            altered.insert(QLatin1String(key), v.toDouble() + 1);
        else if (QLatin1String(key) == QLatin1String("content"))
            altered.insert(QLatin1String(key), v.toString() + QLatin1Char(' '));
        else
            altered.insert(QLatin1String(key),
                           QString(v.toString())
                               .replace(0, 1,
                                        v.toString().startsWith(QLatin1Char('a')) ? QStringLiteral("b")
                                                                                  : QStringLiteral("a")));
        EXPECT_FALSE(isValidNostrEvent(altered)) << key;
    }
}

} // namespace
} // namespace qv
