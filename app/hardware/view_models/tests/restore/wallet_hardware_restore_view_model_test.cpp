// The hardware restore view model over the fake Ledger's Bitcoin app (through the real Bitcoin proxy's
// Ledger service and the real Ledger view model), scripted Trezor and BitBox view models, the Trezor
// view model itself for its session, the real Bitcoin and EVM proxies and the Monero proxy double: the
// pages of accounts, the error texts, the credentials per wallet type and which restore binds the
// Trezor session. Wallets are made by the wallet engine double.

#include "hardware/view_models/hardware_view_models_module.h"
#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "core/qova_exception.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "wallets/bitcoin/engine/electrum_wallet_credentials.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include <ble/fake_ble_central.h>
#include <installation_test.h>
#include <ledger/bitcoin/fake_bitcoin_app.h>
#include <ledger/fake_ledger.h>
#include <proxy_doubles.h>
#include <qstring_printer.h>
#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvreactive/scheduler.h>
#include <run_task.h>
#include <securestore/memory_secure_store.h>
#include <stub_wallet.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qv {
namespace {

using test::runTask;

// The real Bitcoin and EVM proxies, the Monero one a double; before anything reads the globals.
const bool kProxies = (registerBitcoinFamilyProxies(), registerEvmProxy(),
                       test::registerProxyDoubles({WalletType::monero}), true);

const QString kLedgerConnectionError = QStringLiteral("Failed to connect to your Ledger. Please try again.");

// The device's keys: the first test vector seed of BIP-32.
qvcommon::bip32::ExtendedKey deviceRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::fromHex("000102030405060708090a0b0c0d0e0f"));
}

// Our own derivation of an account's first receive address, apart from any service.
std::string firstAddressOf(const std::string& accountPath) {
    const auto key = deviceRoot().derivePath(accountPath).derive(0).derive(0);
    return qvcommon::segwitAddressEncode("bc", 0, qvcommon::hash160(key.publicKey()));
}

// A device service that answers pages of made-up accounts or fails with a text, recording each index.
class ScriptedService final : public HardwareWalletService {
public:
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index) override {
        asked.push_back(index);
        if (failure)
            throw std::runtime_error(*failure);
        std::vector<HardwareAccountData> page;
        for (int i = index; i < index + 5; ++i)
            page.push_back({"addr" + std::to_string(i), i, "m/44'/60'/" + std::to_string(i) + "'/0/0", {}});
        co_return page;
    }
    std::optional<std::string> failure;
    std::vector<int> asked;
};

// A Trezor or BitBox view model as the restore sees it: its kind and one service for every coin. The
// error texts are the base's, as the real two keep them.
class ScriptedDevice final : public HardwareWalletViewModel {
public:
    explicit ScriptedDevice(HardwareWalletType kind) : kind(kind) {}
    HardwareWalletType hardwareWalletType() const override { return kind; }
    std::shared_ptr<HardwareWalletService> getHardwareWalletService(WalletType) override { return service; }
    bool isConnected(WalletType) const override { return true; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }

    HardwareWalletType kind;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
};

class WalletHardwareRestoreTest : public test::InstallationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kProxies);
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        test::proxyEngine() = engine;
        device->installApp("Bitcoin", bitcoinApp);
        device->openApp("Bitcoin");
        LedgerViewModel::Options options;
        options.transport = backend;
        options.central = central;
        options.bitcoin = bitcoin();
        options.monero = monero();
        ledger = std::make_shared<LedgerViewModel>(std::move(options));
        ASSERT_TRUE(runTask(ledger->connectDevice(
            std::make_shared<LedgerHardwareWalletDevice>(device->record()), WalletType::bitcoin)));
    }

    WalletServiceFactory services() override {
        return [engine = engine](WalletType type) { return engine->service(type); };
    }

    std::shared_ptr<WalletHardwareRestoreViewModel>
    restore(WalletType type, std::shared_ptr<HardwareWalletViewModel> hardware) {
        return std::make_shared<WalletHardwareRestoreViewModel>(type, std::move(hardware), appStore,
                                                                creationService(type), seedSettings());
    }

    // As the account page asks: busy first, then the page.
    static void loadPage(WalletHardwareRestoreViewModel& vm) {
        reactive::runInAction([&] { vm.isLoadingMoreAccounts.set(true); });
        runTask(vm.getNextAvailableAccounts());
    }

    std::shared_ptr<TrezorConnectViewModel> trezorViewModel() {
        TrezorConnectViewModel::Options options;
        options.secureStorage = std::make_shared<qvsecure::MemorySecureStore>();
        options.central = central;
        options.scheduler = &clock;
        const QString where = trezorDir.path();
        options.appDir = [where] { return QDir(where); };
        options.bitcoin = bitcoin();
        return std::make_shared<TrezorConnectViewModel>(std::move(options));
    }

    reactive::ManualScheduler clock;
    std::shared_ptr<test::WalletEngineDouble> engine = std::make_shared<test::WalletEngineDouble>();
    std::shared_ptr<test::FakeLedgerBackend> backend = std::make_shared<test::FakeLedgerBackend>();
    std::shared_ptr<test::FakeLedgerDevice> device =
        backend->addDevice({"usb-1", "Nano S Plus", LedgerConnectionType::usb});
    std::shared_ptr<test::FakeBitcoinApp> bitcoinApp = std::make_shared<test::FakeBitcoinApp>(deviceRoot());
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    std::shared_ptr<LedgerViewModel> ledger;
    QTemporaryDir trezorDir;
};

