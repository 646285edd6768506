// The send confirmation over a real send view model: the review's totals before and after the build, the
// recipient block and its Lightning rule, the fee box's network row, the slide to the committed screen,
// its tiles following the contacts and the history, and the sheet that only its own controls close.
#include "ui/new/send/send_confirm_sheet.h"

#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/send/committed_action_button.h"
#include "ui/new/send/multi_send_address_preview.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/send_transaction_details.h"

#include "send_page_test_support.h"
#include "wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class SendConfirmSheetTest : public SendViewModelPartsTest {};

TEST_F(SendConfirmSheetTest, TotalsBeforeTheBuildComeFromTheOutputsAndAfterFromTheTransaction) {
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}, {kOther, QStringLiteral("0.25")}});
    reactive::runInAction([&] {
        vm->outputs[0]->fiatAmount.set(QStringLiteral("1,000.50"));
        vm->outputs[1]->fiatAmount.set(QStringLiteral("abc"));
        vm->outputs[0]->estimatedFee.set(Money(141, coin(currency_raw::btc)));
        vm->outputs[1]->estimatedFee.set(Money(200, coin(currency_raw::btc)));
    });
    SendReview review = sendReview(*vm);
    EXPECT_EQ(review.totalAmount, QStringLiteral("0.75"));
    EXPECT_EQ(review.cryptoSymbol, QStringLiteral("BTC"));
    EXPECT_EQ(review.fiatTotal, QStringLiteral("1000.50 USD")) << "a fiat text that does not read counts 0";
    EXPECT_EQ(review.fee, QStringLiteral("0.00000341 BTC"));
    EXPECT_EQ(review.fiatFee, QStringLiteral("0.00 USD"));
    ASSERT_EQ(review.recipients.size(), 2u);
    EXPECT_EQ(review.recipients[0].amount, QStringLiteral("0.5 BTC"));
    EXPECT_EQ(review.recipients[0].fiat, QStringLiteral("1,000.50 USD"));
    EXPECT_EQ(review.network, QStringLiteral("mainnet"));
    // Grouped by the language's separators.
    reactive::runInAction([&] { f.settings->languageCode.set(QStringLiteral("de")); });
    review = sendReview(*vm);
    EXPECT_EQ(review.recipients[0].fiat, QStringLiteral("1.000,50 USD"));
    EXPECT_EQ(review.fee, QStringLiteral("0,00000341 BTC"));
    reactive::runInAction([&] { f.settings->languageCode.set(QStringLiteral("en")); });

    // Send-all counts the spendable balance, however its amount field reads.
    reactive::runInAction([&] {
        vm->outputs[1]->sendAll.set(true);
        vm->outputs[1]->cryptoAmount.set(QStringLiteral("ALL"));
    });
    EXPECT_EQ(sendReview(*vm).totalAmount, QStringLiteral("2")) << "0.5 and the balance of 1.5";

    // Once built, the transaction's own amount and fee stand.
    wallet->feeEstimate = 0;
    runTask(vm->createTransaction());
    ASSERT_TRUE(vm->pendingTransaction.get());
    review = sendReview(*vm);
    EXPECT_EQ(review.totalAmount, QStringLiteral("0.00001"));
    EXPECT_EQ(review.fee, QStringLiteral("0.00000141 BTC"));
    EXPECT_EQ(review.fiatTotal, vm->pendingTransactionFiatAmountFormatted.get());
}

