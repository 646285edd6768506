#include "ui/new/home/assets_history/asset_details_modal.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "ui/new/home/assets_history/transaction_details_modal.h"

#include "core/erc20_token.h"
#include "core_services/service_registry.h"
#include "send/send_page_params.h"
#include "ui/new/kit/copy_wrapper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"

#include "home_test_support.h"
#include "wait_until.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

using newui::AssetDetailsModal;
using newui::TransactionDetailsModal;
using test::waitUntil;
using D = TransactionDirection;

std::shared_ptr<Erc20Token> token(const QString& symbol, std::optional<QString> icon = std::nullopt) {
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("0x00000000000000000000000000000000000000%1")
                               .arg(symbol.size(), 2, 10, QLatin1Char('0'));
    args.decimal = 6;
    args.name = symbol.toLower();
    args.symbol = symbol;
    args.chainId = 1;
    args.iconPath = icon;
    args.tag = QStringLiteral("ETH");
    return std::make_shared<Erc20Token>(args);
}

class HomeSheetsTest : public test::HomeTest {
protected:
    newui::AssetsSection* assets(const std::shared_ptr<DashboardViewModel>& vm) {
        auto* s = new newui::AssetsSection(vm, actions, &window);
        s->resize(window.width(), 400);
        s->show();
        QApplication::processEvents();
        return s;
    }
    AssetDetailsModal* openDetails(newui::AssetTile* tile) {
        tile->click();
        QApplication::processEvents();
        auto sheets = window.findChildren<AssetDetailsModal*>();
        return sheets.isEmpty() ? nullptr : sheets.back();
    }
};

TEST_F(HomeSheetsTest, AssetRowsJoinIntoOneCard) {
    const auto w = open(QStringLiteral("eth"), WalletType::ethereum, 1);
    const auto vm = dashboard();
    newui::AssetsSection* one = assets(vm);
    ASSERT_EQ(one->tiles().size(), 1);
    EXPECT_TRUE(one->tiles()[0]->roundedTop());
    EXPECT_TRUE(one->tiles()[0]->roundedBottom());
    const auto usdt = token(QStringLiteral("USDT0"));
    w->setBalance(usdt, std::make_shared<Balance>(Money(2500000, usdt), Money::zero(usdt)));
    QApplication::processEvents();
    const auto tiles = one->tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_TRUE(tiles[0]->roundedTop());
    EXPECT_FALSE(tiles[0]->roundedBottom());
    EXPECT_FALSE(tiles[1]->roundedTop());
    EXPECT_TRUE(tiles[1]->roundedBottom());
}

TEST_F(HomeSheetsTest, TheAssetSheetOffersSendAndReceiveAndSwapAndBridgeWhereTheyApply) {
    const auto w = open(QStringLiteral("eth"), WalletType::ethereum, 1);
    const auto usdt = token(QStringLiteral("USDT0"));
    w->setBalance(usdt, std::make_shared<Balance>(Money(2500000, usdt), Money::zero(usdt)));
    test::evmChainScript()->usdt0Tokens = [](const CryptoCurrency& c) {
        return c.title() == QLatin1String("USDT0");
    };
    const auto vm = dashboard();
    newui::AssetsSection* s = assets(vm);
    newui::AssetTile* usdtTile = s->findChild<newui::AssetTile*>(QStringLiteral("asset_tile_USDT0"));
    newui::AssetTile* ethTile = s->findChild<newui::AssetTile*>(QStringLiteral("asset_tile_ETH"));
    ASSERT_TRUE(usdtTile && ethTile);
    AssetDetailsModal* sheet = openDetails(usdtTile);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->buttonLabels(), (QStringList{"Send", "Swap", "Bridge", "Receive"}));
    // No icon: the first two letters of the title.
    EXPECT_TRUE(sheet->details().iconPath.isEmpty());
    EXPECT_EQ(newui::leadingLetters(sheet->details().title), QStringLiteral("us"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("asset_details_chain"))->text(),
              QStringLiteral("Ethereum"));
    sheet->findChild<QAbstractButton*>(QStringLiteral("asset_details_bridge_button_key"))->click();
    sheet->findChild<QAbstractButton*>(QStringLiteral("asset_details_send_button_key"))->click();
    EXPECT_EQ(actions->names(QStringLiteral("page")), (QStringList{"BridgeAmountPage", "NewSendPage"}));
    const auto params = std::any_cast<SendPageParams>(actions->calls.back().arguments);
    EXPECT_EQ(params.mode, SendPageModes::normal);
    EXPECT_EQ(params.unspentCoinType, UnspentCoinType::any);
    EXPECT_EQ(params.initialCurrency.get(), usdt.get());

    // The exchange off and a coin that cannot be bridged: only Send and Receive.
    reactive::runInAction([&] { settings->exchangeStatus.set(&ExchangeApiMode::disabled()); });
    QApplication::processEvents();
    ethTile = s->findChild<newui::AssetTile*>(QStringLiteral("asset_tile_ETH"));
    AssetDetailsModal* plain = openDetails(ethTile);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->buttonLabels(), (QStringList{"Send", "Receive"}));
}

