#include "dashboard/transaction_details_view_model.h"

#include "detail_fixture.h"
#include "run_task.h"

namespace qv {
namespace {

using D = TransactionDirection;

// The rows as "key|caption|value", in order.
QStringList shown(const DetailRows& rows) {
    QStringList out;
    for (const DetailRow& r : rows)
        out << r->key.value_or(QString()) + QLatin1Char('|') + r->title + QLatin1Char('|') + r->value;
    return out;
}

class TransactionDetailsTest : public test::DetailFixture {
public:
    void SetUp() override {
        DetailFixture::SetUp();
        proxy = &test::dashboardBitcoin();
        *proxy = test::SilentPaymentProxy();
        proxy->feeRates = {{&BitcoinTransactionPriority::slow(), 2},
                           {&BitcoinTransactionPriority::medium(), 25},
                           {&BitcoinTransactionPriority::fast(), 40}};
        reactive::runInAction([&] { settings->shouldSaveRecipientAddress.set(true); });
    }
    std::unique_ptr<TransactionDetailsViewModel> model(std::shared_ptr<TransactionInfo> t,
                                                       TransactionDetailsViewModel::Options options = {}) {
        if (!options.moneroSubaddress)
            options.moneroSubaddress = [](WalletBase&, int account, int index) -> std::optional<Subaddress> {
                Subaddress s;
                s.id = index;
                s.label = QStringLiteral("Label %1/%2").arg(account).arg(index);
                s.address = QStringLiteral("8sub%1").arg(index);
                return s;
            };
        options.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        return std::make_unique<TransactionDetailsViewModel>(std::move(t), false, appStore, wallet,
                                                             descriptions, std::move(options));
    }
    test::SilentPaymentProxy* proxy = nullptr;
    QStringList opened;
};

const QString kMoneroAddress = QStringLiteral("4") + QString(94, QLatin1Char('A'));

TEST_F(TransactionDetailsTest, RowsPerWalletType) {
    struct Case {
        WalletType type;
        std::function<void(TransactionInfo&, TransactionDetailsTest&)> setUp;
        QStringList rows; // after the date row
    };
    const auto btc = [](const char* text) {
        return Money::parse(QString::fromLatin1(text), walletTypeToCryptoCurrency(WalletType::bitcoin));
    };
    const std::vector<Case> cases = {
        {WalletType::bitcoin,
         [&](TransactionInfo& t, TransactionDetailsTest& f) {
             t.setFee(btc("0.00002"));
             t.setHeight(800000);
             t.setTo(QStringLiteral("bc1qpaid"));
             f.proxy->ownAddresses = QStringList{};
         },
         {"standard_list_item_transaction_details_height_key|Height|800000",
          "standard_list_item_transaction_details_fee_key|Fee|0.00002 BTC",
          "standard_list_item_transaction_confirmations_key|Confirmations|2/0",
          // The wallet's own addresses among the outputs: none.
          "standard_list_item_transaction_details_recipient_address_key|Recipient addresses|",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
        // A Lightning payment: no confirmations row, its preimage shown.
        {WalletType::bitcoin,
         [](TransactionInfo& t, TransactionDetailsTest&) {
             t.additionalInfo() = {{QStringLiteral("isLightning"), true},
                                   {QStringLiteral("preimage"), QStringLiteral("ab12")}};
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_lightning_preimage|Preimage|ab12",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
        // An outgoing Monero payment without a to address: an empty recipient row, then the stored
        // recipient (broken by blanks) after the table rows.
        {WalletType::monero,
         [](TransactionInfo& t, TransactionDetailsTest& f) {
             t.additionalInfo() = {{QStringLiteral("accountIndex"), 0},
                                   {QStringLiteral("addressIndex"), 3},
                                   {QStringLiteral("key"), QStringLiteral("txkey")}};
             f.describe(QStringLiteral("t_bc1qprimary"), std::nullopt,
                        QStringLiteral("pay to:\n") + kMoneroAddress.left(40) + QStringLiteral(" \n ") +
                            kMoneroAddress.mid(40));
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_transaction_confirmations_key|Confirmations|2/10",
          "standard_list_item_transaction_details_recipient_address_key|Recipient addresses|",
          "standard_list_item_address_label_key|Address label|Label 0/3",
          "standard_list_item_transaction_key|Transaction Key|txkey",
          "standard_list_item_transaction_details_id_key|Transaction ID|t",
          "standard_list_item_" + kMoneroAddress + "_key|Recipient addresses|" + kMoneroAddress}},
        // Nano: no fee row even with a fee, "false" before a confirmation.
        {WalletType::nano,
         [](TransactionInfo& t, TransactionDetailsTest& f) {
             t.setConfirmations(0);
             t.setFee(Money::zero(f.wallet->currency()));
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_transaction_confirmed_key|Confirmed|false",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
        {WalletType::zano,
         [](TransactionInfo& t, TransactionDetailsTest&) {
             t.additionalInfo() = {{QStringLiteral("comment"), QStringLiteral("hi")}};
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_transaction_details_asset_id_key|Asset ID|Unknown asset id",
          "standard_list_item_transaction_details_comment_key|Transaction Details|hi",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
        // A Litecoin peg-out needs six; a Zcash memo; a Tron source address in base58.
        {WalletType::litecoin,
         [](TransactionInfo& t, TransactionDetailsTest&) {
             t.additionalInfo() = {{QStringLiteral("isPegOut"), true}};
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_transaction_confirmations_key|Confirmations|2/6",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
        {WalletType::zcash,
         [](TransactionInfo& t, TransactionDetailsTest&) {
             t.additionalInfo() = {{QStringLiteral("memo"), QStringLiteral("rent")}};
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_transaction_confirmations_key|Confirmations|2/0",
          "standard_list_item_transaction_details_memo_key|Memo|rent",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
        {WalletType::tron,
         [](TransactionInfo& t, TransactionDetailsTest&) {
             t.setFrom(QStringLiteral("41a614f803b6fd780986a42c78ec9c7f77e6ded13c"));
         },
         {"standard_list_item_transaction_details_height_key|Height|",
          "standard_list_item_transaction_details_recipient_address_key|Recipient addresses|",
          "standard_list_item_transaction_details_source_address_key|Source address|"
          "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t",
          "standard_list_item_transaction_details_id_key|Transaction ID|t"}},
    };
    for (const Case& c : cases) {
        descriptions->clear();
        open(c.type);
        auto t = tx(QStringLiteral("t"), "1", D::outgoing, 2);
        c.setUp(*t, *this);
        const auto vm = model(t);
        QStringList rows = shown(vm->items);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(rows.takeFirst().startsWith(
            QLatin1String("standard_list_item_transaction_details_date_key|Date|")));
        EXPECT_EQ(rows, c.rows) << enumName(c.type).toStdString();
    }
}

TEST_F(TransactionDetailsTest, RecipientRowFollowsTheSettingAndTheDescription) {
    open(WalletType::bitcoin);
    proxy->ownAddresses = QStringList{QStringLiteral("bc1qmine")};
    auto in = tx(QStringLiteral("in"), "1", D::incoming);
    EXPECT_TRUE(
        shown(model(in)->items)
            .contains(
                "standard_list_item_transaction_details_recipient_address_key|Recipient addresses|bc1qmine"));
    // With the setting off, no recipient row at all, whatever is stored.
    reactive::runInAction([&] { settings->shouldSaveRecipientAddress.set(false); });
    describe(QStringLiteral("in"), std::nullopt, QStringLiteral("bc1qstored"));
    for (const QString& row : shown(model(in)->items))
        EXPECT_FALSE(row.contains(QLatin1String("Recipient"))) << row.toStdString();
}

TEST_F(TransactionDetailsTest, MoneroAddressCleanUp) {
    const QString integrated = QString(106, QLatin1Char('b'));
    const std::vector<std::tuple<QString, WalletType, QString>> cases = {
        {kMoneroAddress.left(30) + QStringLiteral("\n  ") + kMoneroAddress.mid(30), WalletType::monero,
         kMoneroAddress},
        {QStringLiteral("to: ") + integrated, WalletType::monero, integrated},
        {QStringLiteral("  no address here  "), WalletType::monero, QStringLiteral("no address here")},
        {QStringLiteral(" bc1q x "), WalletType::bitcoin, QStringLiteral(" bc1q x ")},
        {QString(), WalletType::monero, QString()}};
    for (const auto& [text, type, shownText] : cases)
        EXPECT_EQ(moneroRecipientAddressForDisplay(text, type), shownText) << text.toStdString();
}

TEST_F(TransactionDetailsTest, TitlesAndStatuses) {
    struct Case {
        WalletType type;
        D direction;
        int confirmations;
        QVariantMap info;
        const char* title;
        const char* status;
    };
    const std::vector<Case> cases = {{WalletType::litecoin,
                                      D::outgoing,
                                      3,
                                      {{QStringLiteral("isPegOut"), true}},
                                      "Sent",
                                      " (3/6) (Peg Out)"},
                                     {WalletType::litecoin,
                                      D::incoming,
                                      0,
                                      {{QStringLiteral("isPegIn"), true}},
                                      "Received",
                                      " (pending) (Peg In)"},
                                     {WalletType::monero, D::incoming, 10, {}, "Received", ""},
                                     {WalletType::monero, D::incoming, 4, {}, "Received", " (4/10)"},
                                     {WalletType::wownero, D::incoming, 1, {}, "Received", " (1/3)"},
                                     {WalletType::bitcoin, D::outgoing, 0, {}, "Sent", " (pending)"},
                                     {WalletType::zcash,
                                      D::incoming,
                                      0,
                                      {{QStringLiteral("isAutoShield"), true}},
                                      "Autoshield",
                                      " (pending)"},
                                     {WalletType::zcash,
                                      D::incoming,
                                      5,
                                      {{QStringLiteral("isIronwoodMigration"), true}},
                                      "Migration",
                                      ""}};
    for (const Case& c : cases) {
        open(c.type);
        auto t = tx(QStringLiteral("s"), "1", c.direction, c.confirmations);
        t->additionalInfo() = c.info;
        const auto vm = model(t);
        EXPECT_EQ(vm->formattedTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(vm->formattedStatus(), QString::fromLatin1(c.status)) << enumName(c.type).toStdString();
    }
}

TEST_F(TransactionDetailsTest, ExplorerLinksPerType) {
    test::evmDouble()->explorerUrl = [](int chain) -> std::optional<QString> {
        if (chain == 137)
            return QStringLiteral("https://polygon.example");
        return std::nullopt;
    };
    struct Case {
        WalletType type;
        bool testnet;
        std::optional<int> chain;
        QVariantMap info;
        QStringList outputs;
        const char* link;
    };
    const std::vector<Case> cases = {
        {WalletType::bitcoin, false, {}, {}, {}, "https://mempool.space/tx/h1"},
        {WalletType::bitcoin, true, {}, {}, {}, "https://mempool.space/testnet/tx/h1"},
        {WalletType::bitcoin,
         false,
         {},
         {{QStringLiteral("isLightning"), true}},
         {},
         "https://sparkscan.io/tx/h1"},
        {WalletType::litecoin,
         false,
         {},
         {},
         {QStringLiteral("ltcmweb1qxyz")},
         "https://www.mwebexplorer.com/blocks/block/42"},
        {WalletType::litecoin,
         false,
         {},
         {},
         {QStringLiteral("ltc1q")},
         "https://blockchair.com/litecoin/transaction/h1"},
        {WalletType::monero, false, {}, {}, {}, "https://xmrchain.net/tx/h1"},
        {WalletType::tron, false, {}, {}, {}, "https://tronscan.org/#/transaction/h1"},
        {WalletType::ethereum, false, 137, {}, {}, "https://polygon.example/tx/h1"},
        {WalletType::ethereum, false, 1, {}, {}, "https://etherscan.io/tx/h1"},
        {WalletType::zcash, false, {}, {}, {}, "https://blockchair.com/zcash/transaction/h1"},
        {WalletType::decred, true, {}, {}, {}, "https://testnet.decred.org/tx/h1"}};
    for (const Case& c : cases) {
        open(c.type, QStringLiteral("p"), c.testnet);
        wallet->chain = c.chain;
        auto t = tx(QStringLiteral("h1"), "1", D::incoming);
        t->setHeight(42);
        t->additionalInfo() = c.info;
        if (!c.outputs.isEmpty())
            t->setOutputAddresses(c.outputs);
        const auto vm = model(t);
        EXPECT_EQ(vm->explorerUrl(), QString::fromLatin1(c.link));
        opened.clear();
        EXPECT_EQ(vm->launchExplorer(), *c.link != 0);
        EXPECT_EQ(opened, *c.link ? QStringList{QString::fromLatin1(c.link)} : QStringList());
        if (*c.link) {
            EXPECT_EQ(vm->explorerDescription(),
                      QStringLiteral("View Transaction on ") + QUrl(QString::fromLatin1(c.link)).host());
        }
    }
    test::evmDouble()->explorerUrl = nullptr;
}

TEST_F(TransactionDetailsTest, NoteIsSavedAndFoundAgain) {
    open(WalletType::bitcoin);
    auto t = tx(QStringLiteral("noted"), "1", D::incoming);
    const auto vm = model(t);
    EXPECT_EQ(vm->note(), QString());
    vm->updateNote(QStringLiteral("for the plumber"));
    const auto found =
        findTransactionDescription(*descriptions, QStringLiteral("noted"), QStringLiteral("bc1qprimary"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->record.id, QStringLiteral("noted_bc1qprimary"));
    EXPECT_EQ(found->record.transactionNote, QStringLiteral("for the plumber"));
    vm->updateNote(QStringLiteral("changed"));
    EXPECT_EQ(descriptions->size(), 1u);
    EXPECT_EQ(model(t)->note(), QStringLiteral("changed"));
}

TEST_F(TransactionDetailsTest, ReplaceByFeeIsOfferedOnlyForAReplaceableOutgoingBitcoinPayment) {
    proxy->rbfAnswer = QStringLiteral("0200raw");
    open(WalletType::bitcoin);
    const auto out = model(tx(QStringLiteral("o"), "1", D::outgoing, 0));
    EXPECT_TRUE(out->canReplaceByFee.get());
    EXPECT_EQ(out->rawTransaction, QStringLiteral("0200raw"));
    EXPECT_EQ(proxy->rbfChecks, 1);

    EXPECT_FALSE(model(tx(QStringLiteral("i"), "1", D::incoming, 0))->canReplaceByFee.get());
    describe(QStringLiteral("sp"), std::nullopt,
             QStringLiteral("bc1qa\n\nsp1") + QString(113, QLatin1Char('q')));
    EXPECT_FALSE(model(tx(QStringLiteral("sp"), "1", D::outgoing, 0))->canReplaceByFee.get());
    open(WalletType::litecoin);
    EXPECT_FALSE(model(tx(QStringLiteral("l"), "1", D::outgoing, 0))->canReplaceByFee.get());
    EXPECT_EQ(proxy->rbfChecks, 1);
    // The engine answers nothing for a confirmed payment.
    proxy->rbfAnswer.reset();
    open(WalletType::bitcoin);
    EXPECT_FALSE(model(tx(QStringLiteral("c"), "1", D::outgoing, 1))->canReplaceByFee.get());
}

TEST_F(TransactionDetailsTest, FeeBumpRows) {
    open(WalletType::bitcoin);
    proxy->vsizes = {{QStringLiteral("raw141"), 141}};
    auto t = tx(QStringLiteral("b"), "0.01", D::outgoing, 0);
    t->setFee(Money::fromInt(2820, wallet->currency()));
    t->setInputAddresses(QStringList{QStringLiteral("bc1qin")});
    const QString longReturn = QStringLiteral("OP_RETURN:") + QString(60, QLatin1Char('f'));
    t->setOutputAddresses(QStringList{QStringLiteral("bc1qout"), longReturn});
    const auto vm = model(t);
    vm->addBumpFeesListItems(*t, QStringLiteral("raw141"));
    ASSERT_EQ(vm->rbfListItems.size(), 5u);
    EXPECT_EQ(shown({vm->rbfListItems[0], vm->rbfListItems[1]}),
              (QStringList{"standard_list_item_rbf_old_fee_key|Old fee|0.0000282 BTC",
                           "|New recommended fee rate|21 sat/byte"}));
    // Medium (25 sat/byte) over 68 + 2 × 34 + 10 = 146 bytes.
    EXPECT_EQ(vm->newFee, 3650);
    const auto picker = std::dynamic_pointer_cast<const StandardPickerListItem>(vm->rbfListItems[2]);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->value, QStringLiteral("0.0000365 BTC"));
    EXPECT_EQ(picker->customItemIndex, 3);
    EXPECT_EQ(picker->maxValue, 400.0);
    EXPECT_EQ(picker->displayItem(0, 0), QStringLiteral("Fast (40 sat/byte)"));
    EXPECT_EQ(picker->displayItem(3, 12.6), QStringLiteral("Custom (13 sat/byte)"));
    const auto outputs = std::dynamic_pointer_cast<const StandardExpandableListItem>(vm->rbfListItems[4]);
    ASSERT_TRUE(outputs);
    EXPECT_EQ(outputs->expandableItems,
              (QStringList{QStringLiteral("bc1qout"), longReturn.left(40) + "..."}));

    EXPECT_EQ(picker->onItemSelected(3, 30.4), QStringLiteral("0.0000438"));
    EXPECT_EQ(picker->onSliderChanged(30.5), QStringLiteral("0.00004526"));
    EXPECT_EQ(vm->newFee, 4526);
    // Slow gives 292, below the old fee: the replacement must pay 2,820 + 1 × (141 + 2 for its one input's
    // signature signed again).
    EXPECT_EQ(picker->onItemSelected(2, 0), QStringLiteral("0.00002963 (minimum for a replacement)"));
    EXPECT_EQ(vm->newFee, 2963);
}

TEST_F(TransactionDetailsTest, FeeBumpWithoutFeeAndTheRelayFloorSetting) {
    open(WalletType::bitcoin);
    auto t = tx(QStringLiteral("n"), "0.01", D::outgoing, 0);
    TransactionDetailsViewModel::Options options;
    options.incrementalRelayFeeRate = 3;
    const auto vm = model(t, options);
    vm->addBumpFeesListItems(*t, QString());
    EXPECT_EQ(shown(vm->rbfListItems).first(),
              QStringLiteral("standard_list_item_rbf_old_fee_key|Old fee|0.0"));
    EXPECT_EQ(vm->rbfListItems.size(), 2u); // no rate row, no inputs or outputs rows
    // No lists: one input and one output, 112 bytes, and 2 for the input's signature signed again; the floor
    // is 3 × 114 over a fee of zero.
    EXPECT_EQ(vm->minimumReplacementFee(), 342);
    EXPECT_EQ(vm->setNewFee(BitcoinTransactionPriority::slow(), 0),
              QStringLiteral("0.00000342 (minimum for a replacement)"));
    EXPECT_EQ(vm->setNewFee(BitcoinTransactionPriority::fast(), 0), QStringLiteral("0.0000448"));
    // Custom rates round half away from zero: 10.4 → 10, 10.5 → 11 sat/byte over 112 bytes.
    EXPECT_EQ(vm->setNewFee(BitcoinTransactionPriority::custom(), 10.4), QStringLiteral("0.0000112"));
    EXPECT_EQ(vm->newFee, 1120);
    EXPECT_EQ(vm->setNewFee(BitcoinTransactionPriority::custom(), 10.5), QStringLiteral("0.00001232"));
    EXPECT_EQ(vm->newFee, 1232);
}

TEST_F(TransactionDetailsTest, ReplacementNeedsCoveringChangeOrConsent) {
    open(WalletType::bitcoin);
    const auto vm = model(tx(QStringLiteral("r"), "0.01", D::outgoing, 0));
    proxy->changeCovers = false;
    EXPECT_EQ(test::runTask(vm->replaceByFee(QStringLiteral("5000"))),
              ReplaceByFeeOutcome::insufficientChange);
    EXPECT_TRUE(proxy->replaced.isEmpty());
    EXPECT_EQ(test::runTask(vm->replaceByFee(QStringLiteral("5000"), true)), ReplaceByFeeOutcome::replaced);
    proxy->changeCovers = true;
    EXPECT_EQ(test::runTask(vm->replaceByFee(QStringLiteral("6000"))), ReplaceByFeeOutcome::replaced);
    EXPECT_EQ(proxy->replaced, (QStringList{QStringLiteral("r:5000"), QStringLiteral("r:6000")}));
    EXPECT_EQ(proxy->commits, 2);
}

} // namespace
} // namespace qv
