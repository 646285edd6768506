#include "exchange/trade_legacy.h"

#include "core/app_database.h"
#include "exchange/trade_password.h"
#include "run_task.h"

#include <boxstore/errors.h>
#include <qvcommon/random.h>
#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace qv {
namespace {

qvbox::Bytes body(const TradeLegacy& record) {
    qvbox::BinaryWriter writer;
    TradeLegacyAdapter().write(writer, record);
    return writer.take();
}
TradeLegacy readBody(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(qvcommon::ByteView(bytes.data(), bytes.size()));
    return TradeLegacyAdapter().read(reader);
}

TradeLegacy record(const QString& id, int providerRaw = 1) {
    TradeLegacy r;
    r.id = id;
    r.providerRaw = providerRaw;
    r.fromRaw = currency_raw::btc;
    r.toRaw = currency_raw::xmr;
    r.stateRaw = QStringLiteral("complete");
    r.createdAt = QDateTime::fromMSecsSinceEpoch(1600000000000);
    r.amount = QStringLiteral("0.5");
    r.inputAddress = QStringLiteral("bc1qdeposit");
    r.password = QStringLiteral("legacy-pass");
    r.isRefund = true;
    r.fee = 0.25;
    r.chainId = 1;
    return r;
}

TEST(TradeLegacyAdapter, WritesAll36FieldsAndReadsWithDefaults) {
    const TradeLegacy original = record(QStringLiteral("t1"));
    const qvbox::Bytes bytes = body(original);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 36);
    const TradeLegacy back = readBody(bytes);
    EXPECT_EQ(back.id, original.id);
    EXPECT_EQ(back.fromRaw, currency_raw::btc);
    EXPECT_EQ(back.createdAt, original.createdAt);
    EXPECT_EQ(back.password, original.password);
    EXPECT_EQ(back.isRefund, true);
    EXPECT_EQ(back.isSendAll, std::nullopt);
    EXPECT_EQ(back.fee, 0.25);
    EXPECT_EQ(back.chainId, 1);

    // Only index 0 and index 4 twice: the later one wins, the rest take their defaults.
    qvbox::BinaryWriter writer;
    qvbox::writeFields(writer, {{0, qvbox::Value("x")}, {4, qvbox::Value("old")}, {4, qvbox::Value("new")}});
    const TradeLegacy sparse = readBody(writer.take());
    EXPECT_EQ(sparse.stateRaw, QStringLiteral("new"));
    EXPECT_EQ(sparse.amount, QString());
    EXPECT_EQ(sparse.providerRaw, 0);
    EXPECT_EQ(sparse.fromRaw, -1);
    EXPECT_EQ(sparse.toRaw, -1);
    EXPECT_EQ(sparse.createdAt, std::nullopt);

    // A record that announces more fields than it holds.
    qvbox::Bytes cut = bytes;
    cut.resize(cut.size() / 2);
    EXPECT_THROW(readBody(cut), qvbox::RangeError);
}

TEST(TradeCurrencySnapshot, LegacyCurrencies) {
    const auto tronUsdt = TradeCurrencySnapshot::fromLegacyBox(QStringLiteral("USDT_TRX"), -1);
    ASSERT_TRUE(tronUsdt);
    EXPECT_EQ(tronUsdt->title(), QStringLiteral("USDT"));
    EXPECT_EQ(tronUsdt->tag(), QStringLiteral("TRX"));
    EXPECT_EQ(tronUsdt->raw(), -1);
    EXPECT_EQ(tronUsdt->decimals(), 1);

    EXPECT_EQ(TradeCurrencySnapshot::fromLegacyBox(QStringLiteral("USDT_TRX"), currency_raw::btc),
              CryptoCurrency::deserialize(currency_raw::btc));
    EXPECT_EQ(TradeCurrencySnapshot::fromLegacyBox(QStringLiteral("USDC_ARBITRUM"), -1)->tag(),
              QStringLiteral("ARB"));
    EXPECT_EQ(TradeCurrencySnapshot::fromLegacyBox(QStringLiteral("USDC_ARB"), -1)->tag(),
              QStringLiteral("ARB"));
    const auto trailing = TradeCurrencySnapshot::fromLegacyBox(QStringLiteral("ZZZ_"), -1);
    EXPECT_EQ(trailing->title(), QStringLiteral("ZZZ"));
    EXPECT_EQ(trailing->tag(), std::nullopt);
    EXPECT_EQ(TradeCurrencySnapshot::fromLegacyBox(QStringLiteral("PLAIN"), -1)->tag(), std::nullopt);
    EXPECT_EQ(TradeCurrencySnapshot::fromLegacyBox(std::nullopt, -1), nullptr);
    EXPECT_EQ(TradeCurrencySnapshot::fromLegacyBox(QString(), 9999), nullptr);
}

class TradeBoxMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        // The real entry of the boxes' key, as numbers.
        QStringList numbers;
        for (int i = 0; i < 32; ++i) {
            key.push_back(std::uint8_t(i * 7 + 3));
            numbers << QString::number(i * 7 + 3);
        }
        test::runTask(
            secure.write(QStringLiteral("transactionDescriptionsBoxKey"), numbers.join(QLatin1Char(','))));
        setTradePasswordKey(key);
        store = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("boxes")).toStdString());
        store->registerAdapter(std::make_shared<const TradeLegacyAdapter>());
    }
    void TearDown() override {
        store.reset();
        closeAppDatabase();
        setTradePasswordKey(std::nullopt);
    }
    void startAgain() {
        store.reset();
        store = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("boxes")).toStdString());
        test::runTask(performTradeBoxMigration(*store, secure));
    }

    QTemporaryDir dir;
    qvsecure::MemorySecureStore secure;
    qvcommon::SecureBytes key;
    std::unique_ptr<qvbox::BoxStore> store;
};

TEST_F(TradeBoxMigrationTest, MovesEveryRecordAndKeepsTheOnesThatFail) {
    {
        const auto box = store->openBox("Trades", key);
        TradeLegacy noAmount = record(QStringLiteral("a-no-amount"));
        noAmount.amount.clear();
        TradeLegacy tron = record(QStringLiteral("b-tron"));
        tron.fromRaw = -1;
        tron.fromCurrencyTitleTag = QStringLiteral("USDT_TRX");
        TradeLegacy twiceFirst = record(QStringLiteral("twice"));
        twiceFirst.stateRaw = QStringLiteral("waiting");
        TradeLegacy twiceLast = record(QStringLiteral("twice"));
        twiceLast.stateRaw = QStringLiteral("finished");
        // Another service already holds this id in the table: the record cannot move yet.
        TradeLegacy clashing = record(QStringLiteral("clash"), 6);
        box->put(qvbox::Key(std::int64_t(1)), qvbox::Value::object(noAmount));
        box->put(qvbox::Key(std::int64_t(2)), qvbox::Value::object(tron));
        box->put(qvbox::Key(std::int64_t(3)), qvbox::Value::object(twiceFirst));
        box->put(qvbox::Key(std::int64_t(4)), qvbox::Value::object(twiceLast));
        box->put(qvbox::Key(std::int64_t(5)), qvbox::Value::object(clashing));
        box->put(qvbox::Key(std::int64_t(6)), qvbox::Value("damaged: not a trade"));
    }
    Trade holder = record(QStringLiteral("clash"), 1).toTrade();
    holder.save();

    startAgain();
    const auto stored = [](const QString& id) { return Trade::findById(id); };
    ASSERT_TRUE(stored(QStringLiteral("a-no-amount")));
    EXPECT_EQ(stored(QStringLiteral("a-no-amount"))->amount, QString());
    const std::optional<Trade> tron = stored(QStringLiteral("b-tron"));
    ASSERT_TRUE(tron && tron->from);
    // Read back through the table, the legacy text names the system's Tron USDT.
    EXPECT_EQ(tron->from, CryptoCurrency::deserialize(currency_raw::usdttrc20));
    EXPECT_EQ(tron->to, CryptoCurrency::deserialize(currency_raw::xmr));
    EXPECT_EQ(tron->password, QStringLiteral("legacy-pass"));
    EXPECT_EQ(tron->fee, 0.25);
    EXPECT_EQ(stored(QStringLiteral("twice"))->stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(Trade::getAll().size(), 4);
    EXPECT_EQ(stored(QStringLiteral("clash"))->providerRaw, 1);

    const auto box = store->openBox("Trades", key);
    std::vector<qvbox::Key> left = box->keys();
    EXPECT_EQ(left, (std::vector<qvbox::Key>{qvbox::Key(std::int64_t(5)), qvbox::Key(std::int64_t(6))}));

    // Once the table no longer holds the other service's trade, the record moves at the next start.
    appDatabase().execute(QStringLiteral("DELETE FROM Trade WHERE id = ?"), {QStringLiteral("clash")});
    startAgain();
    EXPECT_EQ(Trade::findById(QStringLiteral("clash"))->providerRaw, 6);
    EXPECT_EQ(store->openBox("Trades", key)->keys(), (std::vector<qvbox::Key>{qvbox::Key(std::int64_t(6))}));
}

TEST_F(TradeBoxMigrationTest, AWrongKeyOrNoBoxEndsQuietly) {
    startAgain(); // no box: nothing happens and none is made
    EXPECT_FALSE(store->boxExists("Trades"));
    {
        store->openBox("Trades", qvcommon::secureRandom(32))
            ->put(qvbox::Key(std::int64_t(1)), qvbox::Value::object(record(QStringLiteral("x"))));
    }
    startAgain();
    EXPECT_TRUE(Trade::getAll().isEmpty());
}

} // namespace
} // namespace qv
