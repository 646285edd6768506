#include "send_view_model_support.h"

#include "qstring_printer.h"
#include "run_task.h"

#include "app_core/registry_setup.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "send/send_registrations.h"
#include "send/view_model/nft_send_view_model.h"
#include "send/view_model/sign_view_model.h"

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os);

namespace {

using test::runTask;

class NftSignTest : public ::testing::Test, public test::SendFixture {
protected:
    void TearDown() override {
        test::solanaDouble()->sendNft = nullptr;
        test::solanaDouble()->polled.clear();
    }
    std::shared_ptr<test::ScriptedPending> transfer(const QString& id) {
        const auto sol = CryptoCurrency::deserialize(currency_raw::sol);
        return std::make_shared<test::ScriptedPending>(id, Money(1, sol), Money(5000, sol));
    }
};

TEST_F(NftSignTest, AnNftTransferIsBuiltHeldConfirmedAndPolledFor) {
    useWallet(WalletType::solana);
    NFTSendViewModel vm(appStore, nullptr);
    QStringList asked;
    auto built = transfer(QStringLiteral("sig-1"));
    test::solanaDouble()->sendNft = [&](QString to, QString mint,
                                        QString name) -> QCoro::Task<std::shared_ptr<PendingTransaction>> {
        asked << to + QLatin1Char(' ') + mint + QLatin1Char(' ') + name;
        std::shared_ptr<PendingTransaction> result = built;
        co_return result;
    };
    vm.markSendStarted();
    EXPECT_TRUE(vm.isSendInProgress());
    runTask(vm.createTransaction({QStringLiteral("Mint111"), QStringLiteral("Ape #7")},
                                 QStringLiteral("Dest999")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Dest999 Mint111 Ape #7")});
    EXPECT_EQ(vm.state.get(), ExecutionState::success());
    EXPECT_EQ(vm.pendingTransaction.get(), built);
    runTask(vm.commitTransaction());
    vm.markSendSettled();
    EXPECT_EQ(built->commits, 1);
    EXPECT_EQ(vm.pendingTransaction.get(), nullptr);
    EXPECT_EQ(vm.state.get(), ExecutionState::success());
    EXPECT_EQ(test::solanaDouble()->polled, QStringList{QStringLiteral("sig-1")});
    EXPECT_FALSE(vm.isSendInProgress());

    // A transfer whose commit gives no id is not polled for; declining drops the built transfer.
    runTask(vm.createTransaction({QStringLiteral("Mint111"), QStringLiteral("Ape #7")},
                                 QStringLiteral("Dest999")));
    vm.reset();
    EXPECT_EQ(vm.pendingTransaction.get(), nullptr);
    EXPECT_EQ(vm.state.get(), ExecutionState::initialState());
    built = transfer(QString());
    runTask(vm.createTransaction({QStringLiteral("Mint111"), QStringLiteral("Ape #7")},
                                 QStringLiteral("Dest999")));
    runTask(vm.commitTransaction());
    EXPECT_EQ(test::solanaDouble()->polled.size(), 1);
}

TEST_F(NftSignTest, TheEnginesRefusalsBecomeTheUsersTexts) {
    useWallet(WalletType::solana);
    NFTSendViewModel vm(appStore, nullptr);
    using Kind = SolanaNftTransferException::Kind;
    struct Case {
        std::optional<Kind> kind;
        QString expected;
    };
    const Case cases[] = {
        {Kind::notAnNft, QStringLiteral("This asset is not an NFT, so it cannot be sent from here.")},
        {Kind::noAssociatedTokenAccount,
         QStringLiteral("There is no associated token account for this address.")},
        {Kind::splTokenTransactionRent,
         QStringLiteral(
             "Transaction cannot be completed. Insufficient SOL left for rent after transaction. Kindly "
             "top up your SOL balance.")},
        {Kind::createAssociatedTokenAccount,
         QStringLiteral(
             "Error creating associated token account for receipient address. Kindly ensure you have "
             "enough SOL balance to complete your transaction.")},
        {std::nullopt, QStringLiteral("node unreachable")},
    };
    for (const Case& c : cases) {
        test::solanaDouble()->sendNft = [&](QString, QString,
                                            QString) -> QCoro::Task<std::shared_ptr<PendingTransaction>> {
            if (c.kind)
                throw SolanaNftTransferException(*c.kind, QStringLiteral("engine text"));
            throw std::runtime_error("node unreachable");
            co_return std::shared_ptr<PendingTransaction>();
        };
        runTask(
            vm.createTransaction({QStringLiteral("Mint"), QStringLiteral("Name")}, QStringLiteral("Dest")));
        EXPECT_EQ(vm.state.get(), ExecutionState::failure(c.expected));
        EXPECT_EQ(vm.pendingTransaction.get(), nullptr);
    }
    // Nothing to commit is a failure too, not an exception.
    runTask(vm.commitTransaction());
    EXPECT_EQ(vm.state.get().kind, ExecutionState::Kind::failure);

    // A wallet of another chain cannot send an NFT.
    useWallet(WalletType::bitcoin);
    runTask(vm.createTransaction({QStringLiteral("Mint"), QStringLiteral("Name")}, QStringLiteral("Dest")));
    EXPECT_EQ(vm.state.get().kind, ExecutionState::Kind::failure);
}

TEST_F(NftSignTest, TotpFollowsTheRecipientKind) {
    useWallet(WalletType::solana);
    settings->shouldRequireTOTP2FAForSendsToContact.set(true);
    settings->shouldRequireTOTP2FAForSendsToNonContact.set(false);
    NFTSendViewModel vm(appStore, nullptr);
    EXPECT_FALSE(vm.shouldRequireTOTP2FAFor(QStringLiteral("Stranger")))
        << "no contact: the non-contact setting";
    settings->shouldRequireTOTP2FAForSendsToNonContact.set(true);
    EXPECT_TRUE(vm.shouldRequireTOTP2FAFor(QStringLiteral("Stranger")));
}

TEST_F(NftSignTest, SigningAndVerifyingEndInStates) {
    auto wallet = useWallet(WalletType::bitcoin);
    SignViewModel vm(wallet);
    EXPECT_TRUE(vm.signIncludesAddress());
    runTask(vm.sign(QStringLiteral("hello"), QStringLiteral("bc1qmine")));
    EXPECT_EQ(vm.state.get(), ExecutionState::success(QStringLiteral("sig(hello)")));
    EXPECT_EQ(wallet->signRequests.last(), "hello|bc1qmine");

    runTask(vm.verify(QStringLiteral("hello"), QStringLiteral("sig(hello)"), QStringLiteral("bc1qmine")));
    EXPECT_EQ(vm.state.get(), ExecutionState::success());
    runTask(vm.verify(QStringLiteral("hello"), QStringLiteral("sig(other)"), QStringLiteral("bc1qmine")));
    EXPECT_EQ(vm.state.get(),
              ExecutionState::failure(QStringLiteral("The signature is not valid for the message given")));
    runTask(vm.verify(QStringLiteral("hello"), QStringLiteral("garbled"), QStringLiteral("bc1qmine")));
    EXPECT_EQ(vm.state.get(), ExecutionState::failure(QStringLiteral("Invalid signature encoding")))
        << "a signature the wallet cannot read gives the wallet's text";

    wallet->signFailure = QStringLiteral("Watch-only wallets cannot sign");
    runTask(vm.sign(QStringLiteral("hello"), std::nullopt));
    EXPECT_EQ(vm.state.get(), ExecutionState::failure(QStringLiteral("Watch-only wallets cannot sign")));

    for (WalletType type : {WalletType::solana, WalletType::ethereum, WalletType::tron})
        EXPECT_FALSE(SignViewModel(useWallet(type)).signIncludesAddress())
            << enumToString(type).toStdString();
}

TEST_F(NftSignTest, TheSendModuleMakesTheSignAndNftViewModels) {
    auto wallet = useWallet(WalletType::solana);
    ServiceRegistry registry;
    RegistrySetup setup{registry};
    registry.registerSingleton<AppStore>(appStore);
    registry.registerSingleton<SettingsStore>(settings);
    sendModule().registerServices(setup);
    EXPECT_TRUE(registry.isRegistered<SendViewModel>());
    const auto sign = registry.get<SignViewModel>();
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->signIncludesAddress());
    EXPECT_NE(registry.get<SignViewModel>(), sign) << "a new one for each opening";
}

} // namespace
} // namespace qv
