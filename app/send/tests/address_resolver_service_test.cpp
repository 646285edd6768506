#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"

#include "send/address_resolver/address_resolver_service.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

namespace cr = currency_raw;
using test::runTask;

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// A look-up of the test's own: its switch is one settings field, it handles texts with a given
// ending, and answers with what the test scripted, counting the calls.
struct Script {
    AddressSource source;
    reactive::Observable<bool> SettingsStore::*toggle;
    QString ending;
    std::vector<CryptoCurrency::Ptr> currencies;
    enum { answer, nothing, raise } outcome = answer;
    QString address;
    int calls = 0;
};

class ScriptedProvider : public AddressLookupProvider {
public:
    explicit ScriptedProvider(Script& script) : m_script(script) {}
    AddressSource source() const override { return m_script.source; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override { return m_script.currencies; }
    bool isEnabled(const SettingsStore& settings) const override { return (settings.*m_script.toggle).get(); }
    bool canHandle(const QString& text) const override { return text.endsWith(m_script.ending); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase*) override {
        ++m_script.calls;
        if (m_script.outcome == Script::raise)
            throw std::runtime_error("malformed JSON");
        if (m_script.outcome == Script::nothing)
            co_return std::vector<ParsedAddress>{};
        ParsedAddress record;
        record.source = m_script.source;
        record.name = text;
        record.addresses.emplace(currencies.front(), m_script.address);
        co_return std::vector<ParsedAddress>{record};
    }

private:
    Script& m_script;
};

class AddressResolverServiceTest : public ::testing::Test {
protected:
    void SetUp() override { settings = harness.load(); }

    AddressResolverService serviceOver(std::vector<Script*> scripts) {
        return AddressResolverService(*settings, [scripts] {
            AddressResolverService::Providers out;
            for (Script* s : scripts)
                out.push_back(std::make_unique<ScriptedProvider>(*s));
            return out;
        });
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    Script first{AddressSource::unstoppableDomains,
                 &SettingsStore::lookupsUnstoppableDomains,
                 ".crypto",
                 {entry(cr::btc), entry(cr::xmr)},
                 Script::answer,
                 QStringLiteral("first-address")};
    Script second{AddressSource::openAlias, &SettingsStore::lookupsOpenAlias, ".crypto", {entry(cr::btc)},
                  Script::answer,           QStringLiteral("second-address")};
};

TEST_F(AddressResolverServiceTest, TheEarlierProviderWinsAndLaterOnesAreNotAsked) {
    AddressResolverService service = serviceOver({&first, &second});
    const auto found = runTask(service.resolve(entry(cr::btc), QStringLiteral("brad.crypto"), nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().source, AddressSource::unstoppableDomains);
    EXPECT_EQ(found.front().addressFor(entry(cr::btc)), QStringLiteral("first-address"));
    EXPECT_EQ(second.calls, 0);
}

TEST_F(AddressResolverServiceTest, AProviderWithoutAnAnswerOrThatThrowsHandsOver) {
    for (const auto outcome : {Script::nothing, Script::raise}) {
        first.outcome = outcome;
        second.calls = 0;
        AddressResolverService service = serviceOver({&first, &second});
        const auto found = runTask(service.resolve(entry(cr::btc), QStringLiteral("brad.crypto"), nullptr));
        ASSERT_EQ(found.size(), 1u) << int(outcome);
        EXPECT_EQ(found.front().source, AddressSource::openAlias);
        EXPECT_EQ(second.calls, 1);
    }
}

TEST_F(AddressResolverServiceTest, GatesSkipWithoutAsking) {
    struct Case {
        const char* what;
        bool firstOn;
        bool secondOn;
        CryptoCurrency::Ptr currency;
        QString text;
        int firstCalls;
        int secondCalls;
        bool found;
    };
    const Case cases[] = {
        {"all look-ups off", false, false, entry(cr::btc), "brad.crypto", 0, 0, false},
        {"the earlier one off", false, true, entry(cr::btc), "brad.crypto", 0, 1, true},
        {"no provider handles the text", true, true, entry(cr::btc), "brad.eth", 0, 0, false},
        {"only the earlier one has the currency", true, true, entry(cr::xmr), "brad.crypto", 1, 0, true},
        {"no provider has the currency", true, true, entry(cr::eth), "brad.crypto", 0, 0, false},
    };
    for (const Case& c : cases) {
        first.calls = second.calls = 0;
        settings->lookupsUnstoppableDomains.set(c.firstOn);
        settings->lookupsOpenAlias.set(c.secondOn);
        AddressResolverService service = serviceOver({&first, &second});
        const auto found = runTask(service.resolve(c.currency, c.text, nullptr));
        EXPECT_EQ(!found.empty(), c.found) << c.what;
        EXPECT_EQ(first.calls, c.firstCalls) << c.what;
        EXPECT_EQ(second.calls, c.secondCalls) << c.what;
    }
}

TEST_F(AddressResolverServiceTest, NeverFailsTowardsItsCaller) {
    AddressResolverService service(*settings, []() -> AddressResolverService::Providers {
        throw std::runtime_error("cannot build the look-ups");
    });
    EXPECT_TRUE(runTask(service.resolve(entry(cr::btc), QStringLiteral("brad.crypto"), nullptr)).empty());
}

} // namespace
} // namespace qv
