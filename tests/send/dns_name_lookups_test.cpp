// Names over real DNS: nsd serving signed test zones and unbound resolving through them. BIP-353 proofs
// are built and checked by the DNSSEC library's core against the test root's anchor, as the library
// beside the application does against the real root's, and the address comes from the checked proof.
// OpenAlias records come through the DNS-over-HTTPS front, only when the resolver authenticated them.
#include "send/address_resolver/dns_lookup_providers.h"
#include "send/address_resolver/dns_over_https.h"

#include "core_services/native/sekdrov_binding.h"
#include "core_services/qova_tor_instance.h"

#include "dns_testbed.h"
#include "doh/fake_doh_front.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "test_certificate.h"
#include "txt_proof.h"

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

// One certificate for the fronts of this binary, trusted once.
const test::TestCertificate& loopbackCertificate() {
    static const test::TestCertificate made = [] {
        test::TestCertificate c =
            test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
        test::FakeHttpServer::trustInThisProcess(c.certificate);
        return c;
    }();
    return made;
}

// The testbed's validating mode: unbound checks the chain from the test root and says so in the AD
// bit, which the DNS-over-HTTPS front passes on to the client.
TEST(DnsTestbedValidation, OnlyTheValidatingResolverAuthenticatesTheTestZones) {
    const QovaTorInstancePtr previousTor = sharedTorInstance();
    setSharedTorInstance(nullptr);
    const test::TestCertificate& certificate = loopbackCertificate();
    for (const auto validation :
         {qvtest::DnsTestbed::Validation::fromTestRoot, qvtest::DnsTestbed::Validation::none}) {
        const qvtest::DnsTestbed bed(validation);
        ASSERT_TRUE(bed.error().empty()) << bed.error();
        test::FakeDohFront front(bed.resolver());
        front.useTls(certificate.certificate, certificate.key);
        const std::optional<DnsTxtAnswer> answer =
            runTask(DnsOverHttps(front.url() + QStringLiteral("/dns-query"))
                        .lookupTxt(QStringLiteral("alice.user._bitcoin-payment.example.test")));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->records,
                  QStringList{QStringLiteral("bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")});
        EXPECT_EQ(answer->authenticated, validation == qvtest::DnsTestbed::Validation::fromTestRoot);
    }
    setSharedTorInstance(previousTor);
}

TEST(OpenAliasOverDns, OnlyTheValidatingResolversAnswerNamesAPayee) {
    const QovaTorInstancePtr previousTor = sharedTorInstance();
    setSharedTorInstance(nullptr);
    const test::TestCertificate& certificate = loopbackCertificate();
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
