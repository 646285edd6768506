// The wallet list's rebuild over 200 stored wallets in 40 groups, against a plain read of the same
// records in the same run: the rebuild (records, groups, items) should stay within three times the read.
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_manager.h"

#include "run_task.h"
#include "settings_test_support.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWallets = 200;
constexpr int kGroups = 40;

struct Installation {
    Installation() {
        settings = std::shared_ptr<qv::SettingsStore>(harness.load());
        preferences = std::shared_ptr<qvprefs::Preferences>(harness.prefs.get(), [](qvprefs::Preferences*) {});
        for (int i = 0; i < kWallets; ++i) {
            auto record = std::make_shared<qv::WalletInfo>();
            record->name = QStringLiteral("Wallet %1").arg(i);
            record->type = i % 2 ? qv::WalletType::bitcoin : qv::WalletType::dogecoin;
            record->id = qv::WalletBase::idFor(record->name, record->type);
            record->sortOrder = i;
            record->hashedWalletIdentifier = QStringLiteral("group-%1").arg(i % kGroups);
            record->save();
        }
        appStore = std::make_shared<qv::AppStore>(std::make_shared<qv::AuthenticationStore>(), settings, nullptr);
        list = std::make_shared<qv::WalletListViewModel>(appStore, settings, nullptr,
                                                         std::make_shared<qv::WalletManager>(preferences));
    }
    qv::test::SettingsHarness harness;
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<qv::AppStore> appStore;
    std::shared_ptr<qv::WalletListViewModel> list;
};

Installation& installation() {
    static Installation instance;
    return instance;
}

void BM_WalletInfoGetAll(benchmark::State& state) {
    installation();
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::WalletInfo::getAll());
}
BENCHMARK(BM_WalletInfoGetAll)->Unit(benchmark::kMicrosecond);

void BM_UpdateList(benchmark::State& state) {
    auto& list = *installation().list;
    for (auto _ : state)
        qv::test::runTask(list.updateList());
    if (list.multiWalletGroups.size() != kGroups)
        state.SkipWithError("the groups were not formed");
}
BENCHMARK(BM_UpdateList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
