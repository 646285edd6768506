// Payments made through the newer interface's send page, as a user makes them, over a real Bitcoin wallet
// on a litecoind regtest chain (through the Electrum fake): the recipient typed into the page and judged
// by its own validator, or scanned, pasted or linked into a filled form and evaluated by the pay flow, the
// amount in fiat or coins, Continue, the authentication, the confirmation sheet; each transaction passes
// the node's testmempoolaccept before the swipe commits it, is mined, and comes back in the history of
// the wallet that paid with the amount and fee the sheet showed. A custom fee rate and coins chosen on
// the coin-control sheet reach the node as chosen. A Dogecoin address pasted into the Bitcoin wallet's
// page switches to the stored Dogecoin wallet, which pays it. A pasted payjoin request is paid through its
// receiver on loopback, whose payjoin is the transaction mined.

#include "app_core/fiat_conversion_store.h"
#include "core/transaction_description.h"
#include "core/transaction_priority.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "dashboard/balance_view_model.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/address_resolver/dns_lookup_providers.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/pay_routing/any_pay_service.h"
#include "send/pay_routing/token_lookup.h"
#include "send/pay_routing/wallet_switch_service.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/wallet_row.h"
#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_future_primary_button.h"
#include "ui/new/kit/new_picker.h"
#include "ui/new/receive/coin_control_page.h"
#include "ui/new/send/coin_control_sheet.h"
#include "ui/new/send/network_decision_pages.h"
#include "ui/new/send/new_send_page.h"
#include "ui/new/send/send_confirm_sheet.h"
#include "ui/new/send/send_pickers.h"
#include "ui/new/send/send_transaction_details.h"

