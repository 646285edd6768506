// The send page's intake over the real pay service and pay flow: pastes and scans into a filled form,
// the paste guard, OpenCryptoPay codes, names resolved on paste, notes against the memo limit, incoming
// links, and the recipient network row of an EVM wallet with its sheet.
#include "ui/new/send/new_send_page.h"

#include "app_core/exception_handler.h"
#include "core/erc20_token.h"
#include "core_services/lnurl.h"
#include "core_services/one_shot.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "send/pay_routing/token_lookup.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/send/network_decision_pages.h"
#include "ui/new/send/new_send_address_input.h"
#include "ui/new/send/recipient_network_sheets.h"
#include "ui/new/send/send_inputs.h"
#include "ui/new/send/symbol_icons.h"

#include "page_test_support.h"
#include "payment_services/fake_payment_services.h"
#include "send_page_test_support.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"

#include <qvreactive/listeners.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

const QString kEvm = QStringLiteral("0x") + QStringLiteral("5a").repeated(20);
// 1500 sat.
const QString kInvoice = QStringLiteral("lnbc15u1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgyj0a5e");

// A name server that answers one name once its gate opens (at once without a gate).
class GatedNameLookup : public AddressLookupProvider {
public:
    GatedNameLookup(ParsedAddress answer, std::shared_ptr<QPointer<OneShot>> gate)
        : m_answer(std::move(answer)), m_gate(std::move(gate)) {}
    AddressSource source() const override { return AddressSource::openAlias; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override {
        return {coin(currency_raw::btc)};
    }
    bool isEnabled(const SettingsStore&) const override { return true; }
    bool canHandle(const QString& text) const override { return text.contains(QLatin1Char('.')); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr>, QString text,
                                                    const WalletBase*) override {
        if (*m_gate)
            co_await (*m_gate)->wait(std::chrono::milliseconds(-1));
        if (text == m_answer.name)
            co_return std::vector<ParsedAddress>{m_answer};
        co_return std::vector<ParsedAddress>{};
    }

private:
    ParsedAddress m_answer;
    std::shared_ptr<QPointer<OneShot>> m_gate;
};

class SendPageIntakeTest : public SendViewModelPartsTest {
protected:
    void SetUp() override {
        SendViewModelPartsTest::SetUp();
        listTheSixEvmChains();
        service = std::make_shared<AnyPayService>(f.appStore,
                                                  std::make_shared<WalletSwitchService>(f.appStore, nullptr),
                                                  std::make_shared<TokenUtilitiesLookup>());
        answer.source = AddressSource::openAlias;
        answer.name = QStringLiteral("donate.example.org");
        answer.profileName = QStringLiteral("Donations");
        answer.addresses.emplace(coin(currency_raw::btc), kOther);
        resolver = std::make_shared<AddressResolverService>(*f.settings, [this] {
            AddressResolverService::Providers providers;
            providers.push_back(std::make_unique<GatedNameLookup>(answer, nameGate));
            return providers;
        });
    }
    void TearDown() override {
        window.reset();
        // A payment flow still waiting on a page resumes on the next pass once the page is gone.
        EXPECT_TRUE(passTimersOf(0));
        evmChainScript()->chains.clear();
        SendViewModelPartsTest::TearDown();
    }
    // The page on a navigator, as the route shows it, over a send view model of the wallet type.
    NewSendPage* open(WalletType type = WalletType::bitcoin) {
        window.reset();
        vm = make(type);
        reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, window.get());
        column->addWidget(navigator);
        navigator->push(handleRouteWithPlatformAwareness([this](QWidget* parent) {
            NewSendPageArgs args;
            args.sendViewModel = vm;
            args.feesViewModel = std::make_shared<FeesViewModel>(f.appStore);
            args.anyPayService = service;
            args.appStore = f.appStore;
            args.authenticate = [this](bool, std::function<void(bool)> done) {
                ++authentications;
                done(authenticates);
            };
            args.popRoot = [] { return true; };
            args.makeSwapPage = [this](const SwapFromSendArgs& swap, QWidget* host) {
                swaps.push_back(swap.amount);
                auto* stand = new QWidget(host);
                stand->setObjectName(QStringLiteral("swap_page_stand_in"));
                return stand;
            };
            args.listenToIncomingPaymentLinks = [this](std::function<void(const QUrl&)> listener) {
                return links.add(std::move(listener));
            };
            page = new NewSendPage(std::move(args), parent);
            return page.data();
        }));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return page;
    }
    QLineEdit* amountField() const { return page->amountController(page->selectedOutput()); }
    QLineEdit* addressField() const { return page->addressController(page->selectedOutput()); }
    QLineEdit* memoField() const { return page->memoController(page->selectedOutput()); }
    std::shared_ptr<Output> shown() const { return vm->outputs[page->selectedOutput()]; }
    // The address input's paste button with the text on the clipboard.
    void paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        auto* button = window->findChild<QAbstractButton*>(QStringLiteral("new_send_address_paste"));
        ASSERT_TRUE(button);
        button->click();
    }
    kit::AlertWithOneAction* nameAlert() const {
        return window->findChild<kit::AlertWithOneAction*>(QStringLiteral("address_detected_alert"));
    }
    QWidget* networkRow() const {
        return window->findChild<RecipientNetworkSelector*>(QStringLiteral("recipient_network_selector"));
    }

    std::shared_ptr<AnyPayService> service;
    ParsedAddress answer;
    std::shared_ptr<QPointer<OneShot>> nameGate = std::make_shared<QPointer<OneShot>>();
    std::shared_ptr<SendViewModel> vm;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QPointer<NewSendPage> page;
    reactive::Listeners<QUrl> links;
    std::vector<std::optional<Money>> swaps;
    int authentications = 0;
    bool authenticates = true;
};

