// Coin control and the address list at scale, each against its primitive in the same run:
// - the coin list of 10,000 coins rebuilt against 50,000 records of the "Unspent" box (a new list, which
//   builds its record index, and a refresh of an open one), against one read of those records;
// - the address list of 10,000 rows with hide marking, against a copy of the engine's rows;
// - the coin-control page over a new list of those coins: its rebuild, the layout and the first paint.
// Targets: each rebuild within two times its primitive; the page within two times a new list's rebuild
// beyond that rebuild.
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"
#include "ui/new/receive/coin_control_page.h"

#include "bitcoin_proxy_base.h"
#include "engine_boxes.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCoins = 10000;
constexpr int kRecords = 50000;
constexpr int kAddresses = 10000;

class BenchBitcoin : public qv::test::UnusedBitcoinProxy {
public:
    std::vector<std::shared_ptr<qv::Unspent>> coins;
    QList<qv::ElectrumSubAddress> addresses;
    std::vector<std::shared_ptr<qv::Unspent>> getUnspents(qv::WalletBase&, qv::UnspentCoinType) override {
        return coins;
    }
    QCoro::Task<void> updateUnspents(qv::WalletBase&) override { co_return; }
    QList<qv::ElectrumSubAddress> getSubAddresses(qv::WalletBase&) override { return addresses; }
    bool hasSelectedSilentPayments(qv::WalletBase&) override { return false; }
    bool hasSelectedLightning(qv::WalletBase&) override { return false; }
    QString getPayjoinEndpoint(qv::WalletBase&) override { return {}; }
};

BenchBitcoin* proxy() {
    return static_cast<BenchBitcoin*>(qv::bitcoin());
}

struct Setup {
    Setup() {
        qv::bitcoinGlobal().registerFactory([] { return std::make_unique<BenchBitcoin>(); });
        boxes = qv::test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        box = boxes->openBox("Unspent");
        settings = std::shared_ptr<qv::SettingsStore>(harness.load());
        appStore =
            std::make_shared<qv::AppStore>(std::make_shared<qv::AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<qv::FiatConversionStore>();
        wallet = std::make_shared<qv::test::StubWallet>(
            qv::test::walletInfoFor(QStringLiteral("bench"), qv::WalletType::bitcoin), nullptr,
            qv::WalletType::bitcoin, std::nullopt);
        appStore->wallet.set(wallet);
        const QString id = wallet->walletInfo()->id;
        std::vector<qvbox::Value> records;
        for (int i = 0; i < kRecords; ++i) {
            const QString hash = QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'));
            const QString address = QStringLiteral("bc1qbench%1").arg(i);
            // Four of five records belong to other wallets; the coins are the first 10,000 of ours.
            const bool ours = i % 5 == 0;
            records.push_back(qvbox::Value::object(
                qv::UnspentCoinsInfo(ours ? id : QStringLiteral("bitcoin_other%1").arg(i % 7), hash,
                                     i % 3 == 0, true, QString(), address, 1000 + i, i % 4, false)));
            if (ours && int(proxy()->coins.size()) < kCoins)
                proxy()->coins.push_back(std::make_shared<qv::Unspent>(address, hash, 1000 + i, i % 4));
        }
        box->addAll(records);
        for (int i = 0; i < kAddresses; ++i) {
            qv::ElectrumSubAddress a;
            a.id = i;
            a.address = QStringLiteral("bc1qreceive%1").arg(i);
            a.txCount = i % 3;
            a.balance = i;
            a.derivationPath = QStringLiteral("m/84'/0'/0'/0/%1").arg(i);
            proxy()->addresses.append(a);
            if (i % 10 == 0)
                wallet->walletAddresses().hiddenAddresses.add(a.address);
        }
        addressList = std::make_shared<qv::WalletAddressListViewModel>(appStore, fiat);
    }
    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> box;
    qv::test::SettingsHarness harness;
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qv::AppStore> appStore;
    std::shared_ptr<qv::FiatConversionStore> fiat;
    std::shared_ptr<qv::test::StubWallet> wallet;
    std::shared_ptr<qv::WalletAddressListViewModel> addressList;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_ReadUnspentRecords(benchmark::State& state) {
    auto& box = *setup().box;
    for (auto _ : state) {
        std::size_t found = 0;
        for (const qvbox::Key& key : box.keys()) {
            const auto value = box.get(key);
            if (value && value->as<qv::UnspentCoinsInfo>())
                ++found;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReadUnspentRecords)->Unit(benchmark::kMillisecond);

void BM_NewCoinList(benchmark::State& state) {
    auto& s = setup();
    std::size_t listed = 0;
    for (auto _ : state) {
        qv::UnspentCoinsListViewModel list(s.appStore, s.fiat, s.box);
        qv::test::runTask(list.initialSetup());
        listed = list.items.size();
    }
    if (listed != std::size_t(kCoins))
        state.SkipWithError("not every coin was listed");
}
BENCHMARK(BM_NewCoinList)->Unit(benchmark::kMillisecond);

void BM_RefreshOpenCoinList(benchmark::State& state) {
    auto& s = setup();
    qv::UnspentCoinsListViewModel list(s.appStore, s.fiat, s.box);
    qv::test::runTask(list.initialSetup());
    for (auto _ : state)
        qv::test::runTask(list.initialSetup());
    if (list.items.size() != std::size_t(kCoins))
        state.SkipWithError("not every coin was listed");
}
BENCHMARK(BM_RefreshOpenCoinList)->Unit(benchmark::kMillisecond);

void BM_CopyAddressRecords(benchmark::State& state) {
    auto& s = setup();
    // Each record copied into a new list, as an engine hands its rows out.
    for (auto _ : state) {
        QList<qv::ElectrumSubAddress> copy;
        copy.reserve(kAddresses);
        for (const qv::ElectrumSubAddress& a : proxy()->getSubAddresses(*s.wallet))
            copy.append(a);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyAddressRecords)->Unit(benchmark::kMillisecond);

void BM_AddressListWithHideMarking(benchmark::State& state) {
    auto& s = setup();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = s.addressList->forceRecomputeItems().size();
    if (rows != std::size_t(kAddresses) + s.addressList->headerRows().size())
        state.SkipWithError("rows are missing");
}
BENCHMARK(BM_AddressListWithHideMarking)->Unit(benchmark::kMillisecond);

void BM_CoinControlPageWithItsList(benchmark::State& state) {
    auto& s = setup();
    // A new page over a new list: its own rebuild of the list, then both sections laid out and the
    // rows in view painted.
    for (auto _ : state) {
        auto list = std::make_shared<qv::UnspentCoinsListViewModel>(s.appStore, s.fiat, s.box);
        QWidget window;
        window.resize(420, 860);
        auto* page = new qv::newui::NewCoinControlPage(list, true, &window);
        page->resize(window.size());
        window.show();
        QWidget* content = page->findChild<QWidget*>(QStringLiteral("coin_control_scroll"));
        while (!content->isVisible())
            QApplication::processEvents();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
        if (list->items.size() != std::size_t(kCoins))
            state.SkipWithError("not every coin was listed");
    }
}
BENCHMARK(BM_CoinControlPageWithItsList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
