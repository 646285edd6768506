#include "dashboard/csv_export_service.h"

#include "detail_fixture.h"
#include "run_task.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace qv {
namespace {

using D = TransactionDirection;

TEST(CsvEscapeField, NeutralisesFormulasAndQuotes) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("=A1"), QStringLiteral("'=A1")},
        {QStringLiteral("+12.5"), QStringLiteral("'+12.5")},
        {QStringLiteral("-12.5"), QStringLiteral("-12.5")},
        {QStringLiteral("-5e3"), QStringLiteral("'-5e3")},
        {QStringLiteral("-"), QStringLiteral("'-")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("line\nnext"), QStringLiteral("\"line\nnext\"")},
        {QStringLiteral("\rcmd"), QStringLiteral("\"'\rcmd\"")},
        {QStringLiteral("\tcmd"), QStringLiteral("'\tcmd")},
        {QStringLiteral("-7"), QStringLiteral("-7")},
        {QString(), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")}};
    for (const auto& [cell, written] : cases)
        EXPECT_EQ(CsvExportService::escapeField(cell), written) << cell.toStdString();
}

// A history entry of a kind the export does not know.
struct OtherItem : ActionListItem {
    OtherItem() : ActionListItem(QStringLiteral("other")) {}
    QDateTime date() const override { return {}; }
};

class CsvExportTest : public test::DetailFixture {
protected:
    void SetUp() override {
        DetailFixture::SetUp();
        open(WalletType::bitcoin);
        cache = dir.filePath(QStringLiteral("cache"));
    }
    CsvExportService service() {
        CsvExportService::Options options;
        options.cacheDirectory = cache;
        options.now = [] { return QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)); };
        return CsvExportService(descriptions, options);
    }
    std::vector<ActionListItemPtr> mixedHistory() {
        auto sent = tx(QStringLiteral("out1"), "0.0015", D::outgoing, 3);
        sent->setFee(Money::parse(QStringLiteral("0.00002"), wallet->currency()));
        sent->setOutputAddresses(QStringList{QStringLiteral("bc1qpaid")});
        auto received = tx(QStringLiteral("in1"), "1", D::incoming, 0);
        received->setFee(Money::zero(wallet->currency()));
        received->setInputAddresses(QStringList{QStringLiteral("bc1qfrom"), QStringLiteral("bc1qother")});
        describe(QStringLiteral("out1_bc1qprimary"), QStringLiteral("rent, March"));
        describe(QStringLiteral("in1"), QStringLiteral("=HYPERLINK(\"x\")"));

        PayjoinSession session;
        session.status = QStringLiteral("inProgress");
        session.inProgressSince = QDateTime(QDate(2025, 2, 1), QTime(0, 0), QTimeZone::utc());
        AnonpayInvoiceInfo invoice;
        invoice.invoiceId = QStringLiteral("inv1");
        invoice.status = QStringLiteral("new");
        invoice.fiatAmount = 25;
        invoice.fiatEquiv = QStringLiteral("USD");
        invoice.coinTo = QStringLiteral("Monero");
        invoice.address = QStringLiteral("4addr");
        invoice.provider = QStringLiteral("Trocador");
        invoice.createdAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc());
        Order order;
        order.id = QStringLiteral("o1");
        order.transferId = QStringLiteral("t1");
        order.sourceCurrency = QStringLiteral("USD");
        order.destinationCurrency = QStringLiteral("BTC");
        order.stateRaw = QStringLiteral("pending");
        order.createdAt = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
        order.amount = QStringLiteral("50");
        order.receiveAmount = QStringLiteral("0.0007");
        order.sourceRaw = 1;
        Trade trade;
        trade.id = QStringLiteral("tr1");
        trade.setProvider(ExchangeProviderDescription::changeNow());
        trade.from = CryptoCurrency::deserialize(currency_raw::btc);
        trade.to = CryptoCurrency::deserialize(currency_raw::xmr);
        trade.stateRaw = QStringLiteral("complete");
        trade.amount = QStringLiteral("0.01");
        trade.receiveAmount = QStringLiteral("1.2");
        trade.memo = QStringLiteral("he said \"go\"");
        trade.fee = 0.0001;
        trade.payoutAddress = QStringLiteral("4payout");

        return {std::make_shared<OtherItem>(),
                item(sent),
                item(received),
                std::make_shared<PayjoinTransactionListItem>(QStringLiteral("pj_recv_1"), session),
                std::make_shared<AnonpayTransactionListItem>(invoice),
                std::make_shared<OrderListItem>(order, settings),
                std::make_shared<TradeListItem>(trade)};
    }
    QStringList cacheFiles() const { return QDir(cache).entryList(QDir::Files | QDir::Hidden); }

    // The page's side of an export, recording what it was asked.
    struct Page {
        QStringList bars;
        QStringList busy;
        int busyClosed = 0;
        bool shown = true;
        std::vector<std::optional<QString>> answers;
        QStringList asked;
        CsvExportPage callbacks() {
            CsvExportPage p;
            p.showBar = [this](const QString& t) { bars << t; };
            p.showBusy = [this](const QString& t) { busy << t; };
            p.hideBusy = [this] { ++busyClosed; };
            p.isShown = [this] { return shown; };
            p.saveFile = [this](const QString& title, const QString& name) -> std::optional<QString> {
                asked << title + QLatin1Char('|') + name;
                if (answers.empty())
                    return std::nullopt;
                auto a = answers.front();
                answers.erase(answers.begin());
                return a;
            };
            return p;
        }
    };

    QString cache;
};

