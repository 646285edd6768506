// The payment flow over the real pay service and stored wallet records: what it answers for each kind of
// decision, the decision page and the wallet choice it pushes, the wallet switch with its loading sheet,
// the swap it opens instead, and the EVM network it asks for.
#include "ui/new/send/any_pay_flow.h"

#include "core/node.h"
#include "core_services/one_shot.h"
#include "send/pay_routing/token_lookup.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/wallet_row.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/send/network_decision_pages.h"
#include "ui/new/send/stacked_network_icons.h"
#include "ui/new/send/symbol_icons.h"

#include "alert_language_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "send_page_test_support.h"
#include "stub_wallet.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

QString rep(const char* unit, int count) {
    return QString::fromLatin1(unit).repeated(count);
}

const QString evmAddress = QStringLiteral("0x") + rep("e4", 20);
const QString silentPayment = QStringLiteral("sp1") + rep("q", 113);

class AnyPayFlowTest : public SendViewModelPartsTest {
protected:
    void SetUp() override {
        SendViewModelPartsTest::SetUp();
        listTheSixEvmChains();
        walletSwitch = std::make_shared<ScriptedSwitch>(f.appStore);
        service =
            std::make_shared<AnyPayService>(f.appStore, walletSwitch, std::make_shared<TokenUtilitiesLookup>());
    }
    void TearDown() override {
        flow.reset();
        window.reset();
        // A flow still waiting on a page ends once the navigator is gone: let it end, or its frames leak.
        EXPECT_TRUE(waitUntil([&] { return running == 0; }));
        evmChainScript()->chains.clear();
        SendViewModelPartsTest::TearDown();
    }
    void store(std::initializer_list<std::pair<const char*, WalletType>> wallets) {
        for (const auto& [name, type] : wallets)
            walletInfoFor(QString::fromLatin1(name), type)->save();
    }
    // The current wallet, a send page stand-in on a navigator, and the flow over them.
    void open(WalletType type, AnyPayFlowArgs extra = {}) {
        vm = make(type);
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, window.get());
        column->addWidget(navigator);
        navigator->push(handleRouteWithPlatformAwareness([this](QWidget* parent) {
            context = new QWidget(parent);
            context->setObjectName(QStringLiteral("send_page_stand_in"));
            return context.data();
        }));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(context);
        AnyPayFlowArgs args = std::move(extra);
        args.anyPayService = service;
        args.sendViewModel = vm;
        args.appStore = f.appStore;
        flow = std::make_unique<AnyPayFlow>(std::move(args));
    }
    // Starts the flow on the raw input; the answer lands in `answer` once `done`.
    void start(const QString& raw) { start(runTask(service->evaluateRawInput(raw))); }
    void start(AnyPayEvaluation evaluation) {
        done = false;
        answer.reset();
        ++running;
        [](AnyPayFlowTest* test, AnyPayEvaluation e) -> QCoro::Task<> {
            auto got = co_await test->flow->handleEvaluation(test->context, std::move(e));
            test->answer = std::move(got);
            test->done = true;
            --test->running;
        }(this, std::move(evaluation));
    }
    template <class T = QWidget> T* top() const {
        return navigator ? qobject_cast<T*>(navigator->currentPage()) : nullptr;
    }
    template <class T = QWidget> T* find(const QString& name) const { return window->findChild<T*>(name); }
    void press(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
    }
    // The text of the error alert, which its OK then closes; empty without one. Each alert shows the new
    // language when it changes while the alert is open (a message made with a value too, seen changed).
    QString takeAlert() {
        drainPostedEvents();
        auto* alert = find<kit::AlertWithOneAction>(QStringLiteral("any_pay_error_alert"));
        if (!alert)
            return {};
        auto* content = alert->findChild<QLabel*>(QStringLiteral("alert_content"));
        const QString text = content ? content->text() : QStringLiteral("<no text>");
        EXPECT_TRUE(alertFollowsALanguageChange(*window, "any_pay_error_alert"));
        EXPECT_TRUE(content && content->text().startsWith(u'⟦')) << text.toStdString();
        press(QStringLiteral("any_pay_error_ok"));
        EXPECT_TRUE(waitUntil([&] { return gone(alert); }));
        return text;
    }
    QString decisionText(const char* key) const {
        NetworkDecisionPage* page = top<NetworkDecisionPage>();
        auto* label = page ? page->findChild<QLabel*>(QString::fromLatin1(key)) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString buttonText(const char* key) const {
        NetworkDecisionPage* page = top<NetworkDecisionPage>();
        auto* button = page ? page->findChild<QAbstractButton*>(QString::fromLatin1(key)) : nullptr;
        return button ? button->text() : QStringLiteral("<none>");
    }

    std::shared_ptr<ScriptedSwitch> walletSwitch;
    std::shared_ptr<AnyPayService> service;
    std::shared_ptr<SendViewModel> vm;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QPointer<QWidget> context;
    std::unique_ptr<AnyPayFlow> flow;
    bool done = false;
    int running = 0;
    std::optional<AnyPayFormFill> answer;
};

