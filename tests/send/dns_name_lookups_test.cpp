// Names over real DNS: nsd serving signed test zones and unbound resolving through them. BIP-353 proofs
// are built and checked by the DNSSEC library's core against the test root's anchor, as the library
// beside the application does against the real root's, and the address comes from the checked proof.
// OpenAlias records come through the DNS-over-HTTPS front, only when the resolver authenticated them.
#include "send/address_resolver/dns_lookup_providers.h"

#include "core_services/native/sekdrov_binding.h"
#include "core_services/qova_tor_instance.h"

#include "dns_testbed.h"
#include "doh/fake_doh_front.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "test_certificate.h"
#include "txt_proof.h"

#include <ldns/ldns.h>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using test::runTask;
namespace cr = currency_raw;

const QString kAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

class Bip353LookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_bed = std::make_unique<qvtest::DnsTestbed>(); }
    static void TearDownTestSuite() { s_bed.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_bed->error().empty()) << s_bed->error();
        m_previousTor = sharedTorInstance();
        setSharedTorInstance(nullptr);
        endpoints.bip353ProofResolver = QString::fromStdString(s_bed->resolver());
    }
    void TearDown() override { setSharedTorInstance(m_previousTor); }

    // The library's core with the test root's anchor.
    static QByteArray prove(const QString& fqdn, const QString& resolver) {
        const sekdrov::ProofOutcome outcome = sekdrov::buildTxtProof(
            resolver.toStdString(), fqdn.toStdString(), s_bed->rootAnchors(), sekdrov::systemClock);
        if (!outcome.ok())
            throw TxtProofError(outcome.error);
        return QByteArray(reinterpret_cast<const char*>(outcome.proof.data()),
                          qsizetype(outcome.proof.size()));
    }

    QString resolved(const QString& name) {
        Bip353AddressProvider provider(endpoints, &prove);
        const std::vector<ParsedAddress> found = runTask(provider.resolve(
            std::vector<CryptoCurrency::Ptr>(1, CryptoCurrency::deserialize(cr::btc)), name, nullptr));
        if (found.empty())
            return QStringLiteral("none");
        proof = found.front().bip353Proof;
        return found.front()
            .addressFor(CryptoCurrency::deserialize(cr::btc))
            .value_or(QStringLiteral("no entry"));
    }

    static std::unique_ptr<qvtest::DnsTestbed> s_bed;
    LookupEndpoints endpoints = LookupEndpoints::builtIn();
    QString proof;

private:
    QovaTorInstancePtr m_previousTor;
};
std::unique_ptr<qvtest::DnsTestbed> Bip353LookupTest::s_bed;