TEST_F(SendConfirmSheetTest, TheRecipientBlockFollowsTheOutputs) {
    const QString invoice = QStringLiteral("lnbc2500u1pvjluezpp5qqqsyqcyq5rqwzqfqqqsyqcyq5rqwzqfqqq");
    const QString lnurl =
        QStringLiteral("lnurl1dp68gurn8ghj7um9wfmxjcm99e3k7mf0v9cxj0m385ekvcenxc6r2c35xvukxefcv5mkvv34x5ekzd3"
                       "ev56nyd3hxqurzepexejxxepnxscrvwfnv9nxzcn9xq6xyefhvgcxxcmyxymnserxfq5fns");
    const struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> outputs;
        std::optional<ParsedAddress> parsedFirst;
        std::vector<QString> shown; // empty: no recipient block
    } cases[] = {
        {"one typed address", {{kAddress, QStringLiteral("0.1")}}, std::nullopt, {kAddress}},
        {"a name resolved to an address shows the address",
         {{QStringLiteral("alice.example"), QStringLiteral("0.1")}},
         resolvedName(QStringLiteral("alice.example"), kOther),
         {kOther}},
        {"an invoice", {{invoice, QStringLiteral("0.1")}}, std::nullopt, {}},
        {"an invoice in capitals with its scheme",
         {{QStringLiteral("LIGHTNING:") + invoice.toUpper(), QStringLiteral("0.1")}},
         std::nullopt,
         {}},
        {"a contact whose Bitcoin address is an LNURL",
         {{QStringLiteral("bob"), QStringLiteral("0.1")}},
         resolvedName(QStringLiteral("bob"), lnurl),
         {}},
        {"three recipients",
         {{kAddress, QStringLiteral("0.1")},
          {kOther, QStringLiteral("0.2")},
          {kThird, QStringLiteral("0.3")}},
         std::nullopt,
         {kAddress, kOther, kThird}},
    };
    for (const Case& c : cases) {
        auto vm = make();
        fill(*vm, c.outputs);
        if (c.parsedFirst) {
            reactive::runInAction([&] {
                vm->outputs[0]->parsedAddress.set(*c.parsedFirst);
                vm->outputs[0]->extractedAddress.set(c.parsedFirst->addresses.begin()->second);
            });
        }
        const SendReview review = sendReview(*vm);
        std::vector<QString> shown;
        for (const auto& r : review.recipients)
            shown.push_back(r.address);
        EXPECT_EQ(shown, c.shown) << c.what;

        SendTransactionDetails details(*vm, QStringLiteral("Send"), std::nullopt, {});
        auto* block = details.findChild<QWidget*>(QStringLiteral("send_details_recipients"));
        EXPECT_EQ(block != nullptr, !c.shown.empty()) << c.what;
        if (c.shown.size() == 1) {
            auto* address = details.findChild<QLabel*>(QStringLiteral("send_details_address"));
            ASSERT_TRUE(address) << c.what;
            EXPECT_EQ(address->accessibleName(), c.shown.front()) << c.what;
        }
        if (c.shown.size() == 3) {
            auto* header = details.findChild<QPushButton*>(QStringLiteral("send_recipients_section_header"));
            ASSERT_TRUE(header);
            EXPECT_EQ(header->accessibleName(), QStringLiteral("3 Addresses"));
            EXPECT_EQ(details.findChildren<MultiSendAddressPreview*>().size(), 3);
            EXPECT_EQ(details.findChildren<QFrame*>(QStringLiteral("send_details_row_divider")).size(), 2)
                << "no divider after the last row";
        }
    }
}

TEST_F(SendConfirmSheetTest, TheNetworkRowIsForElectrumWalletsOnly) {
    const struct {
        WalletType type;
        std::optional<UnspentCoinType> coinType;
        std::optional<QString> network;
    } cases[] = {
        {WalletType::litecoin, std::nullopt, QStringLiteral("mainnet")},
        {WalletType::bitcoin, UnspentCoinType::lightning, QStringLiteral("Lightning")},
        {WalletType::ethereum, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto vm = make(c.type, c.coinType);
        fill(*vm, {{kAddress, QStringLiteral("1")}});
        EXPECT_EQ(sendReview(*vm).network, c.network) << int(c.type);
        SendTransactionDetails details(*vm, QStringLiteral("Send"), std::nullopt, {});
        EXPECT_EQ(textOf(details, "send_details_network"), c.network.value_or(QStringLiteral("<none>")));
    }
}

// The network row names the network as people do, never by the engine's stored name.
TEST_F(SendConfirmSheetTest, TheNetworkRowNamesTheNetworkAsPeopleDo) {
    const std::pair<const char*, const char*> names[] = {
        {"bitcoinMainnet", "Bitcoin"},          {"bitcoinTestnet", "Bitcoin Testnet"},
        {"bitcoinRegtest", "Bitcoin Regtest"},  {"litecoinMainnet", "Litecoin"},
        {"bitcoinCashMainnet", "Bitcoin Cash"}, {"dogecoinTestnet", "Dogecoin Testnet"},
    };
    for (const auto& [stored, shown] : names)
        EXPECT_EQ(networkDisplayName(QString::fromLatin1(stored)), QString::fromLatin1(shown)) << stored;

    const QString before = bitcoinDouble()->networkName;
    bitcoinDouble()->networkName = QStringLiteral("bitcoinMainnet");
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("1")}});
    SendTransactionDetails details(*vm, QStringLiteral("Send"), std::nullopt, {});
    EXPECT_EQ(textOf(details, "send_details_network"), QStringLiteral("Bitcoin"));
    bitcoinDouble()->networkName = before;
}