#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "loopback_payjoin_receiver.h"
#include "name_services/fake_name_services.h"
#include "qstring_printer.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <qvreactive/listeners.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace qv {
namespace {

using test::runTask;
using namespace qv::newui;

// A wallet of its own seed for each name within the test.
QString phraseOfThisTest(const char* wallet = "") {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto digest = qvcommon::sha256(qvcommon::view(name + "/send page" + wallet));
    const qvcommon::SecureString words =
        qvcommon::bip39::entropyToMnemonic(qvcommon::ByteView(digest.data(), 16));
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

// Connects what it opens to the current node, as the application does with its current wallet.
class ConnectingLoader : public WalletLoadingService {
public:
    ConnectingLoader(WalletLoadingEnvironment environment, std::shared_ptr<SettingsStore> settings)
        : WalletLoadingService(std::move(environment)), m_settings(std::move(settings)) {}

    QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name, bool isBackground,
                                                  std::optional<QString> password) override {
        std::shared_ptr<WalletBase> wallet =
            co_await WalletLoadingService::load(type, name, isBackground, password);
        co_await wallet->connectToNode(std::make_shared<Node>(m_settings->getCurrentNode(wallet->type())));
        co_return wallet;
    }

private:
    std::shared_ptr<SettingsStore> m_settings;
};

class SendPageLitecoindTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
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
    }
    void openWallet(WalletType type, const QString& name, const QString& phrase = phraseOfThisTest()) {
        wallet = create(type, name, phrase);
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(std::make_shared<Node>(test::loopbackNode(electrum.port(), type))));
        runTask(wallet->startSync());
    }
    void TearDown() override {
        window.reset();
        // Continue's task waits on the selector until it is popped; it ends on the pass after the window.
        EXPECT_TRUE(test::passTimersOf(0));
        vm.reset();
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // A node address written as an address of the paying wallet's network (or of the type given), for
    // the page's own validator to judge: bech32 for Bitcoin, base58 with Dogecoin's prefix for Dogecoin.
    QString nodeAddress(std::optional<WalletType> type = std::nullopt) const {
        const bool doge = type.value_or(wallet->type()) == WalletType::dogecoin;
        const auto fresh = [&] {
            return node
                ->rpc(QStringLiteral("getnewaddress"),
                      QJsonArray{QString(), doge ? QStringLiteral("legacy") : QStringLiteral("bech32")},
                      QStringLiteral("fixture"))
                .toString();
        };
        if (doge) {
            // Detection reads a Dogecoin address whose second letter is one of "ksecS" as Decred (its
            // patterns' order); such an address would send a test of the Dogecoin switch down the swap.
            while (true) {
                qvcommon::Bytes payload = qvcommon::base58CheckDecode(fresh().toStdString());
                payload[0] = 0x1e;
                const QString address = QString::fromStdString(qvcommon::base58CheckEncode(payload));
                if (!QStringLiteral("ksecS").contains(address.at(1)))
                    return address;
            }
        }
        const QString address = fresh();
        const auto decoded = qvcommon::segwitAddressDecode("rltc", address.toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    }
    QString receiveOnNode() const {
        const QString address = wallet->walletAddresses().address();
        if (wallet->type() == WalletType::dogecoin) {
            qvcommon::Bytes payload = qvcommon::base58CheckDecode(address.toStdString());
            payload[0] = 0x6f;
            return QString::fromStdString(qvcommon::base58CheckEncode(payload));
        }
        const auto decoded = qvcommon::segwitAddressDecode("bc", address.toStdString());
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
    void fund(const QList<double>& amounts) {
        for (double amount : amounts)
            node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{receiveOnNode(), amount},
                      QStringLiteral("fixture"));
        mineAndSettle([&] {
            auto list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
            runTask(list->initialSetup());
            return list->items.size() >= std::size_t(amounts.size());
        });
    }

    // A new page over a new send view model, as the route makes one; with a switcher it is the first page
    // of a navigator, as in the sheet of the home's layer-two actions.
    NewSendPage* openPage(SendPageParams params = {},
                          std::shared_ptr<WalletSwitcherViewModel> switcher = nullptr) {
        window.reset();
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        c.transactionDescriptionBox = descriptions;
        c.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.addressResolverService = resolver;
        vm = std::make_shared<SendViewModel>(std::move(c), params.unspentCoinType);
        NewSendPageArgs args;
        args.sendViewModel = vm;
        args.params = params;
        args.walletSwitcherViewModel = switcher;
        args.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        // Every request the page is handed is evaluated against the stored wallets; a switch opens the
        // other wallet through the real loader.
        auto walletSwitch = std::make_shared<WalletSwitchService>(
            appStore, std::make_shared<ConnectingLoader>(loadingEnvironment(), settings));
        args.anyPayService =
            std::make_shared<AnyPayService>(appStore, walletSwitch, std::make_shared<TokenUtilitiesLookup>());
        args.appStore = appStore;
        args.listenToIncomingPaymentLinks = [this](std::function<void(const QUrl&)> listener) {
            return links.add(std::move(listener));
        };
        args.authenticate = [this](bool, std::function<void(bool)> done) {
            ++authentications;
            done(true);
        };
        args.popRoot = [this] {
            ++pops;
            return true;
        };
        args.pickPriority = [this, fees = args.feesViewModel](std::shared_ptr<Output> output) {
            picking.emplace(pickTransactionPriority(page, fees, std::move(output)));
        };
        args.openCoinControl = [this] {
            coinSheet = openCoinControlSheet(page, vm->unspentCoinsListViewModel(),
                                             [](const RouteSettings&) { return PageRoute{}; });
        };
        window = std::make_unique<QWidget>();
        window->resize(420, 820);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // On a navigator, where the pay flow shows its decision pages.
        navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, window.get());
        column->addWidget(navigator);
        auto made = std::make_shared<NewSendPageArgs>(std::move(args));
        navigator->push(handleRouteWithPlatformAwareness([this, made](QWidget* parent) {
            page = new NewSendPage(std::move(*made), parent);
            return page;
        }));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return page;
    }

    // A click lands where the row is seen: scrolled into the page's view first.
    static void showRow(QWidget* row) {
        QScrollArea* scroll = nullptr;
        for (QWidget* w = row->parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        // An opening section grows for a while: follow it until the row is in view.
        EXPECT_TRUE(test::waitUntil([&] {
            if (scroll)
                scroll->ensureWidgetVisible(row);
            return row->visibleRegion().boundingRect().contains(row->rect().center());
        })) << "the row comes into view";
    }

    struct Shown {
        QString txid;
        Money amount;
        Money fee;
        QString feeText;
    };
    // Continue, the sheet, the node's verdict before the swipe, the swipe, Done. A payjoin's original is
    // only its fallback: the wallet does not broadcast it.
    Shown payThroughThePage(bool theShownGoesOut = true) {
        Shown shown{{}, Money::zero(wallet->currency()), Money::zero(wallet->currency()), {}};
        auto* next = window->findChild<NewFuturePrimaryButton*>(QStringLiteral("new_send_page_continue"));
        EXPECT_TRUE(next && !next->isDisabledState());
        if (!next)
            return shown;
        runTask(next->press());
        return payOnTheSheet(true, theShownGoesOut);
    }
    // The sheet the send action opened: the node's verdict before the swipe, the swipe, Done.
    Shown payOnTheSheet(bool doneClosesThePage, bool theShownGoesOut = true) {
        Shown shown{{}, Money::zero(wallet->currency()), Money::zero(wallet->currency()), {}};
        auto* sheet = qobject_cast<ModalSheet*>(page->confirmSheet());
        EXPECT_TRUE(sheet);
        if (!sheet)
            return shown;
        EXPECT_TRUE(test::waitUntil([&] { return vm->state.get().kind != ExecutionState::Kind::isExecuting; },
                                    60000));
        EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        const auto pending = vm->pendingTransaction.get();
        EXPECT_TRUE(pending);
        if (!pending)
            return shown;
        const QJsonObject verdict =
            node->rpc(QStringLiteral("testmempoolaccept"), QJsonArray{QJsonArray{pending->hex()}})
                .toArray()
                .first()
                .toObject();
        EXPECT_TRUE(verdict.value(QStringLiteral("allowed")).toBool())
            << verdict.value(QStringLiteral("reject-reason")).toString().toStdString();
        auto* details = sheet->findChild<SendTransactionDetails*>();
        EXPECT_TRUE(details);
        shown = {pending->id(), pending->amount(), pending->fee(),
                 details ? details->review().fee : QString()};
        auto* swiper = sheet->findChild<ConfirmSwiper*>();
        EXPECT_TRUE(swiper);
        if (!swiper)
            return shown;
        swiper->dragBy(swiper->maxDrag() + 10);
        swiper->endDrag();
        EXPECT_TRUE(test::waitUntil(
            [&] { return vm->state.get().kind == ExecutionState::Kind::transactionCommitted; }, 60000));
        if (theShownGoesOut) {
            EXPECT_TRUE(
                node->rpc(QStringLiteral("getrawmempool")).toArray().contains(QJsonValue(shown.txid)));
        }
        const int popsBefore = pops;
        QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("transaction_committed_done")),
                          Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return !page->confirmSheet(); }, 10000));
        if (doneClosesThePage) {
            EXPECT_EQ(pops, popsBefore + 1) << "Done closes the sheet and the page";
        }
        return shown;
    }
    // A block mined, then the paying wallet's history row of the transaction (none if it never comes).
    auto minedInHistory(const QString& txid) {
        mineAndSettle([&] {
            const auto entry = wallet->transactionHistory().transactions.get(txid);
            return entry && *entry && (*entry)->confirmations() >= 1;
        });
        return wallet->transactionHistory().transactions.get(txid).value_or(nullptr);
    }
    // Mined and in the history with the amount and fee the sheet showed.
    void confirmedAsShown(const Shown& shown) {
        const auto entry = minedInHistory(shown.txid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
        EXPECT_EQ(entry->amount().amount(), shown.amount.amount());
        ASSERT_TRUE(entry->fee().has_value());
        EXPECT_EQ(entry->fee()->amount(), shown.fee.amount());
        EXPECT_EQ(shown.feeText, appStore->amountParsingProxy.get()->asDisplayString(*entry->fee()) +
                                     QLatin1Char(' ') + wallet->currency()->title());
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<AddressResolverService> resolver;
    std::shared_ptr<SendViewModel> vm;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    NewSendPage* page = nullptr;
    std::optional<QCoro::Task<>> picking;
    QPointer<ModalSheet> coinSheet;
    reactive::Listeners<QUrl> links;
    int authentications = 0;
    int pops = 0;
};

test::LitecoindRegtest* SendPageLitecoindTest::node = nullptr;

TEST_F(SendPageLitecoindTest, OneRecipientInFiatThenThreeRecipientsThenSendAll) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Payer")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5, 0.3}));

    // One recipient, the amount typed in fiat: 400 USD at 40,000 is 0.01 BTC.
    openPage();
    const QString single = nodeAddress();
    page->addressController(0)->setText(single);
    page->onFiatSwitchPressed();
    page->amountController(0)->setText(QStringLiteral("400"));
    EXPECT_EQ(vm->outputs[0]->cryptoAmountMoney.get().amount(), BigInt(1000000));
    const Shown one = payThroughThePage();
    EXPECT_EQ(authentications, 1);
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(one));

    // Three recipients through the add button.
    openPage();
    const QStringList three{nodeAddress(), nodeAddress(), nodeAddress()};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            page->addRecipient();
        page->addressController(i)->setText(three[i]);
        page->amountController(i)->setText(QStringLiteral("0.0%1").arg(i + 2));
    }
    const Shown batch = payThroughThePage();
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(batch));
    const QJsonObject tx =
        node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{batch.txid, true}).toObject();
    EXPECT_GE(tx.value(QStringLiteral("vout")).toArray().size(), 3);

    // Send-all through the fiat bar's Max.
    openPage();
    page->addressController(0)->setText(nodeAddress());
    runTask(page->sendAll());
    EXPECT_EQ(page->amountController(0)->text(), QStringLiteral("ALL"));
    const Shown all = payThroughThePage();
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(all));
    EXPECT_TRUE(test::waitUntil(
        [&] {
            auto list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
            runTask(list->initialSetup());
            return list->items.empty();
        },
        30000))
        << "send-all spent every coin";
}

