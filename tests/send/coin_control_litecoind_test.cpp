// Coin control over a real Bitcoin wallet on a litecoind regtest chain through the Electrum fake: the
// coins the node paid are listed with their records, a frozen coin leaves the sending balance, and the
// wallet refuses to spend more than the coins that are not frozen; a rotated address with its label
// outlives closing the wallet; the node pays the request it reads from the receive page's code.

#include "app_core/fiat_conversion_store.h"
#include "send/coin_control/unspent_coins_details_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/receive/receive_option_view_model.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/new/receive/receive_page.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"

#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "qr_test_support.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");

class CoinControlLitecoindTest : public test::RealWalletsTest {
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
        wallet = create(WalletType::bitcoin, QStringLiteral("Coins"), kPhrase);
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
        runTask(wallet->startSync());
        fiat = std::make_shared<FiatConversionStore>();
    }
    void TearDown() override {
        list.reset();
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // The wallet's receive address as the node writes it: the same program under the regtest prefix.
    QString nodeAddress() const {
        const auto decoded =
            qvcommon::segwitAddressDecode("bc", wallet->walletAddresses().address().toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion, decoded.program));
    }
    void pay(double amount) const {
        node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{nodeAddress(), amount},
                  QStringLiteral("fixture"));
    }
    // Mined, indexed and synced, then until the list holds `count` coins.
    void settle(std::size_t count) {
        node->mine(1);
        chain->sync();
        runTask(wallet->startSync());
        list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        EXPECT_TRUE(test::waitUntil(
            [&] {
                runTask(list->initialSetup());
                return list->items.size() == count;
            },
            60000))
            << "listed " << list->items.size();
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<UnspentCoinsListViewModel> list;
};

test::LitecoindRegtest* CoinControlLitecoindTest::node = nullptr;

TEST_F(CoinControlLitecoindTest, AFrozenCoinIsNeitherInTheSendingBalanceNorSpent) {
    pay(0.1);
    pay(0.2);
    pay(0.3);
    ASSERT_NO_FATAL_FAILURE(settle(3));
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(list->items[0]->value(), 30000000);
    EXPECT_EQ(list->items[2]->value(), 10000000);
    EXPECT_EQ(runTask(list->getSendingBalance(UnspentCoinType::any)), 60000000);

    // Freezing the largest coin through its details.
    UnspentCoinsDetailsViewModel details(list->items[0], list);
    runTask(details.setFrozen(true));
    EXPECT_EQ(runTask(list->getSendingBalance(UnspentCoinType::any)), 30000000);
    runTask(list->dispose());

    // A payment of more than the coins left for sending is refused; one within them goes through.
    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    const auto decoded = qvcommon::segwitAddressDecode("rltc", payee.toStdString());
    const QString payeeOnWallet =
        QString::fromStdString(qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    const auto spend = [&](qint64 amount) {
        auto credentials = std::make_shared<BitcoinTransactionCredentials>();
        credentials->outputs = {
            OutputInfo{Money(amount, wallet->currency()), payeeOnWallet, {}, false, false, {}, {}}};
        credentials->priority = &BitcoinTransactionPriority::custom();
        credentials->feeRate = 3;
        return runTask(wallet->createTransaction(credentials));
    };
    EXPECT_ANY_THROW(spend(35000000)) << "only the two coins of 0.1 and 0.2 may pay";
    const auto pending = spend(25000000);
    ASSERT_NE(pending, nullptr);
    runTask(pending->commit());
    ASSERT_NO_FATAL_FAILURE(settle(2)); // the frozen coin and the change
    bool frozenKept = false;
    for (const auto& item : list->items.values())
        frozenKept = frozenKept || (item->value() == 30000000 && item->isFrozen.get());
    EXPECT_TRUE(frozenKept) << "the frozen coin was not spent";
}

TEST_F(CoinControlLitecoindTest, ARotatedAddressAndALabelSurviveAReopen) {
    auto receive = std::make_unique<WalletAddressListViewModel>(appStore, fiat);
    const QString first = receive->address.get().address;
    runTask(receive->rotateAddress());
    const QString fresh = receive->address.get().address;
    EXPECT_NE(fresh, first);
    EXPECT_EQ(wallet->walletAddresses().address(), fresh);
    std::optional<WalletAddressListItem> row;
    for (const auto& item : receive->forceRecomputeItems())
        if (item.item && item.item->address == fresh)
            row = *item.item;
    ASSERT_TRUE(row) << "the new address is listed";
    WalletAddressEditOrCreateViewModel label(wallet, *row);
    label.label.set(QStringLiteral("market stall"));
    runTask(label.save());
    EXPECT_EQ(label.state.get(), AddressEditOrCreateState::AddressSavedSuccessfully);
    receive.reset();

    runTask(wallet->close(true));
    appStore->wallet.set(nullptr);
    wallet = open(WalletType::bitcoin, QStringLiteral("Coins"));
    appStore->wallet.set(wallet);
    receive = std::make_unique<WalletAddressListViewModel>(appStore, fiat);
    // Which unused address is shown after opening is the engine's choice; the rotated one stays listed.
    bool labelled = false;
    for (const auto& item : receive->forceRecomputeItems())
        labelled =
            labelled || (item.item && item.item->address == fresh && item.item->name == "market stall");
    EXPECT_TRUE(labelled);
}

TEST_F(CoinControlLitecoindTest, TheNodePaysTheRequestItReadsFromTheReceivePage) {
    newui::ReceivePageInputs in;
    in.addresses = std::make_shared<WalletAddressListViewModel>(appStore, fiat);
    in.options = std::make_shared<ReceiveOptionViewModel>(wallet);
    in.settings = appStore->settingsStore;
    QWidget window;
    window.resize(420, 860);
    auto* page = new newui::NewReceivePage(in, &window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    in.addresses->changeAmount(QStringLiteral("0.0012"));
    ASSERT_TRUE(
        test::waitUntil([&] { return page->qrCode() && page->qrCode()->data() == in.addresses->uri.get(); }));

    // What a payer's scanner reads off the screen.
    const auto read = test::readQrCode(*page->qrCode());
    ASSERT_TRUE(read.isValid());
    const QString text = QString::fromStdString(read.text());
    EXPECT_EQ(text, in.addresses->uri.get());
    ASSERT_TRUE(text.startsWith(QLatin1String("bitcoin:")));
    const QUrl url(text);
    const QString address = url.path();
    const double amount = QUrlQuery(url).queryItemValue(QStringLiteral("amount")).toDouble();
    EXPECT_EQ(address, wallet->walletAddresses().address());
    EXPECT_DOUBLE_EQ(amount, 0.0012);

    const auto decoded = qvcommon::segwitAddressDecode("bc", address.toStdString());
    const QString onNode = QString::fromStdString(
        qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion, decoded.program));
    node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{onNode, amount}, QStringLiteral("fixture"));
    ASSERT_NO_FATAL_FAILURE(settle(1));
    EXPECT_EQ(list->items[0]->value(), 120000) << "the wallet lists the payment to the shown address";
    EXPECT_EQ(list->items[0]->address(), address);
}

} // namespace
} // namespace qv
