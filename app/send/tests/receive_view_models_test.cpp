// The receive side over the proxy doubles: address rows per wallet type (the Litecoin cap, hide
// marking, rotation to the address the engine made), the payment URI per currency, fiat entry with
// its rates, the address-type options and the label editor.

#include "proxy_doubles.h"
#include "receive_test_wallet.h"
#include "run_task.h"
#include "send_test_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "send/receive/receive_option_view_model.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>

namespace qv {
namespace {

using namespace std::chrono_literals;

const bool kDoubles = test::registerSendDoubles();

using test::ReceiveWallet;
using test::RequestBook;

// A price source whose answers the test releases one by one.
class HeldPrices : public FiatPriceSource {
public:
    struct Pending {
        QString fiat;
        std::optional<double> answer;
        bool released = false;
        bool answered = false; // the asker goes on from here in the same turn
    };
    std::vector<std::shared_ptr<Pending>> asked;
    QCoro::Task<std::optional<double>> fetchPrice(CryptoCurrency::Ptr, const FiatCurrency* fiat,
                                                  bool) override {
        auto pending = std::make_shared<Pending>();
        pending->fiat = fiat->title();
        asked.push_back(pending);
        while (!pending->released)
            co_await QCoro::sleepFor(1ms);
        pending->answered = true;
        co_return pending->answer;
    }
};

ElectrumSubAddress sub(int id, int txCount = 0, bool legacy = false) {
    ElectrumSubAddress a;
    a.id = id;
    a.address = QStringLiteral("ltc1q%1").arg(id);
    a.txCount = txCount;
    a.isLegacyDerivation = legacy;
    return a;
}

class ReceiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        *test::bitcoinDouble() = test::BitcoinProxyDouble();
    }

