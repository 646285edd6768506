// The fee bump through its pages over a real Bitcoin wallet on a litecoind regtest chain (through the
// Electrum fake): a sent payment's details page offers "Bump fee" once the replace-by-fee check ends, the
// fee bump page builds the replacement, its confirmation sheet's slide broadcasts it, the node mines it
// in place of the original, and the mined payment offers no bump any more. A coin frozen on its details
// page stays out of the next payment.

#include "app_core/fiat_conversion_store.h"
#include "core/transaction_description.h"
#include "core_services/service_registry.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/transaction_details_view_model.h"
#include "send/coin_control/unspent_coins_details_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/details/rbf_details_page.h"
#include "ui/classic/details/transaction_details_page.h"
#include "ui/classic/details/unspent_coins_details_page.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/new_wallet/select_button.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QApplication>
#include <QJsonArray>
#include <QMainWindow>
#include <QTest>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

QString phraseOfThisTest() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto digest = qvcommon::sha256(qvcommon::view(name));
    const qvcommon::SecureString words =
        qvcommon::bip39::entropyToMnemonic(qvcommon::ByteView(digest.data(), 16));
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

// The segwit address of a node's bech32 address, or of the wallet's, in the other network's letters.
QString respelled(const QString& address, const char* from, const char* to) {
    const auto decoded = qvcommon::segwitAddressDecode(from, address.toStdString());
    return QString::fromStdString(qvcommon::segwitAddressEncode(to, decoded.witnessVersion, decoded.program));
}

class FeeBumpPagesLitecoindTest : public test::RealWalletsTest {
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
    }
    void TearDown() override {
        window.reset();
        RealWalletsTest::TearDown();
        chain.reset();
    }

    std::shared_ptr<SendViewModel> makeSend() {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        c.transactionDescriptionBox = descriptions;
        c.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        return std::make_shared<SendViewModel>(std::move(c));
    }
    std::shared_ptr<TransactionDetailsViewModel> details(std::shared_ptr<TransactionInfo> tx, bool forBump) {
        return std::make_shared<TransactionDetailsViewModel>(std::move(tx), forBump, appStore, wallet,
                                                             descriptions);
    }
    void settle(const std::function<bool()>& done) {
        chain->sync();
        ASSERT_TRUE(waitUntil(
            [&] {
                runTask(wallet->startSync());
                return done();
            },
            60000));
    }
    void openFunded(const QString& name, const QList<double>& amounts) {
        wallet = create(WalletType::bitcoin, name, phraseOfThisTest());
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
        runTask(wallet->startSync());
        for (double amount : amounts)
            node->rpc(QStringLiteral("sendtoaddress"),
                      QJsonArray{respelled(wallet->walletAddresses().address(), "bc", "rltc"), amount},
                      QStringLiteral("fixture"));
        node->mine(1);
        ASSERT_NO_FATAL_FAILURE(settle([&] {
            auto coins = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
            runTask(coins->initialSetup());
            return coins->items.size() >= std::size_t(amounts.size());
        }));
    }
    QString nodeAddress() const {
        return respelled(node->rpc(QStringLiteral("getnewaddress"),
                                   QJsonArray{QString(), QStringLiteral("bech32")}, QStringLiteral("fixture"))
                             .toString(),
                         "rltc", "bc");
    }
    void showPage(QWidget* page) {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(page);
        window->resize(420, 820);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    std::shared_ptr<TransactionInfo> entry(const QString& id) const {
        return wallet->transactionHistory().transactions.get(id).value_or(nullptr);
    }
    bool inMempool(const QString& txid) const {
        return node->rpc(QStringLiteral("getrawmempool")).toArray().contains(QJsonValue(txid));
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    reactive::ManualScheduler clock;
    std::unique_ptr<QMainWindow> window;
};

test::LitecoindRegtest* FeeBumpPagesLitecoindTest::node = nullptr;

TEST_F(FeeBumpPagesLitecoindTest, ASentPaymentIsBumpedFromItsPagesAndTheReplacementIsMined) {
    wallet = create(WalletType::bitcoin, QStringLiteral("Bump pages"), phraseOfThisTest());
    ASSERT_NE(wallet, nullptr);
    runTask(wallet->connectToNode(
        std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
    runTask(wallet->startSync());

    // Funded by the node, then a payment back to it that is still unconfirmed.
    node->rpc(QStringLiteral("sendtoaddress"),
              QJsonArray{respelled(wallet->walletAddresses().address(), "bc", "rltc"), 0.5},
              QStringLiteral("fixture"));
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settle([&] {
        auto coins = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        runTask(coins->initialSetup());
        return !coins->items.empty();
    }));
    const std::shared_ptr<SendViewModel> payment = makeSend();
    const QString nodeAddress =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    reactive::runInAction([&] { payment->outputs[0]->address.set(respelled(nodeAddress, "rltc", "bc")); });
    payment->outputs[0]->setCryptoAmount(QStringLiteral("0.05"));
    const auto first = runTask(payment->createTransaction());
    ASSERT_NE(first, nullptr) << payment->state.get().toString().toStdString();
    runTask(payment->commitTransaction());
    const QString firstId = first->id();
    ASSERT_TRUE(inMempool(firstId));
    ASSERT_NO_FATAL_FAILURE(settle([&] { return entry(firstId) != nullptr; }));

    // Its details page, as the history opens it, with the fee bump behind "Bump fee".
    ServiceRegistry registry;
    const std::shared_ptr<SendViewModel> bump = makeSend();
    RouteTable table(registry,
                     {{QStringLiteral("/bump_fee_page"), PageRouteKind::standard, route_flags::none,
                       [&](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                           using Arguments = std::pair<std::shared_ptr<TransactionInfo>, QString>;
                           const auto args = std::any_cast<Arguments>(s.arguments);
                           auto vm = details(args.first, true);
                           const QString raw = args.second;
                           return handleRouteWithPlatformAwareness([vm, bump, raw](QWidget* parent) {
                               return new RBFDetailsPage(vm, bump, raw, parent);
                           });
                       }}});
    window = std::make_unique<QMainWindow>();
    auto* navigator = new Navigator([&](const RouteSettings& s) { return table.createRoute(s); });
    window->setCentralWidget(navigator);
    window->resize(420, 820);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* page = new TransactionDetailsPage(details(entry(firstId), false));
    PageRoute route;
    route.builder = [page](QWidget* parent) {
        page->setParent(parent);
        return page;
    };
    navigator->push(std::move(route));
    page->ensureBuilt();
    auto* bumpButton =
        page->findChild<SelectButton*>(QStringLiteral("transaction_details_bump_fee_button_key"));
    ASSERT_TRUE(bumpButton);
    ASSERT_TRUE(waitUntil([&] { return bumpButton->isVisible(); }, 30000)) << "the check offers the bump";
    QTest::mouseClick(bumpButton, Qt::LeftButton, {}, bumpButton->rect().center());
    RBFDetailsPage* rbf = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (rbf = qobject_cast<RBFDetailsPage*>(navigator->currentPage())) != nullptr; }));
    rbf->ensureBuilt();
    QApplication::processEvents();
    QTest::mouseClick(rbf->sendButton(), Qt::LeftButton, {}, rbf->sendButton()->rect().center());
    kit::StandardSlideButton* slide = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (bump->state.get().kind == ExecutionState::Kind::awaitingConfirmation)
                bump->state.get().actions->confirm();
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* s : top->findChildren<kit::StandardSlideButton*>())
                    if (s->isVisible())
                        slide = s;
            return slide != nullptr;
        },
        30000))
        << bump->state.get().toString().toStdString();
    const auto replacement = bump->pendingTransaction.get();
    ASSERT_NE(replacement, nullptr);
    EXPECT_GT(replacement->fee().amount(), first->fee().amount());
    slide->dragBy(slide->maxOffset());
    slide->endDrag();
    ASSERT_TRUE(waitUntil([&] { return inMempool(replacement->id()); }, 30000))
        << bump->state.get().toString().toStdString();
    EXPECT_FALSE(inMempool(firstId)) << "replaced";
    EXPECT_TRUE(waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* alert = top->findChild<QWidget*>(QStringLiteral("rbf_sent_alert"));
                alert && alert->isVisible())
                return true;
        return false;
    }));

    // Mined in place of the original; the mined payment is not offered a bump.
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settle([&] {
        const auto mined = entry(replacement->id());
        return mined && mined->confirmations() >= 1;
    }));
    const auto original = entry(firstId);
    EXPECT_TRUE(!original || original->isReplaced().value_or(false) || original->confirmations() == 0);
    const auto after = details(entry(replacement->id()), false);
    runTask(after->checkForRBF());
    EXPECT_FALSE(after->canReplaceByFee.get());
}