// Every road by which an amount reaches the send page, with texts that are no amount of the coin: the
// field holds what was typed or pasted as it is, never another number, with the amount message under it;
// a request's amount that is no amount leaves the field empty and says why; and Continue says what is
// wrong and goes no further.
TEST_F(SendPageIntakeTest, AnAmountThatIsNoAmountIsRefusedWithItsMessageOnEveryRoad) {
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const QString places = QStringLiteral("Too many decimal places");
    const QString request = QStringLiteral("The payment request's amount was not taken: ");
    enum class Road { typed, pasted, request };
    const struct Case {
        Road road;
        QString text;
        bool satoshi;
        QString field;   // the field's text afterwards
        QString message; // under the field afterwards, empty for none
    } cases[] = {
        {Road::typed, QStringLiteral("1e308"), false, QStringLiteral("1e308"), numbers},
        {Road::typed, QStringLiteral("0x10"), false, QStringLiteral("0x10"), numbers},
        {Road::typed, QStringLiteral("\u0661\u0662"), false, QStringLiteral("\u0661\u0662"), numbers},
        {Road::typed, QStringLiteral("0.123456789"), false, QStringLiteral("0.123456789"), places},
        {Road::typed, QStringLiteral("150.5"), true, QStringLiteral("150.5"), places},
        {Road::typed, QStringLiteral("0.5"), false, QStringLiteral("0.5"), QString()},
        {Road::pasted, QStringLiteral("1e308"), false, QStringLiteral("1e308"), numbers},
        {Road::pasted, QStringLiteral("-5"), false, QStringLiteral("-5"), numbers},
        {Road::pasted, QStringLiteral("\u0665"), false, QStringLiteral("\u0665"), numbers},
        {Road::pasted, QStringLiteral("1.5 BTC"), false, QStringLiteral("1.5 BTC"), numbers},
        {Road::request, QStringLiteral("1e400"), false, QString(), request + numbers},
        {Road::request, QStringLiteral("0.000000001"), false, QString(), request + places},
        {Road::request, QStringLiteral("-5"), false, QString(), request + numbers},
        {Road::request, QStringLiteral("%E2%80%8E5"), false, QString(), request + numbers},
        {Road::request, QStringLiteral("%D9%A1%D9%A0"), false, QString(), request + numbers},
        {Road::request, QStringLiteral("0x10"), false, QString(), request + numbers},
        {Road::request, QStringLiteral("0.25"), false, QStringLiteral("0.25"), QString()},
        {Road::request, QStringLiteral("0.25"), true, QStringLiteral("25000000"), QString()},
    };
    // Continue stops at the authentication, where a good amount arrives.
    authenticates = false;
    for (const Case& c : cases) {
        const std::string what = c.text.toStdString() + (c.satoshi ? " in sats" : "");
        reactive::runInAction([&] {
            f.settings->displayAmountsInSatoshi.set(c.satoshi ? &BitcoinAmountDisplayMode::sats()
                                                              : &BitcoinAmountDisplayMode::bitcoin());
        });
        open();
        addressField()->setText(kAddress);
        switch (c.road) {
        case Road::typed:
            amountField()->setFocus();
            typeText(amountField(), c.text);
            break;
        case Road::pasted: {
            QApplication::clipboard()->setText(c.text);
            auto* button = window->findChild<QAbstractButton*>(QStringLiteral("new_send_amount_paste"));
            ASSERT_TRUE(button);
            button->click();
            break;
        }
        case Road::request:
            amountField()->setText(QStringLiteral("0.3"));
            runTask(page->onPaymentUri(
                QUrl(QStringLiteral("bitcoin:") + kAddress + QStringLiteral("?amount=") + c.text)));
            break;
        }
        QApplication::processEvents();
        auto* input = window->findChild<NewSendAmountInput*>(QStringLiteral("new_send_amount_input"));
        ASSERT_TRUE(input) << what;
        EXPECT_EQ(amountField()->text(), c.field) << what;
        EXPECT_EQ(input->shownError(), c.message) << what;
        const int before = authentications;
        runTask(page->continueAction());
        QApplication::processEvents();
        input = window->findChild<NewSendAmountInput*>(QStringLiteral("new_send_amount_input"));
        ASSERT_TRUE(input) << what;
        if (c.message.isEmpty()) {
            EXPECT_EQ(authentications, before + 1) << what << ": a good amount goes on";
            continue;
        }
        EXPECT_EQ(authentications, before) << what << ": Continue goes no further";
        // An empty field after a refused request says that an amount is wanted.
        EXPECT_EQ(input->shownError(), c.field.isEmpty() ? numbers : c.message) << what;
    }
    reactive::runInAction(
        [&] { f.settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin()); });
}

