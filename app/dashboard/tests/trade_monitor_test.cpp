#include "dashboard/trade_monitor.h"
#include "exchange/exchange_errors.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

namespace qv {
namespace {

using namespace std::chrono_literals;

// A service that answers with the state it is given, counting the questions.
class FakeProvider : public ExchangeProvider {
public:
    struct Script {
        QString answer = QStringLiteral("processing");
        bool onion = true;
        std::optional<QString> failure;
        QStringList asked;
    };
    FakeProvider(std::shared_ptr<Script> script, const ExchangeProviderDescription& provider)
        : m_script(std::move(script)), m_provider(provider) {}
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        co_return 0.0;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw TradeNotCreatedException(description());
        co_return Trade{};
    }
    QCoro::Task<Trade> findTradeById(QString id) override {
        m_script->asked << id;
        if (m_script->failure)
            throw QovaException(*m_script->failure);
        Trade fresh;
        fresh.id = id;
        fresh.stateRaw = m_script->answer;
        co_return fresh;
    }
    bool supportsOnionAddress() const override { return m_script->onion; }
    const ExchangeProviderDescription& description() const override { return m_provider; }

private:
    std::shared_ptr<Script> m_script;
    const ExchangeProviderDescription& m_provider;
};

class TradeMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        trades = std::make_shared<TradesStore>(appStore);
        auto factory = std::make_shared<ExchangeProviderFactory>();
        factory->registerClient(ExchangeProviderDescription::changeNow(), [s = changeNow] {
            return std::make_shared<FakeProvider>(s, ExchangeProviderDescription::changeNow());
        });
        factory->registerClient(ExchangeProviderDescription::sideShift(), [s = sideShift] {
            return std::make_shared<FakeProvider>(s, ExchangeProviderDescription::sideShift());
        });
        sideShift->onion = false;
        TradeMonitor::Options options;
        options.scheduler = &clock;
        options.now = [this] { return base.addMSecs(clock.now().count()); };
        monitor = std::make_unique<TradeMonitor>(appStore, prefs, trades, factory, options);
    }

    void addTrade(const QString& id, std::optional<qint64> ageSeconds,
                  const ExchangeProviderDescription& provider,
                  const QString& state = QStringLiteral("processing"), const QString& wallet = kWallet) {
        Trade t;
        t.id = id;
        t.providerRaw = provider.raw();
        t.stateRaw = state;
        t.walletId = wallet;
        if (ageSeconds)
            t.createdAt = base.addSecs(-*ageSeconds);
        t.save();
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }
    void set(auto& field, auto value) {
        reactive::runInAction([&] { field.set(value); });
    }

    static inline const QString kWallet = QStringLiteral("bitcoin_w");
    test::SettingsHarness harness; // also the application database
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<TradesStore> trades;
    std::shared_ptr<qvprefs::Preferences> prefs{qvprefs::Preferences::inMemory()};
    std::shared_ptr<FakeProvider::Script> changeNow = std::make_shared<FakeProvider::Script>();
    std::shared_ptr<FakeProvider::Script> sideShift = std::make_shared<FakeProvider::Script>();
    reactive::ManualScheduler clock;
    const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    std::unique_ptr<TradeMonitor> monitor;
};

TEST_F(TradeMonitorTest, WatchesOnlyYoungOpenTradesOfTheWalletWithAClient) {
    addTrade(QStringLiteral("young"), 24 * 3600 + 59 * 60, ExchangeProviderDescription::changeNow());
    addTrade(QStringLiteral("old"), 25 * 3600, ExchangeProviderDescription::changeNow());
    addTrade(QStringLiteral("undated"), std::nullopt, ExchangeProviderDescription::changeNow());
    addTrade(QStringLiteral("done"), 60, ExchangeProviderDescription::changeNow(),
             QStringLiteral("finished"));
    addTrade(QStringLiteral("complete"), 60, ExchangeProviderDescription::changeNow(),
             QStringLiteral("complete"));
    addTrade(QStringLiteral("foreign"), 60, ExchangeProviderDescription::changeNow(),
             QStringLiteral("processing"), QStringLiteral("monero_x"));
    addTrade(QStringLiteral("noclient"), 60, ExchangeProviderDescription::exolix());
    addTrade(QStringLiteral("xmrto"), 60, ExchangeProviderDescription::xmrto());
    {
        // A number no provider has, as a damaged row would carry: skipped, not the end of the run.
        Trade bad;
        bad.id = QStringLiteral("unknown");
        bad.providerRaw = 42;
        bad.walletId = kWallet;
        bad.createdAt = base;
        bad.save();
    }
    monitor->monitorActiveTrades(kWallet);
    QStringList watched;
    for (const char* id :
         {"young", "old", "undated", "done", "complete", "foreign", "noclient", "xmrto", "unknown"}) {
        if (monitor->isMonitoring(QString::fromLatin1(id)))
            watched << QString::fromLatin1(id);
    }
    EXPECT_EQ(watched, (QStringList{QStringLiteral("young"), QStringLiteral("complete")}));
    changeNow->asked.sort();
    EXPECT_EQ(changeNow->asked, (QStringList{QStringLiteral("complete"), QStringLiteral("young")}));
}