TEST_F(CsvExportTest, MixedHistoryGivesTheseBytes) {
    const QByteArray content = service().buildCsvContent(mixedHistory()).toUtf8();
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "record_type,date_time,type,amount,currency,fee,tx_id,address,status,note,from_amount,from_currency,"
        "to_amount,to_currency,trade_id,provider,confirmations\n"
        "transaction,2025-03-01T13:05:09.123Z,outgoing,0.0015,BTC,0.00002,out1,bc1qpaid,confirmed,"
        "\"rent, March\",,,,,,,3\n"
        "transaction,2025-03-01T13:05:09.123Z,incoming,1,BTC,,in1,bc1qfrom,pending,"
        "\"'=HYPERLINK(\"\"x\"\")\",,,,,,,0\n"
        "payjoin,2025-02-01T00:00:00.000Z,receive,0,BTC,,,,In Progress,,,,,,,,\n"
        "anonpay,2025-01-02T03:04:05.006Z,anonymous_payment,25.0,USD,,inv1,4addr,new,,,,,,,Trocador,\n"
        "order,2024-12-31T23:59:59.000Z,Order,50.00 USD,USD,,t1,,Pending,,50.00 USD,USD,0.0007,BTC,o1,"
        "Qova Pay,\n"
        "trade,1970-01-01T00:00:00.000Z,swap,,,0.0001,,4payout,Complete,\"he said \"\"go\"\"\",0.01,btc,1.2,"
        "xmr,tr1,ChangeNOW,\n";
    EXPECT_EQ(content.toStdString(), expected.toStdString());
}

TEST_F(CsvExportTest, PythonsCsvReaderReadsTheFileBack) {
    const QString saved = dir.filePath(QStringLiteral("export.csv"));
    Page page;
    page.answers = {saved};
    test::runTask(service().exportToCsv(mixedHistory(), page.callbacks()));
    ASSERT_TRUE(QFile::exists(saved));
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\n"
                        "raw=open(sys.argv[1],'rb').read()\n"
                        "assert raw.startswith(b'\\xef\\xbb\\xbf') and b'\\r' not in raw\n"
                        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                        "assert all(len(r)==17 for r in rows), [len(r) for r in rows]\n"
                        "print(len(rows)); print(rows[1][9]); print(rows[2][9]); print(rows[6][9])\n"),
         saved});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              QStringLiteral("7\nrent, March\n'=HYPERLINK(\"x\")\nhe said \"go\"\n"));
}

TEST_F(CsvExportTest, SavesThroughTheDialogAndLeavesNothingInTheCache) {
    const QString saved = dir.filePath(QStringLiteral("chosen.csv"));
    Page page;
    page.answers = {saved};
    test::runTask(service().exportToCsv(mixedHistory(), page.callbacks()));
    EXPECT_EQ(page.busy, QStringList{QStringLiteral("Generating CSV...")});
    EXPECT_EQ(page.busyClosed, 1);
    EXPECT_EQ(page.asked,
              QStringList{QStringLiteral("Save CSV export|qova_wallet_export_20250301_140509.csv")});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBFrecord_type,"));
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(u',').toStdString();
}

