#include "ui/new/home/assets_history/assets_section.h"
#include "ui/new/home/assets_history/history_modal.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/assets_history/home_assets_history_module.h"
#include "ui/new/home/assets_history/transaction_details_modal.h"

#include "ui/classic/routing/registered_page.h"

#include "core/erc20_token.h"
#include "dashboard/date_section_items.h"
#include "dashboard/transaction_list_item.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/new/kit/line_tab_switcher.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include "home_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv {
namespace {

using newui::AssetsHistorySection;
using newui::AssetsHistoryTab;
using newui::HistorySection;
using test::waitUntil;
using D = TransactionDirection;

class HomeHistoryTest : public test::HomeTest {
protected:
    AssetsHistorySection* section(const std::shared_ptr<DashboardViewModel>& vm) {
        auto* s = new AssetsHistorySection(vm, actions, &window);
        s->resize(window.size());
        s->show();
        QApplication::processEvents();
        return s;
    }
    static std::vector<AssetsHistoryTab> kinds(const AssetsHistorySection& s) {
        std::vector<AssetsHistoryTab> out;
        for (const auto& tab : s.tabs())
            out.push_back(tab.kind);
        return out;
    }
    static QStringList keys(const HistorySection& s) {
        QStringList out;
        const auto* model = s.list()->historyModel();
        for (int row = 0; row < int(model->items().size()); ++row)
            out << model->view(row).key;
        return out;
    }
    newui::HistoryRowContext rowContext(std::shared_ptr<WalletBase> wallet, bool hidden = false) {
        newui::HistoryRowContext c;
        c.wallet = std::move(wallet);
        c.balancesHidden = hidden;
        c.amountProxy = appStore->amountParsingProxy.get();
        c.dates = newui::HistoryDateFormat::forLocale(QLocale(QStringLiteral("en_US")));
        c.now = [] { return QDateTime(QDate(2026, 6, 17), QTime(15, 30)); };
        return c;
    }
};

TEST_F(HomeHistoryTest, EachWalletTypeGetsItsTabs) {
    using T = AssetsHistoryTab;
    struct Case {
        WalletType type;
        std::optional<int> chain;
        std::vector<T> tabs;
    };
    const Case cases[] = {
        {WalletType::bitcoin, std::nullopt, {T::history}},
        {WalletType::litecoin, std::nullopt, {T::history}},
        {WalletType::monero, std::nullopt, {T::history}},
        {WalletType::ethereum, 1, {T::assets, T::history, T::nfts}},
        {WalletType::tron, std::nullopt, {T::assets, T::history}},
        {WalletType::solana, std::nullopt, {T::assets, T::history, T::nfts}},
        {WalletType::robinhood, 46630, {T::assets, T::history}},
    };
    for (const Case& c : cases) {
        const auto w = open(QStringLiteral("w%1").arg(int(c.type)), c.type, c.chain);
        put(*w, tx(QStringLiteral("a"), D::incoming, 60));
        const auto vm = dashboard();
        AssetsHistorySection* s = section(vm);
        EXPECT_EQ(kinds(*s), c.tabs) << int(c.type);
        if (c.tabs.size() == 1) {
            // Only History: its header card instead of the switch bar, and the first tile joins it.
            EXPECT_FALSE(s->assetsTopBar());
            ASSERT_TRUE(s->historyTopBar());
            auto* history = qobject_cast<HistorySection*>(s->content());
            ASSERT_TRUE(history);
            // Monero lists only the transactions of its current account, which these are not.
            if (c.type != WalletType::monero) {
                EXPECT_FALSE(s->historyTopBar()->isEmpty());
                EXPECT_FALSE(history->list()->historyModel()->view(0).join.roundedTop);
            }
        } else {
            ASSERT_TRUE(s->assetsTopBar());
            EXPECT_FALSE(s->historyTopBar());
        }
        delete s;
    }
}

TEST_F(HomeHistoryTest, ADifferentNumberOfTabsShowsTheFirstAndTheSameNumberKeepsTheSelection) {
    open(QStringLiteral("eth"), WalletType::ethereum, 1);
    const auto vm = dashboard();
    AssetsHistorySection* s = section(vm);
    s->selectTab(2);
    ASSERT_EQ(s->content()->objectName(), QStringLiteral("nft_listing_place"));
    // Solana: three tabs too; the NFT tab stays selected.
    open(QStringLiteral("sol"), WalletType::solana);
    QApplication::processEvents();
    EXPECT_EQ(s->selectedTab(), 2);
    EXPECT_EQ(s->assetsTopBar()->switcher()->selectedIndex(), 2);
    // Tron: two tabs, back to Assets.
    open(QStringLiteral("trx"), WalletType::tron);
    QApplication::processEvents();
    EXPECT_EQ(s->selectedTab(), 0);
    EXPECT_EQ(s->content()->objectName(), QStringLiteral("assets_section"));
}

// The NFT tab's listing is built by the detail pages; this records what the section hands them.
class PartRecordingActions : public test::RecordingActions {
public:
    QStringList parts;
    std::vector<std::any> arguments;
    QWidget* buildPart(const QString& typeName, const std::any& given, QWidget* parent) override {
        parts << typeName;
        arguments.push_back(given);
        return new QWidget(parent);
    }
};

TEST_F(HomeHistoryTest, TheNFTTabHandsTheListingTheSectionsNFTViewModel) {
    open(QStringLiteral("eth"), WalletType::ethereum, 1);
    const auto vm = dashboard();
    const auto nfts = std::make_shared<NFTViewModel>(appStore, nullptr);
    struct Case {
        std::shared_ptr<NFTViewModel> given;
    };
    for (const Case& c : {Case{nfts}, Case{nullptr}}) {
        SCOPED_TRACE(c.given ? "with the home's view model" : "without one");
        const auto recording = std::make_shared<PartRecordingActions>();
        auto* s = new AssetsHistorySection(vm, c.given, recording, &window);
        s->selectTab(2);
        ASSERT_EQ(recording->parts, QStringList{QStringLiteral("NFTListingPage")});
        const std::any& handed = recording->arguments.front();
        if (c.given)
            EXPECT_EQ(route_args::as<std::shared_ptr<NFTViewModel>>(handed), nfts);
        else
            EXPECT_TRUE(route_args::isNull(handed)) << "the listing then takes a view model of its own";
        delete s;
    }
}

TEST_F(HomeHistoryTest, TheActionPillFollowsTheSelectedTab) {
    open(QStringLiteral("eth"), WalletType::ethereum, 1);
    const auto vm = dashboard();
    AssetsHistorySection* s = section(vm);
    ASSERT_TRUE(s->assetsTopBar()->actionButton());
    EXPECT_EQ(s->assetsTopBar()->actionButton()->objectName(),
              QStringLiteral("assets_history_action_button_key"));
    s->assetsTopBar()->actionButton()->click();
    EXPECT_EQ(actions->names(QStringLiteral("route")), QStringList{"/home_settings"});
    s->selectTab(2);
    EXPECT_FALSE(s->assetsTopBar()->actionButton());
}

TEST_F(HomeHistoryTest, TheEmptyListTextWaitsForTheSync) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    const auto vm = dashboard();
    HistorySection s(vm, actions, {}, &window);
    s.show();
    reactive::runInAction([&] { w->syncStatus.set(std::make_shared<SyncingSyncStatus>(10, 0.5)); });
    QApplication::processEvents();
    EXPECT_FALSE(s.emptyText()->isVisible());
    EXPECT_FALSE(s.list()->isVisible());
    reactive::runInAction([&] { w->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
    QApplication::processEvents();
    EXPECT_TRUE(s.emptyText()->isVisible());
    EXPECT_EQ(s.emptyText()->text(), QStringLiteral("Your transactions will appear here."));
}

TEST_F(HomeHistoryTest, AnEvmHistoryStillLoadingShowsNoEmptyTextAndOffersItsExplorer) {
    const auto w = open(QStringLiteral("eth"), WalletType::ethereum, 1);
    reactive::runInAction([&] { w->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
    test::evmChainScript()->scriptedHistoryStatus = EvmHistoryStatus::loading;
    const auto vm = dashboard();
    HistorySection s(vm, actions, {}, &window);
    s.show();
    QApplication::processEvents();
    ASSERT_TRUE(s.evmNotice());
    EXPECT_EQ(s.evmNotice()->status, EvmHistoryStatus::loading);
    EXPECT_FALSE(s.emptyText()->isVisible());
    test::evmChainScript()->scriptedHistoryStatus = EvmHistoryStatus::ready;
    s.refresh();
    EXPECT_TRUE(s.emptyText()->isVisible());
    if (s.evmNotice()->explorerPage) {
        s.openEvmExplorer();
        ASSERT_EQ(actions->names(QStringLiteral("url")).size(), 1);
        EXPECT_TRUE(actions->names(QStringLiteral("url"))[0].startsWith(
            QStringLiteral("https://etherscan.io/address/0x")));
    }
}

TEST_F(HomeHistoryTest, TheShortListShowsTheThreeLatestAsOneCardAndOpensTheirSheets) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    for (int i = 0; i < 5; ++i)
        put(*w, tx(QStringLiteral("t%1").arg(i), i % 2 ? D::outgoing : D::incoming, 100 * (i + 1)));
    const auto vm = dashboard();
    newui::HistorySectionOptions options;
    options.roundFirstRow = false;
    HistorySection s(vm, actions, options, &window);
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(keys(s), (QStringList{"home_page_transaction_t0_key", "home_page_transaction_t1_key",
                                    "home_page_transaction_t2_key"}));
    const auto* model = s.list()->historyModel();
    EXPECT_FALSE(model->view(0).join.roundedTop);
    EXPECT_TRUE(model->view(0).join.showDivider);
    EXPECT_TRUE(model->view(1).join.showDivider);
    EXPECT_TRUE(model->view(2).join.roundedBottom);
    EXPECT_EQ(model->view(1).icon, QStringLiteral("assets/new-ui/history-sent.svg"));
    EXPECT_EQ(model->view(0).icon, QStringLiteral("assets/new-ui/history-received.svg"));
    // The list is exactly as tall as its rows.
    EXPECT_EQ(s.list()->height(), 3 * newui::kHistoryTileHeight + 2);
    ASSERT_TRUE(s.list()->tapKey(QStringLiteral("home_page_transaction_t1_key")));
    ASSERT_EQ(actions->calls.size(), 1u);
    EXPECT_EQ(actions->calls[0].name, QStringLiteral("t1"));
    EXPECT_FALSE(actions->calls[0].asPage);
}

TEST_F(HomeHistoryTest, HiddenBalancesShowDashesForTransactionsTradesAndOrders) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    put(*w, tx(QStringLiteral("t"), D::outgoing, 60));
    reactive::runInAction([&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance()); });
    const auto vm = dashboard();
    HistorySection s(vm, actions, {}, &window);
    const auto& view = s.list()->historyModel()->view(0);
    EXPECT_EQ(view.amount, QStringLiteral("---"));
    EXPECT_EQ(view.status, QStringLiteral("---"));

    Trade trade;
    trade.id = QStringLiteral("tr");
    trade.from = CryptoCurrency::deserialize(currency_raw::btc);
    trade.to = CryptoCurrency::deserialize(currency_raw::xmr);
    trade.amount = QStringLiteral("0.5");
    trade.receiveAmount = QStringLiteral("12.123456789");
    trade.stateRaw = QStringLiteral("complete");
    Order order;
    order.id = QStringLiteral("o");
    order.amount = QStringLiteral("25");
    order.createdAt = QDateTime(QDate(2026, 6, 17), QTime(9, 0));
    const std::vector<ActionListItemPtr> items{std::make_shared<TradeListItem>(trade),
                                               std::make_shared<OrderListItem>(order, settings)};
    const auto hidden = newui::historyRowView(items, 0, true, rowContext(w, true));
    EXPECT_EQ(hidden.amount, QStringLiteral("+--- XMR"));
    EXPECT_EQ(hidden.status, QStringLiteral("--- BTC").prepend(QLatin1Char('-')));
    EXPECT_EQ(newui::historyRowView(items, 1, true, rowContext(w, true)).amount, QStringLiteral("---"));

    // Shown: amounts cut to eight decimals; a trade without a creation time is dated now.
    reactive::runInAction([&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::fullBalance()); });
    const auto shown = newui::historyRowView(items, 0, true, rowContext(w, false));
    EXPECT_EQ(shown.amount, QStringLiteral("+12.12345678 XMR"));
    EXPECT_EQ(shown.status, QStringLiteral("-0.5 BTC"));
    EXPECT_EQ(shown.subtitle, QStringLiteral("15:30"));
    EXPECT_EQ(shown.leading, newui::HistoryLeading::pair);
    const auto orderRow = newui::historyRowView(items, 1, true, rowContext(w, false));
    EXPECT_EQ(orderRow.title, QStringLiteral("Order"));
    EXPECT_EQ(orderRow.subtitle, QStringLiteral("09:00"));
    EXPECT_TRUE(orderRow.join.roundedBottom);
}

