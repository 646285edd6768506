// The dEuro savings view model over a real Ethereum wallet and the real EVM proxy on a ganache node of
// chain 1, with the fixture dEURO token, savings contract and first-version gateway at their addresses:
// every transaction is prepared, committed, mined and seen in the contracts.

#include "app_directory_scope.h"
#include "ganache_node.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/deuro/deuro.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/qv_evm.h"
#include "web3/deuro_view_model.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const DEuroState& state, std::ostream* os);

namespace {

using test::runTask;
using test::waitUntil;

const QString kSaverKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kHelperKey =
    QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000007");
// An account the node holds nothing for.
const QString kPoorKey = QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000009");
// An account of 1000 wei: some ETH, far too little for a fee.
const QString kDustKey = QStringLiteral("0x000000000000000000000000000000000000000000000000000000000000000b");
const BigInt kE18("1000000000000000000");

namespace qabi = qvcommon::abi;

QString callData(std::string_view signature, const std::vector<qabi::Value>& args) {
    return QString::fromStdString("0x" + qvcommon::toHex(qabi::encodeCall(signature, args)));
}
qabi::Value address(const QString& a) {
    return qabi::Value::address(a.toStdString());
}
qabi::Value number(const BigInt& value) {
    return qabi::Value::integer(value);
}

class DEuroSavingsChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpointsBefore;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        evmchain::EvmEndpoints::replace(local);