TEST_F(FeeBumpPagesLitecoindTest, ACoinFrozenOnItsPageStaysOutOfTheNextPayment) {
    ASSERT_NO_FATAL_FAILURE(openFunded(QStringLiteral("Frozen coin"), {0.1, 0.2}));
    auto list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
    runTask(list->initialSetup());
    ASSERT_EQ(list->items.size(), 2u);
    const auto coin = list->items[0];
    const QString outpoint = coin->hash() + QLatin1Char(':') + QString::number(coin->vout());
    auto* page = new UnspentCoinsDetailsPage(std::make_shared<UnspentCoinsDetailsViewModel>(coin, list));
    ASSERT_NO_FATAL_FAILURE(showPage(page));
    page->ensureBuilt();
    QApplication::processEvents();
    auto* freeze = page->findChild<kit::StandardSwitch*>(QStringLiteral("standard_switch"));
    ASSERT_TRUE(freeze);
    QTest::mouseClick(freeze, Qt::LeftButton, {}, freeze->rect().center());
    ASSERT_TRUE(
        waitUntil([&] { return coin->isFrozen.get() && !coin->isBeingSaved.get() && freeze->value(); }));
    window.reset();
    runTask(list->dispose());

    const std::shared_ptr<SendViewModel> payment = makeSend();
    reactive::runInAction([&] { payment->outputs[0]->address.set(nodeAddress()); });
    payment->outputs[0]->setSendAll(runTask(payment->sendingBalance()));
    const auto pending = runTask(payment->createTransaction());
    ASSERT_NE(pending, nullptr) << payment->state.get().toString().toStdString();
    const QJsonObject tx =
        node->rpc(QStringLiteral("decoderawtransaction"), QJsonArray{pending->hex()}).toObject();
    QStringList spent;
    for (const QJsonValue& v : tx.value(QStringLiteral("vin")).toArray())
        spent << v.toObject().value(QStringLiteral("txid")).toString() + QLatin1Char(':') +
                     QString::number(v.toObject().value(QStringLiteral("vout")).toInt());
    EXPECT_EQ(spent.size(), 1);
    EXPECT_FALSE(spent.contains(outpoint)) << "the frozen coin is not spent";
    const QJsonObject verdict =
        node->rpc(QStringLiteral("testmempoolaccept"), QJsonArray{QJsonArray{pending->hex()}})
            .toArray()
            .first()
            .toObject();
    EXPECT_TRUE(verdict.value(QStringLiteral("allowed")).toBool());
}

} // namespace
} // namespace qv
