#pragma once
// What the send view model's tests drive it with: a wallet whose builds a test scripts (and can hold
// back until it lets them go), a built transaction whose commit a test scripts, and one fixture of the
// view model's collaborators over a hand-driven clock.

#include "send_test_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include "core/transaction_description.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"

#include <boxstore/box.h>
#include <qvreactive/reactive.h>

#include <QTemporaryDir>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>

namespace qv::test {

// Suspends its awaiters (co_await gate.wait()) until open() lets them go, in order.
class Gate {
public:
    // Awaiters are copied by the coroutine machinery, so the waiter only points at its gate.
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
        while (!m_waiting.empty())
            releaseOne();
    }
    // Lets only the first waiter go; the gate stays as it is.
    void releaseOne() {
        if (m_waiting.empty())
            return;
        auto handle = m_waiting.front();
        m_waiting.pop_front();
        handle.resume();
    }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    bool m_open = true;
    std::deque<std::coroutine_handle<>> m_waiting;
};

class ScriptedPending : public PendingTransaction {
public:
    ScriptedPending(QString id, Money amount, Money fee)
        : m_id(std::move(id)), m_amount(amount), m_fee(fee) {}
    QString id() const override { return m_id; }
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return m_amount.toStringWithPrecision(); }
    QString hex() const override { return QStringLiteral("raw-") + m_id; }
    QCoro::Task<void> commit() override {
        if (commitGate)
            co_await commitGate->wait();
        ++commits;
        if (commitFailure)
            std::rethrow_exception(commitFailure);
        co_return;
    }
    bool shouldCommitUR() const override { return airGapped; }
    int outputCount() const override { return outputs; }
    bool hasTaprootInputs() const override { return taproot; }
    std::optional<Money> additionalCost() const override { return extraCost; }
    QCoro::Task<QMap<QString, QString>> commitUR() override {
        co_return QMap<QString, QString>{
            {QStringLiteral("Pastelle bcur"), QStringLiteral("ur:psbt/") + m_id}};
    }

    int commits = 0;
    std::exception_ptr commitFailure;
    // When set, the broadcast waits until the gate lets it go.
    Gate* commitGate = nullptr;
    bool airGapped = false;
    int outputs = 0;
    bool taproot = false;
    std::optional<Money> extraCost;

private:
    QString m_id;
    Money m_amount;
    Money m_fee;
};

class ScriptedWallet : public StubWallet {
public:
    ScriptedWallet(WalletType type, const QString& name = QStringLiteral("Main"),
                   std::optional<HardwareWalletType> hardware = std::nullopt)
        : StubWallet(walletInfoFor(name, type), nullptr, type, hardware),
          m_addresses(nullptr, QStringLiteral("own-address")) {
        stubHistory();
        reactive::runInAction([&] {
            setBalance(StubWallet::currency(),
                       std::make_shared<Balance>(Money(150000000, StubWallet::currency()),
                                                 Money::zero(StubWallet::currency())));
        });
    }
    WalletAddresses& walletAddresses() override { return m_addresses; }
    std::optional<int> chainId() const override { return chain; }
    CryptoCurrency::Ptr currency() const override {
        const CryptoCurrency::Ptr picked = nativeCurrency.get();
        return picked ? picked : StubWallet::currency();
    }

    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials>) override {
        // The credentials are not kept: their outputs hold this wallet, and keeping them would make a
        // loop that outlives the test.
        const int index = builds++;
        co_await gate.wait();
        if (buildFailure)
            std::rethrow_exception(buildFailure);
        auto built = std::make_shared<ScriptedPending>(
            QStringLiteral("tx%1").arg(index + 1),
            Money(builtAmount ? BigInt(*builtAmount) : BigInt(1000 * (index + 1)), StubWallet::currency()),
            Money(141, StubWallet::currency()));
        built->outputs = builtOutputs;
        built->taproot = builtTaproot;
        built->extraCost = builtExtraCost;
        made.push_back(built);
        co_return built;
    }
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override {
        return feeEstimate;
    }
    QCoro::Task<void> updateBalance() override {
        ++balanceUpdates;
        if (refreshFailure)
            throw std::runtime_error("the node went away");
        co_return;
    }
    QCoro::Task<void> updateTransactionsHistory() override {
        ++historyUpdates;
        co_return;
    }
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override {
        co_return fetched;
    }
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override {
        signRequests << message + QLatin1Char('|') + address.value_or(QStringLiteral("none"));
        if (signFailure)
            throw std::runtime_error(signFailure->toStdString());
        co_return QStringLiteral("sig(") + message + QLatin1Char(')');
    }
    QCoro::Task<bool> verifyMessage(QString message, QString signature, std::optional<QString>) override {
        if (signature == QStringLiteral("garbled"))
            throw std::runtime_error("Invalid signature encoding");
        co_return signature == QStringLiteral("sig(") + message + QLatin1Char(')');
    }

    Gate gate;
    std::exception_ptr buildFailure;
    bool refreshFailure = false;
    int builds = 0;
    int balanceUpdates = 0;
    int historyUpdates = 0;
    qint64 feeEstimate = 0;
    std::optional<int> chain;
    // What the next builds pay (base units), how many outputs they have and whether they spend Taproot.
    std::optional<qint64> builtAmount;
    int builtOutputs = 0;
    bool builtTaproot = false;
    // A cost beyond the fee the next builds report (a token account created for the recipient).
    std::optional<Money> builtExtraCost;
    reactive::Observable<CryptoCurrency::Ptr> nativeCurrency;
    std::vector<std::shared_ptr<ScriptedPending>> made;
    std::vector<std::shared_ptr<TransactionInfo>> fetched;
    QStringList signRequests;
    std::optional<QString> signFailure;

private:
    OneAddressBook m_addresses;
};

class SendFixture {
public:
    SendFixture() {
        registerSendDoubles();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        store = std::make_unique<qvbox::BoxStore>(dir.path().toStdString());
        store->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = store->openBox(TransactionDescription::boxName);
    }

    std::shared_ptr<ScriptedWallet> useWallet(WalletType type, const QString& name = QStringLiteral("Main"),
                                              std::optional<HardwareWalletType> hardware = std::nullopt) {
        auto made = std::make_shared<ScriptedWallet>(type, name, hardware);
        reactive::runInAction([&] { appStore->wallet.set(made); });
        return made;
    }

    std::unique_ptr<SendViewModel> make(std::optional<UnspentCoinType> coinType = std::nullopt) {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.transactionDescriptionBox = descriptions;
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        c.openAnimatedQrPage = animatedQr;
        c.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(10, 0)); };
        c.lastMoneroLedgerInstruction = [this] { return ledgerInstruction; };
        return std::make_unique<SendViewModel>(std::move(c), coinType);
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> store;
    std::shared_ptr<qvbox::Box> descriptions;
    reactive::ManualScheduler clock;
    std::function<QCoro::Task<bool>(QMap<QString, QString>)> animatedQr;
    std::optional<QString> ledgerInstruction;
};

} // namespace qv::test