    std::shared_ptr<ReceiveWallet> open(WalletType type, std::optional<int> chain = std::nullopt) {
        wallet = std::make_shared<ReceiveWallet>(type, chain);
        wallet->book.shown = QStringLiteral("A");
        appStore->wallet.set(wallet);
        return wallet;
    }
    std::unique_ptr<WalletAddressListViewModel> model(std::shared_ptr<FiatPriceSource> prices = nullptr) {
        return std::make_unique<WalletAddressListViewModel>(appStore, fiat, std::move(prices));
    }
    static std::vector<WalletAddressListItem> rows(const std::vector<ListItem>& list) {
        std::vector<WalletAddressListItem> out;
        for (const auto& row : list)
            if (row.item)
                out.push_back(*row.item);
        return out;
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<ReceiveWallet> wallet;
};

TEST_F(ReceiveTest, LitecoinListsTwentyPastTheLastUsedAddressFromAThousandOn) {
    struct Case {
        int total;
        int lastUsed; // -1: none used
        std::size_t listed;
    };
    for (const Case c : {Case{1200, 35, 55}, Case{1200, -1, 20}, Case{1200, 1190, 1200}, Case{999, -1, 999},
                         Case{1000, -1, 20}}) {
        open(WalletType::litecoin);
        auto& addresses = test::bitcoinDouble()->subAddresses;
        addresses.clear();
        for (int i = 0; i < c.total; ++i)
            addresses.append(sub(i, i == c.lastUsed ? 2 : 0));
        EXPECT_EQ(rows(model()->addressList.get()).size(), c.listed)
            << c.total << " rows, last used " << c.lastUsed;
    }
    // Bitcoin keeps every row.
    open(WalletType::bitcoin);
    EXPECT_EQ(rows(model()->addressList.get()).size(), 1000u);
}

TEST_F(ReceiveTest, HidingMarksTheRowAtOnceAndTheHeaderWithTheNextInstance) {
    open(WalletType::bitcoin);
    test::bitcoinDouble()->subAddresses = {sub(0), sub(1), sub(2, 0, true)};
    auto vm = model();
    ASSERT_EQ(vm->headerRows().size(), 1u);
    EXPECT_EQ(vm->headerRows()[0].kind, ListItem::Kind::addressHeader);
    auto listed = rows(vm->items.get());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_FALSE(listed[0].isHidden);
    EXPECT_TRUE(listed[2].isHidden) << "a legacy-derivation address is listed with the hidden rows";

    const auto second = std::make_shared<WalletAddressListItem>(listed[1]);
    test::runTask(vm->toggleHideAddress(second));
    EXPECT_TRUE(second->isHidden);
    EXPECT_TRUE(wallet->book.hiddenAddresses.contains(second->address));
    const auto after = vm->forceRecomputeItems();
    EXPECT_EQ(after.front().kind, ListItem::Kind::addressHeader) << "headers wait for the next instance";
    EXPECT_TRUE(rows(after)[1].isHidden);
    EXPECT_EQ(model()->headerRows().front().kind, ListItem::Kind::hiddenHeader);

    test::runTask(vm->toggleHideAddress(second));
    EXPECT_FALSE(second->isHidden);
    EXPECT_FALSE(rows(vm->forceRecomputeItems())[1].isHidden);
}

TEST_F(ReceiveTest, RotationShowsTheAddressTheEngineMadeEvenPastTheCap) {
    open(WalletType::litecoin);
    auto& addresses = test::bitcoinDouble()->subAddresses;
    for (int i = 0; i < 1200; ++i)
        addresses.append(sub(i));
    test::bitcoinDouble()->newAddressPrefix = QStringLiteral("ltc1qfresh");
    auto vm = model();
    const QString lastListed = rows(vm->addressList.get()).back().address;
    test::runTask(vm->rotateAddress());
    EXPECT_EQ(vm->address.get().address, "ltc1qfresh1200");
    EXPECT_NE(vm->address.get().address, rows(vm->addressList.get()).back().address)
        << lastListed.toStdString();
    EXPECT_EQ(wallet->saves, 1);
    EXPECT_FALSE(vm->isRotatingAddress.get());

    // While one rotation runs a second does nothing.
    vm->isRotatingAddress.set(true);
    test::runTask(vm->rotateAddress());
    EXPECT_EQ(addresses.size(), 1201);
}

TEST_F(ReceiveTest, AClosedWalletLeavesTheListIdleUntilTheNextOne) {
    open(WalletType::bitcoin);
    auto vm = model();
    EXPECT_EQ(vm->address.get().address, "A");
    appStore->wallet.set(nullptr); // closed, e.g. at the end of the program, while a page holds the list
    EXPECT_EQ(vm->wallet.get(), nullptr);
    open(WalletType::litecoin);
    wallet->book.shown = QStringLiteral("ltc1qnext");
    EXPECT_EQ(vm->type.get(), WalletType::litecoin);
    EXPECT_EQ(vm->address.get().address, "ltc1qnext");
}

TEST_F(ReceiveTest, MoneroListsSubaddressesAndRotatesToANewOneOfTheCurrentAccount) {
    open(WalletType::monero);
    auto* xmr = test::moneroDouble();
    ASSERT_NE(xmr, nullptr);
    reactive::runInAction([&] { xmr->currentAccount.set(Account{2, QStringLiteral("Travel"), {}}); });
    Subaddress first;
    first.id = 0;
    first.address = QStringLiteral("8Bsub0");
    first.label = QStringLiteral("Primary");
    first.balance = QStringLiteral("0.5");
    first.txCount = 3;
    xmr->subaddresses = {first};
    xmr->addedSubaddresses.clear();
    xmr->subaddressUpdates.clear();
    auto vm = model();
    EXPECT_TRUE(vm->isReceivedAvailable.get());
    EXPECT_TRUE(vm->hasAddressRotation.get());
    EXPECT_EQ(vm->accountLabel.get(), "Travel");
    const auto listed = rows(vm->items.get());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Primary");
    EXPECT_EQ(listed[0].balanceText(), "0.5") << "the received amount as the engine wrote it";
    EXPECT_EQ(listed[0].txCount, 3);

    test::runTask(vm->rotateAddress());
    ASSERT_EQ(xmr->addedSubaddresses.size(), 1);
    EXPECT_EQ(xmr->addedSubaddresses[0], qMakePair(2, QString())) << "in the current account, unlabelled";
    EXPECT_EQ(vm->address.get().address, "8Bsub1");
    EXPECT_TRUE(wallet->book.manualAddresses.contains(QStringLiteral("8Bsub1")));
    EXPECT_EQ(wallet->saves, 1);
    EXPECT_FALSE(vm->isRotatingAddress.get());

    // Hiding a subaddress refreshes the current account's list.
    const auto shown = vm->forceRecomputeItems();
    std::shared_ptr<WalletAddressListItem> row;
    for (const auto& item : shown)
        if (item.item && item.item->address == QLatin1String("8Bsub0"))
            row = item.item;
    ASSERT_TRUE(row);
    test::runTask(vm->toggleHideAddress(row));
    EXPECT_EQ(xmr->subaddressUpdates, QList<int>{2});
    EXPECT_TRUE(wallet->book.hiddenAddresses.contains(QStringLiteral("8Bsub0")));
}

TEST_F(ReceiveTest, ZcashListsItsStoredAddressesOnlyForTheRotatingTransparentType) {
    open(WalletType::zcash);
    auto* script = test::zcashDouble();
    script->addressInfos = {{QStringLiteral("t1shop"), QStringLiteral("shop")},
                            {QStringLiteral("t1plain"), QString()}};
    script->selectedAddressType =
        ReceivePageOption(QStringLiteral("Transparent"), {}, QStringLiteral("Disposable"));
    auto vm = model();
    EXPECT_TRUE(vm->hasAddressList.get());
    EXPECT_FALSE(vm->hasAddressRotation.get()) << "no rotation from this page";
    const auto listed = rows(vm->items.get());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].address, "t1shop");
    EXPECT_EQ(listed[0].name, "shop");
    test::runTask(vm->setAddressType(
        ReceivePageOption(QStringLiteral("Shielded"), {}, QStringLiteral("Default (Orchard)"))));
    EXPECT_FALSE(vm->hasAddressList.get());
    script->selectedAddressType.reset();
    script->addressInfos.clear();
}

