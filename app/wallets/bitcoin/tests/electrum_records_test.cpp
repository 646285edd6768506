// The engine's transaction record, its history file and the fee rules.

#include "core/app_directory.h"
#include "core/crypto_currency.h"
#include "core/file_system_error.h"
#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core_services/one_shot.h"
#include "core_services/xchacha20_file_utils.h"
#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/engine/coalescing_writer.h"
#include "wallets/bitcoin/engine/electrum_transaction_history.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "wallets/bitcoin/engine/fee_rates.h"

#include "app_directory_scope.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <utility>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using qvcommon::Bytes;

const btc::Network& net = btc::bitcoinMainnet();

Bytes p2wpkh(std::uint8_t tag) {
    Bytes s{0x00, 0x14};
    s.insert(s.end(), 20, tag);
    return s;
}

QString addressOf(const Bytes& script) {
    return addressFromOutputScript(
        QByteArray(reinterpret_cast<const char*>(script.data()), qsizetype(script.size())), net);
}

btc::Transaction txPaying(std::vector<btc::TxOutput> outputs, std::vector<std::uint32_t> spends = {0},
                          std::uint8_t salt = 1) {
    btc::Transaction tx;
    for (std::uint32_t vout : spends)
        tx.inputs.push_back({Bytes(32, salt), vout, {}, 0xFFFFFFFFu, {}});
    tx.outputs = std::move(outputs);
    return tx;
}

template <class T> T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// ---- the record from a fetched transaction ----

struct BundleCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint64_t>> prevOutputs; // spent outputs (script tag, value)
    bool prevMissing;
    std::vector<std::pair<std::uint8_t, std::uint64_t>> outputs;
    TransactionDirection direction;
    qint64 amount;
    std::optional<qint64> fee;
    int ownInputs;
};

// Tags 1 and 2 are the wallet's, 9 is a stranger's.
const BundleCase bundleCases[] = {
    {"received",
     {{9, 80000}},
     false,
     {{1, 50000}, {9, 20000}},
     TransactionDirection::incoming,
     50000,
     10000,
     0},
    {"sent with change",
     {{1, 100000}},
     false,
     {{9, 60000}, {2, 39000}},
     TransactionDirection::outgoing,
     60000,
     1000,
     1},
    {"self transfer",
     {{1, 100000}},
     false,
     {{2, 60000}, {1, 39500}},
     TransactionDirection::incoming,
     99500,
     500,
     1},
    // A payjoin: the payer sends 10,000 with a 282 fee; the receiver adds a 300,000 coin and pays
    // the 200 its input costs out of what it receives.
    {"payjoin sent",
     {{1, 100000}, {9, 300000}},
     false,
     {{9, 309800}, {2, 89718}},
     TransactionDirection::outgoing,
     9800,
     482,
     1},
    {"payjoin received",
     {{9, 100000}, {1, 300000}},
     false,
     {{1, 309800}, {9, 89718}},
     TransactionDirection::incoming,
     9800,
     482,
     1},
    {"missing previous transaction",
     {{9, 1}},
     true,
     {{1, 7000}},
     TransactionDirection::incoming,
     7000,
     std::nullopt,
     0},
};

TEST(ElectrumTransactionInfoTest, BundlesGiveDirectionAmountFeeAndAddresses) {
    const AddressTextSet own{addressOf(p2wpkh(1)), addressOf(p2wpkh(2))};
    for (const BundleCase& c : bundleCases) {
        SCOPED_TRACE(c.name);
        std::vector<btc::TxOutput> prevOuts;
        for (auto [tag, value] : c.prevOutputs)
            prevOuts.push_back({value, p2wpkh(tag)});
        std::vector<btc::TxOutput> outs;
        for (auto [tag, value] : c.outputs)
            outs.push_back({value, p2wpkh(tag)});
        ElectrumTransactionBundle bundle;
        std::vector<std::uint32_t> spends;
        for (std::uint32_t i = 0; i < c.prevOutputs.size(); ++i)
            spends.push_back(i);
        bundle.transaction = txPaying(outs, spends);
        for (std::size_t i = 0; i < spends.size(); ++i) {
            if (!c.prevMissing)
                bundle.inputTransactions.push_back(txPaying(prevOuts, {0}, 7));
            else
                bundle.inputTransactions.push_back(std::nullopt);
        }
        bundle.time = 1700000000;
        bundle.confirmations = 3;

        const auto record =
            ElectrumTransactionInfo::fromElectrumBundle(bundle, WalletType::bitcoin, net, own, 812345);
        EXPECT_EQ(record.id(), QString::fromStdString(bundle.transaction.txidHex()));
        EXPECT_EQ(record.direction(), c.direction);
        EXPECT_EQ(record.amount().amount(), c.amount);
        ASSERT_EQ(record.fee().has_value(), c.fee.has_value());
        if (c.fee) {
            EXPECT_EQ(record.fee()->amount(), *c.fee);
        }
        EXPECT_EQ(record.inputAddresses()->size(), c.ownInputs);
        EXPECT_EQ(record.outputAddresses()->size(), qsizetype(c.outputs.size()));
        EXPECT_EQ(record.additionalInfo().value("hasMissingInputTx").toBool(), c.prevMissing);
        EXPECT_EQ(record.date().toSecsSinceEpoch(), 1700000000);
        EXPECT_EQ(record.height(), 812345);
        EXPECT_FALSE(record.isPending());
    }
}