        QFile contracts(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
        ASSERT_TRUE(contracts.open(QIODevice::ReadOnly));
        code = QJsonDocument::fromJson(contracts.readAll()).object()[QStringLiteral("contracts")].toObject();
        test::GanacheNode::Options options;
        options.accounts = {{kSaverKey, QStringLiteral("10000000000000000000")},
                            {kHelperKey, QStringLiteral("10000000000000000000")},
                            {kDustKey, QStringLiteral("1000")}};
        node = std::make_unique<test::GanacheNode>(options);
        place(token, "FixtureToken");
        place(savings, "MockSavings");
        place(gateway, "MockSavingsGateway");
        saver = accounts().at(0).toString();
        // 10 dEURO in the wallet, interest accrued, and 3 dEURO left in the first-version savings.
        helper(token, callData("mint(address,uint256)", {address(saver), number(kE18 * 10)}));
        setInterest(BigInt("1234567890123456789"));
        helper(gateway, callData("setSaved(address,uint192)", {address(saver), number(kE18 * 3)}));

        settings = std::shared_ptr<SettingsStore>(harness.load());
        // The harness's priorities are its own; the engine takes only its own family's.
        for (WalletType type : {WalletType::ethereum, WalletType::polygon})
            settings->setPriority(type, &EVMChainTransactionPriority::medium());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    }
    void TearDown() override {
        for (auto& w : wallets)
            runTask(w->close(false));
        wallets.clear();
        appStore.reset();
        evmchain::EvmEndpoints::replace(endpointsBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    void place(const QString& address, const char* contract) {
        node->rpc(QStringLiteral("evm_setAccountCode"),
                  {address, code[QLatin1String(contract)].toObject()[QStringLiteral("runtime")].toString()});
    }
    QJsonArray accounts() { return node->rpc(QStringLiteral("eth_accounts")).toArray(); }
    // A write of the helper account, mined at once.
    void helper(const QString& to, const QString& data) {
        const QString hash = node->rpc(QStringLiteral("eth_sendTransaction"),
                                       {QJsonObject{{QStringLiteral("from"), accounts().at(1).toString()},
                                                    {QStringLiteral("to"), to},
                                                    {QStringLiteral("data"), data},
                                                    {QStringLiteral("gas"), QStringLiteral("0x493e0")}}})
                                 .toString();
        ASSERT_EQ(node->receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    }
    void setInterest(const BigInt& value) {
        helper(savings, callData("setInterest(address,uint192)", {address(saver), number(value)}));
    }
    BigInt call(const QString& to, const QString& data) {
        const QString answer =
            node->rpc(QStringLiteral("eth_call"),
                      {QJsonObject{{QStringLiteral("to"), to}, {QStringLiteral("data"), data}},
                       QStringLiteral("latest")})
                .toString();
        // The first word of the answer.
        return BigInt(("0x" + answer.mid(2, 64)).toStdString());
    }
    BigInt savedIn(const QString& contract) {
        return call(contract, callData("savings(address)", {address(saver)}));
    }
    BigInt tokensOf(const QString& holder) {
        return call(token, callData("balanceOf(address)", {address(holder)}));
    }

    std::shared_ptr<evmchain::EVMChainWallet> makeWallet(const QString& name, const QString& key, int chainId,
                                                         WalletType type, bool connect) {
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        auto w = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, key, std::nullopt}, QStringLiteral("pw"),
            encryptionFileUtilsFor(false), chainId);
        runTask(w->init());
        if (connect) {
            Node::Params params;
            params.uri = node->hostPort();
            params.type = type;
            params.useSSL = false;
            runTask(w->connectToNode(std::make_shared<Node>(params)));
            runTask(w->updateBalance());
        }
        wallets.push_back(w);
        reactive::runInAction([&] { appStore->wallet.set(w); });
        return w;
    }
    std::unique_ptr<DEuroViewModel> viewModel() {
        DEuroViewModelCollaborators c;
        c.appStore = appStore;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiatStore, settings);
        c.settingsStore = settings;
        c.fiatConversionStore = fiatStore;
        c.evm = &proxy;
        auto vm = std::make_unique<DEuroViewModel>(std::move(c));
        EXPECT_TRUE(waitUntil([&] { return !vm->isLoading.get(); }));
        EXPECT_TRUE(waitUntil([&] { return vm->interestRateFormated.get() != QStringLiteral("0"); }));
        return vm;
    }
    // Committed through the view model and mined; the reload it starts has read `settled`.
    void commitMined(DEuroViewModel& vm, bool approval, const std::function<bool()>& settled) {
        const std::shared_ptr<PendingTransaction> pending =
            approval ? vm.approvalTransaction.get() : vm.transaction.get();
        ASSERT_NE(pending, nullptr);
        const std::optional<QString> hash = pending->evmTxHashFromRawHex();
        ASSERT_TRUE(hash);
        runTask(approval ? vm.commitApprovalTransaction() : vm.commitTransaction());
        EXPECT_EQ(vm.state.get(), DEuroState::committed());
        EXPECT_EQ(node->receipt(*hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        EXPECT_TRUE(waitUntil(settled));
    }

    QTemporaryDir dir;
    evmchain::EvmEndpoints endpointsBefore;
    QJsonObject code;
    std::unique_ptr<test::GanacheNode> node;
    const QString token = QString::fromLatin1(evmchain::DEuro::kTokenAddress);
    const QString savings = QString::fromLatin1(evmchain::DEuro::kSavingsAddress);
    const QString gateway = QString::fromLatin1(evmchain::DEuro::kGatewayAddress);
    QString saver;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiatStore = std::make_shared<FiatConversionStore>();
    std::vector<std::shared_ptr<evmchain::EVMChainWallet>> wallets;
    QVEVM proxy;
};

TEST_F(DEuroSavingsChainTest, EveryTransactionOfTheSavingsIsMinedAndSeenInTheContracts) {
    makeWallet(QStringLiteral("saver"), kSaverKey, 1, WalletType::ethereum, true);
    auto vm = viewModel();
    // The five reads.
    EXPECT_EQ(vm->interestRateFormated.get(), QStringLiteral("3.75"));
    EXPECT_EQ(vm->approvedTokens.get(), 0);
    EXPECT_FALSE(vm->isEnabled.get());
    EXPECT_EQ(vm->savingsBalance.get().amount(), 0);
    EXPECT_EQ(vm->accruedInterest.get().amount(), BigInt("1234567890123456789"));
    EXPECT_EQ(vm->accruedInterestFormated.get(), QStringLiteral("1.234567"));
    EXPECT_EQ(vm->savingsBalanceV1.get(), Money(kE18 * 3, DEuroViewModel::deuroCurrency()));
    EXPECT_EQ(vm->accountBalance.get().amount(), kE18 * 10);

    // The approval, after the ETH check.
    runTask(vm->prepareApproval());
    ASSERT_EQ(vm->state.get(), DEuroState::initial());
    commitMined(*vm, true, [&] { return vm->approvedTokens.get() == (BigInt(1) << 256) - 1; });
    EXPECT_TRUE(vm->isEnabled.get());

    // Deposit 1.5.
    runTask(vm->prepareSavingsEdit(QStringLiteral("1.5"), true));
    ASSERT_EQ(vm->state.get(), DEuroState::initial());
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::deposit);
    EXPECT_EQ(vm->transaction.get()->amount().amount(), BigInt("1500000000000000000"));
    EXPECT_EQ(vm->transaction.get()->fee().currency()->title(), QStringLiteral("ETH"));
    EXPECT_GT(vm->transaction.get()->fee().amount(), 0);
    // Prepared, not sent.
    EXPECT_EQ(savedIn(savings), 0);
    commitMined(*vm, false,
                [&] { return vm->savingsBalance.get().amount() == BigInt("1500000000000000000"); });
    EXPECT_EQ(savedIn(savings), BigInt("1500000000000000000"));
    EXPECT_EQ(vm->transaction.get(), nullptr);
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::none);