TEST_F(SendConfirmSheetTest, ThePaneRebuildsWithTheValuesAndTheBottomFollowsTheState) {
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}});
    int closes = 0;
    SendTransactionDetails details(*vm, QStringLiteral("Send"), std::nullopt, [&] { ++closes; });
    details.resize(400, 700);
    details.show();
    EXPECT_EQ(textOf(details, "send_details_total"), QStringLiteral("0.5"));
    SendConfirmBottomWidget* bottom = details.bottom();
    fill(*vm, {{kAddress, QStringLiteral("0.7")}});
    QApplication::processEvents();
    EXPECT_EQ(textOf(details, "send_details_total"), QStringLiteral("0.7"));
    EXPECT_EQ(details.bottom(), bottom) << "the bottom is kept across rebuilds";

    wallet->gate.shut();
    auto build = vm->createTransaction();
    EXPECT_EQ(bottom->shownKind(), ExecutionState::Kind::isExecuting);
    wallet->gate.open();
    runTask(std::move(build));
    ASSERT_TRUE(qobject_cast<ConfirmSwiper*>(bottom->shown()));
    EXPECT_EQ(textOf(details, "send_details_total"), QStringLiteral("0.00001"));

    auto* swiper = qobject_cast<ConfirmSwiper*>(bottom->shown());
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    EXPECT_TRUE(
        waitUntil([&] { return vm->state.get().kind == ExecutionState::Kind::transactionCommitted; }));
    EXPECT_EQ(wallet->made.front()->commits, 1);

    QTest::mouseClick(
        details.findChild<QWidget*>(QStringLiteral("send_details_top_bar"))->findChild<QAbstractButton*>(),
        Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(SendConfirmSheetTest, AStartedCommitKeepsItsOwnerAliveAfterThePaneHasGone) {
    std::shared_ptr<SendViewModel> vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}});
    runTask(vm->createTransaction());
    ASSERT_TRUE(vm->pendingTransaction.get());
    const std::weak_ptr<SendViewModel> watched = vm;
    auto pending = std::dynamic_pointer_cast<ScriptedPending>(vm->pendingTransaction.get());
    ASSERT_TRUE(pending);
    // The broadcast waits, as a slow node makes it.
    Gate broadcast;
    broadcast.shut();
    pending->commitGate = &broadcast;
    {
        SendTransactionDetails details(*vm, QStringLiteral("Send"), std::nullopt, {});
        details.setOwner(vm);
        details.show();
        auto* swiper = qobject_cast<ConfirmSwiper*>(details.bottom()->shown());
        ASSERT_TRUE(swiper);
        swiper->dragBy(swiper->maxDrag() + 10);
        swiper->endDrag();
    }
    vm.reset();
    EXPECT_FALSE(watched.expired()) << "the commit still runs on it";
    broadcast.open();
    ASSERT_TRUE(waitUntil([&] { return watched.expired(); })) << "and lets it go when done";
    EXPECT_EQ(pending->commits, 1);
}