TEST_F(SendPageIntakeTest, PastesAndScansFillTheFormAndKeepWhatTheyDoNotCarry) {
    struct Case {
        const char* what;
        QString typedAmount;
        QString pasted;
        QString address;
        QString amount;
    };
    const Case cases[] = {
        {"a plain address keeps the typed amount", QStringLiteral("0.3"), kOther, kOther,
         QStringLiteral("0.3")},
        {"a URI with an amount replaces it", QStringLiteral("0.3"),
         QStringLiteral("bitcoin:") + kThird + QStringLiteral("?amount=0.125"), kThird,
         QStringLiteral("0.125")},
    };
    for (const Case& c : cases) {
        open();
        amountField()->setText(c.typedAmount);
        ASSERT_NO_FATAL_FAILURE(paste(c.pasted));
        EXPECT_TRUE(waitUntil([&] {
            return addressField()->text() == c.address && !page->isHandlingPaste();
        })) << c.what
            << ": " << addressField()->text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return shown()->cryptoAmount.get() == c.amount; }))
            << c.what << ": " << shown()->cryptoAmount.get().toStdString();
    }
    // A plain address pasted into a Zcash form keeps the typed memo as well.
    open(WalletType::zcash);
    amountField()->setText(QStringLiteral("0.3"));
    memoField()->setText(QStringLiteral("for the books"));
    const QString zcash = QStringLiteral("t1Rv4exT7bqhZqi2j7xz8bUHDMxwosrjADU");
    ASSERT_NO_FATAL_FAILURE(paste(zcash));
    EXPECT_TRUE(waitUntil([&] { return shown()->address.get() == zcash && !page->isHandlingPaste(); }));
    EXPECT_EQ(shown()->cryptoAmount.get(), QStringLiteral("0.3"));
    EXPECT_EQ(shown()->memo.get(), QStringLiteral("for the books"));

    // A pasted request whose amount is "0" keeps the amount typed (a text with "=" that parses as a URI
    // takes the scan's road instead, which applies the request as it is).
    open();
    amountField()->setText(QStringLiteral("0.4"));
    runTask(page->runAnyPayPaste(QStringLiteral("bitcoin:") + kOther + QStringLiteral("?amount=0")));
    EXPECT_EQ(shown()->address.get(), kOther);
    EXPECT_EQ(shown()->cryptoAmount.get(), QStringLiteral("0.4"));

    // A scanned request with its amount and note: the flow fills the shown recipient.
    open();
    runTask(page->onPaymentUri(
        QUrl(QStringLiteral("bitcoin:") + kOther + QStringLiteral("?amount=0.5&message=rent"))));
    EXPECT_EQ(shown()->address.get(), kOther);
    EXPECT_EQ(shown()->cryptoAmount.get(), QStringLiteral("0.5"));
    EXPECT_EQ(shown()->note.get(), QStringLiteral("rent"));

    // A payjoin request hands its endpoint to the send only while payjoin is on.
    const QUrl payjoin(QStringLiteral("bitcoin:") + kOther +
                       QStringLiteral("?amount=0.1&pj=https://pj.example.test/pay"));
    for (const bool on : {false, true}) {
        reactive::runInAction([&] { f.settings->usePayjoin.set(on); });
        open();
        runTask(page->onPaymentUri(payjoin));
        EXPECT_EQ(shown()->address.get(), kOther);
        EXPECT_EQ(vm->payjoinUri.get().has_value(), on);
        if (on) {
            EXPECT_TRUE(vm->payjoinUri.get()->contains(QStringLiteral("pj=https")))
                << vm->payjoinUri.get()->toStdString();
        }
    }
}