TEST(ElectrumTransactionInfoTest, OpReturnTextsAndHostileCounts) {
    const Bytes text{0x6a, 0x05, 'h', 'e', 'l', 'l', 'o'};
    const Bytes bare{0x6a};
    const Bytes notUtf8{0x6a, 0x02, 0xff, 0xfe};
    const Bytes truncatedPush{0x6a, 0x4c}; // PUSHDATA1 without its length
    EXPECT_EQ(opReturnOutputText(text), QStringLiteral("OP_RETURN:hello"));
    EXPECT_EQ(opReturnOutputText(bare), QStringLiteral("OP_RETURN:"));
    EXPECT_EQ(opReturnOutputText(notUtf8), QStringLiteral("OP_RETURN:"));
    EXPECT_EQ(opReturnOutputText(truncatedPush), QStringLiteral("OP_RETURN:"));
    EXPECT_EQ(opReturnOutputText(p2wpkh(1)), std::nullopt);
    // A 0x6a byte inside pushed data is not an operation.
    EXPECT_EQ(opReturnOutputText(Bytes{0x01, 0x6a}), std::nullopt);

    ElectrumTransactionBundle bundle;
    bundle.transaction = txPaying({{0, text}, {1000, p2wpkh(1)}});
    bundle.confirmations = -4; // a server's nonsense never reads as confirmed or negative
    const auto record =
        ElectrumTransactionInfo::fromElectrumBundle(bundle, WalletType::bitcoin, net, {addressOf(p2wpkh(1))});
    EXPECT_TRUE(record.outputAddresses()->contains(QStringLiteral("OP_RETURN:hello")));
    EXPECT_EQ(record.confirmations(), 0);
    EXPECT_TRUE(record.isPending());
    EXPECT_EQ(record.fee(), std::nullopt); // the spent transaction is unknown
    EXPECT_LE(std::abs(record.date().secsTo(QDateTime::currentDateTimeUtc())), 5);

    // Outputs whose values add up past 64 bits keep an exact sum.
    bundle.transaction = txPaying({{0xFFFFFFFFFFFFFFFFull, p2wpkh(9)}, {2, p2wpkh(9)}});
    bundle.inputTransactions = {txPaying({{5, p2wpkh(1)}}, {0}, 3)};
    const auto sent =
        ElectrumTransactionInfo::fromElectrumBundle(bundle, WalletType::bitcoin, net, {addressOf(p2wpkh(1))});
    EXPECT_EQ(sent.amount().amount(), BigInt("18446744073709551617"));
}

