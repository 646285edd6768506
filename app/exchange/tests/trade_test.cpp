#include "core/app_database.h"
#include "core/qova_exception.h"
#include "exchange/exchange_provider_description.h"
#include "exchange/trade.h"
#include "exchange/trade_password.h"

#include <qvcommon/random.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace qv {
namespace {

TEST(TradeStateTest, KnownStatesAliasesAndEverythingElse) {
    struct Case {
        const char* text;
        const char* raw;
        const char* title;
    };
    for (const Case& c : std::initializer_list<Case>{{"pending", "pending", "Pending"},
                                                     {"inProgress", "processing", "Processing"},
                                                     {"error", "failed", "Failed"},
                                                     {"verifying", "confirmation", "Confirmation"},
                                                     {"sending_confirmation", "sending", "Sending"},
                                                     {"done", "success", "Success"},
                                                     {"TIMED_OUT", "TIMED_OUT", "Timeout"},
                                                     {"wait", "wait", "Waiting"},
                                                     {"waiting", "waiting", "Waiting"},
                                                     // Letter case counts; "settled" is no stored state.
                                                     {"PENDING", "PENDING", "PENDING"},
                                                     {"settled", "settled", "settled"},
                                                     {"", "", ""}}) {
        const TradeState state = TradeState::deserialize(QString::fromLatin1(c.text));
        EXPECT_EQ(state.raw(), QLatin1String(c.raw)) << c.text;
        EXPECT_EQ(state.title(), QLatin1String(c.title)) << c.text;
    }
    EXPECT_FALSE(TradeState::deserialize(QStringLiteral("wait")) == TradeState::waiting());
    EXPECT_TRUE(TradeState(QStringLiteral("pending"), QStringLiteral("other")) == TradeState::pending());
    EXPECT_EQ(TradeState::settled().title(), QStringLiteral("Settlement completed"));
}

TEST(ExchangeProviderDescriptionTest, NumbersZeroToSixteenAndNothingElse) {
    EXPECT_EQ(&ExchangeProviderDescription::deserialize(7), &ExchangeProviderDescription::all());
    EXPECT_EQ(ExchangeProviderDescription::deserialize(16).title(), QStringLiteral("Jupiter"));
    EXPECT_EQ(ExchangeProviderDescription::deserialize(15).image(),
              QStringLiteral("assets/new-ui/trade_providers/near-intents.svg"));
    EXPECT_TRUE(ExchangeProviderDescription::all().image().isEmpty());
    for (int raw = 0; raw <= 16; ++raw)
        EXPECT_EQ(ExchangeProviderDescription::deserialize(raw).raw(), raw);
    EXPECT_TRUE(ExchangeProviderDescription::thorChain().isCentralized());
    EXPECT_FALSE(ExchangeProviderDescription::chainflip().isCentralized());
    for (int raw : {17, -1}) {
        try {
            (void)ExchangeProviderDescription::deserialize(raw);
            ADD_FAILURE() << raw;
        } catch (const DeserializeException& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("Unexpected token: %1 for ExchangeProviderDescription deserialize").arg(raw));
        }
    }
}

class TradeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        setTradePasswordKey(qvcommon::secureRandom(32));
    }
    void TearDown() override {
        closeAppDatabase();
        setTradePasswordKey(std::nullopt);
    }

    static Trade trade(const QString& id, qint64 createdMs) {
        Trade t;
        t.id = id;
        t.setProvider(ExchangeProviderDescription::changeNow());
        t.from = CryptoCurrency::deserialize(currency_raw::btc);
        t.to = CryptoCurrency::deserialize(currency_raw::xmr);
        t.amount = QStringLiteral("0.1");
        t.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs);
        t.setState(TradeState::created());
        t.walletId = QStringLiteral("bitcoin_main");
        return t;
    }

    QTemporaryDir dir;
};