TEST_F(HomeSheetsTest, HiddenBalancesReachTheRowsAndTheSheetMasked) {
    open(QStringLiteral("eth"), WalletType::ethereum, 1);
    reactive::runInAction([&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance()); });
    const auto vm = dashboard();
    newui::AssetsSection* s = assets(vm);
    ASSERT_EQ(s->tiles().size(), 1);
    const BalanceRecord record = vm->services().balanceViewModel->formattedBalances.get()[0];
    EXPECT_TRUE(s->tiles()[0]->amountLine().startsWith(record.availableBalance + QLatin1Char(' ')));
    AssetDetailsModal* sheet = openDetails(s->tiles()[0]);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("asset_details_crypto_amount"))->text(),
              record.availableBalance);
    EXPECT_FALSE(record.availableBalance.contains(QRegularExpression(QStringLiteral("[0-9]"))));
}

TEST(AssetDetailsSheet, AWalletWithoutChainTitleShowsNoChainLine) {
    newui::AssetDetails details;
    details.title = QStringLiteral("X");
    details.currencyTitle = QStringLiteral("X");
    details.chainIconPath = QStringLiteral("assets/new-ui/send.svg");
    AssetDetailsModal sheet(details, nullptr, {});
    EXPECT_FALSE(sheet.findChild<QLabel*>(QStringLiteral("asset_details_chain")));
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("asset_details_chain_badge")));
    EXPECT_EQ(newui::leadingLetters(details.title), QStringLiteral("X"));
}

class TransactionSheetTest : public test::HomeTest {
protected:
    std::shared_ptr<TransactionDetailsViewModel> viewModel(std::shared_ptr<TransactionInfo> t,
                                                           std::shared_ptr<WalletBase> w) {
        return std::make_shared<TransactionDetailsViewModel>(std::move(t), false, appStore, std::move(w),
                                                             descriptions);
    }
    TransactionDetailsModal* show(std::shared_ptr<TransactionDetailsViewModel> vm, bool focusNote = false) {
        auto* modal = new TransactionDetailsModal(std::move(vm), focusNote, actions, &window);
        modal->resize(window.size());
        modal->show();
        QApplication::processEvents();
        return modal;
    }
    static QWidget* row(TransactionDetailsModal* m, const QString& key) {
        return m->findChild<newui::CopyWrapper*>(key);
    }
};