TEST_F(SendConfirmSheetTest, ACommitSlidesToTheCommittedScreen) {
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}});
    int done = 0;
    SendConfirmSheet sheet(*vm, QStringLiteral("Send"), std::nullopt, {[&] { ++done; }, {}, {}});
    sheet.resize(400, 640);
    sheet.show();
    EXPECT_FALSE(sheet.isCommitted());
    EXPECT_FALSE(sheet.committedScreen()->isVisible());
    runTask(vm->createTransaction());
    EXPECT_FALSE(sheet.isCommitted()) << "a build is not a commit";
    runTask(vm->commitTransaction());
    EXPECT_TRUE(sheet.isCommitted());
    EXPECT_TRUE(sheet.committedScreen()->isVisible());
    EXPECT_FALSE(sheet.details()->isVisible()) << "the review leaves accessibility";
    EXPECT_EQ(sheet.committedScreen()->geometry().topLeft(), QPoint(0, 0));

    reactive::runInAction([&] { vm->state.set(ExecutionState::initialState()); });
    EXPECT_TRUE(sheet.isCommitted()) << "nothing slides back";
    QTest::mouseClick(sheet.findChild<QWidget*>(QStringLiteral("transaction_committed_done")),
                      Qt::LeftButton);
    EXPECT_EQ(done, 1);
}

TEST_F(SendConfirmSheetTest, APaneThatGrowsResizesTheSheetOverTime) {
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}});
    QWidget window;
    window.resize(400, 760);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* sheet = new SendConfirmSheet(*vm, QStringLiteral("Send"), std::nullopt, {}, &window);
    column->addWidget(sheet);
    wallet->gate.shut();
    auto build = vm->createTransaction();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    const int before = sheet->height();
    ASSERT_GT(before, 0);

    const double scale = setAnimationScale(1);
    // A failed build puts the taller error with its Close button at the bottom.
    wallet->buildFailure = std::make_exception_ptr(std::runtime_error("Insufficient funds"));
    wallet->gate.open();
    runTask(std::move(build));
    ASSERT_EQ(vm->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_TRUE(waitUntil([&] { return sheet->isResizing(); }, 3000)) << "the sheet follows over time";
    EXPECT_LT(sheet->sizeHint().height(), sheet->naturalHeight()) << "not at once";
    EXPECT_TRUE(waitUntil(
        [&] {
            return !sheet->isResizing() && !sheet->details()->bottom()->isResizing() &&
                   sheet->sizeHint().height() == sheet->naturalHeight();
        },
        3000));
    QApplication::processEvents();
    EXPECT_GT(sheet->height(), before);
    setAnimationScale(scale);
}

TEST_F(SendConfirmSheetTest, CommittedTilesFollowTheContactsAndTheHistory) {
    // Save Contact: not for a saved contact, nor for a resolved name.
    {
        auto vm = make();
        fill(*vm, {{kAddress, QStringLiteral("0.5")}});
        std::vector<std::pair<QString, CryptoCurrency::Ptr>> saved;
        TransactionCommitedScreen screen(
            vm.get(), {{}, [&](const QString& a, CryptoCurrency::Ptr c) { saved.emplace_back(a, c); }, {}});
        ASSERT_TRUE(screen.saveContactTile());
        QTest::mouseClick(screen.saveContactTile(), Qt::LeftButton);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].first, kAddress);
        EXPECT_EQ(saved[0].second->title(), QStringLiteral("BTC"));
        addContact(QStringLiteral("Alice"), kAddress);
        EXPECT_FALSE(screen.saveContactTile()) << "the address became a contact";
    }
    {
        auto vm = make();
        fill(*vm, {{QStringLiteral("alice.example"), QStringLiteral("0.5")}});
        reactive::runInAction([&] {
            vm->outputs[0]->parsedAddress.set(resolvedName(QStringLiteral("alice.example"), kOther));
        });
        TransactionCommitedScreen screen(vm.get(), {});
        EXPECT_FALSE(screen.saveContactTile());
    }
    // Add a note: on chain only once the history holds the transaction, then it opens its details.
    {
        auto vm = make();
        fill(*vm, {{kOther, QStringLiteral("0.5")}});
        runTask(vm->createTransaction());
        std::vector<std::shared_ptr<TransactionInfo>> opened;
        TransactionCommitedScreen screen(vm.get(), {{}, {}, [&](auto tx) { opened.push_back(tx); }});
        EXPECT_FALSE(screen.addNoteTile());
        historyGets(QStringLiteral("tx1"));
        ASSERT_TRUE(screen.addNoteTile()) << "shown without any action by the user";
        QTest::mouseClick(screen.addNoteTile(), Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->id(), QStringLiteral("tx1"));
    }
    // Lightning: shown at once; a tap spins until the payment reaches the history.
    {
        auto vm = make(WalletType::bitcoin, UnspentCoinType::lightning);
        fill(*vm, {{QStringLiteral("lnbc1qqq"), QStringLiteral("0.5")}});
        runTask(vm->createTransaction());
        std::vector<std::shared_ptr<TransactionInfo>> opened;
        TransactionCommitedScreen screen(vm.get(), {{}, {}, [&](auto tx) { opened.push_back(tx); }});
        ASSERT_TRUE(screen.addNoteTile());
        QTest::mouseClick(screen.addNoteTile(), Qt::LeftButton);
        EXPECT_TRUE(screen.isLoading());
        EXPECT_TRUE(screen.addNoteTile()->isLoading());
        QTest::mouseClick(screen.addNoteTile(), Qt::LeftButton);
        EXPECT_TRUE(opened.empty());
        historyGets(QStringLiteral("tx1"));
        EXPECT_FALSE(screen.isLoading());
        ASSERT_EQ(opened.size(), 1u) << "one wait, however many taps";
    }
    // Without a view model: title, picture and Done only.
    {
        TransactionCommitedScreen screen(nullptr, {});
        EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("transaction_committed_tiles")));
        EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("transaction_committed_done")));
    }
}

