#include "lifecycle/seed_validator.h"
#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_new_vm.h"
#include "lifecycle/wallet_restore_view_model.h"

#include "core/derivation_info.h"
#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"

#include "lifecycle_test_support.h"

namespace qv {
namespace {

using test::runTask;

class WalletRestoreTest : public test::LifecycleTest {
protected:
    static RestoredWallet restoredIn(WalletRestoreMode mode) {
        RestoredWallet restored;
        restored.restoreMode = mode;
        return restored;
    }
    std::shared_ptr<WalletRestoreViewModel> restoreVm(WalletType type,
                                                      std::optional<RestoredWallet> restored = std::nullopt) {
        return std::make_shared<WalletRestoreViewModel>(type, std::move(restored), std::nullopt, appStore,
                                                        creationService(type), seedSettings());
    }
    std::shared_ptr<test::DoubleCredentials> lastCredentials() const {
        return std::dynamic_pointer_cast<test::DoubleCredentials>(engine->received().back());
    }
    // As the page does: the name field is the view model's name, and the map carries it too.
    static void restore(WalletRestoreViewModel& vm, const RestoreCredentialMap& inputs) {
        const QString name = std::any_cast<QString>(inputs.value(QStringLiteral("name")));
        reactive::runInAction([&] { vm.name.set(name); });
        runTask(vm.create(inputs));
    }
    static RestoreCredentialMap seedInputs(WalletType type, const QString& name, const QString& seed) {
        return {{QStringLiteral("walletType"), type},
                {QStringLiteral("name"), name},
                {QStringLiteral("seed"), seed},
                {QStringLiteral("derivationInfo"), std::any()}};
    }
};

TEST_F(WalletRestoreTest, ModesAndFlagsByType) {
    EXPECT_EQ(restoreVm(WalletType::monero)->availableModes(),
              (QList<WalletRestoreMode>{WalletRestoreMode::seed, WalletRestoreMode::keys,
                                        WalletRestoreMode::txids}));
    EXPECT_EQ(restoreVm(WalletType::dogecoin)->availableModes(),
              QList<WalletRestoreMode>{WalletRestoreMode::seed});
    EXPECT_EQ(restoreVm(WalletType::solana)->availableModes(),
              (QList<WalletRestoreMode>{WalletRestoreMode::seed, WalletRestoreMode::keys}));
    const auto btc = restoreVm(WalletType::bitcoin);
    EXPECT_TRUE(btc->onlyViewKeyRestore());
    EXPECT_FALSE(btc->hasBlockchainHeightSelector());
    EXPECT_TRUE(restoreVm(WalletType::zcash)->hasRestoreFromPrivateKey());
    EXPECT_TRUE(restoreVm(WalletType::monero)->hasSeedLanguageSelector());

    EXPECT_EQ(btc->mode.get(), WalletRestoreMode::seed);
    EXPECT_FALSE(btc->isButtonEnabled.get());
    EXPECT_TRUE(btc->passphraseAvailable.get());
    const auto scanned = restoreVm(WalletType::monero, restoredIn(WalletRestoreMode::keys));
    EXPECT_EQ(scanned->mode.get(), WalletRestoreMode::keys);
    EXPECT_TRUE(scanned->isButtonEnabled.get());
    EXPECT_FALSE(scanned->passphraseAvailable.get());

    seedStore.passphrase.set(QStringLiteral("left over"));
    restoreVm(WalletType::monero, restoredIn(WalletRestoreMode::seed));
    EXPECT_EQ(seedStore.passphrase.get(), std::nullopt) << "a scanned seed record sets (here: clears) it";
}

// Restored from its phrase under another name, a wallet has the same first address.
TEST_F(WalletRestoreTest, SeedRestoreGivesTheCreatedWalletsAddress) {
    const auto created =
        std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::dogecoin, {}, false}, appStore,
                                      creationService(WalletType::dogecoin), seedSettings());
    reactive::runInAction([&] { created->name.set(QStringLiteral("Made")); });
    runTask(created->create());
    const std::shared_ptr<WalletBase> made = appStore->wallet.get();
    ASSERT_NE(made, nullptr);