// As the history page starts it: a service of its own for this export, gone once the export has started;
// the export still writes the notes, saves the file and clears the cache.
TEST_F(CsvExportTest, TheExportEndsAfterTheServiceThatStartedItIsGone) {
    const QString saved = dir.filePath(QStringLiteral("later.csv"));
    Page page;
    page.answers = {saved};
    bool ended = false;
    auto started = std::make_shared<CsvExportService>(service());
    [](QCoro::Task<void> exporting, bool& done) -> QCoro::Task<> {
        co_await std::move(exporting);
        done = true;
    }(started->exportToCsv(mixedHistory(), page.callbacks()), ended);
    started.reset();
    // Memory the service held is taken by others before the export resumes.
    std::vector<std::shared_ptr<CsvExportService>> others;
    for (int i = 0; i < 16; ++i)
        others.push_back(std::make_shared<CsvExportService>(nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("rent, March")));
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(u',').toStdString();
}

TEST_F(CsvExportTest, NoFileStaysAfterCancelClosedPageOrFailure) {
    {
        Page cancelled; // no answer: the dialog was cancelled
        test::runTask(service().exportToCsv(mixedHistory(), cancelled.callbacks()));
        EXPECT_EQ(cancelled.asked.size(), 1);
        EXPECT_TRUE(cacheFiles().isEmpty());
    }
    {
        Page gone;
        gone.shown = false;
        test::runTask(service().exportToCsv(mixedHistory(), gone.callbacks()));
        EXPECT_TRUE(gone.asked.isEmpty());
        EXPECT_TRUE(cacheFiles().isEmpty());
    }
    {
        // The copy fails: the chosen folder does not exist.
        Page failing;
        failing.answers = {dir.filePath(QStringLiteral("missing/folder/x.csv"))};
        EXPECT_THROW(test::runTask(service().exportToCsv(mixedHistory(), failing.callbacks())),
                     std::exception);
        EXPECT_TRUE(cacheFiles().isEmpty());
    }
    {
        // Building fails on an order of an unknown source; the overlay still closes.
        Order bad;
        bad.id = QStringLiteral("bad");
        bad.sourceRaw = 7;
        Page failing;
        failing.answers = {dir.filePath(QStringLiteral("never.csv"))};
        EXPECT_THROW(test::runTask(service().exportToCsv({std::make_shared<OrderListItem>(bad, settings)},
                                                         failing.callbacks())),
                     DeserializeException);
        EXPECT_EQ(failing.busyClosed, 1);
        EXPECT_TRUE(failing.asked.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.csv"))));
        EXPECT_TRUE(cacheFiles().isEmpty());
    }
}

TEST_F(CsvExportTest, NothingToExportWritesNoFile) {
    for (const std::vector<ActionListItemPtr>& items :
         {std::vector<ActionListItemPtr>{}, std::vector<ActionListItemPtr>{std::make_shared<OtherItem>()}}) {
        Page page;
        test::runTask(service().exportToCsv(items, page.callbacks()));
        EXPECT_EQ(page.bars, QStringList{QStringLiteral("Nothing to export")});
        EXPECT_TRUE(page.busy.isEmpty());
        EXPECT_FALSE(QDir(cache).exists() && !cacheFiles().isEmpty());
    }
}

TEST_F(CsvExportTest, NotesComeFromTheFirstMatchingRecordAndWithoutTransactionsNoneIsRead) {
    // Bare hash first, then the full key: the bare one wins; an unrelated wallet's key never matches.
    describe(QStringLiteral("h2"), QStringLiteral("bare"));
    describe(QStringLiteral("h2_bc1qprimary"), QStringLiteral("full"));
    describe(QStringLiteral("h3_otherwallet"), QStringLiteral("foreign"));
    const QString content = service().buildCsvContent(
        {item(tx(QStringLiteral("h2"), "1", D::incoming)), item(tx(QStringLiteral("h3"), "1", D::incoming))});
    const QStringList lines = content.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[1].section(QLatin1Char(','), 9, 9), QStringLiteral("bare"));
    EXPECT_EQ(lines[2].section(QLatin1Char(','), 9, 9), QString());

    // Trades only: the closed descriptions box is never touched.
    Trade trade;
    trade.id = QStringLiteral("only");
    trade.from = CryptoCurrency::deserialize(currency_raw::btc);
    trade.to = CryptoCurrency::deserialize(currency_raw::xmr);
    boxes->closeBox(TransactionDescription::boxName);
    EXPECT_NO_THROW(service().buildCsvContent({std::make_shared<TradeListItem>(trade)}));
}

} // namespace
} // namespace qv