TEST_F(SendPageLitecoindTest, ACustomFeeAndTheCoinsChosenOnTheCoinControlPage) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Chooser")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5, 0.3, 0.2}));
    openPage();
    page->addressController(0)->setText(nodeAddress());
    page->amountController(0)->setText(QStringLiteral("0.1"));
    auto* advanced = window->findChild<AnimatedDropdown*>(QStringLiteral("new_send_page_advanced"));
    ASSERT_TRUE(advanced);
    advanced->toggle();

    // The fee row's picker: the custom rate, 12.5 sat/byte stored as 13.
    auto* feeRow =
        window->findChild<kit::ListItemRegularRowWidget*>(QStringLiteral("new_send_page_fees_row"));
    ASSERT_TRUE(test::waitUntil([&] { return feeRow && feeRow->isVisible(); })) << "the section opens";
    showRow(feeRow);
    QTest::mouseClick(feeRow, Qt::LeftButton);
    ASSERT_TRUE(picking.has_value()) << "the fee row opens the priorities";
    NewPickerView* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        picker = window->findChild<NewPickerView*>(QStringLiteral("send_fee_priority_picker"));
        return picker != nullptr;
    }));
    const auto priorities = priorityForWalletType(WalletType::bitcoin);
    auto fees = std::make_shared<FeesViewModel>(appStore);
    const std::optional<int> custom = fees->getCustomPriorityIndex(priorities);
    ASSERT_TRUE(custom);
    PickerSliderPage* slider = picker->openCustomPage(*custom);
    ASSERT_TRUE(slider);
    slider->moveSliderTo(12.5);
    slider->confirm();
    EXPECT_EQ(fees->customBitcoinFeeRate.get(), 13);
    EXPECT_EQ(fees->transactionPriority(), priorities[*custom]);
    window->findChild<ModalSheet*>()->close();
    ASSERT_TRUE(test::waitUntil([&] { return picking->isReady(); }));

    // The coin-control row's sheet: only the 0.3 coin stays chosen for this payment.
    auto* coinRow =
        window->findChild<kit::ListItemRegularRowWidget*>(QStringLiteral("new_send_page_coin_control_row"));
    ASSERT_TRUE(coinRow && coinRow->isVisible());
    showRow(coinRow);
    QTest::mouseClick(coinRow, Qt::LeftButton);
    ASSERT_TRUE(coinSheet);
    auto* list = coinSheet->findChild<QListView*>(QStringLiteral("coin_control_spendable"));
    ASSERT_TRUE(test::waitUntil([&] { return list && list->isVisible() && list->model()->rowCount() == 3; }));
    const auto coins = vm->unspentCoinsListViewModel();
    for (int row : {0, 2}) { // largest first: 0.5, 0.3, 0.2
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, r.center().y()));
    }
    ASSERT_TRUE(test::waitUntil([&] { return !coins->isSavingItems.get(); }));
    QString chosen;
    int chosenVout = -1;
    for (const auto& item : coins->items.values()) {
        if (item->isSending.get()) {
            EXPECT_TRUE(chosen.isEmpty()) << "one coin chosen";
            chosen = item->hash();
            chosenVout = item->vout();
            EXPECT_EQ(item->value(), 30000000);
        }
    }
    coinSheet->findChild<QPushButton*>(QStringLiteral("coin_control_done"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !coinSheet || !coinSheet->isVisible(); }));

    const Shown sent = payThroughThePage();
    const QJsonObject tx =
        node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{sent.txid, true}).toObject();
    const QJsonArray inputs = tx.value(QStringLiteral("vin")).toArray();
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs[0].toObject().value(QStringLiteral("txid")).toString(), chosen);
    EXPECT_EQ(inputs[0].toObject().value(QStringLiteral("vout")).toInt(), chosenVout);
    const double rate = sent.fee.amount().convert_to<double>() / tx.value(QStringLiteral("vsize")).toDouble();
    EXPECT_GE(rate, 13.0) << "the fee pays the custom rate";
    EXPECT_LT(rate, 14.0);
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(sent));
}