TEST_F(TradeTableTest, SavesInsertThenUpdateAndAnnounceEachWrite) {
    int heard = 0;
    const reactive::Disposer listening = Trade::onChanged([&heard] { ++heard; });
    Trade first = trade(QStringLiteral("a"), 1000);
    const qint64 rowId = first.save();
    EXPECT_GT(rowId, 0);
    EXPECT_EQ(first.tradeId, rowId);
    first.setState(TradeState::finished());
    EXPECT_EQ(first.save(), rowId);
    EXPECT_EQ(heard, 2);

    // Another object with the same provider id takes the stored row's place under a new row id.
    Trade again = trade(QStringLiteral("a"), 2000);
    const qint64 replaced = again.save();
    EXPECT_NE(replaced, rowId);
    const QList<Trade> all = Trade::getAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].tradeId, replaced);
    EXPECT_EQ(all[0].stateRaw, QStringLiteral("created"));
}

TEST_F(TradeTableTest, ReadsNewestFirstWithTimelessTradesLast) {
    Trade old = trade(QStringLiteral("old"), 1000);
    Trade timeless = trade(QStringLiteral("none"), 0);
    timeless.createdAt.reset();
    Trade recent = trade(QStringLiteral("new"), 5000);
    // Before 1970: rounded down to the whole millisecond, and still ordered.
    Trade ancient = trade(QStringLiteral("ancient"), -1500);
    for (Trade* t : {&old, &timeless, &recent, &ancient})
        t->save();
    QStringList ids;
    for (const Trade& t : Trade::getAll())
        ids.append(t.id);
    EXPECT_EQ(ids, (QStringList{"new", "old", "ancient", "none"}));
    EXPECT_EQ(Trade::getAll()[2].createdAt->toMSecsSinceEpoch(), -1500);
}

TEST_F(TradeTableTest, RowsRoundTripWithSnapshotCurrencies) {
    Trade t = trade(QStringLiteral("snap"), 1234);
    CryptoCurrency::Fields token;
    token.title = QStringLiteral("ZZTOP");
    token.name = QStringLiteral("Zz Top Token");
    token.tag = QStringLiteral("ETH");
    token.decimals = 6;
    token.iconPath = QStringLiteral("assets/zz.svg");
    t.from = std::make_shared<const CryptoCurrency>(token);
    t.fee = 0.25;
    t.chainId = 1;
    t.isRefund.reset();
    t.receiveAmount = QStringLiteral("12");
    t.fromWalletAddress = QStringLiteral("bc1qsender");
    t.save();

    const Trade back = Trade::getAll().at(0);
    ASSERT_TRUE(back.from);
    EXPECT_EQ(back.from->title(), QStringLiteral("ZZTOP"));
    EXPECT_EQ(back.from->name(), QStringLiteral("Zz Top Token"));
    EXPECT_EQ(back.from->tag(), std::optional<QString>(QStringLiteral("ETH")));
    EXPECT_EQ(back.from->decimals(), 6);
    EXPECT_EQ(back.from->raw(), -1);
    EXPECT_EQ(back.from->iconPath(), std::optional<QString>(QStringLiteral("assets/zz.svg")));
    EXPECT_EQ(back.to, CryptoCurrency::deserialize(currency_raw::xmr)); // a table currency is itself
    EXPECT_EQ(back.fee, std::optional<double>(0.25));
    EXPECT_EQ(back.chainId, std::optional<int>(1));
    EXPECT_EQ(back.isRefund, std::optional<bool>(false));
    EXPECT_EQ(back.fromWalletAddress, t.fromWalletAddress);
    EXPECT_EQ(back.receiveAmountFormatted(), QStringLiteral("12.00"));
    EXPECT_EQ(&back.provider(), &ExchangeProviderDescription::changeNow());

    // A row cut down by hand: no title means no currency, no decimals means one.
    QVariantMap row = t.toSqliteMap();
    row.insert(QStringLiteral("fromTitle"), QString());
    row.insert(QStringLiteral("toTitle"), QStringLiteral("QQQ"));
    row.insert(QStringLiteral("toDecimals"), QVariant());
    row.insert(QStringLiteral("toRaw"), QVariant());
    const Trade cut = Trade::fromSqliteRow(row);
    EXPECT_FALSE(cut.from);
    ASSERT_TRUE(cut.to);
    EXPECT_EQ(cut.to->decimals(), 1);
    EXPECT_EQ(cut.to->raw(), -1);
}