    const auto vm = restoreVm(WalletType::dogecoin);
    restore(*vm, seedInputs(WalletType::dogecoin, QStringLiteral("Again"), made->seed()));
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletInfo> record = WalletInfo::get(QStringLiteral("Again"), WalletType::dogecoin);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->address, made->walletAddresses().address());
    EXPECT_TRUE(record->isRecovery);
    EXPECT_FALSE(record->isNonSeedWallet);
    EXPECT_EQ(record->hashedWalletIdentifier,
              WalletInfo::get(QStringLiteral("Made"), WalletType::dogecoin)->hashedWalletIdentifier);
    EXPECT_EQ(lastCredentials()->builder, QStringLiteral("createDogeCoinRestoreWalletFromSeedCredentials"));
    EXPECT_EQ(lastCredentials()->password->size(), 696);
    EXPECT_EQ(made->walletInfo()->name, QStringLiteral("Made"));
}

// A restore that fails, and one under a name of spaces only, leave no folder and no database row.
TEST_F(WalletRestoreTest, AFailedRestoreLeavesNothingBehind) {
    const auto derivationRows = [] { return DerivationInfo::selectList({}).size(); };
    const qsizetype rowsBefore = derivationRows();
    const QString typeDir = pathForWalletTypeDir(WalletType::dogecoin);
    engine->script.onCall = [](const WalletCredentials&) { throw QovaException(QStringLiteral("refused")); };
    for (const QString& name : {QStringLiteral("Bad"), QStringLiteral("   ")}) {
        SCOPED_TRACE(name.toStdString());
        const auto vm = restoreVm(WalletType::dogecoin);
        restore(*vm, seedInputs(WalletType::dogecoin, name, test::newDoublePhrase()));
        EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::failure);
        EXPECT_EQ(WalletInfo::get(name, WalletType::dogecoin), nullptr);
        EXPECT_FALSE(QFileInfo::exists(typeDir + QLatin1Char('/') + name));
        EXPECT_EQ(derivationRows(), rowsBefore);
    }
    EXPECT_TRUE(WalletInfo::getAll().isEmpty());
}

TEST_F(WalletRestoreTest, KeysRestoreIsANonSeedWallet) {
    const auto vm = restoreVm(WalletType::solana);
    reactive::runInAction([&] { vm->mode.set(WalletRestoreMode::keys); });
    restore(*vm, RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("Sol")},
                                      {QStringLiteral("private_key"), QStringLiteral("key-text")}});
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletInfo> record = WalletInfo::get(QStringLiteral("Sol"), WalletType::solana);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isNonSeedWallet);
    EXPECT_EQ(record->hashedWalletIdentifier,
              hashedWalletIdentifierOf(test::doubleAddressForKey(QStringLiteral("key-text"))));
}