TEST_F(SendPageIntakeTest, ALightningInvoiceEntersLightningAndItsAmountFollowsInTheDisplayUnit) {
    open();
    ASSERT_NO_FATAL_FAILURE(paste(kInvoice));
    ASSERT_TRUE(waitUntil([&] { return !page->isHandlingPaste(); }));
    EXPECT_EQ(addressField()->text(), kInvoice);
    EXPECT_TRUE(
        CryptoCurrencyPtrEqual{}(vm->selectedCryptoCurrency.get(), SendViewModel::lightningCurrency()));
    EXPECT_EQ(vm->coinTypeToSpendFrom.get(), UnspentCoinType::lightning);
    const auto proxy = vm->amountParsingProxy.get();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(amountField()->text(), proxy->asDisplayString(lightningSats(BigInt(1500))));
    EXPECT_FALSE(amountField()->text().isEmpty());
}

TEST_F(SendPageIntakeTest, ASecondPasteWhileTheFirstResolvesIsIgnoredAndANameIsConfirmedOrDismissed) {
    const auto alerts = [&] {
        return window->findChildren<kit::AlertWithOneAction*>(QStringLiteral("address_detected_alert"))
            .size();
    };
    for (const bool confirm : {true, false}) {
        OneShot gate;
        *nameGate = &gate;
        open();
        ASSERT_NO_FATAL_FAILURE(paste(answer.name));
        ASSERT_TRUE(page->isHandlingPaste());
        // Handled, the second paste would resolve the name again and ask a second time.
        ASSERT_NO_FATAL_FAILURE(paste(answer.name));
        gate.fire();
        ASSERT_TRUE(waitUntil([&] { return nameAlert() != nullptr; }));
        QApplication::processEvents();
        EXPECT_EQ(alerts(), 1);
        if (confirm)
            nameAlert()->findChild<QAbstractButton*>(QStringLiteral("address_detected_ok"))->click();
        else
            nameAlert()->reject();
        ASSERT_TRUE(waitUntil([&] { return !page->isHandlingPaste(); }));
        QApplication::processEvents();
        EXPECT_TRUE(waitUntil([&] { return gone(nameAlert()); }));
        EXPECT_EQ(shown()->isParsedAddress.get(), confirm);
        EXPECT_EQ(addressField()->text(), confirm ? kOther : answer.name);
        EXPECT_EQ(shown()->extractedAddress.get(), confirm ? kOther : QString());
        if (confirm) {
            EXPECT_EQ(shown()->displayName.get(), std::optional<QString>(answer.profileName));
        }
        *nameGate = nullptr;
    }
}

