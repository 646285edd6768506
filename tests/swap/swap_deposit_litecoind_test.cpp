// A swap's deposit paid from the swap page of the newer interface, as a user pays it, over a real Bitcoin
// wallet on a litecoind regtest chain (through the Electrum fake) and the scripted exchange double, whose
// deposit address is a node script written as a Bitcoin address: the swap button, the authentication,
// the created trade's sheet with the deposit built through the trade's send view model, the node's
// testmempoolaccept before the swipe, the committed screen and the close 2 s later with the page; then
// the block, and the payment in the home's history. The same swap also starts on the send page, from a
// Monero address pasted into the Bitcoin wallet's form: the pay flow's decision page, then the swap page
// in its swap-from-send mode.

#include "app_core/fiat_conversion_store.h"
#include "core/transaction_description.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/pay_routing/any_pay_service.h"
#include "send/pay_routing/token_lookup.h"
#include "send/pay_routing/wallet_switch_service.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/send/network_decision_pages.h"
#include "ui/new/send/new_send_page.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/swap/new_swap_page.h"
#include "ui/new/swap/swap_amount_box.h"
#include "ui/new/swap/swap_confirm_sheet.h"

#include "dashboard_boxes.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "page_test_support.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "scripted_exchange.h"
#include "wait_until.h"