TEST_F(SendConfirmSheetTest, OnlyItsOwnControlsCloseTheSheet) {
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}});
    QWidget window;
    window.resize(420, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int closed = 0;
    QPointer<ModalSheet> sheet =
        openSendConfirmSheet(&window, *vm, QStringLiteral("Send"), std::nullopt, {}, [&] { ++closed; });
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    EXPECT_LE(sheet->panelFrame()->height(), window.height() - SendConfirmSheet::kTopStrip);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_TRUE(sheet) << "a tap outside leaves it open";
    EXPECT_FALSE(sheet->dragDismissible());
    auto* bar = sheet->findChild<QWidget*>(QStringLiteral("send_details_top_bar"));
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar->findChild<QAbstractButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gone(sheet); }));
    EXPECT_EQ(closed, 1);
}

TEST_F(SendConfirmSheetTest, AsSeenInBothThemes) {
    auto vm = make();
    fill(*vm, {{kAddress, QStringLiteral("0.5")}, {kOther, QStringLiteral("0.25")}});
    reactive::runInAction([&] {
        vm->outputs[0]->fiatAmount.set(QStringLiteral("21500.00"));
        vm->outputs[1]->fiatAmount.set(QStringLiteral("10750.00"));
    });
    runTask(vm->createTransaction());
    pictures(
        QStringLiteral("confirm_sheet"), {400, 700}, kit::ColorRole::surface,
        [&](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new SendConfirmSheet(*vm, QStringLiteral("Send"), std::nullopt, {}, &page));
        },
        [](QWidget& page) {
            for (const char* key :
                 {"send_details_title", "send_details_total", "send_details_symbol",
                  "send_recipients_section_header", "send_details_fee", "send_details_network"})
                inside(page, page.findChild<QWidget*>(QString::fromLatin1(key)), QString::fromLatin1(key));
            auto* header = page.findChild<QPushButton*>(QStringLiteral("send_recipients_section_header"));
            QTest::mouseClick(header, Qt::LeftButton);
            QApplication::processEvents();
            inside(page, page.findChild<QWidget*>(QStringLiteral("multi_send_address_preview_2")),
                   QStringLiteral("second row"));
        });
    pictures(
        QStringLiteral("committed_screen"), {400, 640}, kit::ColorRole::surface,
        [&](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new TransactionCommitedScreen(vm.get(), {}, &page));
            historyGets(QStringLiteral("tx1"));
        },
        [](QWidget& page) {
            for (const char* key : {"transaction_committed_title", "transaction_committed_image",
                                    "transaction_committed_save_contact", "transaction_committed_add_note",
                                    "transaction_committed_done"})
                inside(page, page.findChild<QWidget*>(QString::fromLatin1(key)), QString::fromLatin1(key));
        });
}

} // namespace
} // namespace qv::test