TEST_F(SendPageLitecoindTest, ATypedNameIsResolvedByItsRecordsServiceAndPaidAfterAddressDetected) {
    // The OpenAlias records come from the DNS-over-HTTPS fake on 127.0.0.1, reached through the SOCKS5
    // fake as the resolver would reach its service.
    const QString dohHost = QStringLiteral("doh.test");
    test::TestCertificate certificate = test::makeSelfSignedCertificate(dohHost);
    test::FakeHttpServer::trustInThisProcess(certificate.certificate);
    test::FakeSocks5Server socks;
    test::FakeNameServices services;
    services.useTls(certificate.certificate, certificate.key);
    socks.route(dohHost, services.port());
    LookupEndpoints endpoints;
    endpoints.dnsOverHttpsResolver = QStringLiteral("https://") + dohHost + QStringLiteral("/dns-query");
    resolver = std::make_shared<AddressResolverService>(*settings, [endpoints] {
        AddressResolverService::Providers providers;
        providers.push_back(std::make_unique<OpenaliasAddressProvider>(endpoints));
        return providers;
    });

    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Named")));
    ASSERT_NO_FATAL_FAILURE(fund({0.4}));
    const QString payee = nodeAddress();
    const QString record = QStringLiteral("oa1:btc recipient_address=") + payee + QStringLiteral(";");
    services.answer(
        dohHost, QStringLiteral("/dns-query"),
        {200, "application/json", test::dohTxtAnswer(QStringLiteral("shop.example"), {record}, true)});
    openPage();
    // Only the look-up goes through the SOCKS5 fake; the wallet keeps its direct loopback connection.
    const QovaTorInstancePtr previousTor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    page->addressController(0)->setFocus();
    QApplication::processEvents();
    page->addressController(0)->setText(QStringLiteral("shop@example"));
    page->amountController(0)->setFocus();
    kit::AlertWithOneAction* alert = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            alert = window->findChild<kit::AlertWithOneAction*>(QStringLiteral("address_detected_alert"));
            return alert != nullptr;
        },
        30000));
    EXPECT_TRUE(alert->findChild<QLabel*>(QStringLiteral("alert_content"))
                    ->text()
                    .startsWith(QStringLiteral("You will be sending funds to\nshop@example")));
    alert->findChild<QAbstractButton*>(QStringLiteral("address_detected_ok"))->click();
    setSharedTorInstance(previousTor);
    EXPECT_FALSE(services.requestsTo(dohHost).isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return page->addressController(0)->text() == payee; }, 10000));
    EXPECT_TRUE(vm->outputs[0]->isParsedAddress.get());
    page->amountController(0)->setText(QStringLiteral("0.05"));
    const Shown sent = payThroughThePage();
    const QJsonObject tx =
        node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{sent.txid, true}).toObject();
    bool paid = false;
    // The node's script of the address the name stood for.
    const auto decoded = qvcommon::segwitAddressDecode("bc", payee.toStdString());
    const QString script = node->rpc(QStringLiteral("getaddressinfo"),
                                     QJsonArray{QString::fromStdString(qvcommon::segwitAddressEncode(
                                         "rltc", decoded.witnessVersion, decoded.program))})
                               .toObject()
                               .value(QStringLiteral("scriptPubKey"))
                               .toString();
    ASSERT_FALSE(script.isEmpty());
    for (const QJsonValue& out : tx.value(QStringLiteral("vout")).toArray()) {
        const QJsonObject o = out.toObject();
        if (o.value(QStringLiteral("scriptPubKey")).toObject().value(QStringLiteral("hex")).toString() ==
            script)
            paid = std::llround(o.value(QStringLiteral("value")).toDouble() * 1e8) == 5000000;
    }
    EXPECT_TRUE(paid) << "the resolved address got the amount";
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(sent));
}