TEST_F(WalletRestoreTest, CredentialsByModeAndType) {
    struct Case {
        WalletType type;
        WalletRestoreMode mode;
        RestoreCredentialMap inputs;
        QString builderOrError;
    };
    const QString phrase = test::newDoublePhrase();
    DerivationInfo chosen;
    chosen.derivationType = DerivationType::bip39;
    chosen.derivationPath = QStringLiteral("m/84'/0'/0'/0");
    const Case cases[] = {
        {WalletType::monero, WalletRestoreMode::seed,
         seedInputs(WalletType::monero, QStringLiteral("a"), phrase),
         QStringLiteral("createMoneroRestoreWalletFromSeedCredentials")},
        {WalletType::bitcoin, WalletRestoreMode::seed,
         RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("b")},
                              {QStringLiteral("seed"), phrase},
                              {QStringLiteral("derivationInfo"), chosen}},
         QStringLiteral("createBitcoinRestoreWalletFromSeedCredentials")},
        {WalletType::bitcoin, WalletRestoreMode::seed,
         seedInputs(WalletType::bitcoin, QStringLiteral("c"), phrase),
         QStringLiteral("The restore needs its chosen derivation")},
        {WalletType::bitcoin, WalletRestoreMode::keys,
         RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("d")},
                              {QStringLiteral("viewKey"), QStringLiteral("xpub-text")}},
         QStringLiteral("createBitcoinWalletFromKeys")},
        {WalletType::bitcoinCash, WalletRestoreMode::keys,
         RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("e")}},
         QStringLiteral("Unexpected type: WalletType.bitcoinCash")},
        {WalletType::dogecoin, WalletRestoreMode::keys,
         RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("f")}},
         QStringLiteral("Unexpected type: WalletType.dogecoin")},
        {WalletType::monero, WalletRestoreMode::txids,
         seedInputs(WalletType::monero, QStringLiteral("g"), phrase),
         QStringLiteral("Unexpected type: WalletType.monero")},
        {WalletType::tron, WalletRestoreMode::seed, seedInputs(WalletType::tron, QStringLiteral("h"), phrase),
         QStringLiteral("Unexpected type: WalletType.tron")},
        {WalletType::ethereum, WalletRestoreMode::keys,
         RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("i")},
                              {QStringLiteral("private_key"), QStringLiteral("0xkey")}},
         QStringLiteral("createEVMRestoreWalletFromPrivateKey")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builderOrError.toStdString());
        const auto vm = restoreVm(c.type);
        reactive::runInAction([&] { vm->mode.set(c.mode); });
        const std::size_t before = engine->received().size();
        restore(*vm, c.inputs);
        if (vm->state.get().kind == ExecutionState::Kind::failure) {
            EXPECT_EQ(vm->state.get().text, c.builderOrError);
            EXPECT_EQ(engine->received().size(), before);
        } else {
            ASSERT_GT(engine->received().size(), before);
            EXPECT_EQ(lastCredentials()->builder, c.builderOrError);
        }
    }
    // A Monero seed restore passes an empty passphrase and a missing height as 0.
    const auto monero = std::dynamic_pointer_cast<test::DoubleCredentials>(engine->received().front());
    EXPECT_EQ(monero->passphrase, QString());
    EXPECT_EQ(monero->height, 0);
}

TEST_F(WalletRestoreTest, MoneroKeysAreMadeDirectly) {
    const auto vm = restoreVm(WalletType::monero);
    reactive::runInAction([&] { vm->mode.set(WalletRestoreMode::keys); });
    restore(*vm, RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("Keys")},
                                      {QStringLiteral("height"), -1},
                                      {QStringLiteral("address"), QStringLiteral("4addr")},
                                      {QStringLiteral("spendKey"), QStringLiteral("spend")},
                                      {QStringLiteral("viewKey"), QStringLiteral("view")}});
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const auto keys =
        std::dynamic_pointer_cast<MoneroRestoreWalletFromKeysCredentials>(engine->received().back());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->language, QStringLiteral("English"));
    EXPECT_EQ(keys->height, -1);
    EXPECT_EQ(keys->address, QStringLiteral("4addr"));
}