TEST_F(HomeHistoryTest, APayjoinSessionIsAlwaysInBitcoinAndWithoutAmountShowsZero) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    PayjoinSession session;
    session.id = QStringLiteral("btc_w");
    session.status = QStringLiteral("inProgress");
    session.inProgressSince = QDateTime(QDate(2026, 6, 16), QTime(23, 50));
    auto item = std::make_shared<PayjoinTransactionListItem>(QStringLiteral("pj_recv_1"), session);
    // The linked transaction's sender address is no unit.
    item->transaction = tx(QStringLiteral("linked"), D::incoming, 60);
    item->transaction->setFrom(QStringLiteral("bc1qsenderaddress0000000000000000000000"));
    const std::vector<ActionListItemPtr> items{item};
    auto view = newui::historyRowView(items, 0, true, rowContext(w));
    EXPECT_EQ(view.amount, QStringLiteral("0 BTC"));
    EXPECT_EQ(view.title, QStringLiteral("Incoming Payjoin"));
    EXPECT_EQ(view.subtitle, QStringLiteral("Yesterday, 23:50"));
    EXPECT_EQ(view.status, QStringLiteral("In Progress"));
    item->session.rawAmount = QStringLiteral("150000");
    item->session.sender = QStringLiteral("serialized");
    view = newui::historyRowView(items, 0, true, rowContext(w));
    EXPECT_EQ(view.amount, QStringLiteral("0.0015 BTC"));
    EXPECT_EQ(view.title, QStringLiteral("Outgoing Payjoin"));

    AnonpayInvoiceInfo invoice;
    invoice.invoiceId = QStringLiteral("inv");
    invoice.provider = QStringLiteral("Trocador");
    invoice.fiatAmount = 12;
    invoice.fiatEquiv = QStringLiteral("USD");
    invoice.createdAt = QDateTime(QDate(2026, 6, 17), QTime(8, 0));
    const std::vector<ActionListItemPtr> invoices{std::make_shared<AnonpayTransactionListItem>(invoice)};
    EXPECT_EQ(newui::historyRowView(invoices, 0, true, rowContext(w)).amount, QStringLiteral("12.0 USD"));
    invoice.fiatAmount.reset();
    invoice.amountTo = 0.25;
    invoice.coinTo = QStringLiteral("Monero");
    const std::vector<ActionListItemPtr> crypto{std::make_shared<AnonpayTransactionListItem>(invoice)};
    EXPECT_EQ(newui::historyRowView(crypto, 0, true, rowContext(w)).amount, QStringLiteral("0.25 XMR"));
}

