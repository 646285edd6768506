// A name that every enabled look-up accepts and none knows, its services on loopback answering at once
// (through the SOCKS fake, as with Tor): the resolver's whole pass against the same requests made
// directly through the proxy wrapper, same run. The resolver should stay within 1.5 times the direct
// requests; the ratio is reported as a counter.
#include "core_services/proxy_wrapper.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/address_resolver/lookup_providers.h"
#include "send/address_resolver/lookup_support.h"
#include "settings/settings_store.h"

#include "bench_event_loop.h"
#include "name_services/fake_name_services.h"
#include "settings_test_support.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

const QString kName = QStringLiteral("alice@example.wallet");
const QStringList kHosts{QStringLiteral("doh.test"), QStringLiteral("ud.test"), QStringLiteral("midgard.test"),
                         QStringLiteral("example.wallet")};

struct Services {
    Services() {
        QStringList names;
        for (const QString& h : kHosts)
            names.push_back(QStringLiteral("DNS:") + h);
        const qv::test::TestCertificate cert = qv::test::makeSelfSignedCertificate(names);
        qv::test::FakeHttpServer::trustInThisProcess(cert.certificate);
        fake.useTls(cert.certificate, cert.key);
        for (const QString& h : kHosts)
            socks.route(h, fake.port());
        qv::setSharedTorInstance(std::make_shared<qv::test::StartedTor>(socks.port()));
        qv::ProxyWrapper::setSocksConnectTimeout(60s);
        // Nobody knows the name: empty DNS answer, no records, no THORName, no NIP-05 entry.
        fake.answer(QStringLiteral("doh.test"), QStringLiteral("/dns-query"),
                    {200, "application/dns-json", "{\"Status\":3,\"AD\":true}"});
        fake.answerPrefix(QStringLiteral("ud.test"), QStringLiteral("/profile/public/"),
                          {200, "application/json", "{\"records\":{}}"});
        fake.answerPrefix(QStringLiteral("midgard.test"), QStringLiteral("/v2/thorname/lookup/"),
                          {404, "application/json", "{\"error\":\"not found\"}"});
        fake.answer(QStringLiteral("example.wallet"), QStringLiteral("/.well-known/nostr.json"),
                    {200, "application/json", "{\"names\":{}}"});
        endpoints.dnsOverHttpsResolver = QStringLiteral("https://doh.test/dns-query");
        endpoints.unstoppableApi = QStringLiteral("https://ud.test");
        endpoints.thorchainMidgard = QStringLiteral("https://midgard.test");
        settings = harness.load();
        // Only the look-ups that accept the name for Bitcoin are on (BIP-353 also accepts it, but asks no
        // service while Tor runs).
        for (auto toggle : {&qv::SettingsStore::lookupsTwitter, &qv::SettingsStore::lookupsZanoAlias,
                            &qv::SettingsStore::lookupsMastodon, &qv::SettingsStore::lookupsYatService,
                            &qv::SettingsStore::lookupsENS, &qv::SettingsStore::lookupsZcashNames,
                            &qv::SettingsStore::lookupsZcashAddress, &qv::SettingsStore::lookupsWellKnown,
                            &qv::SettingsStore::lookupsFio, &qv::SettingsStore::lookupsLNUrl})
            ((*settings).*toggle).set(false);
        for (auto toggle : {&qv::SettingsStore::lookupsUnstoppableDomains, &qv::SettingsStore::lookupsOpenAlias,
                            &qv::SettingsStore::lookupsNostr, &qv::SettingsStore::lookupsThorChain,
                            &qv::SettingsStore::lookupsBip353})
            ((*settings).*toggle).set(true);
        service = std::make_unique<qv::AddressResolverService>(
            *settings, [this] { return qv::buildLookupProviders(endpoints); });
    }

    // The requests the look-ups make, one after another, made directly.
    qv::HttpResponse directPass() {
        qv::ProxyWrapper& proxy = qv::ProxyWrapper::instance();
        QUrl doh(endpoints.dnsOverHttpsResolver);
        doh.setQuery(QStringLiteral("name=alice.example.wallet&type=16&dnssec=true"));
        qv::HttpHeaders dnsJson;
        dnsJson.insert(QStringLiteral("Accept"), QStringLiteral("application/dns-json"));
        const QUrl urls[] = {
            QUrl(QStringLiteral("https://ud.test/profile/public/alice.example.wallet?fields=records")),
            QUrl(QStringLiteral("https://example.wallet/.well-known/nostr.json?name=alice")),
            QUrl(QStringLiteral("https://midgard.test/v2/thorname/lookup/alice%40example.wallet")),
        };
        qv::HttpResponse last = *qv::bench::result(proxy.get(doh, qv::lookup::kMaxAnswerBytes, dnsJson));
        for (const QUrl& url : urls)
            last = *qv::bench::result(proxy.get(url, qv::lookup::kMaxAnswerBytes));
        return last;
    }

    qv::test::FakeSocks5Server socks;
    qv::test::FakeNameServices fake;
    qv::LookupEndpoints endpoints = qv::LookupEndpoints::builtIn();
    qv::test::SettingsHarness harness;
    std::unique_ptr<qv::SettingsStore> settings;
    std::unique_ptr<qv::AddressResolverService> service;
};

Services& services() {
    static Services instance;
    return instance;
}

double gDirectMicros = 0;

void BM_DirectRequests(benchmark::State& state) {
    Services& s = services();
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(s.directPass().statusCode);
        total += clock.nsecsElapsed();
    }
    gDirectMicros = double(total) / 1000.0 / double(state.iterations());
    state.counters["requests_per_pass"] = 4;
}
BENCHMARK(BM_DirectRequests)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ResolverUnknownName(benchmark::State& state) {
    Services& s = services();
    const qv::CryptoCurrency::Ptr btc = qv::CryptoCurrency::fromString(QStringLiteral("BTC"));
    QElapsedTimer clock;
    qint64 total = 0;
    const qsizetype before = s.fake.requests.size();
    for (auto _ : state) {
        clock.start();
        const auto found = qv::bench::result(s.service->resolve(btc, kName, nullptr));
        total += clock.nsecsElapsed();
        if (!found || !found->empty())
            state.SkipWithError("the unknown name resolved or the resolver failed");
    }
    const double micros = double(total) / 1000.0 / double(state.iterations());
    const double perPass = double(s.fake.requests.size() - before) / double(state.iterations());
    state.counters["requests_per_pass"] = perPass;
    if (gDirectMicros > 0)
        state.counters["ratio_to_direct"] = micros / gDirectMicros;
    if (perPass != 4)
        state.SkipWithError("the resolver did not make exactly the four look-up requests");
}
BENCHMARK(BM_ResolverUnknownName)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
