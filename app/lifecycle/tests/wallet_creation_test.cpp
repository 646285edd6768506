#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_new_vm.h"
#include "settings/preferences_key.h"

#include "core/qova_exception.h"
#include "core/wallet_directories.h"

#include "lifecycle_test_support.h"
#include "wait_until.h"

namespace qv {
namespace {

using test::runTask;

class WalletCreationTest : public test::LifecycleTest {
protected:
    std::shared_ptr<WalletNewVM> newVm(WalletType type, std::optional<QString> mnemonic = std::nullopt) {
        return std::make_shared<WalletNewVM>(NewWalletArguments{type, mnemonic, mnemonic.has_value()},
                                             appStore, creationService(type), seedSettings());
    }
    void createNamed(WalletNewVM& vm, const QString& name, std::any options = {}) {
        reactive::runInAction([&] { vm.name.set(name); });
        runTask(vm.create(std::move(options)));
    }
    std::shared_ptr<test::DoubleCredentials> lastCredentials() const {
        return engine->received().empty()
                   ? nullptr
                   : std::dynamic_pointer_cast<test::DoubleCredentials>(engine->received().back());
    }
};

TEST_F(WalletCreationTest, NewBitcoinWalletIsStoredOpenedAndCurrent) {
    std::optional<QString> passwordAtCall;
    engine->script.onCall = [&](const WalletCredentials& c) { passwordAtCall = storedPassword(c.name); };
    const auto vm = newVm(WalletType::bitcoin);
    createNamed(*vm, QStringLiteral("Main"));

    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletInfo> record = WalletInfo::get(QStringLiteral("Main"), WalletType::bitcoin);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, QStringLiteral("bitcoin_Main"));
    EXPECT_GT(record->walletInfoDerivationInfoId, 0) << "the derivation is saved before the record";
    const std::shared_ptr<DerivationInfo> derivation = record->getDerivationInfo();
    EXPECT_EQ(derivation->derivationType, DerivationType::bip39);
    EXPECT_EQ(derivation->derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_EQ(record->showIntroQovaPayCard, true);
    EXPECT_FALSE(record->isNonSeedWallet);
    EXPECT_TRUE(record->showSeedBackupReminder);
    EXPECT_EQ(record->isMultiAccountsEnabled, false);

    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(record->hashedWalletIdentifier, hashedWalletIdentifierOf(wallet->seed()));
    EXPECT_EQ(record->address, test::doubleAddressFor(wallet->seed()));
    EXPECT_EQ(authentication->state.get(), AuthenticationState::allowedCreate);
    EXPECT_EQ(preferences->getString(PreferencesKey::currentWalletName), QStringLiteral("Main"));

    // The generated password was in the key store when the engine was called.
    ASSERT_TRUE(passwordAtCall.has_value());
    EXPECT_EQ(passwordAtCall->size(), 696);
    EXPECT_EQ(lastCredentials()->password, passwordAtCall);
    EXPECT_EQ(lastCredentials()->seedPhraseLength, 12);

    const auto second = newVm(WalletType::bitcoin);
    createNamed(*second, QStringLiteral("Second"));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("Second"), WalletType::bitcoin)->showIntroQovaPayCard, false);
}

TEST_F(WalletCreationTest, NamesAreUniqueAcrossTypesIgnoringCase) {
    createNamed(*newVm(WalletType::dogecoin), QStringLiteral("Main"));
    const auto vm = newVm(WalletType::bitcoin);
    createNamed(*vm, QStringLiteral("main"));
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(QStringLiteral("Wallet with name main already exists!")));
    EXPECT_EQ(engine->received().size(), 1u) << "nothing reaches the engine";
    EXPECT_TRUE(creationService(WalletType::bitcoin)->exists(QStringLiteral("MAIN")));
    EXPECT_TRUE(creationService(WalletType::bitcoin)->typeExists(WalletType::dogecoin));
    EXPECT_FALSE(creationService(WalletType::bitcoin)->typeExists(WalletType::bitcoin));
}

TEST_F(WalletCreationTest, AnEmptyNameGetsAGeneratedOne) {
    const auto vm = newVm(WalletType::dogecoin);
    runTask(vm->create());
    ASSERT_EQ(vm->state.get(), ExecutionState::success());
    const QString name = vm->name.get();
    EXPECT_EQ(name.split(QLatin1Char(' ')).size(), 2);
    EXPECT_NE(WalletInfo::get(name, WalletType::dogecoin), nullptr);
}