TEST_F(WalletHardwareRestoreTest, LedgerBitcoinAccountsComeFiveAtATimeAsOurOwnDerivationGivesThem) {
    const auto vm = restore(WalletType::bitcoin, ledger);
    for (int first : {0, 5}) {
        SCOPED_TRACE(first);
        loadPage(*vm);
        EXPECT_FALSE(vm->isLoadingMoreAccounts.get());
        EXPECT_EQ(vm->error.get(), std::nullopt);
        ASSERT_EQ(vm->availableAccounts.size(), std::size_t(first + 5));
        for (int i = first; i < first + 5; ++i) {
            const HardwareAccountData& account = vm->availableAccounts.at(std::size_t(i));
            const std::string path = "m/84'/0'/" + std::to_string(i) + "'";
            EXPECT_EQ(account.accountIndex, i);
            EXPECT_EQ(account.derivationPath, path);
            EXPECT_EQ(account.address, firstAddressOf(path));
            EXPECT_EQ(account.xpub,
                      deviceRoot().derivePath(path).neutered().toXpub(qvcommon::bip32::kXpubVersion));
        }
    }
    EXPECT_EQ(vm->nextAccountIndex(), 10);
}

TEST_F(WalletHardwareRestoreTest, AFailedPageKeepsItsPlaceAndShowsTheDevicesMessage) {
    struct Row {
        const char* name;
        std::optional<HardwareWalletType> scripted; // unset: the Ledger over its fake device
        std::uint16_t statusWord;                   // the Ledger's answer to the failing page
        QString shown;
    };
    const Row rows[] = {
        {"refused on the Ledger", std::nullopt, 0x6985, QStringLiteral("Transaction rejected on device")},
        {"locked Ledger", std::nullopt, 0x5515, QStringLiteral("The Ledger is locked")},
        {"unknown Ledger status", std::nullopt, 0x6f00, kLedgerConnectionError},
        {"Trezor", HardwareWalletType::trezor, 0, kLedgerConnectionError},
        {"BitBox", HardwareWalletType::bitbox, 0, kLedgerConnectionError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<ScriptedDevice> scripted;
        if (row.scripted)
            scripted = std::make_shared<ScriptedDevice>(*row.scripted);
        const auto vm =
            row.scripted ? restore(WalletType::ethereum, scripted) : restore(WalletType::bitcoin, ledger);
        loadPage(*vm);
        ASSERT_EQ(vm->nextAccountIndex(), 5);

        if (scripted)
            scripted->service->failure = "Failure_ActionCancelled 6985";
        else
            device->script(test::FakeLedgerFault::status(row.statusWord));
        loadPage(*vm);
        EXPECT_EQ(vm->error.get(), row.shown);
        EXPECT_EQ(vm->nextAccountIndex(), 5);
        EXPECT_EQ(vm->availableAccounts.size(), 5u);
        EXPECT_FALSE(vm->isLoadingMoreAccounts.get());

        // The next request asks for the same accounts again.
        if (scripted)
            scripted->service->failure.reset();
        loadPage(*vm);
        ASSERT_EQ(vm->availableAccounts.size(), 10u);
        EXPECT_EQ(vm->availableAccounts.at(5).accountIndex, 5);
        EXPECT_EQ(vm->availableAccounts.at(9).accountIndex, 9);
        EXPECT_EQ(vm->nextAccountIndex(), 10);
        if (scripted) {
            EXPECT_EQ(scripted->service->asked, (std::vector<int>{0, 5, 5}));
        }
    }
}

TEST_F(WalletHardwareRestoreTest, AProgrammingErrorIsNotTakenForADeviceFailure) {
    // The Ledger offers nothing for Solana: that is a fault of the caller, not of the device.
    const auto vm = restore(WalletType::solana, ledger);
    EXPECT_THROW(runTask(vm->getNextAvailableAccounts()), std::logic_error);
    EXPECT_EQ(vm->error.get(), std::nullopt);
    EXPECT_EQ(vm->nextAccountIndex(), 0);
}

TEST_F(WalletHardwareRestoreTest, CredentialsPerWalletTypeCarryTheDeviceKind) {
    const HardwareAccountData chosen{"bc1qchosen", 3, "m/84'/0'/3'", "xpub-of-3"};
    struct Row {
        const char* name;
        WalletType type;
        std::optional<HardwareWalletType> scripted; // unset: the Ledger
        HardwareRestoreOptions options;
        bool selectAccount;
        std::optional<QString> failure; // the creation's failure text; unset: it succeeds
    };
    const Row rows[] = {
        {"Monero at a height",
         WalletType::monero,
         std::nullopt,
         {{QStringLiteral("height"), 100}},
         false,
         {}},
        {"Monero from the start", WalletType::monero, std::nullopt, {}, false, {}},
        {"Monero on a Trezor with a passphrase",
         WalletType::monero,
         HardwareWalletType::trezor,
         {{QStringLiteral("height"), 7}, {QStringLiteral("passphrase"), QStringLiteral("on the side")}},
         false,
         {}},
        {"Monero height that is no integer",
         WalletType::monero,
         std::nullopt,
         {{QStringLiteral("height"), QStringLiteral("100")}},
         false,
         {}},
        {"Bitcoin account", WalletType::bitcoin, std::nullopt, {}, true, {}},
        {"Litecoin account on a BitBox", WalletType::litecoin, HardwareWalletType::bitbox, {}, true, {}},
        {"Polygon account on a BitBox", WalletType::polygon, HardwareWalletType::bitbox, {}, true, {}},
        {"Bitcoin without an account",
         WalletType::bitcoin,
         std::nullopt,
         {},
         false,
         QStringLiteral("Choose one of the device's accounts first")},
        {"Ethereum without an account",
         WalletType::ethereum,
         HardwareWalletType::bitbox,
         {},
         false,
         QStringLiteral("Choose one of the device's accounts first")},
        {"Solana",
         WalletType::solana,
         HardwareWalletType::trezor,
         {},
         true,
         QStringLiteral("Unexpected type: WalletType.solana")},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<HardwareWalletViewModel> hardware = ledger;
        if (row.scripted)
            hardware = std::make_shared<ScriptedDevice>(*row.scripted);
        const auto vm = restore(row.type, hardware);
        reactive::runInAction([&] {
            vm->name.set(QStringLiteral("Device %1").arg(made));
            if (row.selectAccount)
                vm->selectedAccount.set(chosen);
        });
        const std::size_t before = engine->received().size();
        runTask(vm->create(row.options));

        if (row.failure) {
            EXPECT_EQ(vm->state.get(), ExecutionState::failure(*row.failure));
            EXPECT_EQ(engine->received().size(), before) << "nothing reached the engine";
            continue;
        }
        ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        ++made;
        ASSERT_EQ(engine->received().size(), before + 1);
        const std::shared_ptr<WalletCredentials> credentials = engine->received().back();
        EXPECT_EQ(credentials->name, vm->name.get());
        EXPECT_EQ(credentials->hardwareWalletType, hardware->hardwareWalletType());
        EXPECT_EQ(appStore->wallet.get()->walletInfo()->hardwareWalletType, hardware->hardwareWalletType());
        if (row.type == WalletType::monero) {
            const auto monero = std::dynamic_pointer_cast<test::DoubleCredentials>(credentials);
            ASSERT_TRUE(monero);
            EXPECT_EQ(monero->builder, QStringLiteral("createMoneroRestoreWalletFromHardwareCredentials"));
            const auto height = row.options.value(QStringLiteral("height"));
            EXPECT_EQ(monero->height, std::any_cast<int>(&height) ? std::any_cast<int>(height) : 0);
            const auto passphrase = row.options.value(QStringLiteral("passphrase"));
            EXPECT_EQ(monero->passphrase, passphrase.has_value()
                                              ? std::optional<QString>(std::any_cast<QString>(passphrase))
                                              : std::nullopt);
            // The service the device view model hands out for Monero.
            ASSERT_TRUE(monero->hardwareWalletService);
            if (row.scripted) {
                EXPECT_EQ(monero->hardwareWalletService,
                          std::static_pointer_cast<ScriptedDevice>(hardware)->service);
            }
        } else if (row.type == WalletType::bitcoin || row.type == WalletType::litecoin) {
            const auto family = std::dynamic_pointer_cast<BitcoinRestoreWalletFromHardware>(credentials);
            ASSERT_TRUE(family);
            EXPECT_EQ(family->hwAccountData, chosen);
        } else {
            const auto evmCredentials =
                std::dynamic_pointer_cast<evmchain::EVMChainRestoreWalletFromHardware>(credentials);
            ASSERT_TRUE(evmCredentials);
            EXPECT_EQ(evmCredentials->hwAccountData, chosen);
        }
    }
}

TEST_F(WalletHardwareRestoreTest, OnlyATrezorOffersAPassphrase) {
    EXPECT_FALSE(restore(WalletType::monero, ledger)->passphraseAvailable.get());
    EXPECT_FALSE(restore(WalletType::bitcoin, std::make_shared<ScriptedDevice>(HardwareWalletType::bitbox))
                     ->passphraseAvailable.get());
    EXPECT_TRUE(restore(WalletType::monero, trezorViewModel())->passphraseAvailable.get());
}

TEST_F(WalletHardwareRestoreTest, ATrezorSessionIsBoundToARestoredBitcoinWalletOnly) {
    const auto trezor = trezorViewModel();
    const auto other =
        std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("Other"), WalletType::bitcoin),
                                           nullptr, WalletType::bitcoin, HardwareWalletType::trezor);
    const HardwareAccountData account{"ltc1qfirst", 0, "m/84'/2'/0'", "xpub-ltc"};

    const auto litecoin = restore(WalletType::litecoin, trezor);
    reactive::runInAction([&] {
        litecoin->name.set(QStringLiteral("Trezor LTC"));
        litecoin->selectedAccount.set(account);
    });
    runTask(litecoin->create());
    ASSERT_EQ(litecoin->state.get(), ExecutionState::success()) << litecoin->state.get().text.toStdString();
    EXPECT_TRUE(trezor->isSessionFor(*other)) << "a Litecoin restore binds no session";

    const auto bitcoinVm = restore(WalletType::bitcoin, trezor);
    reactive::runInAction([&] {
        bitcoinVm->name.set(QStringLiteral("Trezor BTC"));
        bitcoinVm->selectedAccount.set(HardwareAccountData{"bc1qfirst", 0, "m/84'/0'/0'", "xpub-btc"});
    });
    runTask(bitcoinVm->create());
    ASSERT_EQ(bitcoinVm->state.get(), ExecutionState::success()) << bitcoinVm->state.get().text.toStdString();
    EXPECT_TRUE(trezor->isSessionFor(*appStore->wallet.get()));
    EXPECT_FALSE(trezor->isSessionFor(*other));
}