TEST(ElectrumTransactionInfoTest, StoredFormRoundTripsAndRejectsWrongKinds) {
    ElectrumTransactionInfo::Options o;
    o.height = 100;
    o.to = QStringLiteral("someone");
    o.isReplaced = true;
    o.inputAddresses = QStringList{"a"};
    o.outputAddresses = QStringList{"b", "OP_RETURN:x"};
    o.accountIndex = 2;
    o.isHogEx = true;
    o.additionalInfo = {{"isPegOut", true}};
    const auto btc = walletTypeToCryptoCurrency(WalletType::litecoin);
    const ElectrumTransactionInfo record(WalletType::litecoin, "ab", Money(12345, btc), Money(99, btc),
                                         TransactionDirection::outgoing, false,
                                         QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC), 7, o);
    const QJsonObject json = record.toJson();
    EXPECT_EQ(json.keys().size(), 16);
    EXPECT_FALSE(json.contains("isHogEx"));
    const auto back = ElectrumTransactionInfo::fromJson(json, WalletType::litecoin);
    EXPECT_EQ(back.toJson(), json);
    EXPECT_FALSE(back.isHogEx);
    EXPECT_EQ(back.date().toMSecsSinceEpoch(), 1700000000123);
    EXPECT_TRUE(back.toString().startsWith("ElectrumTransactionInfo(id: ab, height: 100, amount: "));

    const std::pair<const char*, QJsonValue> bad[] = {{"direction", 2},       {"id", QJsonValue::Null},
                                                      {"amount", "12"},       {"isPending", 1},
                                                      {"confirmations", 1.5}, {"inputAddresses", "a"}};
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key);
        QJsonObject broken = json;
        broken.insert(key, value);
        EXPECT_ANY_THROW(ElectrumTransactionInfo::fromJson(broken, WalletType::litecoin));
    }
    QJsonObject lightning = json;
    lightning.insert("additionalInfo", QJsonObject{{"isLightning", true}});
    EXPECT_EQ(ElectrumTransactionInfo::fromJson(lightning, WalletType::bitcoin).amount().currency()->title(),
              CryptoCurrency::deserialize(currency_raw::btcln)->title());
}

// ---- the history file ----

// Writes into memory after a delay, so that saves overlap.
class SlowFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        ++active;
        ++writes;
        maxActive = std::max(maxActive, active);
        QTimer timer;
        timer.start(20);
        co_await timer;
        --active;
        if (failing)
            throw FileSystemError(QStringLiteral("disk full"));
        files[path] = {password, text};
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        const auto it = files.find(path);
        if (it == files.end() || it->second.first != password)
            throw FileSystemError(QStringLiteral("cannot read"));
        co_return std::as_const(it->second.second); // a copy: the stored file stays
    }
    std::map<QString, std::pair<QString, QString>> files;
    int active = 0;
    int maxActive = 0;
    int writes = 0;
    bool failing = false;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        info->name = QStringLiteral("w");
        info->type = WalletType::bitcoin;
    }
    void TearDown() override { test::leaveAppDirectory(); }
    static std::shared_ptr<ElectrumTransactionInfo> record(const QString& id, qint64 dateMs = 1700000000000) {
        ElectrumTransactionInfo::Options o;
        o.height = 5;
        o.inputAddresses = QStringList{QStringLiteral("in")};
        o.outputAddresses = QStringList{QStringLiteral("out")};
        return std::make_shared<ElectrumTransactionInfo>(
            WalletType::bitcoin, id, Money(10, walletTypeToCryptoCurrency(WalletType::bitcoin)), std::nullopt,
            TransactionDirection::incoming, false, QDateTime::fromMSecsSinceEpoch(dateMs, Qt::UTC), 1, o);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<WalletInfo> info = std::make_shared<WalletInfo>();
};