// While a create runs every further call is dropped, not only the second.
TEST_F(WalletCreationTest, CallsWhileACreateRunsDoNothing) {
    const auto vm = newVm(WalletType::dogecoin);
    reactive::runInAction([&] { vm->name.set(QStringLiteral("Once")); });
    auto first = vm->create();
    ASSERT_TRUE(vm->isCreating()) << "the first create waits for its file";
    runTask(vm->create());
    EXPECT_TRUE(vm->isCreating());
    runTask(vm->create());
    runTask(std::move(first));
    EXPECT_FALSE(vm->isCreating());
    EXPECT_EQ(engine->received().size(), 1u);
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
}

TEST_F(WalletCreationTest, ThePassphraseIsUsedOnceAlsoWhenTheCreateFails) {
    const auto vm = newVm(WalletType::bitcoinCash);
    seedStore.passphrase.set(QStringLiteral("extra words"));
    engine->script.failCreateAfterWriting = true;
    createNamed(*vm, QStringLiteral("Failing"));
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_EQ(vm->state.get().text, QStringLiteral("The engine failed after writing the wallet's files"));
    EXPECT_EQ(lastCredentials()->passphrase, QStringLiteral("extra words"));
    EXPECT_EQ(seedStore.passphrase.get(), std::nullopt);
    // What was written stays: the derivation record and the password.
    EXPECT_TRUE(storedPassword(QStringLiteral("Failing")).has_value());
    EXPECT_FALSE(vm->isCreating());
}

// With the Electrum seed type a wallet of its own gets the Electrum row; one that joins a group gets
// the BIP-39 default, since the group's phrase is a BIP-39 phrase.
TEST_F(WalletCreationTest, AGroupPhraseAlwaysGetsTheBip39Derivation) {
    settings->bitcoinSeedType.set(&BitcoinSeedType::electrum());
    const auto own = newVm(WalletType::bitcoin);
    createNamed(*own, QStringLiteral("Own"));
    EXPECT_EQ(
        WalletInfo::get(QStringLiteral("Own"), WalletType::bitcoin)->getDerivationInfo()->derivationPath,
        QStringLiteral("m/0'"));

    const QString phrase = test::newDoublePhrase();
    const auto child = newVm(WalletType::bitcoin, phrase);
    createNamed(*child, QStringLiteral("Child"));
    ASSERT_EQ(child->state.get(), ExecutionState::success()) << child->state.get().text.toStdString();
    const std::shared_ptr<WalletInfo> record = WalletInfo::get(QStringLiteral("Child"), WalletType::bitcoin);
    EXPECT_EQ(record->getDerivationInfo()->derivationType, DerivationType::bip39);
    EXPECT_EQ(record->getDerivationInfo()->derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_FALSE(record->showSeedBackupReminder);
    EXPECT_EQ(record->hashedWalletIdentifier, hashedWalletIdentifierOf(phrase));
    EXPECT_EQ(lastCredentials()->mnemonic, phrase);
}

TEST_F(WalletCreationTest, MoneroTakesItsSeedOptionsAndIsMarkedRenewed) {
    const auto vm = newVm(WalletType::monero);
    EXPECT_TRUE(vm->hasSeedType());
    EXPECT_TRUE(vm->showLanguageSelector());
    createNamed(*vm, QStringLiteral("Xmr"), NewWalletSeedOptions{QStringLiteral("German"), 1});
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    EXPECT_EQ(lastCredentials()->seedType, 1);
    EXPECT_EQ(lastCredentials()->language, QStringLiteral("German"));
    EXPECT_FALSE(lastCredentials()->seedPhraseLength.has_value());
    EXPECT_EQ(preferences->getBool(QStringLiteral("monero_wallet_update_v1_Xmr")), true);

    const auto child = newVm(WalletType::monero, test::newDoublePhrase());
    EXPECT_FALSE(child->hasSeedType());
    EXPECT_FALSE(child->showLanguageSelector());
    EXPECT_TRUE(child->hasLanguageSelector());
    createNamed(*child, QStringLiteral("XmrChild"), NewWalletSeedOptions{QStringLiteral("English"), 1});
    EXPECT_EQ(lastCredentials()->seedType, 3);

    const auto without = newVm(WalletType::monero);
    createNamed(*without, QStringLiteral("NoOptions"));
    EXPECT_EQ(without->state.get().kind, ExecutionState::Kind::failure);
}

TEST_F(WalletCreationTest, ATypeWithoutProxyFailsWithUnexpectedType) {
    const auto vm = newVm(WalletType::tron);
    createNamed(*vm, QStringLiteral("Trx"));
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral("Unexpected type: WalletType.tron")));
    const auto none =
        std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::haven, {}, false}, appStore,
                                      creationService(WalletType::bitcoin), seedSettings());
    createNamed(*none, QStringLiteral("Hv"));
    EXPECT_EQ(none->state.get(),
              ExecutionState::failure(QStringLiteral("Unexpected type: WalletType.haven")));
}