TEST_F(WalletRestoreTest, DerivationProbeAsksTheCurrentNodeOnlyForBitcoinFamilyPhrases) {
    test::BitcoinProxyDouble* proxy = test::bitcoinDouble();
    ASSERT_NE(proxy, nullptr);
    proxy->probes = 0;
    proxy->probeFailure.reset();
    DerivationInfo used;
    used.derivationType = DerivationType::bip39;
    used.derivationPath = QStringLiteral("m/84'/0'/0'");
    used.transactionsCount = 3;
    proxy->derivations = {used};

    Node::Params loopback;
    loopback.id = 7;
    loopback.uri = QStringLiteral("127.0.0.1:50001");
    loopback.type = WalletType::bitcoin;
    settings->saveCurrentNode(Node(loopback), WalletType::bitcoin);

    const auto vm = restoreVm(WalletType::bitcoin);
    RestoreCredentialMap inputs =
        seedInputs(WalletType::bitcoin, QStringLiteral("p"), QStringLiteral("phrase"));
    inputs.insert(QStringLiteral("passphrase"), QStringLiteral("extra"));
    const QList<DerivationInfo> found = runTask(vm->getDerivationInfo(inputs));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].transactionsCount, 3);
    ASSERT_TRUE(proxy->probedNode.has_value());
    EXPECT_EQ(proxy->probedNode->uriRaw(), QStringLiteral("127.0.0.1:50001"));
    EXPECT_EQ(proxy->probedPassphrase, QStringLiteral("extra"));

    for (WalletType other :
         {WalletType::monero, WalletType::dogecoin, WalletType::ethereum, WalletType::zcash}) {
        EXPECT_TRUE(runTask(restoreVm(other)->getDerivationInfo(
                                seedInputs(other, QStringLiteral("q"), QStringLiteral("x"))))
                        .isEmpty());
    }
    EXPECT_EQ(proxy->probes, 1);

    proxy->probeFailure = QStringLiteral("Connection refused");
    EXPECT_THROW(runTask(vm->getDerivationInfo(inputs)), QovaException);
    proxy->probeFailure.reset();
}

