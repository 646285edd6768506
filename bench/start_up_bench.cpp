// The way from the login page's PIN to the dashboard of the current wallet, in the running application
// over an installation of 1, 10 and 50 Bitcoin wallets on a loopback Electrum server. Opening the
// current wallet must not cost in the others: the 50-wallet case should stay within 1.3 times the
// 1-wallet case of the same run. Each round starts the application anew on the installation (not
// timed), waits until the login page is up and the current wallet open, and times the last digit of
// the PIN to the dashboard showing the wallet's name and balance card.
#include "app_core/app_store.h"
#include "app_core/start_up.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "lifecycle/wallet_new_vm.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"
#include "wallets/zcash/proxy/zcash_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "run_task.h"
#include "test_home.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kPin = QStringLiteral("2580");

// The Electrum server every wallet talks to.
qv::test::FakeElectrumServer& electrum() {
    static qv::test::FakeElectrumServer server;
    return server;
}

std::shared_ptr<qv::WalletBase> currentWallet() {
    return qv::serviceRegistry().get<qv::AppStore>()->wallet.get();
}

// One application directory with its own key store holding the PIN, whose Bitcoin wallets are made as
// the new-wallet page makes them; the last one made is current. The cases run from the fewest wallets
// to the most, each adding what it lacks.
class Installation {
public:
    Installation() {
        options =
            qv::test::AppRoad::loopbackOptions(m_dir.filePath(QStringLiteral("app")), electrum().port());
        options.secureStorage = std::make_shared<qvsecure::MemorySecureStore>();
    }

    // False when the wallets could not be made, or when more are held already (the cases ran out of
    // their order).
    bool holdWallets(int count) {
        if (count <= m_wallets)
            return count == m_wallets;
        qv::test::AppRoad road(options);
        if (!road.start())
            return false;
        if (m_wallets == 0) {
            if (!road.setUpPin(kPin))
                return false;
        } else if (!logIn(road)) {
            return false;
        }
        for (; m_wallets < count; ++m_wallets) {
            qv::NewWalletArguments arguments;
            arguments.type = qv::WalletType::bitcoin;
            const auto vm = qv::serviceRegistry().get<qv::WalletNewVM>(arguments);
            qv::reactive::runInAction([&] { vm->name.set(walletName(m_wallets)); });
            qv::test::runTask(vm->create());
            if (qv::reactive::untracked([&] { return vm->state.get().kind; }) !=
                qv::ExecutionState::Kind::executedSuccessfully)
                return false;
        }
        return true;
    }

    // The login page is up with the current wallet open.
    static bool atLogin(const qv::test::AppRoad& road) {
        return qv::test::waitUntil(
            [&] { return road.pageName() == QStringLiteral("auth_page") && currentWallet() != nullptr; });
    }
    // The dashboard shows the current wallet's name and its balance card.
    bool atDashboard(const qv::test::AppRoad& road) const {
        return qv::test::waitUntil(
            [&] { return road.walletNameShown() == current() && !road.frontCardCurrency().isEmpty(); },
            60000);
    }
    QString current() const { return walletName(m_wallets - 1); }

    qv::test::AppRoad::Options options;

private:
    static QString walletName(int index) { return QStringLiteral("Wallet %1").arg(index); }
    bool logIn(const qv::test::AppRoad& road) const {
        return atLogin(road) && road.enterPin(kPin) && atDashboard(road);
    }

    QTemporaryDir m_dir;
    int m_wallets = 0;
};

Installation& installation() {
    static Installation made;
    return made;
}

void BM_PinToDashboard(benchmark::State& state) {
    Installation& installation = ::installation();
    if (!installation.holdWallets(int(state.range(0)))) {
        state.SkipWithError("the installation does not hold exactly this many wallets");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        qv::test::AppRoad road(installation.options);
        // All but the last digit: the last one lets the user in.
        if (!road.start() || !Installation::atLogin(road) || !road.enterPin(kPin.left(kPin.size() - 1))) {
            state.SkipWithError("the login page or the current wallet did not come");
            break;
        }
        state.ResumeTiming();
        const bool shown = road.tap(QStringLiteral("pin_code_button_%1_key").arg(kPin.back())) &&
                           installation.atDashboard(road);
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the dashboard did not show the current wallet");
            break;
        }
        road.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PinToDashboard)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Whatever the application keeps beside its directory goes to a home of the bench's own.
    qv::test::useTemporaryHome();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own proxies, as its entry registers them.
    qv::registerBitcoinFamilyProxies([] { return qv::appBoxStore(); });
    qv::registerEvmProxy();
    qv::registerMoneroProxy();
    qv::registerSolanaProxy();
    qv::registerTronProxy();
    qv::registerZcashProxy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