TEST_F(SendPageLitecoindTest, ADogecoinPaymentThroughThePage) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::dogecoin, QStringLiteral("Doge")));
    reactive::runInAction([&] { fiat->prices.set(CryptoCurrency::deserialize(currency_raw::doge), 0.1); });
    ASSERT_NO_FATAL_FAILURE(fund({20.0}));
    openPage();
    const QString payee = nodeAddress();
    EXPECT_TRUE(payee.startsWith(QLatin1Char('D'))) << payee.toStdString();
    page->addressController(0)->setText(payee);
    page->amountController(0)->setText(QStringLiteral("5"));
    const Shown sent = payThroughThePage();
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(sent));
}

TEST_F(SendPageLitecoindTest, ScannedPastedAndLinkedRequestsIntoAFilledForm) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Payer")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5, 0.3}));

    // A scanned BIP-21 request with its amount over a typed recipient: the request's address and amount.
    openPage();
    page->addressController(0)->setText(nodeAddress());
    page->amountController(0)->setText(QStringLiteral("0.3"));
    const QString scanned = nodeAddress();
    // As the address input does, the code's path goes into the field before the handler runs.
    page->addressController(0)->setText(scanned);
    runTask(page->onPaymentUri(QUrl(QStringLiteral("bitcoin:") + scanned + QStringLiteral("?amount=0.025"))));
    EXPECT_EQ(vm->outputs[0]->address.get(), scanned);
    EXPECT_EQ(vm->outputs[0]->cryptoAmount.get(), QStringLiteral("0.025"));
    const Shown scan = payThroughThePage();
    EXPECT_EQ(scan.amount.amount(), BigInt(2500000));
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(scan));

    // A plain address pasted over the form keeps the typed amount.
    openPage();
    page->amountController(0)->setText(QStringLiteral("0.04"));
    const QString pasted = nodeAddress();
    QApplication::clipboard()->setText(pasted);
    auto* paste = window->findChild<QAbstractButton*>(QStringLiteral("new_send_address_paste"));
    ASSERT_TRUE(paste);
    paste->click();
    ASSERT_TRUE(
        test::waitUntil([&] { return !page->isHandlingPaste() && vm->outputs[0]->address.get() == pasted; }));
    EXPECT_EQ(vm->outputs[0]->cryptoAmount.get(), QStringLiteral("0.04"));
    const Shown paid = payThroughThePage();
    EXPECT_EQ(paid.amount.amount(), BigInt(4000000));
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(paid));

    // A payment link that arrives while the page is open.
    openPage();
    const QString linked = nodeAddress();
    links.notify(QUrl(QStringLiteral("bitcoin:") + linked + QStringLiteral("?amount=0.015")));
    ASSERT_TRUE(
        test::waitUntil([&] { return vm->outputs[0]->cryptoAmount.get() == QStringLiteral("0.015"); }));
    EXPECT_EQ(vm->outputs[0]->address.get(), linked);
    const Shown link = payThroughThePage();
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(link));
}