TEST_F(ReceiveTest, CapabilitiesFollowTheWalletAndTheSelectedType) {
    open(WalletType::bitcoin);
    auto vm = model();
    EXPECT_TRUE(vm->hasAddressList.get());
    EXPECT_TRUE(vm->hasAddressRotation.get());
    EXPECT_TRUE(vm->isBalanceAvailable.get());
    test::runTask(vm->setAddressType(ReceivePageOption(QStringLiteral("Lightning"))));
    EXPECT_EQ(test::bitcoinDouble()->addressTypesSet, QStringList{"Lightning"});
    EXPECT_TRUE(vm->isLightning.get());
    EXPECT_FALSE(vm->hasAddressList.get());
    EXPECT_FALSE(vm->hasAddressRotation.get());
    EXPECT_EQ(vm->qrImage.get(), "assets/images/btc_chain_qr_lightning.svg");
    test::runTask(vm->setAddressType(ReceivePageOption(QStringLiteral("Taproot"))));
    EXPECT_EQ(vm->receivePageOption.get(), "P2TR");
    EXPECT_FALSE(vm->isLightning.get());
    EXPECT_TRUE(vm->hasAddressRotation.get());

    // Silent payments: own addresses, a header, the received ones.
    test::bitcoinDouble()->silentPaymentAddresses = {sub(0)};
    test::bitcoinDouble()->silentPaymentReceivedAddresses = {sub(7)};
    test::runTask(vm->setAddressType(ReceivePageOption(QStringLiteral("Silent Payments"))));
    EXPECT_TRUE(vm->isSilentPayments.get());
    const auto list = vm->addressList.get();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].kind, ListItem::Kind::addressHeader);
    EXPECT_FALSE(vm->isAutoGenerateSubaddressEnabled.get());

    open(WalletType::ethereum, 1);
    vm = model();
    EXPECT_FALSE(vm->hasAddressList.get());
    EXPECT_EQ(vm->monoImage.get(), "assets/images/eth_chain_mono.svg");
    EXPECT_TRUE(vm->hasTokensList.get());
    // The chains of many tokens, Zano among them; not Nano or Monero.
    for (const auto& [type, tokens] :
         {std::pair{WalletType::zano, true}, std::pair{WalletType::tron, true},
          std::pair{WalletType::nano, false}, std::pair{WalletType::monero, false}}) {
        open(type);
        EXPECT_EQ(model()->hasTokensList.get(), tokens) << int(type);
    }
}