TEST_F(SendPageIntakeTest, AnOpenCryptoPayCodeGoesToTheFirstRecipientUnlessLightningPaysIt) {
    const QString code = QStringLiteral("LNURL1DP68GURN8GHJ7");
    open();
    page->addRecipient();
    ASSERT_EQ(page->selectedOutput(), 1);
    addressField()->setText(kOther);
    EXPECT_TRUE(runTask(page->handleIfOpenCryptoPay(code)));
    EXPECT_EQ(page->selectedOutput(), 0);
    EXPECT_EQ(vm->outputs.size(), 2u) << "a failed request leaves the outputs";
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::failure);

    open();
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(SendViewModel::lightningCurrency()); });
    page->addRecipient();
    EXPECT_FALSE(runTask(page->handleIfOpenCryptoPay(code)));
    runTask(page->runAnyPayPaste(code));
    EXPECT_EQ(page->selectedOutput(), 1) << "the flow fills the recipient shown";
    EXPECT_FALSE(vm->ocpRequest.get());
}

TEST_F(SendPageIntakeTest, AMerchantsCodeFillsTheFirstRecipientAloneAndTheOthersFieldsGoWithThem) {
    using namespace std::chrono_literals;
    const QString host = QStringLiteral("pay.merchant.test");
    static const TestCertificate certificate = [&] {
        TestCertificate made = makeSelfSignedCertificate(QStringList{QStringLiteral("DNS:") + host});
        FakeHttpServer::trustInThisProcess(made.certificate);
        return made;
    }();
    FakeSocks5Server socks;
    FakeOpenCryptoPayMerchant merchant{host};
    merchant.useTls(certificate.certificate, certificate.key);
    socks.route(host, merchant.port());
    merchant.transferAmounts = QJsonArray{QJsonObject{
        {"method", "Bitcoin"}, {"assets", QJsonArray{QJsonObject{{"asset", "BTC"}, {"amount", "0.00012"}}}}}};
    merchant.paymentUris.insert(QStringLiteral("Bitcoin/BTC"),
                                QStringLiteral("bitcoin:") + kOther + QStringLiteral("?amount=0.00012"));
    const auto previousTor = sharedTorInstance();
    const auto previousTimeout = ProxyWrapper::socksConnectTimeout();
    ProxyWrapper::setSocksConnectTimeout(60s);
    setSharedTorInstance(std::make_shared<StartedTor>(socks.port()));
    const auto restore = qScopeGuard([&] {
        setSharedTorInstance(previousTor);
        ProxyWrapper::setSocksConnectTimeout(previousTimeout);
    });

    open();
    addressField()->setText(kAddress);
    page->addRecipient();
    addressField()->setText(kThird);
    ASSERT_EQ(page->controllerCount(), 2);
    ASSERT_NO_FATAL_FAILURE(paste(merchant.lnurl()));
    ASSERT_TRUE(waitUntil([&] { return !page->isHandlingPaste(); }, 60000));
    EXPECT_EQ(page->selectedOutput(), 0);
    ASSERT_TRUE(vm->ocpRequest.get());
    ASSERT_EQ(vm->outputs.size(), 1u);
    EXPECT_EQ(page->controllerCount(), 1);
    EXPECT_EQ(shown()->address.get(), kOther);
    EXPECT_EQ(shown()->cryptoAmount.get(), QStringLiteral("0.00012"));
    // A recipient added afterwards starts empty, not with the text of the one the request removed.
    page->addRecipient();
    EXPECT_EQ(addressField()->text(), QString());
    EXPECT_EQ(shown()->address.get(), QString());
}