TEST_F(TradeTableTest, AnIdStoredForAnotherProviderIsNeverOverwritten) {
    Trade mine = trade(QStringLiteral("same"), 1000);
    mine.inputAddress = QStringLiteral("deposit-of-changenow");
    const qint64 rowId = mine.save();
    int heard = 0;
    const reactive::Disposer listening = Trade::onChanged([&heard] { ++heard; });

    // Another service's trade with the same id text, as a new row and as an update of the stored row.
    Trade theirs = trade(QStringLiteral("same"), 2000);
    theirs.setProvider(ExchangeProviderDescription::exolix());
    theirs.inputAddress = QStringLiteral("deposit-of-exolix");
    EXPECT_THROW(theirs.save(), TradeIdClashException);
    EXPECT_EQ(theirs.tradeId, 0);
    Trade moved = mine;
    moved.setProvider(ExchangeProviderDescription::exolix());
    EXPECT_THROW(moved.save(), TradeIdClashException);

    const QList<Trade> all = Trade::getAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].tradeId, rowId);
    EXPECT_EQ(&all[0].provider(), &ExchangeProviderDescription::changeNow());
    EXPECT_EQ(all[0].inputAddress, mine.inputAddress);
    EXPECT_EQ(heard, 0);
}

TEST_F(TradeTableTest, PasswordsAreSealedAtRestAndOlderClearOnesAreSealedAtTheirNextSave) {
    const QString secret = QStringLiteral("trade-secret-4711");
    Trade t = trade(QStringLiteral("pw"), 1000);
    t.password = secret;
    t.save();
    // An earlier version's row, written in the clear.
    Trade older = trade(QStringLiteral("older"), 500);
    older.save();
    appDatabase().execute(QStringLiteral("UPDATE Trade SET password = ? WHERE id = ?"),
                          {QStringLiteral("older-secret-0815"), older.id});

    const auto storedColumn = [](const QString& id) {
        return appDatabase()
            .rawQuery(QStringLiteral("SELECT password FROM Trade WHERE id = ?"), {id})
            .at(0)
            .value(QStringLiteral("password"))
            .toString();
    };
    EXPECT_TRUE(isSealedTradePassword(storedColumn(t.id)));
    EXPECT_FALSE(storedColumn(t.id).contains(secret));
    EXPECT_EQ(Trade::findById(t.id)->password, secret);

    std::optional<Trade> old = Trade::findById(older.id);
    EXPECT_EQ(old->password, QStringLiteral("older-secret-0815"));
    old->save();
    EXPECT_TRUE(isSealedTradePassword(storedColumn(older.id)));
    EXPECT_EQ(Trade::findById(older.id)->password, QStringLiteral("older-secret-0815"));

    closeAppDatabase();
    QFile file(dir.filePath(QStringLiteral("qova.db")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(secret.toUtf8()));
    EXPECT_FALSE(bytes.contains("older-secret-0815"));
    openAppDatabase(dir.filePath(QStringLiteral("qova.db")));

    // Another installation's key opens nothing; without a key nothing is written at all.
    setTradePasswordKey(qvcommon::secureRandom(32));
    EXPECT_EQ(Trade::findById(t.id)->password, std::nullopt);
    setTradePasswordKey(std::nullopt);
    Trade unsealed = trade(QStringLiteral("nokey"), 1);
    unsealed.password = secret;
    EXPECT_THROW(unsealed.save(), QovaException);
    EXPECT_FALSE(Trade::findById(unsealed.id));
}

TEST(TradeMergeTest, KeepsTheShownAddressesWhenAnAnswerNamesOthers) {
    Trade stored;
    stored.id = QStringLiteral("x");
    stored.inputAddress = QStringLiteral("shown-deposit");
    stored.extraId = QStringLiteral("shown-memo");
    stored.payoutAddress = QStringLiteral("shown-payout");
    stored.refundAddress = QStringLiteral("refund");
    stored.stateRaw = QStringLiteral("created");
    Trade fresh;
    fresh.inputAddress = QStringLiteral("moved-deposit");
    fresh.extraId = QStringLiteral("moved-memo");
    fresh.payoutAddress = QStringLiteral("moved-payout");
    fresh.refundAddress = QStringLiteral("new-refund");
    fresh.stateRaw = QStringLiteral("exchanging");
    fresh.receiveAmount = QStringLiteral("3");
    fresh.outputTransaction = QStringLiteral("tx");
    fresh.expiredAt = QDateTime::fromMSecsSinceEpoch(7);
    stored.mergeFindTradeByIdResult(fresh);
    EXPECT_EQ(stored.inputAddress, QStringLiteral("shown-deposit"));
    EXPECT_EQ(stored.extraId, QStringLiteral("shown-memo"));
    EXPECT_EQ(stored.payoutAddress, QStringLiteral("shown-payout"));
    // Everything else merges as before.
    EXPECT_EQ(stored.refundAddress, QStringLiteral("new-refund"));
    EXPECT_EQ(stored.stateRaw, QStringLiteral("exchanging"));
    EXPECT_EQ(stored.receiveAmount, QStringLiteral("3"));
    EXPECT_EQ(stored.outputTransaction, QStringLiteral("tx"));
    EXPECT_EQ(stored.expiredAt, fresh.expiredAt);

    // Nothing or an empty text stored: the answer's value is taken.
    Trade bare;
    bare.extraId = QString();
    bare.mergeFindTradeByIdResult(fresh);
    EXPECT_EQ(bare.inputAddress, QStringLiteral("moved-deposit"));
    EXPECT_EQ(bare.extraId, QStringLiteral("moved-memo"));
    EXPECT_EQ(bare.payoutAddress, QStringLiteral("moved-payout"));
}

TEST(TradeMergeTest, TakesWhatTheFreshTradeCarries) {
    Trade stored;
    stored.id = QStringLiteral("x");
    stored.stateRaw = QStringLiteral("waiting");
    stored.receiveAmount = QStringLiteral("1.5");
    stored.amount = QStringLiteral("2");
    stored.walletId = QStringLiteral("w");
    Trade fresh;
    fresh.id = QStringLiteral("other");
    fresh.createdAt = QDateTime::fromMSecsSinceEpoch(99);
    fresh.outputTransaction = QString(); // an empty text is a value
    fresh.amount = QStringLiteral("999");
    stored.mergeFindTradeByIdResult(fresh);
    EXPECT_EQ(stored.stateRaw, QStringLiteral("waiting")); // empty fresh state keeps the stored one
    EXPECT_EQ(stored.receiveAmount, std::optional<QString>(QStringLiteral("1.5")));
    EXPECT_EQ(stored.createdAt, fresh.createdAt);
    EXPECT_EQ(stored.outputTransaction, std::optional<QString>(QString()));
    EXPECT_EQ(stored.amount, QStringLiteral("2"));
    EXPECT_EQ(stored.id, QStringLiteral("x"));

    Trade later;
    later.stateRaw = QStringLiteral("finished");
    later.createdAt = QDateTime::fromMSecsSinceEpoch(5);
    stored.mergeFindTradeByIdResult(later);
    EXPECT_EQ(stored.stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(stored.createdAt, fresh.createdAt); // only taken when none was stored
}

TEST(TradeAmountTest, FormatsLikeTheAmountFormatter) {
    Trade t;
    for (const auto& [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
             {"12", "12.00"}, {"12.", "12.00"}, {"12,5", "12,5"}, {"0.25", "0.25"}}) {
        t.amount = QString::fromLatin1(in);
        EXPECT_EQ(t.amountFormatted(), QLatin1String(out)) << in;
    }
    t.receiveAmount.reset();
    EXPECT_EQ(t.receiveAmountFormatted(), QStringLiteral(".00"));
}

} // namespace
} // namespace qv