#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace qv {
namespace {

using test::runTask;
using Kind = ExecutionState::Kind;

constexpr auto kXmrAddress =
    "48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5xvqgzYnDK9URnRoJMk1j8nLwEVsaSWJ4fhdUyZijBGUicoD";

QString phraseOfThisTest() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto digest = qvcommon::sha256(qvcommon::view(name + "/swap deposit"));
    const qvcommon::SecureString words =
        qvcommon::bip39::entropyToMnemonic(qvcommon::ByteView(digest.data(), 16));
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

class SwapDepositLitecoindTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
        m_scale = newui::setAnimationScale(0);
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
        for (int blocks = 1; blocks <= 30; ++blocks)
            electrum.setFeeEstimate(blocks, 0.00002);
        ASSERT_TRUE(notesDir.isValid());
        notes = std::make_unique<qvbox::BoxStore>(notesDir.path().toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = notes->openBox(TransactionDescription::boxName);
        fiat = std::make_shared<FiatConversionStore>();
        reactive::runInAction([&] {
            settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
            settings->languageCode.set(QStringLiteral("en"));
            fiat->prices.set(CryptoCurrency::deserialize(currency_raw::btc), 40000.0);
        });
        wallet = create(WalletType::bitcoin, QStringLiteral("Payer"), phraseOfThisTest());
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
        runTask(wallet->startSync());
    }
    void TearDown() override {
        if (window)
            test::closeWindowAndDialogs(*window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        // A flow still waiting on a page resumes on the next pass once the page is gone: let it end.
        EXPECT_TRUE(test::passTimersOf(0));
        trade.reset();
        send.reset();
        dashboard.reset();
        newui::setAnimationScale(m_scale);
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // A node address written as a Bitcoin address: the provider's deposit address.
    QString nodeAddress() const {
        const QString address =
            node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                      QStringLiteral("fixture"))
                .toString();
        const auto decoded = qvcommon::segwitAddressDecode("rltc", address.toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    }
    QString receiveOnNode() const {
        const auto decoded =
            qvcommon::segwitAddressDecode("bc", wallet->walletAddresses().address().toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion, decoded.program));
    }
    void mineAndSettle(const std::function<bool()>& done) {
        node->mine(1);
        chain->sync();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                runTask(wallet->startSync());
                return done();
            },
            60000));
    }
    void fund(double amount) {
        node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{receiveOnNode(), amount},
                  QStringLiteral("fixture"));
        mineAndSettle([&] {
            auto list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
            runTask(list->initialSetup());
            return !list->items.empty();
        });
    }

    // A trade of 0.0125 BTC into Monero whose deposit address is a node script.
    Trade bitcoinToMonero(const QString& id) const {
        Trade created;
        created.id = id;
        created.amount = QStringLiteral("0.0125");
        created.from = CryptoCurrency::deserialize(currency_raw::btc);
        created.to = CryptoCurrency::deserialize(currency_raw::xmr);
        created.setProvider(ExchangeProviderDescription::changeNow());
        created.inputAddress = nodeAddress();
        created.payoutAddress = QString::fromLatin1(kXmrAddress);
        return created;
    }
    // The trade's send view model as the exchange would make it, and the double around it: the created
    // trade's deposit is its amount to its input address.
    void prepareExchange(const Trade& created) {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        c.transactionDescriptionBox = descriptions;
        c.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        send = std::make_unique<SendViewModel>(std::move(c));
        trade = std::make_shared<test::ScriptedTradeViewModel>();
        trade->send = send.get();
        trade->onConfirm = [this]() -> QCoro::Task<> {
            const Trade now = trade->trade.get();
            reactive::runInAction(
                [&] { send->outputs[0]->address.set(now.inputAddress.value_or(QString())); });
            send->outputs[0]->setCryptoAmount(now.amount);
            QCoro::Task<std::shared_ptr<PendingTransaction>> building = send->createTransaction();
            co_await std::move(building);
        };
        reactive::runInAction([&] {
            vm->walletValue.set(wallet);
            vm->depositCurrency.set(created.from);
            vm->receiveCurrency.set(created.to);
            vm->providerList.set({provider});
            vm->selectedProviders.set({provider});
        });
        vm->proxy = appStore->amountParsingProxy.get();
        vm->sameWalletAddress = [](const CryptoCurrency::Ptr&) { return true; };
        vm->onCreateTrade = [this, created] {
            reactive::runInAction([&] {
                trade->trade.set(created);
                vm->tradeState.set({ExchangeTradeStateKind::tradeIsCreatedSuccessfully, {}, {}});
            });
        };
    }
    newui::NewSwapPage* openPage() {
        newui::NewSwapPageArgs a;
        a.exchangeViewModel = vm;
        a.authenticate = [this](bool, std::function<void(bool)> done) {
            ++authentications;
            done(true);
        };
        a.newTradeViewModel = [this] { return trade; };
        a.scheduler = &clock;
        a.pushPage = [](QWidget* sub, std::function<void()>) { sub->deleteLater(); };
        a.close = [this] { ++pageCloses; };
        window = std::make_unique<QWidget>();
        window->resize(420, 860);
        auto* page = new newui::NewSwapPage(std::move(a), window.get());
        page->setGeometry(0, 0, 420, 860);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();
        QApplication::processEvents();
        return page;
    }

    // The created trade's sheet: the deposit built, accepted by the node before the swipe, committed, and
    // the sheet gone with the page 2 s later; the deposit's transaction id, empty after a failure.
    QString depositAcceptedAndCommitted(const Trade& created) {
        QString txid;
        [&] {
            auto* sheet = test::shownWidget<newui::SwapConfirmSheet>(QStringLiteral("swap_confirm_sheet"));
            ASSERT_TRUE(sheet);
            EXPECT_EQ(trade->confirmCalls, 1);
            ASSERT_TRUE(test::waitUntil([&] { return send->state.get().kind != Kind::isExecuting; }, 60000));
            ASSERT_EQ(send->state.get(), ExecutionState::success()) << send->state.get().text.toStdString();
            const auto pending = send->pendingTransaction.get();
            ASSERT_TRUE(pending);
            const QJsonObject verdict =
                node->rpc(QStringLiteral("testmempoolaccept"), QJsonArray{QJsonArray{pending->hex()}})
                    .toArray()
                    .first()
                    .toObject();
            EXPECT_TRUE(verdict.value(QStringLiteral("allowed")).toBool())
                << verdict.value(QStringLiteral("reject-reason")).toString().toStdString();
            QApplication::processEvents();
            auto* fee = sheet->findChild<QLabel*>(QStringLiteral("swap_detail_fee_value"));
            ASSERT_TRUE(fee);
            EXPECT_EQ(fee->text(), pending->feeFormatted());

            auto* swiper = qobject_cast<newui::ConfirmSwiper*>(sheet->details()->bottom()->shown());
            ASSERT_TRUE(swiper);
            swiper->dragBy(swiper->maxDrag() + 10);
            swiper->endDrag();
            ASSERT_TRUE(
                test::waitUntil([&] { return send->state.get().kind == Kind::transactionCommitted; }, 60000));
            EXPECT_EQ(trade->sendViewModel()->state.get(), ExecutionState::committed())
                << "the trade sees its deposit";
            txid = pending->id();
            EXPECT_TRUE(node->rpc(QStringLiteral("getrawmempool")).toArray().contains(QJsonValue(txid)));
            EXPECT_TRUE(sheet->isCommitted());
            EXPECT_EQ(pageCloses, 0);
            clock.advance(newui::SwapConfirmSheet::kCloseAfterCommit);
            ASSERT_TRUE(test::waitUntil([&] { return pageCloses == 1; }, 10000))
                << "the sheet leaves with the page";
            EXPECT_FALSE(vm->tradeStarted.get());

            // The node's output is the trade's amount to its deposit script.
            const auto program =
                qvcommon::segwitAddressDecode("bc", created.inputAddress->toStdString()).program;
            const QString script = QStringLiteral("0014") + QString::fromStdString(qvcommon::toHex(program));
            const QJsonObject tx =
                node->rpc(QStringLiteral("decoderawtransaction"), QJsonArray{pending->hex()}).toObject();
            bool paid = false;
            for (const QJsonValue& out : tx.value(QStringLiteral("vout")).toArray()) {
                const QJsonObject o = out.toObject();
                if (o.value(QStringLiteral("scriptPubKey"))
                        .toObject()
                        .value(QStringLiteral("hex"))
                        .toString() == script)
                    paid = paid || std::llround(o.value(QStringLiteral("value")).toDouble() * 1e8) == 1250000;
            }
            EXPECT_TRUE(paid) << "the deposit reaches the provider's address with the trade's amount";
        }();
        return txid;
    }
    // Mined, and in the home's history as a payment out.
    void listedInTheHomesHistory(const QString& txid) {
        mineAndSettle([&] {
            const auto entry = wallet->transactionHistory().transactions.get(txid);
            return entry && *entry && (*entry)->confirmations() >= 1;
        });
        dashboard = std::make_shared<DashboardViewModel>(
            homeBoxes.services(appStore, settings, preferences,
                               std::make_shared<BalanceViewModel>(appStore, fiat, settings), clock));
        clock.advance(std::chrono::milliseconds(300));
        QApplication::processEvents();
        newui::HistorySectionOptions full;
        full.shortList = false;
        const newui::HistorySection history(dashboard, nullptr, full);
        const auto* model = history.list()->historyModel();
        bool listed = false;
        for (int row = 0; row < int(model->items().size()); ++row) {
            const newui::HistoryRowView& view = model->view(row);
            if (view.kind == newui::HistoryRowKind::transaction && view.key.contains(txid)) {
                listed = true;
                EXPECT_TRUE(view.outgoing);
            }
        }
        EXPECT_TRUE(listed) << "the deposit is in the home's history";
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    reactive::ManualScheduler clock;
    std::unique_ptr<SendViewModel> send;
    std::shared_ptr<test::ScriptedExchangeViewModel> vm = std::make_shared<test::ScriptedExchangeViewModel>();
    std::shared_ptr<test::ScriptedTradeViewModel> trade;
    ExchangeProviderPtr provider =
        std::make_shared<test::ScriptedProvider>(ExchangeProviderDescription::changeNow());
    std::unique_ptr<QWidget> window;
    test::DashboardBoxes homeBoxes;
    std::shared_ptr<DashboardViewModel> dashboard;
    int authentications = 0;
    int pageCloses = 0;

private:
    double m_scale = 1;
};