TEST_F(HomeHistoryTest, ATokenTransactionWhoseAssetIsUnknownIsStillShown) {
    const auto w = open(QStringLiteral("eth"), WalletType::ethereum, 1);
    test::evmDouble()->assetOfTransaction = [](WalletBase&, const TransactionInfo& t) -> CryptoCurrency::Ptr {
        return t.id() == QLatin1String("known") ? CryptoCurrency::deserialize(currency_raw::eth) : nullptr;
    };
    put(*w, tx(QStringLiteral("known"), D::incoming, 60, 3, currency_raw::eth));
    put(*w, tx(QStringLiteral("mystery"), D::outgoing, 120, 0, currency_raw::eth));
    const auto vm = dashboard();
    HistorySection s(vm, actions, {}, &window);
    ASSERT_EQ(keys(s), (QStringList{"home_page_transaction_known_key", "home_page_transaction_mystery_key"}));
    const auto& mystery = s.list()->historyModel()->view(1);
    EXPECT_EQ(mystery.leading, newui::HistoryLeading::asset);
    EXPECT_EQ(mystery.icon, w->currency()->iconPath().value_or(QString()));
    EXPECT_FALSE(mystery.amount.isEmpty());
    EXPECT_TRUE(mystery.pending);
    test::evmDouble()->assetOfTransaction = {};
}