TEST_F(AnyPayFlowTest, AnInputWithAnAtSignAnswersNothingUnlessItIsAnEthereumRequest) {
    open(WalletType::ethereum);
    evmChainScript()->selectedChains[f.appStore->wallet.get().get()] = 1;
    start(QStringLiteral("satoshi@example.com"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
    EXPECT_EQ(navigator->depth(), 1);

    start(QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@1?value=1e17"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request.paymentRequest.address, evmAddress);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(AnyPayFlowTest, UnknownNetworksAndTokensAlertAndAnswerNothing) {
    open(WalletType::ethereum);
    evmChainScript()->selectedChains[f.appStore->wallet.get().get()] = 1;
    const struct {
        AnyPayDecision decision;
        const char* alert;
    } cases[] = {
        {AnyPayUnsupportedNetwork{10},
         "This payment request is for a network we don't support (chain ID 10)."},
        {AnyPayUnsupportedToken{},
         "This payment request is for a token we couldn't identify on the selected network."},
    };
    for (const auto& c : cases) {
        AnyPayEvaluation evaluation = runTask(service->evaluateRawInput(evmAddress));
        evaluation.decision = c.decision;
        start(evaluation);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_FALSE(answer) << c.alert;
        EXPECT_EQ(takeAlert(), QString::fromUtf8(c.alert));
    }
}

TEST_F(AnyPayFlowTest, APaymentForTheCurrentWalletFillsTheFormAndALightningOneEntersLightning) {
    open(WalletType::bitcoin);
    const UnspentCoinType before = vm->coinTypeToSpendFrom.get();
    start(QStringLiteral("bitcoin:") + kAddress + QStringLiteral("?amount=0.5"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request.paymentRequest.amount, QStringLiteral("0.5"));
    ASSERT_TRUE(answer->fallbackCurrency);
    EXPECT_EQ(answer->fallbackCurrency->raw(), currency_raw::btc);
    EXPECT_EQ(vm->coinTypeToSpendFrom.get(), before);

    AnyPayEvaluation lightning = runTask(service->evaluateRawInput(kAddress));
    lightning.request.detection.currency = CryptoCurrency::deserialize(currency_raw::btcln);
    start(lightning);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(vm->coinTypeToSpendFrom.get(), UnspentCoinType::lightning);
    ASSERT_TRUE(vm->selectedCryptoCurrency.get());
    EXPECT_EQ(vm->selectedCryptoCurrency.get()->raw(), currency_raw::btcln);
}

TEST_F(AnyPayFlowTest, OneCompatibleWalletSwitchesStraightFromTheDecisionPage) {
    store({{"Savings", WalletType::bitcoin}});
    open(WalletType::litecoin);
    start(kAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    EXPECT_EQ(decisionText("network_decision_title"), QStringLiteral("Bitcoin Address Detected"));
    EXPECT_EQ(
        decisionText("network_decision_description"),
        QStringLiteral("Would you like to switch to your Bitcoin wallet or swap your Litecoin funds for "
                       "this payment?"));
    EXPECT_EQ(buttonText("network_decision_primary"), QStringLiteral("Switch to Bitcoin Wallet"));
    EXPECT_EQ(buttonText("network_decision_secondary"), QStringLiteral("Swap from Litecoin"));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(walletSwitch->switched, QStringList{QStringLiteral("Savings")});
    EXPECT_EQ(f.appStore->wallet.get()->walletInfo()->name, QStringLiteral("Savings"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request.paymentRequest.address, kAddress);
    EXPECT_FALSE(flow->isSwitching());
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; })) << "the decision page closed";
}

TEST_F(AnyPayFlowTest, TwoCompatibleWalletsAreChosenFromInStoredOrder) {
    store(
        {{"Savings", WalletType::bitcoin}, {"Silver", WalletType::litecoin}, {"Cold", WalletType::bitcoin}});
    open(WalletType::litecoin, {});
    start(kAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return top<SwitchNetworkWalletPage>() != nullptr; }));
    const auto rows = top<SwitchNetworkWalletPage>()->findChildren<WalletRow*>();
    QStringList names;
    for (WalletRow* row : rows)
        names << row->options().name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Savings"), QStringLiteral("Cold")}));
    auto* title =
        top<SwitchNetworkWalletPage>()->findChild<QLabel*>(QStringLiteral("switch_network_wallet_title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Switch to Bitcoin Wallet"));
    ASSERT_EQ(rows.size(), 2);
    rows[1]->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(walletSwitch->switched, QStringList{QStringLiteral("Cold")});
    EXPECT_TRUE(answer);
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));

    // Going back from the choice leaves the decision page up, and its back arrow answers nothing.
    walletSwitch->switched.clear();
    open(WalletType::litecoin);
    start(kAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return top<SwitchNetworkWalletPage>() != nullptr; }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    EXPECT_FALSE(done);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(walletSwitch->switched.isEmpty());
}