TEST_F(SendPageIntakeTest, ANoteBecomesTheMemoUpToTheMemoLimitAndTheNoteBeyondIt) {
    for (const int length : {512, 600}) {
        open(WalletType::zcash);
        PaymentRequest request;
        request.address = QStringLiteral("t1") + QStringLiteral("a").repeated(33);
        request.note = QStringLiteral("n").repeated(length);
        page->applyPaymentRequest(request);
        EXPECT_EQ(shown()->memo.get().size(), length == 512 ? 512 : 0) << length;
        EXPECT_EQ(shown()->note.get().size(), length == 512 ? 0 : 600) << length;
    }
}

TEST_F(SendPageIntakeTest, ALinkFillsThePageClosingWhatLiesOverItAndIsDroppedWhileBusy) {
    open();
    navigator->push(handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); }));
    ASSERT_EQ(navigator->depth(), 2);
    links.notify(QUrl(QStringLiteral("bitcoin:") + kOther + QStringLiteral("?amount=0.2")));
    ASSERT_TRUE(waitUntil([&] { return shown()->address.get() == kOther; }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(shown()->cryptoAmount.get(), QStringLiteral("0.2"));

    for (const ExecutionState& busy : {ExecutionState::committing(), ExecutionState::executing()}) {
        reactive::runInAction([&] { vm->state.set(busy); });
        testing::internal::CaptureStdout();
        links.notify(QUrl(QStringLiteral("bitcoin:") + kThird));
        QApplication::processEvents();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("dropping incoming payment link while the send flow is busy"), std::string::npos);
        EXPECT_EQ(shown()->address.get(), kOther);
    }
    reactive::runInAction([&] { vm->state.set(ExecutionState::initialState()); });
    page.clear();
    window.reset();
    EXPECT_TRUE(links.empty()) << "the subscription ends with the page";
}

TEST_F(SendPageIntakeTest, PicturesOfTheNetworkRowUnderTheAddress) {
    pictures(
        QStringLiteral("page_network_row"), {420, 520}, kit::ColorRole::surface,
        [&](QWidget& host) {
            vm = make(WalletType::ethereum);
            evmChainScript()->selectedChains[wallet.get()] = 8453;
            reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
            NewSendPageArgs args;
            args.sendViewModel = vm;
            args.feesViewModel = std::make_shared<FeesViewModel>(f.appStore);
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            auto* made = new NewSendPage(std::move(args), &host);
            column->addWidget(made);
            made->addressController(0)->setText(kEvm);
        },
        [](QWidget& host) {
            auto* row =
                host.findChild<RecipientNetworkSelector*>(QStringLiteral("recipient_network_selector"));
            inside(host, row, QStringLiteral("network row"));
            EXPECT_EQ(row->accessibleName(), QStringLiteral("on Base"));
            inside(host, host.findChild<QWidget*>(QStringLiteral("new_send_address_input")),
                   QStringLiteral("address"));
        });
}

