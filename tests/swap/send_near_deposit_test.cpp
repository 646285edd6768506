// A NEAR Intents send-all deposit paid by the send view model from a real Ethereum wallet on ganache: the
// intent is quoted for exactly one amount, so a built transaction that moves any other amount is refused
// before anything is sent, and the one that matches pays the deposit address exactly that amount on the
// node. A deposit to another address is refused before the wallet signs.

#include "app_core/fiat_conversion_store.h"
#include "core/app_database.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "dashboard/balance_view_model.h"
#include "exchange/provider/near_intents_exchange_provider.h"
#include "exchange/trade.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "evm_fixtures.h"
#include "ganache_node.h"
#include "installation_test.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <boxstore/box.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <iostream>

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::runTask;

const QString kFunderKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
// The intent's deposit address: an account nobody else pays.
const QString kDeposit = QStringLiteral("0x00000000000000000000000000000000000d3905");

BigInt weiOf(const QJsonValue& hex) {
    // cpp_int reads a "0x" text as hexadecimal.
    return BigInt(hex.toString().toStdString());
}

class SendNearDepositTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }
    static test::GanacheNode::Options chain() {
        test::GanacheNode::Options options;
        options.accounts = {{kFunderKey, QStringLiteral("100000000000000000000")}};
        return options;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        initDb();
        m_endpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_endpoints;
        // The wallet's outside services are not there: only the node answers.
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.tokenApiHost = QStringLiteral("127.0.0.1:9");
        local.tokenApiKey.clear();
        local.backendHost.clear();
        evmchain::EvmEndpoints::replace(local);
        // The wallet's node check reads the chain's USDC contract.
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {evmchain::EVMChainWallet::usdcContractAddress(1), test::fixtureTokenCode()});
        Node::Params node;
        node.uri = ganache.hostPort();
        node.type = WalletType::ethereum;
        node.useSSL = false;
        settings->saveCurrentNode(Node(node), WalletType::ethereum);
        notes = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("notes")).toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        fiat = std::make_shared<FiatConversionStore>();

        const auto creator =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::ethereum, std::nullopt, false},
                                          appStore, creationService(WalletType::ethereum), seedSettings());
        reactive::runInAction([&] { creator->name.set(QStringLiteral("Depositor")); });
        runTask(creator->create());
        ASSERT_EQ(creator->state.get(), ExecutionState::success()) << creator->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        const QString funder = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
        ganache.rpc(
            QStringLiteral("eth_sendTransaction"),
            QJsonArray{QJsonObject{{QStringLiteral("from"), funder},
                                   {QStringLiteral("to"), wallet->walletAddresses().address()},
                                   {QStringLiteral("value"), QStringLiteral("0xde0b6b3a7640000")}}}); // 1 ETH
        runTask(wallet->connectToNode(std::make_shared<Node>(node)));
        runTask(wallet->startSync());
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
            << wallet->syncStatus.get()->toString().toStdString();

        SendViewModelCollaborators collaborators;
        collaborators.appStore = appStore;
        collaborators.fiatConversionStore = fiat;
        collaborators.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        collaborators.transactionDescriptionBox = notes->openBox(TransactionDescription::boxName);
        collaborators.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        collaborators.scheduler = &clock;
        vm = std::make_unique<SendViewModel>(std::move(collaborators));

        ExchangeEndpoints endpoints;
        endpoints.nearIntentsHost = QStringLiteral("https://127.0.0.1:9");
        near = std::make_shared<NearIntentsExchangeProvider>(endpoints);
    }
    void TearDown() override {
        vm.reset();
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        evmchain::EvmEndpoints::replace(m_endpoints);
        closeAppDatabase();
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [](WalletType type) { return requireWalletServiceFor(type, {}); };
    }

    // The NEAR Intents trade of the whole balance as the swap flow stores it.
    Trade sendAllTrade(const QString& amount) {
        Trade t;
        t.id = QStringLiteral("intent-") + amount;
        t.setProvider(ExchangeProviderDescription::nearIntents());
        t.from = CryptoCurrency::deserialize(currency_raw::eth);
        t.to = CryptoCurrency::deserialize(currency_raw::btc);
        t.amount = amount;
        t.isSendAll = true;
        t.inputAddress = kDeposit;
        t.payoutAddress = QStringLiteral("bc1qpayoutofthetrade");
        t.stateRaw = TradeState::created().raw();
        t.save();
        return t;
    }
    void payAllTo(const QString& to) {
        vm->clearOutputs();
        reactive::runInAction([&] { vm->outputs[0]->address.set(to); });
        vm->outputs[0]->setSendAll(vm->balance.get());
    }
    BigInt balanceOf(const QString& address) {
        return weiOf(
            ganache.rpc(QStringLiteral("eth_getBalance"), QJsonArray{address, QStringLiteral("latest")}));
    }

    test::GanacheNode ganache{chain()};
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<FiatConversionStore> fiat;
    reactive::ManualScheduler clock;
    std::unique_ptr<SendViewModel> vm;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<NearIntentsExchangeProvider> near;