TEST_F(HomeHistoryTest, TheFullListGroupsUnderHeadersAndBuildsOnlyTheRowsItShows) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    for (int i = 0; i < 400; ++i)
        put(*w,
            tx(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), D::incoming, 3600 * 24 * (i / 4) + 60));
    const auto vm = dashboard();
    newui::HistorySectionOptions options;
    options.shortList = false;
    options.openDetailsAsPage = true;
    HistorySection s(vm, actions, options, &window);
    s.resize(400, 700);
    s.show();
    QApplication::processEvents();
    const auto* model = s.list()->historyModel();
    ASSERT_GT(model->items().size(), 400u);
    EXPECT_TRUE(newui::isDateHeader(model->items()[0].get()));
    EXPECT_EQ(model->view(0).title, QStringLiteral("Today"));
    EXPECT_TRUE(model->view(1).join.roundedTop);
    // Rows after the first screen were never built.
    EXPECT_LT(model->builtRows(), 40);
    // The last row is the room for the floating Filters button.
    EXPECT_EQ(model->rowCount(), int(model->items().size()) + 1);
    EXPECT_EQ(model->height(model->rowCount() - 1), 144);
}

// The recent headers ("Today", "Last 7 days", "Last 30 days") are told in the language of the moment,
// also in a list built before the change.
TEST_F(HomeHistoryTest, TheRecentHeadersAreToldInTheCurrentLanguage) {
    const auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    put(*w, tx(QStringLiteral("today"), D::incoming, 60));
    put(*w, tx(QStringLiteral("week"), D::incoming, 3600 * 24 * 3));
    put(*w, tx(QStringLiteral("month"), D::incoming, 3600 * 24 * 20));
    const auto vm = dashboard();
    newui::HistorySectionOptions options;
    options.shortList = false;
    HistorySection s(vm, actions, options, &window);
    s.resize(400, 700);
    s.show();
    QApplication::processEvents();
    const auto headers = [&] {
        QStringList titles;
        const auto* model = s.list()->historyModel();
        for (int i = 0; i < int(model->items().size()); ++i)
            if (model->view(i).kind == newui::HistoryRowKind::header)
                titles << model->view(i).title;
        return titles;
    };
    // Just after midnight the first record is under "Last 7 days" with the second.
    ASSERT_GE(headers().size(), 2);
    EXPECT_TRUE(headers().contains(QStringLiteral("Last 30 days")));
    // The rows are painted, so the walk finds no label: the headers are read from the rows.
    l10n::englishLeftAfterALanguageChange(s);
    const QStringList shown = headers();
    const QStringList expected{S::current().today(), S::current().last_7_days(), S::current().last_30_days()};
    l10n::TextTable::setCurrent(S::base());
    for (const QString& title : shown)
        EXPECT_TRUE(expected.contains(title)) << title.toStdString();
}

