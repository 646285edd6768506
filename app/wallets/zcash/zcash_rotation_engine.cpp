// The rotation's engine steps on the bridge: every step under the engine lock, on a context bound to the
// account it reads, except the look-up of the companion account, which holds the lock across the
// whole look-up and creation so that two at once never make two accounts.

#include "core_services/print_v.h"
#include "wallets/zcash/zcash_crc32.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet.h"

#include <algorithm>
#include <coroutine>

namespace qv::zcashwallet {

namespace {

namespace api = zenvik::api;
using zenvik::Coin;

// The address pools read for the destination of a sweep: transparent, Sapling and Orchard.
constexpr std::uint8_t kAddressPools = 7;

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString errorText(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return text(e);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// Resumes its waiter at the first of several signals (a stream's end, a timer); later ones do nothing.
class FirstSignal {
public:
    void fire() {
        if (m_state->fired)
            return;
        m_state->fired = true;
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }
    std::function<void()> firing() const {
        return [state = m_state] { FirstSignal(state).fire(); };
    }
    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const { return state->fired; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
            void await_resume() const {}
        };
        return Awaiter{m_state};
    }
    FirstSignal() : m_state(std::make_shared<State>()) {}

private:
    struct State {
        bool fired = false;
        std::coroutine_handle<> waiter;
    };
    explicit FirstSignal(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

class BridgeRotationEngine final : public ZcashRotationEngine {
public:
    QCoro::Task<std::optional<std::uint32_t>> findOrCreateRotationAccount(std::uint32_t main) override {
        co_return co_await ZcashWallet::withSharedCoinLock<std::optional<std::uint32_t>>(
            [main]() -> QCoro::Task<std::optional<std::uint32_t>> {
                const Coin coin = ZcashWallet::sharedCoin();
                const std::optional<zenvik::Seed> mainSeed =
                    co_await api::account::getAccountSeed(main, coin);
                if (!mainSeed) {
                    printV(QStringLiteral("Not running Taddr rotation - seed not found"));
                    co_return std::nullopt;
                }
                const zenvik::Seed derived = ZcashTaddressRotation::seedForOffset(*mainSeed);
                const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(coin);
                for (const zenvik::Account& account : accounts) {
                    const std::optional<zenvik::Seed> seed =
                        co_await api::account::getAccountSeed(account.id, coin);
                    if (seed && seed->mnemonic == derived.mnemonic && seed->phrase == derived.phrase &&
                        seed->aindex == derived.aindex)
                        co_return account.id;
                }
                const auto mainAccount =
                    std::find_if(accounts.begin(), accounts.end(),
                                 [main](const zenvik::Account& a) { return a.id == main; });
                if (mainAccount == accounts.end()) {
                    printV(QStringLiteral("Main account %1 not found for Taddr rotation").arg(main));
                    co_return std::nullopt;
                }
                zenvik::NewAccount account;
                account.name =
                    QString::number(CRC32::compute(QString::fromStdString(mainSeed->mnemonic))).toStdString();
                account.restore = true;
                account.key = derived.mnemonic;
                account.passphrase = derived.phrase;
                account.aindex = 0;
                account.birth = mainAccount->birth;
                account.folder = std::string();
                account.pools = 1; // transparent keys only
                account.useInternal = true;
                account.internal = false;
                account.ledger = false;
                const std::uint32_t id = co_await api::account::newAccount(std::move(account), coin);
                co_return id;
            });
    }

    std::uint32_t currentAccount() override { return ZcashWallet::sharedCoin().account; }

    QCoro::Task<std::vector<zenvik::TAddressTxCount>> addressTxCounts(std::uint32_t rot) override {
        co_return co_await ZcashWallet::runWithCoin<std::vector<zenvik::TAddressTxCount>>(
            rot, [](Coin coin) -> QCoro::Task<std::vector<zenvik::TAddressTxCount>> {
                co_return co_await api::account::fetchAddressTxCount(std::move(coin), false, 1);
            });
    }

    QCoro::Task<void> generateNextDindex(std::uint32_t rot) override {
        co_await ZcashWallet::runWithCoin<std::uint32_t>(rot, [](Coin coin) -> QCoro::Task<std::uint32_t> {
            co_return co_await api::account::generateNextDindex(std::move(coin));
        });
    }

    QCoro::Task<void> scanTransparentChain(std::uint32_t rot, std::uint32_t bound,
                                           std::chrono::seconds timeout) override {
        co_await ZcashWallet::runWithCoin<bool>(rot, [bound, timeout](Coin coin) -> QCoro::Task<bool> {
            const std::shared_ptr<zenvik::TransparentScannerImpl> scanner =
                co_await zenvik::TransparentScannerImpl::newInstance();
            const std::uint32_t tip = co_await api::network::getCurrentHeight(coin);
            FirstSignal ended;
            // Kept while it is listened to: the engine's messages reach only a living stream.
            zenvik::BridgeStream<std::string> scan = scanner->run(tip, bound, coin);
            zenvik::StreamSubscription subscription =
                scan.listen([](const std::string&) {},
                            [end = ended.firing()](std::exception_ptr error) {
                                printV(QStringLiteral("transparent chain scan: ") + errorText(error));
                                end();
                            },
                            ended.firing());
            if (reactive::Scheduler* timers = ZcashTaddressRotation::timers())
                timers->schedule(timeout, ended.firing());
            co_await ended;
            subscription.cancel();
            co_return true;
        });
    }

    QCoro::Task<void> resyncPool(std::uint32_t rot, std::uint32_t limit) override {
        co_await ZcashWallet::runWithCoin<bool>(rot, [rot, limit](Coin coin) -> QCoro::Task<bool> {
            co_await api::sync::cancelSync();
            co_await api::account::resetSync(rot, coin);
            const std::uint32_t tip = co_await api::network::getCurrentHeight(coin);
            FirstSignal ended;
            zenvik::BridgeStream<zenvik::SyncProgress> run =
                api::sync::synchronize({rot}, tip, 10000, limit, 200, false, coin);
            zenvik::StreamSubscription subscription =
                run.listen([](const zenvik::SyncProgress&) {},
                           [end = ended.firing()](std::exception_ptr error) {
                               printV(QStringLiteral("rotation pool resync error: ") + errorText(error));
                               end();
                           },
                           ended.firing());
            co_await ended;
            subscription.cancel();
            co_return true;
        });
    }

    QCoro::Task<std::vector<ZenvikApiTx>> loadTxHistory(std::uint32_t rot) override {
        co_return co_await ZcashWallet::runWithCoin<std::vector<ZenvikApiTx>>(
            rot, [](Coin coin) -> QCoro::Task<std::vector<ZenvikApiTx>> {
                std::vector<ZenvikApiTx> out;
                const std::vector<zenvik::Tx> rows = co_await api::account::listTxHistory(coin);
                for (const zenvik::Tx& row : rows) {
                    try {
                        zenvik::TxAccount details = co_await api::account::getTxDetails(row.id, coin);
                        out.emplace_back(row, std::move(details));
                    } catch (const std::exception& e) {
                        printV(QStringLiteral("getTxDetails skipped for tx %1: ").arg(row.id) + text(e));
                    }
                }
                co_return out;
            });
    }

    QCoro::Task<std::uint64_t> transparentBalance(std::uint32_t rot) override {
        co_return co_await ZcashWallet::runWithCoin<std::uint64_t>(
            rot, [](Coin coin) -> QCoro::Task<std::uint64_t> {
                const zenvik::PoolBalance balance = co_await api::sync::balance(std::move(coin));
                if (balance.balances.empty())
                    throw AddressRotationException(QStringLiteral("the engine gave no transparent balance"));
                co_return balance.balances.front();
            });
    }

    QCoro::Task<std::optional<std::string>> orchardAddress(std::uint32_t main) override {
        co_return co_await ZcashWallet::runWithCoin<std::optional<std::string>>(
            main, [](Coin coin) -> QCoro::Task<std::optional<std::string>> {
                const zenvik::Addresses addresses =
                    co_await api::account::getAddresses(kAddressPools, std::move(coin));
                co_return addresses.oaddr;
            });
    }

    QCoro::Task<std::string> sweep(std::uint32_t rot, std::string dest) override {
        // Started in a statement of its own: g++ 12 destroys the temporaries of a co_await expression
        // twice, and this lambda owns the address.
        QCoro::Task<std::string> sweeping =
            ZcashWallet::runWithCoin<std::string>(rot, [dest](Coin coin) -> QCoro::Task<std::string> {
                const std::uint32_t tip = co_await api::network::getCurrentHeight(coin);
                const std::vector<zenvik::TxNote> notes = co_await api::account::listNotes(coin);
                const std::uint64_t total = ZcashTaddressRotation::spendableTransparentTotal(notes, tip);
                ZcashTaddressRotation::requireSweepable(total);
                const bool ironwood = co_await api::network::isIronwoodActive(coin);
                std::vector<zenvik::Recipient> recipients;
                recipients.push_back(ZcashTaddressRotation::sweepRecipient(dest, total, ironwood));
                const zenvik::PcztPackage package = co_await api::pay::prepare(
                    std::move(recipients), ZcashTaddressRotation::sweepOptions(), coin);
                const zenvik::PcztPackage signedPackage = co_await api::pay::signTransaction(package, coin);
                const zenvik::Bytes raw = co_await api::pay::extractTransaction(signedPackage);
                co_return co_await api::pay::broadcastTransaction(tip, raw, coin);
            });
        co_return co_await std::move(sweeping);
    }
};

} // namespace

std::unique_ptr<ZcashRotationEngine> ZcashRotationEngine::bridge() {
    return std::make_unique<BridgeRotationEngine>();
}

} // namespace qv::zcashwallet