TEST_F(TransactionSheetTest, ShortValuesStandBesideAndLongOnesUnderTheirLabels) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    auto vm = viewModel(tx(QStringLiteral("a"), D::incoming, 60), w);
    const QString hash = QString(64, QLatin1Char('f'));
    auto confirmed = std::make_shared<ConfirmationsListItem>(
        QStringLiteral("Confirmations"), QStringLiteral("3/10"), QStringLiteral("confirmations"));
    auto unbounded = std::make_shared<ConfirmationsListItem>(QStringLiteral("Depth"), QStringLiteral("3/0"),
                                                             QStringLiteral("depth"));
    vm->items = {
        std::make_shared<StandartListItem>(QStringLiteral("Transaction ID"), hash, QStringLiteral("hash")),
        std::make_shared<StandartListItem>(QStringLiteral("Fee"), QStringLiteral("0.0001"),
                                           QStringLiteral("fee")),
        std::make_shared<StandartListItem>(QStringLiteral("Empty"), QString(), QStringLiteral("empty")),
        confirmed,
        unbounded,
        std::make_shared<AddressListItem>(QStringLiteral("Recipient"),
                                          QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq,\n"
                                                         "bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh"),
                                          QStringLiteral("to")),
        std::make_shared<AddressListItem>(QStringLiteral("From"),
                                          QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq,"),
                                          QStringLiteral("from"))};
    TransactionDetailsModal* m = show(vm);
    EXPECT_FALSE(row(m, QStringLiteral("empty")));
    const auto layoutOf = [&](const QString& key) {
        return row(m, key)->findChild<QWidget*>(QStringLiteral("detail_row_body"))->layout();
    };
    EXPECT_TRUE(qobject_cast<QVBoxLayout*>(layoutOf(QStringLiteral("hash"))));
    QLabel* hashText = row(m, QStringLiteral("hash"))->findChild<QLabel*>(QStringLiteral("detail_value"));
    EXPECT_EQ(hashText->text().remove(QChar(0x200B)), hash);
    // It wraps inside the sheet rather than widening it.
    EXPECT_LE(hashText->width(), m->width());
    EXPECT_TRUE(qobject_cast<QHBoxLayout*>(layoutOf(QStringLiteral("fee"))));
    const QString three =
        row(m, QStringLiteral("confirmations"))->findChild<QLabel*>(QStringLiteral("detail_value"))->text();
    EXPECT_TRUE(three.contains(QStringLiteral(">3<")));
    EXPECT_TRUE(three.contains(QStringLiteral(">/10<")));
    const QString alone =
        row(m, QStringLiteral("depth"))->findChild<QLabel*>(QStringLiteral("detail_value"))->text();
    EXPECT_TRUE(alone.contains(QStringLiteral(">3<")));
    EXPECT_FALSE(alone.contains(QStringLiteral(">/")));
    EXPECT_EQ(row(m, QStringLiteral("to"))->findChildren<QLabel*>(QStringLiteral("segmented_address")).size(),
              2);
    EXPECT_EQ(
        row(m, QStringLiteral("from"))->findChildren<QLabel*>(QStringLiteral("segmented_address")).size(), 1);
    // Each address wraps inside the sheet and shows all of its lines.
    for (QLabel* address :
         row(m, QStringLiteral("to"))->findChildren<QLabel*>(QStringLiteral("segmented_address"))) {
        EXPECT_LE(address->mapTo(m, QPoint(address->width(), 0)).x(), m->width());
        EXPECT_GE(address->height(), address->heightForWidth(address->width()));
        EXPECT_GT(address->height(), QFontMetrics(address->font()).height()) << "a long address on one line";
    }
    // A tap copies the row's value.
    QTest::mouseClick(static_cast<newui::CopyWrapper*>(row(m, QStringLiteral("fee")))->view(),
                      Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("0.0001"));
}