TEST_F(ReceiveTest, PaymentUrisPerCurrency) {
    const auto erc20 = [](int decimals) {
        Erc20Token::Args args;
        args.contractAddress = QStringLiteral("C");
        args.decimal = decimals;
        args.name = QStringLiteral("Token");
        args.symbol = QStringLiteral("TOK");
        args.chainId = 137;
        return std::make_shared<Erc20Token>(args);
    };
    struct Case {
        const char* what;
        WalletType type;
        std::optional<int> chain;
        CryptoCurrency::Ptr token;
        QString amount;
        QString expected;
    };
    TronToken::Args tronArgs;
    tronArgs.contractAddress = QStringLiteral("C");
    tronArgs.decimal = 6;
    tronArgs.name = QStringLiteral("Tether");
    tronArgs.symbol = QStringLiteral("USDT");
    SPLToken::Args splArgs;
    splArgs.mintAddress = QStringLiteral("M");
    splArgs.decimal = 6;
    splArgs.name = QStringLiteral("USD Coin");
    splArgs.symbol = QStringLiteral("USDC");
    const Case cases[] = {
        {"ERC-20 with 6 decimals", WalletType::polygon, 137, erc20(6), "2",
         "ethereum:C@137/transfer?address=A&amount=2"},
        {"ERC-20 with 18 decimals", WalletType::polygon, 137, erc20(18), "2",
         "ethereum:C@137/transfer?address=A&uint256=2000000000000000000&amount=2"},
        {"own ether 0.5", WalletType::ethereum, 1, nullptr, "0.5", "ethereum:A@1?value=0.5e18"},
        {"own ether 1", WalletType::ethereum, 1, nullptr, "1", "ethereum:A@1?value=1.0e18"},
        {"own ether without amount", WalletType::ethereum, 1, nullptr, "", "ethereum:A@1"},
        {"tron token", WalletType::tron, std::nullopt, std::make_shared<TronToken>(tronArgs), "10",
         "tron:A?amount=10&token=C"},
        {"spl token without amount", WalletType::solana, std::nullopt, std::make_shared<SPLToken>(splArgs),
         "", "solana:A?spl-token=M"},
        {"monero 1,5", WalletType::monero, std::nullopt, nullptr, "1,5", "monero:A?tx_amount=1.5"},
        {"monero without amount", WalletType::monero, std::nullopt, nullptr, "", "monero:A"},
    };
    for (const Case& c : cases) {
        open(c.type, c.chain);
        wallet->book.makeUri = [&c](const QString& a, const QString& amount) -> std::shared_ptr<PaymentURI> {
            if (c.type == WalletType::monero)
                return std::make_shared<MoneroURI>(a, amount);
            return std::make_shared<ERC681URI>(a, amount, c.chain.value_or(1));
        };
        auto vm = model();
        if (c.token)
            vm->setTokenCurrency(c.token);
        vm->amount.set(c.amount); // canonical text as the amount sheet leaves it
        EXPECT_EQ(vm->uri.get(), c.expected) << c.what;
    }
}

TEST_F(ReceiveTest, BitcoinRequestWithPayjoinAndWithoutItForSilentPayments) {
    open(WalletType::bitcoin);
    const QString endpoint = QStringLiteral("https://payjo.in/ABC#RK1");
    test::bitcoinDouble()->payjoinEndpoint = endpoint;
    wallet->book.makeUri = [&](const QString& a, const QString& amount) {
        const bool sp = test::bitcoinDouble()->addressType == QLatin1String("P2SP");
        return std::make_shared<BitcoinURI>(a, amount,
                                            sp ? QString() : test::bitcoinDouble()->payjoinEndpoint);
    };
    auto vm = model();
    vm->changeAmount(QStringLiteral("0.001"));
    EXPECT_EQ(vm->uri.get(), "bitcoin:A?amount=0.001&pjos=0&pj=https%3A%2F%2Fpayjo.in%2FABC%23RK1");
    EXPECT_TRUE(vm->hasPayjoin());
    test::runTask(vm->setAddressType(ReceivePageOption(QStringLiteral("Silent Payments"))));
    wallet->book.shown = QStringLiteral("sp1q");
    EXPECT_EQ(vm->uri.get(), "bitcoin:sp1q?amount=0.001");
    EXPECT_FALSE(vm->hasPayjoin());
}