test::LitecoindRegtest* SwapDepositLitecoindTest::node = nullptr;

TEST_F(SwapDepositLitecoindTest, TheDepositIsAcceptedMinedAndInTheHomesHistory) {
    ASSERT_NO_FATAL_FAILURE(fund(0.5));
    const Trade created = bitcoinToMonero(QStringLiteral("deposit-trade-1"));
    prepareExchange(created);

    newui::NewSwapPage* page = openPage();
    reactive::runInAction([&] {
        vm->receiveAddress.set(QString::fromLatin1(kXmrAddress));
        vm->depositAmountValue.set(created.amount);
    });
    page->depositBox()->amountField()->setText(created.amount);
    page->pressSwap();
    EXPECT_EQ(page->formError(), QString());
    EXPECT_EQ(authentications, 1);
    ASSERT_EQ(vm->callsOf(QStringLiteral("createTrade")).size(), 1);

    const QString txid = depositAcceptedAndCommitted(created);
    ASSERT_FALSE(txid.isEmpty());
    listedInTheHomesHistory(txid);
}

TEST_F(SwapDepositLitecoindTest, AMoneroAddressPastedOnTheSendPageIsPaidThroughTheSwapFromSend) {
    ASSERT_NO_FATAL_FAILURE(fund(0.5));
    const Trade created = bitcoinToMonero(QStringLiteral("deposit-trade-2"));
    prepareExchange(created);

    // The send page on a navigator, its swap seam building the swap page over the scripted exchange.
    SendViewModelCollaborators c;
    c.appStore = appStore;
    c.fiatConversionStore = fiat;
    c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
    c.transactionDescriptionBox = descriptions;
    c.unspentCoinsListViewModel =
        std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
    c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
    auto paying = std::make_shared<SendViewModel>(std::move(c));
    newui::NewSendPageArgs args;
    args.sendViewModel = paying;
    args.feesViewModel = std::make_shared<FeesViewModel>(appStore);
    args.anyPayService =
        std::make_shared<AnyPayService>(appStore, std::make_shared<WalletSwitchService>(appStore, nullptr),
                                        std::make_shared<TokenUtilitiesLookup>());
    args.appStore = appStore;
    Navigator* navigator = nullptr;
    args.makeSwapPage = [this, &navigator](const SwapFromSendArgs& fromSend, QWidget* host) {
        newui::NewSwapPageArgs a;
        a.exchangeViewModel = vm;
        a.fromSend = fromSend;
        a.authenticate = [this](bool, std::function<void(bool)> done) {
            ++authentications;
            done(true);
        };
        a.newTradeViewModel = [this] { return trade; };
        a.scheduler = &clock;
        a.pushPage = [](QWidget* sub, std::function<void()>) { sub->deleteLater(); };
        a.close = [this, &navigator] {
            ++pageCloses;
            navigator->pop();
        };
        return new newui::NewSwapPage(std::move(a), host);
    };
    window = std::make_unique<QWidget>();
    window->resize(420, 860);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, window.get());
    column->addWidget(navigator);
    auto made = std::make_shared<newui::NewSendPageArgs>(std::move(args));
    QPointer<newui::NewSendPage> sendPage;
    navigator->push(handleRouteWithPlatformAwareness([&sendPage, made](QWidget* parent) {
        sendPage = new newui::NewSendPage(std::move(*made), parent);
        return sendPage.data();
    }));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QApplication::clipboard()->setText(QString::fromLatin1(kXmrAddress));
    window->findChild<QAbstractButton*>(QStringLiteral("new_send_address_paste"))->click();
    ASSERT_TRUE(
        test::waitUntil([&] { return qobject_cast<newui::NetworkDecisionPage*>(navigator->currentPage()); }));
    auto* decision = qobject_cast<newui::NetworkDecisionPage*>(navigator->currentPage());
    auto* swap = decision->findChild<QAbstractButton*>(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->text(), QStringLiteral("Swap from Bitcoin"));
    swap->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<newui::NewSwapPage*>(navigator->currentPage()); }));
    auto* page = qobject_cast<newui::NewSwapPage*>(navigator->currentPage());
    EXPECT_TRUE(page->isSwapFromSend());
    // After its first frame the page takes the send's recipient.
    EXPECT_TRUE(
        test::waitUntil([&] { return vm->receiveAddress.get() == QString::fromLatin1(kXmrAddress); }));
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->receiveCurrency.get(), created.to));

    // The swap from send is at a fixed rate: the user says what the recipient gets.
    EXPECT_TRUE(vm->isFixedRateMode.get());
    reactive::runInAction([&] { vm->depositAmountValue.set(created.amount); });
    page->depositBox()->amountField()->setText(created.amount);
    page->receiveBox()->amountField()->setText(QStringLiteral("1.5"));
    page->pressSwap();
    EXPECT_EQ(page->formError(), QString());
    ASSERT_EQ(vm->callsOf(QStringLiteral("createTrade")).size(), 1)
        << "disabled " << page->swapButtonDisabled() << " available " << vm->isAvailableInSelected();
    const QString txid = depositAcceptedAndCommitted(created);
    ASSERT_FALSE(txid.isEmpty());
    // The swap page has gone; the decision page it covered is on top again.
    EXPECT_TRUE(qobject_cast<newui::NetworkDecisionPage*>(navigator->currentPage()));
    listedInTheHomesHistory(txid);
}

} // namespace
} // namespace qv
