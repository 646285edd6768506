// A Monero restore from a Ledger through the hardware restore view model, over the real Monero proxy,
// service and library (built without device support) and the fake Ledger behind the real Ledger view
// model: it ends in the creation's failure state with the library's error and leaves no wallet behind.

#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include <ble/fake_ble_central.h>
#include <installation_test.h>
#include <ledger/fake_ledger.h>
#include <qstring_printer.h>
#include <qvreactive/scheduler.h>
#include <run_task.h>

#include <gtest/gtest.h>

#include <QFileInfo>

namespace qv {
namespace {

using test::runTask;

class LedgerMoneroRestoreTest : public test::InstallationTest {
protected:
    void SetUp() override {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
        ASSERT_NO_FATAL_FAILURE(test::InstallationTest::SetUp());
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    }
    void TearDown() override {
        if (monero())
            monero()->disableLedgerExchange();
        test::InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [](WalletType type) { return createWalletServiceFor(type, WalletServiceInputs{}); };
    }
};

TEST_F(LedgerMoneroRestoreTest, ALedgerMoneroRestoreEndsInTheLibrarysError) {
    reactive::ManualScheduler clock;
    auto backend = std::make_shared<test::FakeLedgerBackend>();
    const auto device = backend->addDevice({"usb-1", "Nano X", LedgerConnectionType::usb});
    LedgerViewModel::Options options;
    options.transport = backend;
    options.central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    options.monero = monero();
    const auto ledger = std::make_shared<LedgerViewModel>(std::move(options));
    ASSERT_TRUE(runTask(ledger->connectDevice(std::make_shared<LedgerHardwareWalletDevice>(device->record()),
                                              WalletType::monero)));

    const QString name = QStringLiteral("Ledger XMR");
    const auto vm = std::make_shared<WalletHardwareRestoreViewModel>(
        WalletType::monero, ledger, appStore, creationService(WalletType::monero), seedSettings());
    reactive::runInAction([&] { vm->name.set(name); });
    runTask(vm->create(HardwareRestoreOptions{{QStringLiteral("height"), 100}}));

    const ExecutionState state = vm->state.get();
    EXPECT_EQ(state.kind, ExecutionState::Kind::failure);
    // The library of this build has no device support and says so.
    EXPECT_TRUE(state.text.contains(QStringLiteral("Ledger devices are not supported in this build")))
        << state.text.toStdString();
    EXPECT_EQ(appStore->wallet.get(), nullptr);
    EXPECT_EQ(WalletInfo::get(name, WalletType::monero), nullptr);
    EXPECT_FALSE(QFileInfo::exists(pathForWallet(name, WalletType::monero) + QStringLiteral(".keys")));
}

} // namespace
} // namespace qv