TEST_F(ReceiveTest, FiatEntryConvertsOnlyAtTheKnownPriceOfTheSelectedFiat) {
    open(WalletType::bitcoin);
    const auto prices = std::make_shared<HeldPrices>();
    auto vm = model(prices);
    const FiatCurrency* settingsFiat = settings->fiatCurrency.get();
    fiat->prices.set(wallet->currency(), 50000);
    vm->selectCurrency(ReceiveCurrency{nullptr, settingsFiat});
    vm->changeAmount(QStringLiteral("100"));
    EXPECT_EQ(vm->amount.get(), "0.00200000");
    EXPECT_EQ(vm->fiatAmount.get(), "100.00");
    fiat->prices.set(wallet->currency(), 0);
    vm->changeAmount(QStringLiteral("100"));
    EXPECT_EQ(vm->amount.get(), "") << "a price of 0 empties the amount";
    fiat->prices.set(wallet->currency(), 50000);

    // Another fiat currency: nothing is asked for until its own price is known.
    const FiatCurrency* other = nullptr;
    for (const FiatCurrency* f : FiatCurrency::all())
        if (f != settingsFiat && !other)
            other = f;
    vm->selectCurrency(ReceiveCurrency{nullptr, other});
    vm->changeAmount(QStringLiteral("90"));
    EXPECT_EQ(vm->amount.get(), "") << "never at the settings' price while the fetch runs";
    vm->selectCurrency(ReceiveCurrency{nullptr, other}); // a second, newer fetch
    ASSERT_EQ(prices->asked.size(), 2u);
    prices->asked[1]->answer = 45000;
    prices->asked[1]->released = true;
    test::runTask([](WalletAddressListViewModel* v) -> QCoro::Task<> {
        while (!v->fetchedRate.get())
            co_await QCoro::sleepFor(1ms);
    }(vm.get()));
    EXPECT_EQ(vm->amount.get(), "0.00200000") << "the typed fiat amount, not the last coin amount";
    prices->asked[0]->answer = 1;
    prices->asked[0]->released = true;
    ASSERT_TRUE(test::waitUntil([&] { return prices->asked[0]->answered; }));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(*vm->fetchedRate.get(), 45000) << "the older fetch ended last and is dropped";
    EXPECT_EQ(vm->amount.get(), "0.00200000");
}

TEST_F(ReceiveTest, RequestedCoinRules) {
    open(WalletType::ethereum, 1);
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("C");
    args.decimal = 6;
    args.name = QStringLiteral("Token");
    args.symbol = QStringLiteral("TOK");
    const auto token = std::make_shared<Erc20Token>(args);
    auto vm = model();
    vm->setTokenCurrency(token);
    EXPECT_TRUE(CryptoCurrencyPtrEqual()(vm->selectedCurrency.get().crypto, token));
    vm->setTokenCurrency(wallet->currency());
    EXPECT_FALSE(vm->tokenCurrency.get());
    vm->selectCurrency(ReceiveCurrency{nullptr, settings->fiatCurrency.get()});
    vm->setTokenCurrency(token);
    EXPECT_TRUE(vm->selectedCurrency.get().isFiat()) << "a fiat currency stays selected";
    EXPECT_TRUE(CryptoCurrencyPtrEqual()(vm->requestedCoin.get(), token));
    EXPECT_EQ(vm->currencies().size(), std::size_t(FiatCurrency::all().size() + 1));
    EXPECT_EQ(vm->selectedCurrencyIndex(),
              1 + int(FiatCurrency::all().indexOf(settings->fiatCurrency.get())));
}