// A payjoin request pasted over a filled form with payjoin on: the flow hands the page its endpoint, the
// swipe hands the original to the receiver on loopback, and the payjoin it answers, the receiver's coin
// added, is what the node mines and the payer's history shows.
TEST_F(SendPageLitecoindTest, APastedPayjoinRequestIsJoinedByItsReceiverMinedAndShown) {
    test::LoopbackPayjoinReceiver receiver(*node, 0.3);
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Joiner")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5}));
    reactive::runInAction([&] { settings->usePayjoin.set(true); });
    openPage();
    page->addressController(0)->setText(nodeAddress());
    page->amountController(0)->setText(QStringLiteral("0.3"));
    const QString pj = receiver.endpoint();
    QApplication::clipboard()->setText(QStringLiteral("bitcoin:") + receiver.address() +
                                       QStringLiteral("?amount=0.01&pj=") + pj);
    window->findChild<QAbstractButton*>(QStringLiteral("new_send_address_paste"))->click();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !page->isHandlingPaste() && vm->outputs[0]->address.get() == receiver.address(); }));
    EXPECT_EQ(vm->outputs[0]->cryptoAmount.get(), QStringLiteral("0.01"));
    ASSERT_TRUE(vm->payjoinUri.get().has_value()) << "the request's endpoint reaches the send view model";

    const Shown original = payThroughThePage(false);
    EXPECT_EQ(original.amount.amount(), BigInt(1000000));
    const QString txid = receiver.payjoinOfThePayer(inputs.payjoinSessions);
    ASSERT_FALSE(txid.isEmpty());
    const QJsonArray mempool = node->rpc(QStringLiteral("getrawmempool")).toArray();
    EXPECT_TRUE(mempool.contains(QJsonValue(txid))) << "the node took the payjoin";
    EXPECT_FALSE(mempool.contains(QJsonValue(original.txid))) << "the original is only the fallback";
    const QJsonObject tx = node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid, true}).toObject();
    bool spendsTheReceiversCoin = false;
    for (const QJsonValue& in : tx.value(QStringLiteral("vin")).toArray())
        spendsTheReceiversCoin |=
            in.toObject().value(QStringLiteral("txid")).toString() == receiver.coinTxid &&
            in.toObject().value(QStringLiteral("vout")).toInt() == int(receiver.coinIndex);
    EXPECT_TRUE(spendsTheReceiversCoin);

    const auto entry = minedInHistory(txid);
    ASSERT_NE(entry, nullptr) << "the payjoin is in the payer's history";
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    ASSERT_TRUE(entry->fee().has_value());
    EXPECT_EQ(entry->fee()->amount(),
              original.fee.amount() + BigInt(test::LoopbackPayjoinReceiver::kAddedInputFee));
    // The receiver pays for its own input: the payer loses what the sheet showed, no more.
    EXPECT_EQ(entry->amount().amount() + entry->fee()->amount(),
              original.amount.amount() + original.fee.amount());
}