TEST_F(AnyPayFlowTest, ASilentPaymentAddressNeedsABitcoinWallet) {
    open(WalletType::litecoin);
    start(silentPayment);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
    EXPECT_EQ(takeAlert(),
              QStringLiteral("This address type can't receive funds from a swap. You need a Bitcoin "
                             "wallet to send to this address."));
    EXPECT_EQ(navigator->depth(), 1);

    store({{"Savings", WalletType::bitcoin}});
    start(silentPayment);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    EXPECT_EQ(
        decisionText("network_decision_description"),
        QStringLiteral("This address type can't receive funds from a swap. Switch to your Bitcoin wallet "
                       "to continue."));
    EXPECT_EQ(buttonText("network_decision_secondary"), QStringLiteral("Cancel"));
    // The open page follows a language change, the network's name kept.
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(top<NetworkDecisionPage>(), &change);
    EXPECT_EQ(decisionText("network_decision_description"),
              S::current().swap_unavailable_switch_to_network(QStringLiteral("Bitcoin")));
    EXPECT_EQ(l10n::englishTextsShownIn(*top<NetworkDecisionPage>()), QStringList());
    l10n::TextTable::setCurrent(S::base());
    press(QStringLiteral("network_decision_secondary"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(walletSwitch->switched.isEmpty());
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(AnyPayFlowTest, AnotherEvmChainWithoutItsWalletOffersTheSwap) {
    std::vector<QString> swaps;
    AnyPayFlowArgs args;
    args.makeSwapPage = [&swaps](const SwapFromSendArgs& swap, QWidget* parent) {
        swaps.push_back(swap.recipientAddress);
        auto* stand = new QWidget(parent);
        stand->setObjectName(QStringLiteral("swap_page_stand_in"));
        return stand;
    };
    open(WalletType::bitcoin, std::move(args));
    start(QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@8453"));
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    NetworkDecisionPage* page = top<NetworkDecisionPage>();
    EXPECT_EQ(decisionText("network_decision_title"), QStringLiteral("Swap from Bitcoin"));
    EXPECT_EQ(
        decisionText("network_decision_description"),
        QStringLiteral("To send funds to the Base network, you will need to swap your Bitcoin funds. Do "
                       "you want to proceed?"));
    EXPECT_EQ(buttonText("network_decision_primary"), QStringLiteral("Continue to Swap"));
    EXPECT_TRUE(page->options().primaryIcon.isEmpty());
    EXPECT_EQ(page->options().sourceIcon, symbolIconForWalletType(WalletType::bitcoin));
    EXPECT_EQ(page->options().targetIcon, symbolIconForWalletType(WalletType::base));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("network_decision_arrow")));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return !swaps.empty(); }));
    EXPECT_EQ(swaps, std::vector<QString>{evmAddress});
    ASSERT_TRUE(waitUntil([&] {
        return navigator->currentPage() &&
               navigator->currentPage()->objectName() == QStringLiteral("swap_page_stand_in");
    }));
    EXPECT_FALSE(done) << "the decision page stays under the swap";
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_secondary"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
}