class FiltersTest : public HomeHistoryTest {
protected:
    // The history sheet over a Bitcoin wallet with two incoming and two outgoing payments.
    void SetUp() override {
        HomeHistoryTest::SetUp();
        wallet = open(QStringLiteral("btc"), WalletType::bitcoin);
        put(*wallet, tx(QStringLiteral("in1"), D::incoming, 60));
        put(*wallet, tx(QStringLiteral("out1"), D::outgoing, 120));
        put(*wallet, tx(QStringLiteral("in2"), D::incoming, 180));
        put(*wallet, tx(QStringLiteral("out2"), D::outgoing, 240));
        vm = dashboard();
        home = section(vm);
        home->openHistoryModal();
        QApplication::processEvents();
        sheet = window.window()->findChild<newui::ModalSheet*>();
        ASSERT_TRUE(sheet);
        modal = sheet->findChild<newui::HistoryModal*>();
        ASSERT_TRUE(modal);
        navigator = sheet->findChild<newui::ModalNavigator*>();
    }
    QStringList shownKeys() const {
        return keys(*modal->section()).filter(QStringLiteral("home_page_transaction_"));
    }
    newui::HistoryFiltersPage* openFilters() {
        modal->findChild<QAbstractButton*>(QStringLiteral("history_filters_button_key"))->click();
        QApplication::processEvents();
        return sheet->findChild<newui::HistoryFiltersPage*>();
    }

