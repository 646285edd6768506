// The history's CSV content for 10,000 transactions with 10,000 stored descriptions against the same
// content built with no note lookup, same run: the export reads the descriptions box once into a map by
// id, so the notes should cost well under the lines themselves (within two times the plain build).
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/transaction_description.h"
#include "dashboard/csv_export_service.h"
#include "dashboard/transaction_list_item.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kTransactions = 10'000;

struct History {
    History() {
        settings = std::shared_ptr<qv::SettingsStore>(harness.load());
        appStore =
            std::make_shared<qv::AppStore>(std::make_shared<qv::AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<qv::FiatConversionStore>();
        wallet = std::make_shared<qv::test::StubWallet>(
            qv::test::walletInfoFor(QStringLiteral("bench"), qv::WalletType::bitcoin), nullptr,
            qv::WalletType::bitcoin, std::nullopt);
        qv::reactive::runInAction([&] { appStore->wallet.set(wallet); });
        balances = std::make_shared<qv::BalanceViewModel>(appStore, fiat, settings);
        boxes = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<const qv::TransactionDescriptionAdapter>());
        descriptions = boxes->openBox(qv::TransactionDescription::boxName, qvcommon::SecureBytes(32, 1));
        std::vector<qvbox::Value> records;
        for (int i = 0; i < kTransactions; ++i) {
            auto tx = std::make_shared<qv::TransactionInfo>();
            const QString hash = QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'));
            tx->setId(hash);
            tx->setAmount(qv::Money(qv::BigInt(1000 + i), wallet->currency()));
            tx->setFee(qv::Money(qv::BigInt(141), wallet->currency()));
            tx->setDirection(i % 2 ? qv::TransactionDirection::incoming : qv::TransactionDirection::outgoing);
            tx->setIsPending(false);
            tx->setConfirmations(6);
            tx->setDate(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + i * 60'000LL));
            tx->setTo(QStringLiteral("bc1qdestination%1").arg(i));
            items.push_back(std::make_shared<qv::TransactionListItem>(
                tx, balances, appStore, qv::TransactionListItem::keyFor(qv::WalletType::bitcoin, hash)));
            qv::TransactionDescription d;
            d.id = hash + QLatin1Char('_');
            d.transactionNote = QStringLiteral("note, %1").arg(i);
            descriptions->add(qvbox::Value::object(d));
        }
    }
    QTemporaryDir dir;
    qv::test::SettingsHarness harness;
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qv::AppStore> appStore;
    std::shared_ptr<qv::FiatConversionStore> fiat;
    std::shared_ptr<qv::test::StubWallet> wallet;
    std::shared_ptr<qv::BalanceViewModel> balances;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> descriptions;
    std::vector<qv::ActionListItemPtr> items;
};

History& history() {
    static History instance;
    return instance;
}

// Arg 1: with the descriptions box; 0: no note lookup.
void BM_CsvContent(benchmark::State& state) {
    History& h = history();
    const qv::CsvExportService service(state.range(0) ? h.descriptions : nullptr);
    qsizetype size = 0;
    for (auto _ : state) {
        const QString content = service.buildCsvContent(h.items);
        size = content.size();
        benchmark::DoNotOptimize(content.constData());
    }
    state.counters["chars"] = double(size);
    if (state.range(0) && !service.buildCsvContent({h.items.front()}).contains(QLatin1String("\"note, 0\"")))
        state.SkipWithError("the note was not found");
}
BENCHMARK(BM_CsvContent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