TEST_F(AnyPayFlowTest, WithoutTheSwapPageTheNoRoutePageStandsInAndAnUnresolvedTokenAlerts) {
    open(WalletType::bitcoin);
    start(QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@8453"));
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
    auto* text = navigator->currentPage()->findChild<QLabel*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("No route defined for /exchange"));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return done; }));

    // A token contract whose token was not found: the alert instead of the swap.
    AnyPayEvaluation evaluation = runTask(service->evaluateRawInput(evmAddress));
    evaluation.request.paymentRequest.contractAddress = QStringLiteral("0x") + rep("ab", 20);
    evaluation.decision = AnyPayCrossChainPayment{WalletType::base, 8453, {}, nullptr, std::nullopt, true};
    start(evaluation);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    EXPECT_EQ(
        takeAlert(),
        QStringLiteral("This payment request is for a token we couldn't identify on the selected network."));
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(AnyPayFlowTest, TheLoadingSheetShowsOnlyForASwitchThatOutlastsTheFrame) {
    store({{"Savings", WalletType::bitcoin}});
    open(WalletType::litecoin);
    const auto sheet = [&] { return find<kit::LoadingBottomSheet>(QStringLiteral("any_pay_loading_sheet")); };
    // A switch done at once: the sheet never appears.
    int seen = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen += sheet() != nullptr; });
    watch.start(0);
    start(kAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    drainPostedEvents();
    watch.stop();
    EXPECT_EQ(seen, 0);

    // A switch that waits: the sheet shows while it runs, links are held off, and it closes after.
    open(WalletType::litecoin);
    OneShot gate;
    walletSwitch->gate = &gate;
    start(kAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    QStringList texts;
    for (QLabel* label : sheet()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Loading your wallet"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(flow->isSwitching());
    gate.fire();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(answer);
    EXPECT_FALSE(flow->isSwitching());
    EXPECT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
}

TEST_F(AnyPayFlowTest, AFailedSwitchAlertsAndAThrownOneGivesThePlainFill) {
    store({{"Savings", WalletType::bitcoin}});
    open(WalletType::litecoin);
    // The service answers false for a switch that throws inside it.
    walletSwitch->throws = true;
    start(kAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
    EXPECT_EQ(takeAlert(), QStringLiteral("Failed to switch to the requested network. The payment was not "
                                          "applied, please try again."));
    EXPECT_EQ(f.appStore->wallet.get()->type(), WalletType::litecoin);
    EXPECT_FALSE(flow->isSwitching());
}

TEST_F(AnyPayFlowTest, ABareEvmAddressAsksForTheNetworkAndEvaluatesAgainOnIt) {
    QList<RecipientNetworkItem> offered;
    std::optional<qint64> pick;
    AnyPayFlowArgs args;
    args.pickEvmNetwork = [&](QWidget*,
                              QList<RecipientNetworkItem> networks) -> QCoro::Task<std::optional<qint64>> {
        offered = networks;
        co_return pick;
    };
    store({{"Matic", WalletType::polygon}});
    // The chain's node, which the switch puts the wallet on (the double dials nothing).
    f.settings->saveCurrentNode(
        Node::fromUri(QUrl(QStringLiteral("http://127.0.0.1:1")), WalletType::polygon), WalletType::polygon);
    open(WalletType::bitcoin, std::move(args));

    start(evmAddress);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer) << "the sheet closed without a pick";
    QStringList names;
    for (const RecipientNetworkItem& item : offered)
        names << item.name;
    EXPECT_EQ(names,
              (QStringList{"Ethereum", "Polygon", "Base", "Arbitrum", "BNB Smart Chain", "Robinhood Chain"}));
    ASSERT_EQ(offered.size(), 6);
    EXPECT_EQ(offered[1].iconPath, getCryptoCurrencyIconForWalletListItem(WalletType::polygon, 137));
    EXPECT_EQ(offered[1].symbolIconPath, symbolIconForWalletType(WalletType::polygon));

    // Polygon picked: a Polygon payment now, which the stored Polygon wallet can pay.
    pick = 137;
    start(evmAddress);
    ASSERT_TRUE(waitUntil([&] { return top<NetworkDecisionPage>() != nullptr; }));
    EXPECT_EQ(decisionText("network_decision_title"), QStringLiteral("Send to Polygon"));
    press(QStringLiteral("network_decision_primary"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(walletSwitch->switched, QStringList{QStringLiteral("Matic")});
    EXPECT_EQ(evmChainScript()->selections, QList<int>{137});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request.binding, ChainBinding(ExplicitEvmChain{137}));
}

TEST_F(AnyPayFlowTest, PicturesOfTheDecisionAndWalletChoicePages) {
    NetworkDecisionOptions swap;
    swap.title = QStringLiteral("Swap from Bitcoin");
    swap.description =
        QStringLiteral("To send funds to the Base network, you will need to swap your Bitcoin funds. "
                       "Do you want to proceed?");
    swap.targetIcon = symbolIconForWalletType(WalletType::base);
    swap.sourceIcon = symbolIconForWalletType(WalletType::bitcoin);
    swap.primaryLabel = QStringLiteral("Continue to Swap");
    swap.secondaryLabel = QStringLiteral("Cancel");
    NetworkDecisionOptions switching;
    switching.title = QStringLiteral("Bitcoin Address Detected");
    switching.description =
        QStringLiteral("Would you like to switch to your Bitcoin wallet or swap your Litecoin "
                       "funds for this payment?");
    switching.targetIcon = symbolIconForWalletType(WalletType::bitcoin);
    switching.primaryLabel = QStringLiteral("Switch to Bitcoin Wallet");
    switching.primaryIcon = QStringLiteral("assets/new-ui/wallet_filled.svg");
    switching.secondaryLabel = QStringLiteral("Swap from Litecoin");
    switching.secondaryIcon = QStringLiteral("assets/new-ui/swap_arrows.svg");
    const auto decision = [](const NetworkDecisionOptions& options) {
        return [options](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new NetworkDecisionPage(options, &host));
        };
    };
    const auto buttonsInside = [this](QWidget& host) {
        for (auto* button : host.findChildren<NewPrimaryButton*>())
            inside(host, button, button->text());
        inside(host, host.findChild<QWidget*>(QStringLiteral("network_decision_header")),
               QStringLiteral("header"));
    };
    pictures(QStringLiteral("network_decision_swap"), QSize(420, 800), kit::ColorRole::surface,
             decision(swap), buttonsInside);
    pictures(QStringLiteral("network_decision_switch"), QSize(420, 800), kit::ColorRole::surface,
             decision(switching), buttonsInside);
    pictures(
        QStringLiteral("switch_network_wallet"), QSize(420, 800), kit::ColorRole::surface,
        [](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new SwitchNetworkWalletPage(
                QStringLiteral("Bitcoin"), symbolIconForWalletType(WalletType::bitcoin),
                {walletInfoFor(QStringLiteral("Savings"), WalletType::bitcoin),
                 walletInfoFor(QStringLiteral("Cold"), WalletType::bitcoin)},
                &host));
        },
        [this](QWidget& host) {
            const auto rows = host.findChildren<WalletRow*>();
            ASSERT_EQ(rows.size(), 2);
            for (WalletRow* row : rows)
                inside(host, row, row->options().name);
        });
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST(StackedNetworkIconsTest, TheRowIsAsWideAsItsOverlappingIcons) {
    using newui::StackedNetworkIcons;
    const struct {
        int count;
        int width;
        int height;
    } cases[] = {{6, 220, 50}, {1, 50, 50}, {0, 0, 0}};
    for (const auto& c : cases) {
        QStringList paths;
        for (int i = 0; i < c.count; ++i)
            paths << getCryptoCurrencyIconForWalletListItem(WalletType::ethereum);
        StackedNetworkIcons row(paths);
        EXPECT_EQ(row.sizeHint(), QSize(c.width, c.height)) << c.count;
        EXPECT_EQ(row.size(), QSize(c.width, c.height)) << c.count;
    }
}

} // namespace
} // namespace qv::test