private:
    evmchain::EvmEndpoints m_endpoints;
};

TEST_F(SendNearDepositTest, ASendAllDepositPaysExactlyTheQuotedAmountOrNothing) {
    const BigInt nonceBefore =
        weiOf(ganache.rpc(QStringLiteral("eth_getTransactionCount"),
                          QJsonArray{wallet->walletAddresses().address(), QStringLiteral("latest")}));
    // The quote was for half the balance: the send-all moves the balance less the fee, which is not it.
    payAllTo(kDeposit);
    EXPECT_EQ(runTask(vm->createTransaction(near, sendAllTrade(QStringLiteral("0.5")))), nullptr);
    const QString refused = vm->state.get().text;
    static const QRegularExpression mismatch(
        QStringLiteral("^Transaction amount (0\\.9\\d+) does not match expected trade amount 0\\.5$"));
    const QRegularExpressionMatch built = mismatch.match(refused);
    ASSERT_TRUE(built.hasMatch()) << refused.toStdString();
    EXPECT_EQ(vm->pendingTransaction.get(), nullptr);

    // A deposit that would go elsewhere is refused before the wallet signs.
    payAllTo(QStringLiteral("0x00000000000000000000000000000000000a11ce"));
    EXPECT_EQ(runTask(vm->createTransaction(near, sendAllTrade(built.captured(1)))), nullptr);
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(
                  QStringLiteral("The transaction does not pay the trade's deposit address ") + kDeposit));

    // Quoted for exactly what the send-all moves: built, sent and paid to the deposit address, all of it.
    payAllTo(kDeposit.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")));
    const Trade exact = sendAllTrade(built.captured(1));
    const auto pending = runTask(vm->createTransaction(near, exact));
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(balanceOf(kDeposit), BigInt(0)) << "nothing is sent before the user confirms";
    EXPECT_EQ(weiOf(ganache.rpc(QStringLiteral("eth_getTransactionCount"),
                                QJsonArray{wallet->walletAddresses().address(), QStringLiteral("latest")})),
              nonceBefore);
    runTask(vm->commitTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::committed()) << vm->state.get().text.toStdString();
    EXPECT_EQ(balanceOf(kDeposit), pending->amount().amount());
    EXPECT_EQ(Money(balanceOf(kDeposit), exact.from), Money::parse(exact.amount, exact.from));
    const QJsonObject receipt =
        ganache.rpc(QStringLiteral("eth_getTransactionReceipt"), QJsonArray{pending->id()}).toObject();
    EXPECT_EQ(receipt.value(QStringLiteral("status")).toString(), QStringLiteral("0x1"))
        << pending->id().toStdString();
    EXPECT_EQ(receipt.value(QStringLiteral("to")).toString(), kDeposit);
    std::cout << "NEAR deposit transaction: " << pending->id().toStdString() << std::endl;
}

} // namespace
} // namespace qv