TEST_F(HistoryTest, SaveAndLoadWithTheRealFileContainer) {
    auto files = std::make_shared<XChaCha20MigratingEncryptionFileUtils>(false);
    ElectrumTransactionHistory history(files, "pw", info);
    run(history.init()); // no file yet
    EXPECT_TRUE(history.transactions.empty());
    EXPECT_EQ(history.height(), 0);
    history.addOne(record("aa"));
    history.addMany({record("bb"), record("cc")});
    run(history.save());

    ElectrumTransactionHistory reopened(files, "pw", info);
    run(reopened.init());
    EXPECT_EQ(reopened.transactions.size(), 3u);
    const auto text = [](const QJsonObject& o) {
        return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(text(reopened.find("bb")->toJson()), text(record("bb")->toJson()));

    run(history.changePassword("new"));
    ElectrumTransactionHistory oldPassword(files, "pw", info);
    run(oldPassword.init());
    EXPECT_TRUE(oldPassword.transactions.empty());
    ElectrumTransactionHistory newPassword(files, "new", info);
    run(newPassword.init());
    EXPECT_EQ(newPassword.transactions.size(), 3u);
}

TEST_F(HistoryTest, LoadDropsPlaceholdersAndStopsAtABadRecord) {
    auto files = std::make_shared<SlowFiles>();
    ElectrumTransactionHistory history(files, "pw", info);
    QJsonObject bad = record("bad")->toJson();
    bad.insert("direction", 2);
    QJsonObject placeholder = record("old")->toJson();
    placeholder.insert("date", ElectrumTransactionHistory::placeholderDate);
    // Object members load in key order: "a1" before "bad" before "zz".
    const QJsonObject stored{
        {"a1", record("a1")->toJson()}, {"bad", bad}, {"old", placeholder}, {"zz", record("zz")->toJson()}};
    files->files[history.filePath()] = {
        "pw", QJsonDocument(QJsonObject{{"height", 42}, {"transactions", stored}}).toJson()};
    run(history.init());
    EXPECT_TRUE(history.transactions.contains("a1"));
    EXPECT_FALSE(history.transactions.contains("zz"));
    EXPECT_EQ(history.height(), 0); // the load ended before the height

    QJsonObject good = stored;
    good.remove("bad");
    files->files[history.filePath()] = {
        "pw", QJsonDocument(QJsonObject{{"height", 42}, {"transactions", good}}).toJson()};
    run(history.init());
    EXPECT_EQ(history.transactions.size(), 2u);
    EXPECT_FALSE(history.transactions.contains("old"));
    EXPECT_EQ(history.height(), 42);
    run(history.save());
    EXPECT_FALSE(files->files[history.filePath()].second.contains("\"old\""));
}

// A write with nothing to write ends at once; two ends can then come before a waiting caller runs.
// That caller goes on exactly once.
TEST(CoalescingWriterTest, WaitersGoOnOnceEvenWhenWritesEndTwiceBeforeTheyRun) {
    CoalescingWriter writer;
    QTimer gate;
    gate.setSingleShot(true);
    int written = 0;
    const CoalescingWriter::Content content = [] { return QByteArrayLiteral("x"); };
    const CoalescingWriter::Write slow = [&](QByteArray) -> QCoro::Task<void> {
        // Through a signal of ours: awaiting QTimer::timeout itself binds a reference to Qt's null
        // private-signal argument, which the undefined-behaviour checks stop at.
        OneShot opened;
        QObject::connect(&gate, &QTimer::timeout, &opened, &OneShot::fire);
        co_await opened.wait(std::chrono::milliseconds(-1));
        ++written;
    };
    const CoalescingWriter::Write instant = [&](QByteArray) -> QCoro::Task<void> {
        ++written;
        co_return;
    };
    QCoro::Task<void> first = writer.write(content, slow);
    int resumed = 0;
    auto waiter = [&]() -> QCoro::Task<void> {
        co_await writer.write(content, instant);
        ++resumed;
    };
    QCoro::Task<void> waiting = waiter();
    bool chainedDone = false;
    auto chain = [&]() -> QCoro::Task<void> {
        co_await std::move(first);
        co_await writer.write(content, instant); // starts and ends at once: the second end
        chainedDone = true;
    };
    QCoro::Task<void> chained = chain();
    gate.start(0);
    ASSERT_TRUE(test::waitUntil([&] { return chainedDone && resumed == 1 && !writer.isWriting(); }));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(written, 2); // the waiting callers were covered by the write that began after them
    EXPECT_EQ(writer.writesStarted(), 2);
}

TEST_F(HistoryTest, OverlappingSavesAreSerialisedAndMerged) {
    auto files = std::make_shared<SlowFiles>();
    ElectrumTransactionHistory history(files, "pw", info);
    std::vector<QCoro::Task<void>> saves;
    for (int i = 0; i < 20; ++i) {
        history.addOne(record(QStringLiteral("t%1").arg(i)));
        saves.push_back(history.save());
    }
    for (auto& save : saves)
        run(std::move(save));
    EXPECT_EQ(files->maxActive, 1);
    EXPECT_EQ(history.writesStarted(), 2); // the first, then one for all that came meanwhile
    const auto doc = QJsonDocument::fromJson(files->files[history.filePath()].second.toUtf8());
    EXPECT_EQ(doc.object().value("transactions").toObject().size(), 20);
}

TEST_F(HistoryTest, OnlyASaveThatChangesTheFileWritesIt) {
    auto files = std::make_shared<SlowFiles>();
    ElectrumTransactionHistory history(files, "pw", info);
    history.addOne(record("aa"));
    run(history.save());
    run(history.save());
    EXPECT_EQ(files->writes, 1);
    history.addOne(record("bb"));
    run(history.save());
    EXPECT_EQ(files->writes, 2);
    run(history.changePassword("new"));
    EXPECT_EQ(files->writes, 3);
    EXPECT_EQ(files->files[history.filePath()].first, "new");
    // A write that failed is made again by the next save, though nothing changed since.
    history.addOne(record("cc"));
    files->failing = true;
    run(history.save());
    files->failing = false;
    run(history.save());
    EXPECT_EQ(files->writes, 5);
    const auto doc = QJsonDocument::fromJson(files->files[history.filePath()].second.toUtf8());
    EXPECT_EQ(doc.object().value("transactions").toObject().size(), 3);
}

// A save of what the file already holds does not even make the text again (a long history costs its
// whole encoding), while every change of the map is written: a replaced, a removed and an added record.
TEST_F(HistoryTest, ASaveOfAnUnchangedHistoryStartsNoWriteAndEachChangeIsWritten) {
    auto files = std::make_shared<SlowFiles>();
    ElectrumTransactionHistory history(files, "pw", info);
    history.addOne(record("aa"));
    history.addOne(record("bb"));
    run(history.save());
    run(history.save());
    EXPECT_EQ(history.writesStarted(), 1);
    EXPECT_EQ(files->writes, 1);
    const auto stored = [&] {
        return QJsonDocument::fromJson(files->files[history.filePath()].second.toUtf8())
            .object()
            .value("transactions")
            .toObject();
    };
    auto changed = ElectrumTransactionHistory::copyOf(*history.find("aa"));
    changed->setConfirmations(7);
    history.addOne(changed);
    run(history.save());
    EXPECT_EQ(stored().value("aa").toObject().value("confirmations").toInt(), 7);
    history.transactions.remove("bb");
    run(history.save());
    EXPECT_FALSE(stored().contains("bb"));
    history.addOne(record("cc"));
    run(history.save());
    EXPECT_TRUE(stored().contains("cc"));
    EXPECT_EQ(files->writes, 4);
    // Put back as it was: the text is the same, so the file is not written, nor made again after.
    history.transactions.remove("cc");
    history.addOne(record("cc"));
    run(history.save());
    run(history.save());
    EXPECT_EQ(files->writes, 4);
    EXPECT_EQ(history.writesStarted(), 5);
}

TEST_F(HistoryTest, APasswordChangeDuringAWriteStillRewritesTheFileUnderTheNewPassword) {
    auto files = std::make_shared<SlowFiles>();
    ElectrumTransactionHistory history(files, "pw", info);
    history.addOne(record("aa"));
    auto first = history.save(); // still writing under "pw" when the password changes
    run(history.changePassword("new"));
    run(std::move(first));
    EXPECT_EQ(files->writes, 2);
    EXPECT_EQ(files->files[history.filePath()].first, "new");
}

TEST_F(HistoryTest, SavesInFlightWhenTheHistoryIsReleasedStillEndWhole) {
    auto files = std::make_shared<SlowFiles>();
    auto history = std::make_shared<ElectrumTransactionHistory>(files, "pw", info);
    const QString path = history->filePath();
    history->addOne(record("aa"));
    int done = 0;
    const auto count = [](QCoro::Task<void> save, int& done) -> QCoro::Task<void> {
        co_await save;
        ++done;
    };
    count(history->save(), done);
    history->addOne(record("bb"));
    count(history->save(), done); // merged into a second write after the first
    history.reset();              // the engine closed while the first write was running
    ASSERT_TRUE(test::waitUntil([&] { return done == 2; })) << done << " of 2 saves ended";
    const auto doc = QJsonDocument::fromJson(files->files[path].second.toUtf8());
    EXPECT_EQ(doc.object().value("transactions").toObject().size(), 2);
}

// The file's text is written without building a JSON document; it must be the document's text byte
// for byte, for every kind of value a record holds.
TEST_F(HistoryTest, TheFileTextIsTheDocumentText) {
    auto files = std::make_shared<SlowFiles>();
    ElectrumTransactionHistory history(files, "pw", info);
    files->files[history.filePath()] = {QStringLiteral("pw"),
                                        QStringLiteral(R"({"height":7,"transactions":{}})")};
    run(history.init());
    ASSERT_EQ(history.height(), 7);

    const auto btc = walletTypeToCryptoCurrency(WalletType::bitcoin);
    std::vector<std::shared_ptr<ElectrumTransactionInfo>> records{record("b0"), record("a1", -5)};
    ElectrumTransactionInfo::Options full;
    full.accountIndex = 2;
    full.to = QStringLiteral("caf\u00e9 \"q\"\n\t\\");
    full.inputAddresses = QStringList{};
    full.outputAddresses = QStringList{QStringLiteral("OP_RETURN:\x01\x1f"),
                                       QString::fromUtf8("\xf0\x9f\x98\x80"), QStringLiteral("OP_RETURN:")};
    full.isReplaced = true;
    full.isReceivedSilentPayment = true;
    full.unspents = QJsonArray{
        QJsonObject{{"tx_hash", "ab"}, {"value", 5}, {"tx_pos", 0}, {"silent_payment_tweak", QJsonValue()}}};
    full.additionalInfo = {{"isPegOut", false}, {"hasMissingInputTx", true}, {"Zeta", true}};
    records.push_back(std::make_shared<ElectrumTransactionInfo>(
        WalletType::bitcoin, "c2", Money((BigInt(1) << 53) + 1, btc), Money(-3, btc),
        TransactionDirection::outgoing, true, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), 0, full));
    ElectrumTransactionInfo::Options other;
    other.additionalInfo = {{"note", "x"}, {"count", 3}, {"flag", true}, {"caf\u00e9", false}};
    records.push_back(std::make_shared<ElectrumTransactionInfo>(
        WalletType::bitcoin, "d3", Money(0, btc), std::nullopt, TransactionDirection::incoming, false,
        QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC), 1 << 30, other));

    const auto documentText = [&] {
        QJsonObject stored;
        history.transactions.forEach([&](const QString& id, const std::shared_ptr<TransactionInfo>& r) {
            stored.insert(id, std::dynamic_pointer_cast<ElectrumTransactionInfo>(r)->toJson());
        });
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"height", 7}, {"transactions", stored}})
                                     .toJson(QJsonDocument::Compact));
    };
    for (const auto& r : records)
        history.addOne(r);
    run(history.save());
    EXPECT_EQ(files->files[history.filePath()].second, documentText());

    // Ids of other characters, whose order the document decides.
    history.addOne(record(QString::fromUtf8("\xc3\xa9t\xf0\x9f\x98\x80")));
    history.addOne(record(QStringLiteral("Z")));
    run(history.save());
    EXPECT_EQ(files->files[history.filePath()].second, documentText());

    // Ids in their usual form alone, added in an order of their own.
    history.transactions.clear();
    for (unsigned i = 0; i < 300; ++i) {
        const unsigned scrambled = (i * 2654435761u) % 1000003u;
        history.addOne(record(QStringLiteral("%1").arg(scrambled, 8, 16, QLatin1Char('0')) +
                              QStringLiteral("0123456789abcdef").repeated(3) +
                              QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0'))));
    }
    run(history.save());
    EXPECT_EQ(files->files[history.filePath()].second, documentText());
}

// ---- fees ----

TEST(FeeRatesTest, MempoolAnswersAndServerEstimates) {
    const std::pair<const char*, std::optional<QList<int>>> cases[] = {
        {R"({"economyFee":5,"hourFee":5,"fastestFee":5})", QList<int>{5, 6, 7}},
        {R"({"economyFee":3,"hourFee":8,"fastestFee":20})", QList<int>{3, 8, 20}},
        {R"({"economyFee":0,"fastestFee":0})", QList<int>{0, 1, 2}},
        {R"({"economyFee":4.9,"hourFee":9.2,"fastestFee":30})", QList<int>{4, 9, 30}},
        {R"({"economyFee":"5","hourFee":8,"fastestFee":20})", std::nullopt},
        {R"([1,2,3])", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(feeRatesFromMempoolAnswer(body), expected);
    }
    EXPECT_FALSE(isValidFeeRates({0, 2, 5}));
    EXPECT_FALSE(isValidFeeRates({2, 5}));
    EXPECT_TRUE(isValidFeeRates({1, 2, 5}));

    // Without a server, a failed mempool answer keeps the rates; test networks fall back to 1, 1, 1.
    FeeRateSource::Inputs inputs;
    inputs.mempoolAllowed = true;
    inputs.mempool = []() -> QCoro::Task<QByteArray> { co_return QByteArray("{\"economyFee\":\"x\"}"); };
    EXPECT_EQ(run(FeeRateSource::refresh(inputs, {3, 4, 5})), (QList<int>{3, 4, 5}));
    inputs.isTestnet = true;
    EXPECT_EQ(run(FeeRateSource::refresh(inputs, {3, 4, 5})), (QList<int>{1, 1, 1}));
    inputs.mempool = []() -> QCoro::Task<QByteArray> { co_return QByteArray("{\"economyFee\":2}"); };
    EXPECT_EQ(run(FeeRateSource::refresh(inputs, {})), (QList<int>{2, 0, 1})); // no hourFee: medium 0
    inputs.mempoolAllowed = false; // the user said no: the service is never asked
    EXPECT_EQ(run(FeeRateSource::refresh(inputs, {})), (QList<int>{1, 1, 1}));
}

TEST(FeeRatesTest, PrioritiesRatesAndRoughFees) {
    const QList<int> rates{3, 8, 20};
    EXPECT_EQ(feeRateFor(rates, BitcoinTransactionPriority::fast()), 20);
    EXPECT_EQ(feeRateFor(rates, BitcoinTransactionPriority::custom()), 0);
    EXPECT_EQ(feeRateFor(rates, LitecoinTransactionPriority::medium()), 8); // a Bitcoin-family priority
    EXPECT_EQ(feeRateFor(rates, MoneroTransactionPriority::fast()), 0);
    EXPECT_EQ(feeRateFor({}, BitcoinTransactionPriority::slow()), 0);

    EXPECT_EQ(BitcoinTransactionPriority::medium().labelWithRate(12), "Medium (12 sat/byte)");
    EXPECT_EQ(BitcoinTransactionPriority::slow().labelWithRate(2), "Slow ~24hrs+ (2 sat/byte)");
    EXPECT_EQ(BitcoinTransactionPriority::custom().labelWithRate(12, 33), "Custom (33 sat/byte)");
    EXPECT_EQ(BitcoinTransactionPriority::custom().labelWithRate(12), "Custom (0 sat/byte)");
    EXPECT_EQ(LitecoinTransactionPriority::fast().labelWithRate(3), "Fast (3 Litoshi/byte)");
    EXPECT_EQ(DogecoinTransactionPriority::slow().labelWithRate(1), "Slow (1 koinu/byte)");
    EXPECT_EQ(BitcoinCashTransactionPriority::medium().labelWithRate(5), "Medium (5 Satoshi/byte)");
    EXPECT_EQ(BitcoinTransactionPriority::fast().timeEstimate(), "~ 30 min");
    EXPECT_EQ(LitecoinTransactionPriority::fast().serialize(), 2);

    EXPECT_EQ(feeAmountWithFeeRate(10, 1, 2), 10 * (68 + 68 + 10));
    EXPECT_EQ(feeAmountWithFeeRate(10, 1, 2, std::nullopt, roughDogecoinInputSize), 2580);
    EXPECT_EQ(feeAmountWithFeeRate(10, 1, 2, 141), 1410);
    const QList<RoughCoin> coins{{3000, true}, {2000, false}, {4000, true}};
    EXPECT_EQ(calculateEstimatedFeeWithFeeRate(5, 5000, coins), 5 * (2 * 68 + 78));
    EXPECT_EQ(calculateEstimatedFeeWithFeeRate(5, 7001, coins), 0);
    EXPECT_EQ(estimatedInputSize(BitcoinAddressType::p2pkh), 148);
    EXPECT_EQ(estimatedOutputSize(BitcoinAddressType::p2shP2wpkh), 32);
    EXPECT_EQ(estimatedInputSize(BitcoinAddressType::mweb), 68);

    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(bitcoinAmountToString(100000000), "1.0");
    EXPECT_EQ(bitcoinAmountToString(12345), "0.00012345");
    EXPECT_EQ(stringDoubleToBitcoinAmount("0.00012"), 12000);
    EXPECT_EQ(stringDoubleToBitcoinAmount("abc"), 0);
    EXPECT_EQ(stringDoubleToBitcoinAmount("-1.5"), -150000000);
    EXPECT_EQ(stringDoubleToBitcoinAmount("1e300"), 0);
}

} // namespace
} // namespace qv