    // Withdraw 0.5.
    runTask(vm->prepareSavingsEdit(QStringLiteral("0.5"), false));
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::withdraw);
    commitMined(*vm, false, [&] { return vm->savingsBalance.get().amount() == kE18; });
    EXPECT_EQ(tokensOf(saver), kE18 * 9);

    // Collecting: refused below the minimum, a withdrawal of the interest from it on.
    setInterest(BigInt("999999999999"));
    runTask(vm->reloadSavingsUserData());
    EXPECT_FALSE(vm->isSavingsActionsEnabled.get());
    runTask(vm->prepareCollectInterest());
    EXPECT_EQ(vm->state.get(),
              DEuroState::failure(QStringLiteral("Accrued interest is below minimum threshold")));
    EXPECT_EQ(vm->transaction.get(), nullptr);
    setInterest(BigInt("1000000000000"));
    runTask(vm->reloadSavingsUserData());
    EXPECT_TRUE(vm->isSavingsActionsEnabled.get());
    runTask(vm->prepareCollectInterest());
    ASSERT_NE(vm->transaction.get(), nullptr);
    EXPECT_EQ(vm->transaction.get()->amount().amount(), BigInt("1000000000000"));
    commitMined(*vm, false,
                [&] { return vm->savingsBalance.get().amount() == kE18 - BigInt("1000000000000"); });

    // Reinvesting adds the interest to the savings.
    setInterest(kE18 / 2);
    runTask(vm->prepareReinvestInterest());
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::reinvest);
    EXPECT_EQ(vm->transaction.get()->amount().amount(), 0);
    const BigInt reinvested = kE18 - BigInt("1000000000000") + kE18 / 2;
    commitMined(*vm, false, [&] {
        return vm->savingsBalance.get().amount() == reinvested && vm->accruedInterest.get().amount() == 0;
    });

    // The first-version savings emptied.
    runTask(vm->prepareSavingsV1Withdraw());
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::withdraw);
    EXPECT_EQ(vm->transaction.get()->amount().amount(), kE18 * 3);
    commitMined(*vm, false, [&] { return !vm->savingsBalanceV1.get().has_value(); });
    EXPECT_EQ(savedIn(gateway), 0);
}

TEST_F(DEuroSavingsChainTest, TheWalletsRefusalsReachTheStateAndAnotherChainIsNotServed) {
    makeWallet(QStringLiteral("poor"), kPoorKey, 1, WalletType::ethereum, true);
    auto poor = viewModel();
    runTask(poor->prepareApproval());
    EXPECT_EQ(poor->state.get(), DEuroState::noEtherState());
    EXPECT_EQ(poor->approvalTransaction.get(), nullptr);

    // Some ETH, not enough for the fee: the engine's own words.
    makeWallet(QStringLiteral("dust"), kDustKey, 1, WalletType::ethereum, true);
    auto dust = viewModel();
    for (auto prepare : {&DEuroViewModel::prepareApproval, &DEuroViewModel::prepareReinvestInterest}) {
        runTask(((*dust).*prepare)());
        EXPECT_EQ(dust->state.get().execution.kind, ExecutionState::Kind::failure);
        EXPECT_TRUE(dust->state.get().execution.text.startsWith(
            QStringLiteral("Insufficient ETH for gas fees. Required: ~0.")))
            << dust->state.get().toString().toStdString();
    }
    EXPECT_EQ(dust->approvalTransaction.get(), nullptr);
    EXPECT_EQ(dust->transaction.get(), nullptr);

    // The saver without the dEURO token in the wallet cannot approve it.
    const auto saverWallet = makeWallet(QStringLiteral("saver"), kSaverKey, 1, WalletType::ethereum, true);
    for (const auto& listed : proxy.walletTokens(*saverWallet)) {
        if (listed->symbol() == QStringLiteral("DEURO"))
            runTask(proxy.deleteErc20Token(*saverWallet, listed));
    }
    auto withoutToken = viewModel();
    runTask(withoutToken->prepareApproval());
    EXPECT_EQ(withoutToken->state.get(),
              DEuroState::failure(QStringLiteral("Enable the DEURO token to use savings.")));
    EXPECT_EQ(withoutToken->approvalTransaction.get(), nullptr);

    // The saver's key on Polygon: nothing is read and nothing prepared.
    makeWallet(QStringLiteral("polygon saver"), kSaverKey, 137, WalletType::polygon, false);
    auto other = viewModel();
    EXPECT_EQ(other->interestRateFormated.get(), QStringLiteral("0.0"));
    EXPECT_EQ(other->approvedTokens.get(), 0);
    EXPECT_EQ(other->savingsBalanceV1.get(), std::nullopt);
    for (auto prepare :
         {&DEuroViewModel::prepareSavingsV1Withdraw, &DEuroViewModel::prepareReinvestInterest}) {
        runTask(((*other).*prepare)());
        EXPECT_EQ(other->state.get(), DEuroState::failure(QStringLiteral("DEuro saving not available")));
    }
    runTask(other->prepareSavingsEdit(QStringLiteral("1"), true));
    EXPECT_EQ(other->state.get(), DEuroState::failure(QStringLiteral("DEuro saving not available")));
    EXPECT_EQ(other->transaction.get(), nullptr);
}

} // namespace
} // namespace qv