TEST(SeedValidator, AcceptanceRule) {
    const QStringList words = SeedValidator::getBitcoinWordList();
    ASSERT_EQ(words.size(), 2048);
    const auto phrase = [&](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << words[i];
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        const char* what;
        QString text;
        WalletType type;
        bool isPolyseed;
        std::optional<QString> height;
        bool accepted;
    };
    const QStringList monero{QStringLiteral("abbey"), QStringLiteral("acid")};
    const Case cases[] = {
        {"12 BIP-39 words", phrase(12), WalletType::bitcoin, false, {}, true},
        {"24 words", phrase(24), WalletType::dogecoin, false, {}, true},
        {"13 words", phrase(13), WalletType::bitcoin, false, {}, false},
        {"15 words", phrase(15), WalletType::bitcoin, false, {}, false},
        {"21 words", phrase(21), WalletType::bitcoin, false, {}, false},
        {"a word off the list",
         phrase(11) + QStringLiteral(" notaword"),
         WalletType::bitcoin,
         false,
         {},
         false},
        {"two blanks", phrase(11).replace(0, 0, QStringLiteral(" ")), WalletType::bitcoin, false, {}, false},
        {"25 Monero parts of anything",
         QStringList(25, QStringLiteral("x")).join(QLatin1Char(' ')),
         WalletType::monero,
         false,
         {},
         true},
        {"12 Monero words, no height", phrase(12), WalletType::monero, false, {}, false},
        {"12 Monero words, empty height", phrase(12), WalletType::monero, false, QString(), false},
        {"12 Monero words with a height", phrase(12), WalletType::monero, false, QStringLiteral("1"), true},
        {"polyseed",
         QStringList(16, QStringLiteral("y")).join(QLatin1Char(' ')),
         WalletType::monero,
         true,
         {},
         true},
        {"decred 15", phrase(15), WalletType::decred, false, {}, true},
        {"zano 26",
         QStringList(26, QStringLiteral("z")).join(QLatin1Char(' ')),
         WalletType::zano,
         false,
         {},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAcceptedRestorePhrase(c.text, c.type, c.isPolyseed, words, c.height), c.accepted)
            << c.what;
    // Monero's 24 words are checked against the chosen language's list.
    EXPECT_FALSE(isAcceptedRestorePhrase(phrase(24), WalletType::monero, false, monero, {}));
}

TEST_F(WalletRestoreTest, WordListsAndNormalization) {
    test::moneroDouble()->wordLists = {{QStringLiteral("german"), {QStringLiteral("aal")}},
                                       {QStringLiteral("english"), {QStringLiteral("abbey")}}};
    EXPECT_EQ(SeedValidator::getWordList(QStringLiteral("German"), WalletType::monero),
              QStringList{QStringLiteral("aal")});
    EXPECT_EQ(test::moneroDouble()->askedWordLists.last(), QStringLiteral("German"));
    EXPECT_EQ(SeedValidator::getWordList(QStringLiteral("POLYSEED_English"), WalletType::monero).size(), 1);
    EXPECT_EQ(test::moneroDouble()->askedWordLists.last(), QStringLiteral("POLYSEED_English"));
    EXPECT_EQ(SeedValidator::getWordList(QString(), WalletType::ethereum).size(), 2048);
    EXPECT_EQ(SeedValidator::getWordList(QString(), WalletType::bitcoinCash).first(),
              QStringLiteral("abandon"));
    EXPECT_TRUE(SeedValidator::getWordList(QString(), WalletType::haven).isEmpty());
    EXPECT_THROW(SeedValidator::getWordList(QString(), WalletType::tron), BadWalletTypeException);

    EXPECT_TRUE(SeedValidator::needsNormalization(QStringLiteral("POLYSEED_French")));
    EXPECT_TRUE(SeedValidator::needsNormalization(QStringLiteral("POLYSEED_Spanish")));
    EXPECT_FALSE(SeedValidator::needsNormalization(QStringLiteral("French")));
    EXPECT_FALSE(SeedValidator::needsNormalization(QStringLiteral("POLYSEED_English")));

    const auto vm = restoreVm(WalletType::monero);
    EXPECT_TRUE(vm->isPolyseed(QStringList(14, QStringLiteral("w")).join(QLatin1Char(' '))));
    EXPECT_FALSE(restoreVm(WalletType::bitcoin)
                     ->isPolyseed(QStringList(14, QStringLiteral("w")).join(QLatin1Char(' '))));

    // A Monero phrase is a Polyseed by the format's own check, typed in full; a check word that does not fit,
    // a phrase cut short or another coin's words are not.
    const QString polyseed = QStringLiteral("raven tail swear infant grief assist regular lamp duck valid "
                                            "someone little harsh puppy airport language");
    const std::tuple<const char*, QString, WalletType, bool> polyseeds[] = {
        {"a Polyseed phrase", polyseed, WalletType::monero, true},
        {"with blanks around it", QStringLiteral("  ") + polyseed + QStringLiteral(" "), WalletType::monero,
         true},
        {"its last word changed", polyseed.section(QLatin1Char(' '), 0, 14) + QStringLiteral(" abandon"),
         WalletType::monero, false},
        {"its first twelve words", polyseed.section(QLatin1Char(' '), 0, 11), WalletType::monero, false},
        {"for Bitcoin", polyseed, WalletType::bitcoin, false},
    };
    for (const auto& [what, text, type, expected] : polyseeds)
        EXPECT_EQ(restoreVm(type)->isPolyseed(text), expected) << what;

    WalletRestoreChooseDerivationViewModel empty({});
    EXPECT_TRUE(runTask(empty.derivations()).isEmpty());
    EXPECT_EQ(empty.mode.get(), WalletRestoreMode::seed);
}

TEST_F(WalletRestoreTest, DefaultDerivationsOfNewAndRestoredWallets) {
    const auto vm = restoreVm(WalletType::bitcoin);
    EXPECT_EQ(vm->getDefaultCreateDerivation().derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_EQ(vm->getCommonRestoreDerivation()->derivationPath, QStringLiteral("m/84'/0'/0'/0"));
    EXPECT_EQ(restoreVm(WalletType::litecoin)->getCommonRestoreDerivation()->description,
              QStringLiteral("Standard BIP84 native segwit (litecoin)"));
    EXPECT_FALSE(restoreVm(WalletType::monero)->getCommonRestoreDerivation().has_value());
    EXPECT_EQ(restoreVm(WalletType::monero)->getDefaultCreateDerivation().derivationType,
              DerivationType::unknown);
    settings->bitcoinSeedType.set(&BitcoinSeedType::electrum());
    EXPECT_EQ(vm->getDefaultCreateDerivation().derivationPath, QStringLiteral("m/0'"));
    EXPECT_EQ(vm->getCommonRestoreDerivation()->derivationType, DerivationType::electrum);
}

} // namespace
} // namespace qv