TEST_F(SendPageLitecoindTest, ADogecoinAddressSwitchesToTheStoredDogecoinWalletWhichPaysIt) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::dogecoin, QStringLiteral("Doge")));
    reactive::runInAction([&] { fiat->prices.set(CryptoCurrency::deserialize(currency_raw::doge), 0.1); });
    ASSERT_NO_FATAL_FAILURE(fund({20.0}));
    // The Bitcoin wallet is current when the Dogecoin address is pasted.
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Payer")));
    openPage();
    page->amountController(0)->setText(QStringLiteral("6"));
    const QString payee = nodeAddress(WalletType::dogecoin);
    ASSERT_TRUE(payee.startsWith(QLatin1Char('D'))) << payee.toStdString();
    QApplication::clipboard()->setText(payee);
    window->findChild<QAbstractButton*>(QStringLiteral("new_send_address_paste"))->click();
    ASSERT_TRUE(
        test::waitUntil([&] { return qobject_cast<NetworkDecisionPage*>(navigator->currentPage()); }));
    auto* decision = qobject_cast<NetworkDecisionPage*>(navigator->currentPage());
    EXPECT_EQ(decision->findChild<QAbstractButton*>(QStringLiteral("network_decision_primary"))->text(),
              QStringLiteral("Switch to Dogecoin Wallet"));
    decision->findChild<QAbstractButton*>(QStringLiteral("network_decision_primary"))->click();
    // One Dogecoin wallet: switched without the chooser, the form filled on the page.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto current = appStore->wallet.get();
            return current && current->type() == WalletType::dogecoin && !page->isHandlingPaste();
        },
        60000));
    wallet = appStore->wallet.get();
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Doge"));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(vm->outputs[0]->address.get(), payee);
    EXPECT_EQ(vm->outputs[0]->cryptoAmount.get(), QStringLiteral("6"));
    // The wallet opened by the switch learns its coins from the node.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            runTask(wallet->startSync());
            return vm->isReadyForSend.get() && !vm->balance.get().isEmpty() &&
                   vm->balance.get() != QStringLiteral("0");
        },
        60000));
    // The stored fee choice of Dogecoin, as the application's own decoder reads it (this installation's
    // settings decode stored priorities through the test family, which no coin engine accepts).
    reactive::runInAction(
        [&] { settings->setPriority(WalletType::dogecoin, &DogecoinTransactionPriority::medium()); });
    const Shown sent = payThroughThePage();
    EXPECT_EQ(sent.amount.amount(), BigInt(600000000));
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(sent));
}