TEST_F(WalletHardwareRestoreTest, TheRegistryMakesOnePerWalletTypeAndDeviceInRestoreMode) {
    ServiceRegistry registry;
    registry.registerSingleton<AppStore>(appStore);
    registry.registerFactoryParam<WalletCreationService, WalletType>(
        [this](std::optional<WalletType> type) { return creationService(type.value_or(WalletType::none)); });
    registry.registerFactory<SeedSettingsViewModel>([this] { return seedSettings(); });
    registerHardwareRestoreViewModel(registry);

    const std::shared_ptr<HardwareWalletViewModel> device = ledger;
    const auto first = registry.get<WalletHardwareRestoreViewModel>(WalletType::litecoin, device);
    const auto second = registry.get<WalletHardwareRestoreViewModel>(WalletType::litecoin, device);
    ASSERT_TRUE(first);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->type(), WalletType::litecoin);
    EXPECT_TRUE(first->isRecovery());
    EXPECT_EQ(&first->hardwareWalletViewModel(), ledger.get());
    EXPECT_EQ(first->name.name(), "WalletHardwareRestoreViewModelBase.name");
    EXPECT_THROW(registry.get<WalletHardwareRestoreViewModel>(WalletType::litecoin), ArgumentException)
        << "a restore needs its device";
}

} // namespace
} // namespace qv