TEST_F(TradeMonitorTest, ARecentRefreshIsNotAskedAgain) {
    struct Case {
        std::optional<QString> stamp;
        bool asked;
    };
    const QString fmt = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    const std::vector<Case> cases = {
        {base.addSecs(-(4 * 60 + 59)).toString(Qt::ISODateWithMs), false},
        {base.addSecs(-5 * 60).toString(Qt::ISODateWithMs), true},
        {QStringLiteral("yesterday-ish"), true}, // unreadable: as never refreshed
        {std::nullopt, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("t%1").arg(n++);
        addTrade(id, 60, ExchangeProviderDescription::changeNow());
        if (c.stamp)
            prefs->setString(TradeMonitor::updatedAtKey(id), *c.stamp);
        changeNow->asked.clear();
        monitor->stopTradeMonitoring();
        monitor->monitorActiveTrades(kWallet);
        EXPECT_EQ(changeNow->asked.contains(id), c.asked) << id.toStdString();
    }
    // The refresh stamps local time without a zone.
    EXPECT_EQ(prefs->getString(TradeMonitor::updatedAtKey(QStringLiteral("t3"))), base.toString(fmt));
}

TEST_F(TradeMonitorTest, CompleteKeepsTheTimerAndCompletedEndsIt) {
    addTrade(QStringLiteral("t"), 60, ExchangeProviderDescription::changeNow());
    changeNow->answer = QStringLiteral("complete");
    monitor->monitorActiveTrades(kWallet);
    EXPECT_EQ(Trade::findById(QStringLiteral("t"))->stateRaw, QStringLiteral("complete"));
    EXPECT_TRUE(monitor->isMonitoring(QStringLiteral("t")));

    changeNow->answer = QStringLiteral("completed");
    advance(4min);
    EXPECT_EQ(changeNow->asked.size(), 1);
    advance(1min);
    EXPECT_EQ(changeNow->asked.size(), 2);
    EXPECT_EQ(Trade::findById(QStringLiteral("t"))->stateRaw, QStringLiteral("completed"));
    EXPECT_FALSE(monitor->isMonitoring(QStringLiteral("t")));
    advance(10min);
    EXPECT_EQ(changeNow->asked.size(), 2);
}

TEST_F(TradeMonitorTest, EachTickMergesIntoTheStoredTradeAndFailuresKeepTheTimer) {
    addTrade(QStringLiteral("t"), 60, ExchangeProviderDescription::changeNow());
    monitor->monitorActiveTrades(kWallet);
    // Saved elsewhere after the timer started: the next refresh must not put the older copy back.
    Trade newer = *Trade::findById(QStringLiteral("t"));
    newer.memo = QStringLiteral("kept");
    newer.save();

    changeNow->failure = QStringLiteral("service down");
    advance(5min);
    EXPECT_TRUE(monitor->isMonitoring(QStringLiteral("t")));
    changeNow->failure.reset();
    changeNow->answer = QStringLiteral("exchanging");
    advance(5min);
    const Trade stored = *Trade::findById(QStringLiteral("t"));
    EXPECT_EQ(stored.stateRaw, QStringLiteral("exchanging"));
    EXPECT_EQ(stored.memo, QStringLiteral("kept"));
    EXPECT_EQ(changeNow->asked.size(), 3);
}

TEST_F(TradeMonitorTest, TorOnlySkipsProvidersWithoutOnionSupport) {
    addTrade(QStringLiteral("onion"), 60, ExchangeProviderDescription::changeNow());
    addTrade(QStringLiteral("clear"), 60, ExchangeProviderDescription::sideShift());
    monitor->monitorActiveTrades(kWallet);
    EXPECT_EQ(monitor->timerCount(), 2);
    set(settings->exchangeStatus, &ExchangeApiMode::torOnly());
    monitor->monitorActiveTrades(kWallet);
    EXPECT_TRUE(monitor->isMonitoring(QStringLiteral("onion")));
    EXPECT_FALSE(monitor->isMonitoring(QStringLiteral("clear")));
}

TEST_F(TradeMonitorTest, PauseResumeAndWalletSwitch) {
    addTrade(QStringLiteral("t"), 60, ExchangeProviderDescription::changeNow());
    auto wallet =
        std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), WalletType::bitcoin),
                                           nullptr, WalletType::bitcoin, std::nullopt);
    set(appStore->wallet, std::shared_ptr<WalletBase>(wallet));
    monitor->monitorActiveTrades(kWallet);
    EXPECT_EQ(changeNow->asked.size(), 1);

    monitor->stopTradeMonitoring();
    EXPECT_EQ(monitor->timerCount(), 0);
    advance(2min);
    monitor->resumeTradeMonitoring();
    EXPECT_TRUE(monitor->isMonitoring(QStringLiteral("t")));
    EXPECT_EQ(changeNow->asked.size(), 1); // refreshed two minutes ago
    advance(5min);
    EXPECT_EQ(changeNow->asked.size(), 2);

    // Automatic updates switched off: running timers go on until the next stop, then none start.
    set(settings->disableAutomaticExchangeStatusUpdates, true);
    monitor->monitorActiveTrades(kWallet);
    EXPECT_TRUE(monitor->isMonitoring(QStringLiteral("t")));
    monitor->stopTradeMonitoring();
    monitor->resumeTradeMonitoring();
    EXPECT_EQ(monitor->timerCount(), 0);

    set(settings->disableAutomaticExchangeStatusUpdates, false);
    monitor->monitorActiveTrades(kWallet);
    monitor->monitorActiveTrades(QStringLiteral("monero_other"));
    EXPECT_EQ(monitor->timerCount(), 0);
}

} // namespace
} // namespace qv