// A deposit to the Lightning balance's address (a node script, as the payments service hands one out)
// from the home's layer-two action: Continue leads to the wallet selector, whose list switches to the
// other Bitcoin wallet; that wallet pays, and the payment comes back in its own history.
TEST_F(SendPageLitecoindTest, ALightningDepositIsPaidFromTheWalletChosenInTheSelector) {
    ASSERT_NO_FATAL_FAILURE(
        openWallet(WalletType::bitcoin, QStringLiteral("Spare"), phraseOfThisTest("spare")));
    ASSERT_NO_FATAL_FAILURE(fund({0.2}));
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Main")));
    // The application connects each wallet that becomes current; here the test does.
    const reactive::Disposer connecting = reactive::reaction(
        [this] { return appStore->wallet.get(); },
        [this](const std::shared_ptr<WalletBase>& current) {
            if (!current)
                return;
            [](std::shared_ptr<WalletBase> w, quint16 port) -> QCoro::Task<> {
                co_await w->connectToNode(std::make_shared<Node>(test::loopbackNode(port, w->type())));
                co_await w->startSync();
            }(current, electrum.port());
        });

    SendPageParams params;
    params.mode = SendPageModes::lightningDeposit;
    params.unspentCoinType = UnspentCoinType::nonMweb;
    const QString deposit = nodeAddress();
    params.initialPaymentRequest =
        PaymentRequest::fromUri(PaymentRequest::parseUri(QStringLiteral("bitcoin:") + deposit));
    openPage(params, std::make_shared<WalletSwitcherViewModel>(appStore, loadingService()));
    ASSERT_TRUE(test::waitUntil([&] { return vm->outputs[0]->address.get() == deposit; }));
    page->amountController(0)->setText(QStringLiteral("0.05"));
    // Continue's task lasts until the selector is popped: pressed, not awaited.
    QTest::mouseClick(window->findChild<NewFuturePrimaryButton*>(QStringLiteral("new_send_page_continue")),
                      Qt::LeftButton);

    // The compact form, then the list of the two wallets, where the other one is chosen.
    QWidget* current = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        current = window->findChild<QWidget*>(QStringLiteral("l2_current_wallet_row"));
        return current && current->isVisible();
    }));
    QTest::mouseClick(current, Qt::LeftButton);
    WalletRow* other = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        other = window->findChild<WalletRow*>(QStringLiteral("l2_wallet_row_1"));
        return other && other->isVisible();
    }));
    EXPECT_EQ(other->options().name, QStringLiteral("Spare"));
    QTest::mouseClick(other, Qt::LeftButton);
    auto* list = window->findChild<QWidget*>(QStringLiteral("l2_wallet_selector_list"));
    ASSERT_TRUE(list);
    QTest::mouseClick(list->findChild<QWidget*>(QStringLiteral("l2_continue")), Qt::LeftButton);

    // The switch, its waits, the balance and fees of the new wallet, then the send action's sheet.
    ASSERT_TRUE(test::waitUntil([&] { return page->confirmSheet() != nullptr; }, 60000));
    wallet = appStore->wallet.get();
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Spare"));
    EXPECT_EQ(authentications, 1);
    const Shown paid = payOnTheSheet(false);
    ASSERT_NO_FATAL_FAILURE(confirmedAsShown(paid));
    const QJsonObject tx =
        node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{paid.txid, true}).toObject();
    const auto program = qvcommon::segwitAddressDecode("bc", deposit.toStdString());
    const QString depositOnNode = QString::fromStdString(
        qvcommon::segwitAddressEncode("rltc", program.witnessVersion, program.program));
    qint64 paidToDeposit = 0;
    for (const auto& out : tx.value(QStringLiteral("vout")).toArray()) {
        const QJsonObject script = out.toObject().value(QStringLiteral("scriptPubKey")).toObject();
        // This node lists an output's addresses as an array.
        if (script.value(QStringLiteral("addresses")).toArray().contains(QJsonValue(depositOnNode)))
            paidToDeposit += qRound64(out.toObject().value(QStringLiteral("value")).toDouble() * 1e8);
    }
    EXPECT_EQ(paidToDeposit, 5000000);
}

} // namespace
} // namespace qv