TEST_F(SendPageIntakeTest, ALinkWhileTheFlowSwitchesWalletsIsDropped) {
    walletInfoFor(QStringLiteral("Dogs"), WalletType::dogecoin)->save();
    auto walletSwitch = std::make_shared<ScriptedSwitch>(f.appStore);
    OneShot gate;
    walletSwitch->gate = &gate;
    service =
        std::make_shared<AnyPayService>(f.appStore, walletSwitch, std::make_shared<TokenUtilitiesLookup>());
    open();
    const QString doge = QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L");
    ExceptionHandler::runGuarded(page->runAnyPayFlow(std::nullopt, doge));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<NetworkDecisionPage*>(navigator->currentPage()); }));
    window->findChild<QAbstractButton*>(QStringLiteral("network_decision_primary"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->anyPayFlow()->isSwitching(); }));
    testing::internal::CaptureStdout();
    links.notify(QUrl(QStringLiteral("bitcoin:") + kThird));
    QApplication::processEvents();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("dropping incoming payment link while the send flow is busy"), std::string::npos);
    gate.fire();
    ASSERT_TRUE(
        waitUntil([&] { return !page->anyPayFlow()->isSwitching() && shown()->address.get() == doge; }));
    EXPECT_EQ(walletSwitch->switched, QStringList{QStringLiteral("Dogs")});
    EXPECT_EQ(f.appStore->wallet.get()->type(), WalletType::dogecoin);
}

TEST_F(SendPageIntakeTest, TheNetworkRowOfAnEvmWalletOpensTheSheetAndAnotherChainIsEvaluatedAgain) {
    open(WalletType::ethereum);
    evmChainScript()->selectedChains[wallet.get()] = 1;
    const struct {
        QString text;
        bool row;
    } rows[] = {
        {kEvm, true}, {QStringLiteral("  ") + kEvm + QStringLiteral(" "), true}, {kEvm.left(41), false}};
    for (const auto& r : rows) {
        addressField()->setText(r.text);
        QApplication::processEvents();
        EXPECT_EQ(networkRow() && networkRow()->isVisible(), r.row) << r.text.toStdString();
    }
    addressField()->setText(kEvm);
    ASSERT_TRUE(networkRow());
    EXPECT_EQ(networkRow()->accessibleName(), QStringLiteral("on Ethereum"));
    amountField()->setText(QStringLiteral("0.5"));

    const auto sheet = [&] {
        return window->findChild<SelectRecipientNetworkSheet*>(
            QStringLiteral("select_recipient_network_sheet"));
    };
    // The chain already current does nothing.
    QTest::mouseClick(networkRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    ASSERT_TRUE(sheet()->currentItem());
    EXPECT_EQ(sheet()->currentItem()->chainId, 1);
    EXPECT_EQ(sheet()->compatibleItems().size(), 5);
    EXPECT_EQ(sheet()->currentItem()->iconPath, symbolIconForWalletType(WalletType::ethereum));
    sheet()->findChild<QAbstractButton*>(QStringLiteral("recipient_network_row_1"))->click();
    ASSERT_TRUE(waitUntil([&] { return gone(sheet()); }));
    QApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 1);

    // Base without a Base wallet: the swap page, with the typed amount, then with a token selected none.
    for (const bool token : {false, true}) {
        if (token) {
            Erc20Token::Args a;
            a.contractAddress = QStringLiteral("0x") + QStringLiteral("dd").repeated(20);
            a.decimal = 6;
            a.name = QStringLiteral("Tether");
            a.symbol = QStringLiteral("USDT");
            a.chainId = 1;
            reactive::runInAction([&] { vm->selectedCryptoCurrency.set(std::make_shared<Erc20Token>(a)); });
        }
        swaps.clear();
        QTest::mouseClick(networkRow(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
        sheet()->findChild<QAbstractButton*>(QStringLiteral("recipient_network_row_8453"))->click();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<NetworkDecisionPage*>(navigator->currentPage()); }));
        window->findChild<QAbstractButton*>(QStringLiteral("network_decision_primary"))->click();
        ASSERT_TRUE(waitUntil([&] { return swaps.size() == 1; }));
        EXPECT_EQ(swaps[0].has_value(), !token) << "token " << token;
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<NetworkDecisionPage*>(navigator->currentPage()); }));
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

} // namespace
} // namespace qv::test