TEST_F(ReceiveTest, OptionsPerWalletAndTheStartOption) {
    open(WalletType::bitcoin);
    const QList<ReceivePageOption> all{ReceivePageOption(QStringLiteral("Lightning")),
                                       ReceivePageOption(QStringLiteral("Standard")),
                                       ReceivePageOption(QStringLiteral("Taproot"))};
    wallet->book.options = all;
    test::bitcoinDouble()->addressType = QStringLiteral("Taproot");
    ReceiveOptionViewModel fromWallet(wallet);
    EXPECT_EQ(fromWallet.selectedReceiveOption.get().value, "Taproot");
    EXPECT_EQ(fromWallet.options.get().size(), 3u);
    // A later account: the wallet's own test leaves "Standard" only.
    wallet->available = [](const ReceivePageOption& o) { return o.value == QLatin1String("Standard"); };
    ReceiveOptionViewModel laterAccount(wallet, ReceivePageOption(QStringLiteral("Legacy")));
    ASSERT_EQ(laterAccount.options.get().size(), 1u);
    EXPECT_EQ(laterAccount.selectedReceiveOption.get().value, "Legacy") << "a given option is kept";
    EXPECT_EQ(laterAccount.selectReceiveOption(all[1]).value, "Standard");

    open(WalletType::solana);
    EXPECT_EQ(ReceiveOptionViewModel(wallet).selectedReceiveOption.get().value, "mainnet");
}

TEST_F(ReceiveTest, ZcashShieldedOptionFollowsTheActivePool) {
    open(WalletType::zcash);
    auto* script = test::zcashDouble();
    ASSERT_NE(script, nullptr);
    const auto shielded = [script] {
        return ReceivePageOption(QStringLiteral("Shielded"), {},
                                 script->ironwoodActive.get() ? QStringLiteral("Default (Ironwood)")
                                                              : QStringLiteral("Default (Orchard)"));
    };
    wallet->book.options = {shielded()};
    ReceiveOptionViewModel vm(wallet, shielded());
    EXPECT_EQ(vm.selectedReceiveOption.get().description, "Default (Orchard)");
    wallet->book.options = {
        ReceivePageOption(QStringLiteral("Shielded"), {}, QStringLiteral("Default (Ironwood)"))};
    script->ironwoodActive.set(true);
    EXPECT_EQ(vm.selectedReceiveOption.get().description, "Default (Ironwood)");
    script->ironwoodActive.set(false);
}

TEST_F(ReceiveTest, LabelEditorCreatesRenamesOrDoesNothingByWallet) {
    open(WalletType::ethereum, 1);
    WalletAddressEditOrCreateViewModel eth(wallet);
    eth.label.set(QStringLiteral("shop"));
    test::runTask(eth.save());
    EXPECT_EQ(eth.state.get(), AddressEditOrCreateState::AddressSavedSuccessfully);
    EXPECT_EQ(wallet->saves, 0);

    open(WalletType::monero);
    WalletAddressListItem noId;
    noId.address = QStringLiteral("8A");
    WalletAddressEditOrCreateViewModel monero(wallet, noId);
    EXPECT_EQ(monero.index(), "");
    test::runTask(monero.save());
    EXPECT_EQ(monero.state.get(), AddressEditOrCreateState::AddressSavedSuccessfully);

    open(WalletType::bitcoin);
    WalletAddressEditOrCreateViewModel create(wallet);
    create.label.set(QStringLiteral("donations"));
    test::runTask(create.save());
    EXPECT_EQ(create.state.get(), AddressEditOrCreateState::AddressSavedSuccessfully);
    ASSERT_EQ(test::bitcoinDouble()->subAddresses.size(), 1);
    EXPECT_EQ(test::bitcoinDouble()->subAddresses[0].name, "donations");
    WalletAddressListItem row;
    row.id = 4;
    row.address = QStringLiteral("bc1qrow");
    row.name = QStringLiteral("old");
    WalletAddressEditOrCreateViewModel rename(wallet, row);
    EXPECT_EQ(rename.label.get(), "old");
    EXPECT_EQ(rename.index(), "4");
    rename.label.set(QStringLiteral("new"));
    test::runTask(rename.save());
    ASSERT_EQ(test::bitcoinDouble()->renamedAddresses.size(), 1);
    EXPECT_EQ(test::bitcoinDouble()->renamedAddresses[0],
              qMakePair(QStringLiteral("bc1qrow"), QStringLiteral("new")));

    // An engine failure ends in the failure state, not at the caller.
    open(WalletType::monero);
    test::moneroDouble()->currentAccount.set(std::nullopt); // no current account: the engine refuses
    WalletAddressEditOrCreateViewModel refused(wallet);
    test::runTask(refused.save());
    EXPECT_EQ(refused.state.get(), AddressEditOrCreateState::AddressEditOrCreateStateFailure);
}

} // namespace
} // namespace qv