    std::shared_ptr<test::HomeWallet> wallet;
    std::shared_ptr<DashboardViewModel> vm;
    AssetsHistorySection* home = nullptr;
    QPointer<newui::ModalSheet> sheet;
    newui::HistoryModal* modal = nullptr;
    newui::ModalNavigator* navigator = nullptr;
};

TEST_F(FiltersTest, UncheckingSendHidesOutgoingAtOnceAndResetBringsThemBack) {
    EXPECT_EQ(shownKeys().size(), 4);
    newui::HistoryFiltersPage* page = openFilters();
    ASSERT_TRUE(page);
    newui::FilterCheckRow* send = page->row(QStringLiteral("Send"));
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isChecked());
    send->toggle();
    QApplication::processEvents();
    EXPECT_FALSE(send->isChecked());
    EXPECT_EQ(shownKeys(), (QStringList{"home_page_transaction_in1_key", "home_page_transaction_in2_key"}));
    page->findChild<QAbstractButton*>(QStringLiteral("history_reset_filters_key"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(send->isChecked());
    EXPECT_EQ(shownKeys().size(), 4);
    // Silent payments are a Bitcoin wallet's switch; orders every wallet's.
    EXPECT_TRUE(page->row(QStringLiteral("Silent Payments")));
    EXPECT_TRUE(page->row(QStringLiteral("Qova Pay")));
}

TEST_F(FiltersTest, TheSwapRowReadsAndSwitchesTheProviders) {
    newui::HistoryFiltersPage* page = openFilters();
    ASSERT_TRUE(page);
    newui::FilterCheckRow* swap = page->row(QStringLiteral("Swap"));
    ASSERT_TRUE(swap);
    TradeFilterStore& trades = *services.tradeFilterStore;
    EXPECT_EQ(swap->line(), QStringLiteral("Manage providers"));
    EXPECT_TRUE(swap->isChecked());
    // Unchecked while all are on: all off.
    swap->toggle();
    QApplication::processEvents();
    EXPECT_EQ(trades.enabledProvidersCount.get(), 0);
    EXPECT_FALSE(swap->isChecked());
    EXPECT_EQ(swap->line(), QStringLiteral("No Providers Selected"));
    EXPECT_EQ(swap->lineColor(), QColor(255, 184, 78));
    // Checked while none is on: all on.
    swap->toggle();
    QApplication::processEvents();
    EXPECT_TRUE(trades.displayAllTrades.get());
    // Three on: the count; unchecking turns every provider off.
    trades.toggleDisplayExchange(ExchangeProviderDescription::all());
    for (const auto* p : {&ExchangeProviderDescription::changeNow(), &ExchangeProviderDescription::exolix(),
                          &ExchangeProviderDescription::trocador()})
        trades.toggleDisplayExchange(*p);
    QApplication::processEvents();
    EXPECT_EQ(swap->line(), QStringLiteral("3 Providers"));
    EXPECT_EQ(swap->lineColor(), newui::themeColor(kit::ColorRole::primary));
    swap->toggle();
    QApplication::processEvents();
    EXPECT_EQ(trades.enabledProvidersCount.get(), 0);
}

TEST_F(FiltersTest, SelectAllOfProvidersChangesNothingWhileSomeAreOn) {
    newui::HistoryFiltersPage* page = openFilters();
    ASSERT_TRUE(page);
    page->row(QStringLiteral("Swap"))->findChild<QAbstractButton*>(QStringLiteral("Swap_open"))->click();
    QApplication::processEvents();
    auto* providers = sheet->findChild<newui::HistorySwapProvidersPage*>();
    ASSERT_TRUE(providers);
    TradeFilterStore& trades = *services.tradeFilterStore;
    newui::FilterCheckRow* changeNow = providers->row(ExchangeProviderDescription::changeNow().title());
    ASSERT_TRUE(changeNow);
    changeNow->toggle();
    QApplication::processEvents();
    EXPECT_FALSE(changeNow->isChecked());
    const int some = trades.enabledProvidersCount.get();
    ASSERT_GT(some, 0);
    providers->selectAll(true);
    EXPECT_EQ(trades.enabledProvidersCount.get(), some);
    providers->selectAll(false);
    EXPECT_EQ(trades.enabledProvidersCount.get(), 0);
    providers->selectAll(true);
    EXPECT_TRUE(trades.displayAllTrades.get());
}

TEST_F(FiltersTest, ClosingTheSheetTurnsEveryFilterBackOn) {
    openFilters()->row(QStringLiteral("Receive"))->toggle();
    services.tradeFilterStore->toggleDisplayExchange(ExchangeProviderDescription::all());
    QApplication::processEvents();
    ASSERT_FALSE(services.transactionFilterStore->displayIncoming.get());
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_TRUE(services.transactionFilterStore->displayIncoming.get());
    EXPECT_TRUE(services.tradeFilterStore->displayAllTrades.get());
}

TEST_F(FiltersTest, ExportCsvWritesWhatTheListShows) {
    services.transactionFilterStore->toggleOutgoing();
    QApplication::processEvents();
    auto dialogs = std::make_shared<kit::ScriptedFileDialogs>();
    const QString target = boxDir.filePath(QStringLiteral("history.csv"));
    dialogs->answers.push_back(target);
    kit::setFileDialogs(dialogs);
    modal->findChild<QAbstractButton*>(QStringLiteral("history_export_csv_key"))->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    kit::setFileDialogs(nullptr);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(csv.contains(QStringLiteral("in1")));
    EXPECT_TRUE(csv.contains(QStringLiteral("in2")));
    EXPECT_FALSE(csv.contains(QStringLiteral("out1")));
    EXPECT_FALSE(csv.contains(QStringLiteral("out2")));
}

TEST_F(FiltersTest, InTheSheetATransactionOpensAsAPageAndATradeAsItsRoute) {
    ASSERT_TRUE(modal->section()->list()->tapKey(QStringLiteral("home_page_transaction_out1_key")));
    ASSERT_FALSE(actions->calls.empty());
    EXPECT_TRUE(actions->calls.back().asPage);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

const RouteTable& noRoutes() {
    static ServiceRegistry registry;
    static const RouteTable table(registry, {});
    return table;
}

TEST(HistoryPainter, AChainBadgeThatIsNotShippedLeavesNoPlate) {
    const QString shipped = QStringLiteral("assets/new-ui/history-sent.svg");
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/") + shipped));
    const auto rowWith = [](const QString& badge) {
        newui::HistoryRowView view;
        view.kind = newui::HistoryRowKind::transaction;
        view.leading = newui::HistoryLeading::asset;
        view.fallbackLetters = QStringLiteral("US");
        view.badge = badge;
        QImage image(360, newui::kHistoryTileHeight + 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        newui::paintHistoryRow(painter, image.rect(), view);
        painter.end();
        return image;
    };
    const QImage none = rowWith(QString());
    EXPECT_NE(rowWith(shipped), none);
    // A badge path with no image behind it is drawn as no badge at all.
    EXPECT_EQ(rowWith(QStringLiteral("assets/new-ui/chain_badges/none.svg")), none);
}

TEST_F(HomeHistoryTest, TheModuleRegistersTheHomeSlotAndTheTransactionSheet) {
    open(QStringLiteral("eth"), WalletType::ethereum, 1);
    const auto vm = dashboard();
    ServiceRegistry registry;
    RegistrySetup setup(registry);
    newui::homeAssetsHistoryModule(&noRoutes).registerServices(setup);
    ASSERT_TRUE(hasRegisteredPage(registry, QStringLiteral("AssetsHistorySection")));
    QWidget* built =
        buildRegisteredPage(registry, QStringLiteral("AssetsHistorySection"), vm, std::nullopt, &window);
    auto* section = qobject_cast<AssetsHistorySection*>(built);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->tabs().size(), 3u);
    EXPECT_TRUE(registry.isRegistered<newui::HomeActions>());
    EXPECT_TRUE(registry.isRegistered<newui::TransactionDetailsModal>());
}

} // namespace
} // namespace qv