TEST_F(Bip353LookupTest, SignedRecordsResolveThroughAliasesAndWildcards) {
    struct Case {
        const char* name;
        QString expected;
    };
    const Case cases[] = {
        {"alice@example.test", kAddress},
        {"\u20BFalice@example.test", kAddress},
        {"bob@example.test", kAddress},         // a CNAME to alice's record
        {"anyone@wild.example.test", kAddress}, // a wildcard record
        {"nobody@example.test", QStringLiteral("none")},
        {"alice@other.test", QStringLiteral("none")},
        {"a@b@example.test", QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        proof.clear();
        EXPECT_EQ(resolved(QString::fromUtf8(c.name)), c.expected) << c.name;
        if (c.expected != QStringLiteral("none")) {
            // The proof handed on is the one the address was read from, and it checks out again.
            const QByteArray bytes = QByteArray::fromBase64(proof.toLatin1());
            ASSERT_FALSE(bytes.isEmpty()) << c.name;
            const sekdrov::Verification again =
                sekdrov::verifyProof(sekdrov::Bytes(bytes.begin(), bytes.end()),
                                     QString::fromUtf8(c.name)
                                         .remove(QChar(0x20BF))
                                         .replace(QLatin1Char('@'), QStringLiteral(".user._bitcoin-payment."))
                                         .append(QLatin1Char('.'))
                                         .toStdString(),
                                     s_bed->rootAnchors(), 64);
            EXPECT_TRUE(again.window.has_value()) << c.name << " " << again.errorName;
        }
    }
}

TEST_F(Bip353LookupTest, AProofCheckedAgainstAnotherRootGivesNothing) {
    // The real root's anchors cannot prove the test zones: no address, whatever DNS says.
    Bip353AddressProvider provider(endpoints, [](const QString& fqdn, const QString& resolver) {
        const sekdrov::ProofOutcome outcome = sekdrov::buildTxtProof(
            resolver.toStdString(), fqdn.toStdString(), sekdrov::builtInRootAnchors(), sekdrov::systemClock);
        if (!outcome.ok())
            throw TxtProofError(outcome.error);
        return QByteArray(reinterpret_cast<const char*>(outcome.proof.data()),
                          qsizetype(outcome.proof.size()));
    });
    EXPECT_TRUE(
        runTask(provider.resolve(std::vector<CryptoCurrency::Ptr>(1, CryptoCurrency::deserialize(cr::btc)),
                                 QStringLiteral("alice@example.test"), nullptr))
            .empty());
}

// The testbed's validating mode: unbound checks the chain from the test root and says so in the AD
// bit, which is what a DNS-over-HTTPS resolver passes on.
bool authenticatedAnswer(const std::string& resolver, const char* name) {
    const std::string host = resolver.substr(0, resolver.find(':'));
    const int port = std::stoi(resolver.substr(resolver.find(':') + 1));
    ldns_resolver* res = ldns_resolver_new();
    ldns_rdf* address = ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, host.c_str());
    ldns_resolver_push_nameserver(res, address);
    ldns_rdf_deep_free(address);
    ldns_resolver_set_port(res, std::uint16_t(port));
    ldns_resolver_set_dnssec(res, true);
    ldns_resolver_set_usevc(res, true);
    ldns_rdf* owner = ldns_dname_new_frm_str(name);
    ldns_pkt* answer = ldns_resolver_query(res, owner, LDNS_RR_TYPE_TXT, LDNS_RR_CLASS_IN, LDNS_RD);
    const bool authenticated =
        answer && ldns_pkt_get_rcode(answer) == LDNS_RCODE_NOERROR && ldns_pkt_ad(answer);
    if (answer)
        ldns_pkt_free(answer);
    ldns_rdf_deep_free(owner);
    ldns_resolver_deep_free(res);
    return authenticated;
}

TEST(DnsTestbedValidation, OnlyTheValidatingResolverAuthenticatesTheTestZones) {
    const qvtest::DnsTestbed validating(qvtest::DnsTestbed::Validation::fromTestRoot);
    ASSERT_TRUE(validating.error().empty()) << validating.error();
    EXPECT_TRUE(authenticatedAnswer(validating.resolver(), "alice.user._bitcoin-payment.example.test."));
    const qvtest::DnsTestbed plain;
    ASSERT_TRUE(plain.error().empty()) << plain.error();
    EXPECT_FALSE(authenticatedAnswer(plain.resolver(), "alice.user._bitcoin-payment.example.test."));
}

TEST(OpenAliasOverDns, OnlyTheValidatingResolversAnswerNamesAPayee) {
    const QovaTorInstancePtr previousTor = sharedTorInstance();
    setSharedTorInstance(nullptr);
    const test::TestCertificate certificate =
        test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
    test::FakeHttpServer::trustInThisProcess(certificate.certificate);
    const CryptoCurrency::Ptr xmr = CryptoCurrency::deserialize(cr::xmr);
    struct Case {
        qvtest::DnsTestbed::Validation validation;
        const char* name;
        QString expected;
    };
    const Case cases[] = {
        {qvtest::DnsTestbed::Validation::fromTestRoot, "donate@example.test",
         QString::fromLatin1(qvtest::DnsTestbed::kOpenAliasAddress)},
        {qvtest::DnsTestbed::Validation::fromTestRoot, "nobody.example.test", QStringLiteral("none")},
        {qvtest::DnsTestbed::Validation::none, "donate@example.test", QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        const qvtest::DnsTestbed bed(c.validation);
        ASSERT_TRUE(bed.error().empty()) << bed.error();
        test::FakeDohFront front(bed.resolver());
        front.useTls(certificate.certificate, certificate.key);
        LookupEndpoints endpoints = LookupEndpoints::builtIn();
        endpoints.dnsOverHttpsResolver = front.url() + QStringLiteral("/dns-query");
        OpenaliasAddressProvider provider(endpoints);
        const std::vector<ParsedAddress> found = runTask(
            provider.resolve(std::vector<CryptoCurrency::Ptr>(1, xmr), QString::fromLatin1(c.name), nullptr));
        EXPECT_EQ(found.empty() ? QStringLiteral("none") : found.front().addressFor(xmr).value_or(QString()),
                  c.expected)
            << c.name;
        EXPECT_EQ(front.queries, 1) << c.name;
    }
    setSharedTorInstance(previousTor);
}

} // namespace
} // namespace qv
