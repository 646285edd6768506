#pragma once
// The coin proxies of the dashboard tests, registered once per binary before any test reads one: the
// Bitcoin double that also knows which transactions are received silent payments (ids starting with
// "sp"), and the scriptable EVM, Solana, Tron, Monero and Zcash doubles.

#include "bitcoin_proxy_base.h"
#include "proxy_doubles.h"

#include "core/pending_transaction.h"

#include <coroutine>
#include <map>
#include <stdexcept>
#include <utility>

namespace qv::test {

class SilentPaymentProxy : public BitcoinProxyDouble {
public:
    // ---- the fee bump: scripted answers, the engine's size estimate ----
    std::optional<QString> rbfAnswer;
    int rbfChecks = 0;
    std::map<const TransactionPriority*, int> feeRates;
    std::map<QString, int> vsizes;
    std::optional<QStringList> ownAddresses;
    bool changeCovers = true;
    QStringList replaced; // "id:fee" per replacement built
    int commits = 0;
    static qint64 size(int inputs, int outputs) { return 68 * inputs + 34 * outputs + 10; }
    QCoro::Task<std::optional<QString>> canReplaceByFee(WalletBase&, TransactionInfo&) override {
        ++rbfChecks;
        co_return rbfAnswer;
    }
    int getFeeRate(WalletBase&, const TransactionPriority& p) override {
        const auto found = feeRates.find(&p);
        return found == feeRates.end() ? 0 : found->second;
    }
    int getMaxCustomFeeRate(WalletBase& wallet) override {
        return 10 * getFeeRate(wallet, BitcoinTransactionPriority::fast());
    }
    qint64 getFeeAmountForPriority(WalletBase& wallet, const TransactionPriority& p, int inputs,
                                   int outputs) override {
        return getFeeRate(wallet, p) * size(inputs, outputs);
    }
    qint64 feeAmountWithFeeRate(WalletBase&, int rate, int inputs, int outputs) override {
        return rate * size(inputs, outputs);
    }
    QString bitcoinTransactionPriorityWithLabel(const TransactionPriority& p, int rate,
                                                std::optional<int>) override {
        return p.toString() + QStringLiteral(" (%1 sat/byte)").arg(rate);
    }
    int transactionVSize(const QString& raw) override {
        const auto found = vsizes.find(raw);
        if (found == vsizes.end())
            throw std::invalid_argument("not a scripted transaction");
        return found->second;
    }
    std::optional<QStringList> getTransactionAddresses(WalletBase&, TransactionInfo&) override {
        return ownAddresses;
    }
    bool txIsMweb(TransactionInfo& tx) override {
        for (const auto& list : {tx.inputAddresses(), tx.outputAddresses()})
            for (const QString& a : list.value_or(QStringList()))
                if (a.toLower().contains(QLatin1String("mweb")))
                    return true;
        return false;
    }
    QCoro::Task<bool> isChangeSufficientForFee(WalletBase&, QString, QString) override {
        co_return changeCovers;
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> replaceByFee(WalletBase&, QString id,
                                                                  QString fee) override;

    bool isReceivedSilentPayment(const TransactionInfo& tx) override {
        return tx.id().startsWith(QLatin1String("sp"));
    }
    bool getMwebEnabled(WalletBase&) override { return mweb; }
    bool mweb = false;

    // The account the engine reports as current; while `holdCurrentAccount` is set the answer waits
    // until releaseCurrentAccount.
    Account currentAccount;
    bool holdCurrentAccount = false;
    std::coroutine_handle<> heldCurrentAccount;
    struct CurrentAccountHold {
        SilentPaymentProxy* proxy;
        bool await_ready() const noexcept { return !proxy->holdCurrentAccount; }
        void await_suspend(std::coroutine_handle<> h) { proxy->heldCurrentAccount = h; }
        void await_resume() const noexcept {}
    };
    QCoro::Task<Account> getCurrentAccount(WalletBase&) override {
        CurrentAccountHold hold{this};
        co_await hold;
        co_return currentAccount;
    }
    void releaseCurrentAccount() {
        holdCurrentAccount = false;
        if (auto h = std::exchange(heldCurrentAccount, {}))
            h.resume();
    }
};

// A replacement that only counts its broadcast.
class CountedReplacement : public PendingTransaction {
public:
    explicit CountedReplacement(SilentPaymentProxy& proxy) : m_proxy(proxy) {}
    QString id() const override { return QStringLiteral("replacement"); }
    Money amount() const override { return Money::zero(CryptoCurrency::deserialize(currency_raw::btc)); }
    Money fee() const override { return amount(); }
    QString amountFormatted() const override { return {}; }
    QString hex() const override { return {}; }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<void> commit() override {
        ++m_proxy.commits;
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return {}; }

private:
    SilentPaymentProxy& m_proxy;
};

inline QCoro::Task<std::shared_ptr<PendingTransaction>>
SilentPaymentProxy::replaceByFee(WalletBase&, QString id, QString fee) {
    replaced << id + QLatin1Char(':') + fee;
    co_return std::make_shared<CountedReplacement>(*this);
}

inline SilentPaymentProxy& dashboardBitcoin() {
    return dynamic_cast<SilentPaymentProxy&>(*bitcoin());
}

inline void registerDashboardProxies() {
    static const bool done = [] {
        bitcoinGlobal().registerFactory([] { return std::make_unique<SilentPaymentProxy>(); });
        registerProxyDoubles({WalletType::ethereum, WalletType::solana, WalletType::tron, WalletType::monero,
                              WalletType::zcash});
        return true;
    }();
    (void)done;
}

} // namespace qv::test