// An engine that cannot make its service yet leaves the screen usable; the creation fails with its reason.
TEST_F(WalletCreationTest, AServiceTheEngineCannotMakeFailsTheCreateWithItsReason) {
    auto service = std::make_shared<WalletCreationService>(
        WalletType::bitcoin, preferences, settings, keys, [](WalletType) -> std::unique_ptr<WalletService> {
            throw UnimplementedError(QStringLiteral("the Bitcoin wallet service is not in this build yet"));
        });
    const auto vm = std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::bitcoin, {}, false},
                                                  appStore, service, seedSettings());
    createNamed(*vm, QStringLiteral("Early"));
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(QStringLiteral("the Bitcoin wallet service is not in this build yet")));
    EXPECT_TRUE(storedPassword(QStringLiteral("Early")).has_value());
}

TEST_F(WalletCreationTest, ServiceKeepsAGivenPasswordExceptForDevices) {
    auto service = creationService(WalletType::ethereum);
    auto given = std::make_shared<test::DoubleCredentials>();
    given->name = QStringLiteral("Eth");
    given->password = QStringLiteral("given password");
    runTask(service->create(given, false));
    EXPECT_EQ(storedPassword(QStringLiteral("Eth")), QStringLiteral("given password"));
    EXPECT_EQ(given->seedPhraseLength, 12);

    settings->seedPhraseLength.set(SeedPhraseLength::twentyFourWords);
    auto longer = std::make_shared<test::DoubleCredentials>();
    longer->name = QStringLiteral("Eth24");
    runTask(service->create(longer, false));
    EXPECT_EQ(longer->seedPhraseLength, 24);

    auto device = std::make_shared<test::DoubleCredentials>();
    device->name = QStringLiteral("Device");
    device->password = QStringLiteral("given password");
    runTask(service->restoreFromHardwareWallet(device));
    ASSERT_TRUE(storedPassword(QStringLiteral("Device")).has_value());
    EXPECT_NE(storedPassword(QStringLiteral("Device")), QStringLiteral("given password"));
    EXPECT_EQ(storedPassword(QStringLiteral("Device"))->size(), 696);
}

TEST_F(WalletCreationTest, OfferedTypesFollowTheProxiesInScreenOrder) {
    // Tron's proxy is out of this binary's build.
    EXPECT_EQ(
        availableWalletTypes(),
        (QList<WalletType>{WalletType::bsc, WalletType::monero, WalletType::bitcoin, WalletType::ethereum,
                           WalletType::robinhood, WalletType::solana, WalletType::zcash, WalletType::dogecoin,
                           WalletType::bitcoinCash, WalletType::litecoin}));
    EXPECT_FALSE(isSingleCoin());
    EXPECT_FALSE(isMoneroOnly());
}

TEST(WalletNameValidator, AcceptsShortLatinNamesOnly) {
    const WalletNameValidator validator;
    struct Case {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("Main"), true},         {QStringLiteral("my wallet_2-b"), true},
        {QString(33, QLatin1Char('a')), true},  {QString(), false},
        {QString(34, QLatin1Char('a')), false}, {QStringLiteral("Hi!"), false},
        {QStringLiteral("a.b"), false},         {QStringLiteral("caf\u00e9"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validator.isValid(c.name), c.valid) << c.name.toStdString();
    EXPECT_EQ(
        validator(QStringLiteral("Hi!")),
        QStringLiteral("Wallet name can only contain letters, numbers, _ - symbols \nand must be between 1 "
                       "and 33 characters long"));
}

} // namespace
} // namespace qv