TEST_F(TransactionSheetTest, TheNoteIsSavedWhenTheFieldLosesFocusAndShownOnReopening) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    const auto t = tx(QStringLiteral("noted"), D::outgoing, 60);
    QApplication::setActiveWindow(&window);
    TransactionDetailsModal* m = show(viewModel(t, w), true);
    ASSERT_TRUE(waitUntil([&] { return m->noteField()->hasFocus(); }));
    QTest::keyClicks(m->noteField(), QStringLiteral("rent for June"));
    // A press outside the field takes the focus away.
    QTest::mouseClick(m->findChild<QWidget*>(QStringLiteral("transaction_details_title")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(m->noteField()->hasFocus());
    delete m;
    TransactionDetailsModal* again = show(viewModel(t, w));
    EXPECT_EQ(again->noteField()->text(), QStringLiteral("rent for June"));
    EXPECT_FALSE(again->noteField()->hasFocus());
}

TEST_F(TransactionSheetTest, ALongPressCopiesTheBareAmount) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    auto vm = viewModel(tx(QStringLiteral("a"), D::incoming, 60), w);
    TransactionDetailsModal* m = show(vm);
    auto* amount = m->findChild<newui::CopyWrapper*>(QStringLiteral("transaction_details_amount_copy"));
    ASSERT_TRUE(amount);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(amount->view(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::mousePress(amount->view(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return amount->copied(); }));
    QTest::mouseRelease(amount->view(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), vm->transactionCopyAmount.get());
    EXPECT_FALSE(vm->transactionCopyAmount.get().contains(QStringLiteral("BTC")));
    EXPECT_EQ(amount->findChild<QLabel*>(QStringLiteral("transaction_details_amount"))->text(),
              QStringLiteral("Copied"));
}

TEST_F(TransactionSheetTest, BumpFeeOnlyForAReplaceableOutgoingBitcoinPayment) {
    test::dashboardBitcoin().rbfAnswer = QStringLiteral("02000000raw");
    const auto btc = open(QStringLiteral("btc"), WalletType::bitcoin);
    const auto hasBump = [](TransactionDetailsModal* m) {
        return m->findChild<QWidget*>(QStringLiteral("replace by fee")) != nullptr;
    };
    TransactionDetailsModal* outgoing = show(viewModel(tx(QStringLiteral("out"), D::outgoing, 60, 0), btc));
    ASSERT_TRUE(waitUntil([&] { return hasBump(outgoing); }));
    EXPECT_TRUE(outgoing->findChild<QWidget*>(QStringLiteral("view tx on")));
    qobject_cast<QAbstractButton*>(outgoing->findChild<QWidget*>(QStringLiteral("replace by fee")))->click();
    EXPECT_EQ(actions->names(QStringLiteral("route")), QStringList{"/bump_fee_page"});
    const auto args =
        std::any_cast<std::pair<std::shared_ptr<TransactionInfo>, QString>>(actions->calls.back().arguments);
    EXPECT_EQ(args.first->id(), QStringLiteral("out"));
    EXPECT_EQ(args.second, QStringLiteral("02000000raw"));

    // The check answers at once for these: it never asks the engine.
    const int checks = test::dashboardBitcoin().rbfChecks;
    EXPECT_FALSE(hasBump(show(viewModel(tx(QStringLiteral("in"), D::incoming, 60, 0), btc))));
    const auto eth = open(QStringLiteral("eth"), WalletType::ethereum, 1);
    test::evmDouble()->assetOfTransaction = [](WalletBase& w, const TransactionInfo&) {
        return w.currency();
    };
    EXPECT_FALSE(
        hasBump(show(viewModel(tx(QStringLiteral("e"), D::outgoing, 60, 0, currency_raw::eth), eth))));
    EXPECT_EQ(test::dashboardBitcoin().rbfChecks, checks);
    test::dashboardBitcoin().rbfAnswer.reset();
    test::evmDouble()->assetOfTransaction = {};
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(TransactionSheetTest, TheRegistryMakesTheSheetForATransactionAndTheFocusFlag) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    ServiceRegistry registry;
    registry.registerFactoryParam<TransactionDetailsViewModel, std::shared_ptr<TransactionInfo>, bool>(
        [this, w](std::optional<std::shared_ptr<TransactionInfo>> t, std::optional<bool>) {
            return viewModel(*t, w);
        });
    newui::registerTransactionDetailsModal(registry, actions);
    const auto t = tx(QStringLiteral("made"), D::incoming, 60);
    QApplication::setActiveWindow(&window);
    const auto made = registry.get<TransactionDetailsModal>(t, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->viewModel().transactionInfo.get(), t.get());
    made->setParent(&window);
    made->show();
    EXPECT_TRUE(waitUntil([&] { return made->noteField()->hasFocus(); }));
    EXPECT_THROW(registry.get<TransactionDetailsModal>(std::shared_ptr<TransactionInfo>(), false),
                 std::invalid_argument);
}

} // namespace
} // namespace qv
