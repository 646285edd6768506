#pragma once
// The swap view model's tests: providers whose limits and rates a test scripts (and can hold back until
// it lets them go), a wallet of any type with the balances a test sets, and one fixture of the view
// model's collaborators over a hand-driven clock.

#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wallet_engine/proxy_doubles.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "exchange/exchange_errors.h"
#include "exchange/swap/exchange_view_model.h"
#include "proxies/proxy_globals.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <coroutine>
#include <deque>
#include <memory>
#include <vector>

namespace qv::test {

// Holds its awaiters until open() lets them go, in order.
class Gate {
public:
    struct Waiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Waiter wait() { return Waiter{this}; }
    void shut() { m_open = false; }
    void open() {
        m_open = true;
        while (!m_waiting.empty()) {
            auto handle = m_waiting.front();
            m_waiting.pop_front();
            handle.resume();
        }
    }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    bool m_open = true;
    std::deque<std::coroutine_handle<>> m_waiting;
};

// The Bitcoin double with the whole-balance estimate a test sets, held back while its gate is shut.
class SendAllBitcoin : public BitcoinProxyDouble {
public:
    QCoro::Task<Money> estimateFakeSendAllTxAmount(WalletBase& wallet, const TransactionPriority&,
                                                   std::optional<UnspentCoinType>) override {
        const qint64 answer = satoshis;
        if (gate)
            co_await gate->wait();
        co_return Money(BigInt(answer), wallet.currency());
    }
    qint64 satoshis = 0;
    Gate* gate = nullptr;
};

inline SendAllBitcoin*& sendAllBitcoin() {
    static SendAllBitcoin* instance = nullptr;
    return instance;
}

// The proxies are globals: registered once for the whole binary, before the first read, whichever of the
// module's test files runs first (every view model reads the EVM proxy for the user's tokens).
inline void registerSwapProxiesOnce() {
    static const bool done = [] {
        registerProxyDoubles({WalletType::ethereum, WalletType::monero});
        bitcoinGlobal().registerFactory([] {
            auto made = std::make_unique<SendAllBitcoin>();
            sendAllBitcoin() = made.get();
            return made;
        });
        return true;
    }();
    (void)done;
}

class QuoteProvider : public ExchangeProvider {
public:
    explicit QuoteProvider(const ExchangeProviderDescription& d) : m_description(d) {}
    const ExchangeProviderDescription& description() const override { return m_description; }
    bool isAvailable() const override { return available; }
    bool isEnabled() const override { return enabled; }
    bool supportsFixedRate() const override { return fixedRate; }
    bool supportsReceiveExtraId() const override { return extraId; }
    bool supportsOnionAddress() const override { return onion; }
    QCoro::Task<bool> checkIsAvailable() override { co_return answersAvailable; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool fixed) override {
        limitAsks.push_back({from->title() + QLatin1Char('>') + to->title() + (fixed ? " fixed" : "")});
        const auto answer = limits;
        const bool fail = limitsFail;
        if (limitsGate)
            co_await limitsGate->wait();
        if (fail)
            throw std::runtime_error("limits refused");
        co_return answer;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double amount, bool,
                                  bool) override {
        rateAmounts.push_back(amount);
        const double answer = rate;
        if (rateGate)
            co_await rateGate->wait();
        co_return answer;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw TradeNotCreatedException(description());
        co_return Trade{};
    }
    QCoro::Task<Trade> findTradeById(QString) override { co_return Trade{}; }

    std::optional<Limits> limits = Limits{0.0, std::nullopt};
    bool limitsFail = false;
    double rate = 0;
    bool available = true, enabled = true, fixedRate = true, extraId = true, onion = false;
    bool answersAvailable = true;
    Gate* rateGate = nullptr;
    Gate* limitsGate = nullptr;
    QStringList limitAsks;
    std::vector<double> rateAmounts;

private:
    const ExchangeProviderDescription& m_description;
};

class SwapWallet : public StubWallet {
public:
    SwapWallet(WalletType type, std::optional<HardwareWalletType> hardware = std::nullopt)
        : StubWallet(walletInfoWith(type, hardware), nullptr, type, hardware),
          m_addresses(nullptr, QStringLiteral("own-address")) {}
    WalletAddresses& walletAddresses() override { return m_addresses; }
    std::optional<int> chainId() const override { return chain; }
    std::optional<int> chain;

private:
    static std::shared_ptr<WalletInfo> walletInfoWith(WalletType type, std::optional<HardwareWalletType> hw) {
        auto info = walletInfoFor(QStringLiteral("Main"), type);
        info->hardwareWalletType = hw;
        return info;
    }
    OneAddressBook m_addresses;
};

// The eight providers offered for new swaps, in their order.
inline std::vector<std::shared_ptr<QuoteProvider>> eightProviders() {
    std::vector<std::shared_ptr<QuoteProvider>> out;
    for (const ExchangeProviderDescription* d :
         {&ExchangeProviderDescription::changeNow(), &ExchangeProviderDescription::chainflip(),
          &ExchangeProviderDescription::swapTrade(), &ExchangeProviderDescription::xoSwap(),
          &ExchangeProviderDescription::swapsXyz(), &ExchangeProviderDescription::jupiter(),
          &ExchangeProviderDescription::nearIntents(), &ExchangeProviderDescription::trocador()})
        out.push_back(std::make_shared<QuoteProvider>(*d));
    return out;
}

class SwapFixture {
public:
    SwapFixture() {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        prefs = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        providers = eightProviders();
    }

    std::shared_ptr<SwapWallet> useWallet(WalletType type,
                                          std::optional<HardwareWalletType> hardware = std::nullopt) {
        auto made = std::make_shared<SwapWallet>(type, hardware);
        reactive::runInAction([&] { appStore->wallet.set(made); });
        return made;
    }

    std::unique_ptr<ExchangeViewModel> make() {
        ExchangeViewModelCollaborators c;
        c.appStore = appStore;
        c.preferences = prefs;
        c.fiatConversionStore = fiat;
        c.unspentCoinsListViewModel = coins;
        c.makeProviders = [this] {
            std::vector<ExchangeProviderPtr> out(providers.begin(), providers.end());
            return out;
        };
        c.scheduler = &clock;
        return std::make_unique<ExchangeViewModel>(std::move(c));
    }

    QuoteProvider& named(const ExchangeProviderDescription& d) {
        for (auto& p : providers)
            if (&p->description() == &d)
                return *p;
        throw std::logic_error("no such provider");
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<qvprefs::Preferences> prefs;
    // The coin list a view model made by make() is given; none unless a test sets one.
    std::shared_ptr<UnspentCoinsListViewModel> coins;
    reactive::ManualScheduler clock;
    std::vector<std::shared_ptr<QuoteProvider>> providers;
};

} // namespace qv::test
