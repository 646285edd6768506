// The history file of a Solana wallet: what a record stores, what older or damaged files read back as, and
// the write queue.
#include "app_directory_scope.h"
#include "run_task.h"

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_transaction_history.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qv::test::runTask;

// Real files, whose writes take turns of the event loop; a write can be made to fail, and each write's start
// and end are noted.
class NotedFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        const int n = ++writes;
        log << QStringLiteral("start %1").arg(n);
        if (failNext) {
            failNext = false;
            log << QStringLiteral("failed %1").arg(n);
            throw QovaException(QStringLiteral("disk full"));
        }
        co_await real->write(path, password, text);
        log << QStringLiteral("end %1").arg(n);
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        auto text = co_await real->read(path, password);
        co_return text;
    }

    std::shared_ptr<EncryptionFileUtils> real = encryptionFileUtilsFor(false);
    bool failNext = false;
    int writes = 0;
    QStringList log;
};

CryptoCurrency::Ptr usdc() {
    return CryptoCurrency::deserialize(currency_raw::usdcsol);
}

class SolanaHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        QDir().mkpath(pathForWalletDir(info->name, info->type));
    }
    void TearDown() override { test::leaveAppDirectory(); }

    std::unique_ptr<SolanaTransactionHistory> history(const QString& password = QStringLiteral("pw")) {
        return std::make_unique<SolanaTransactionHistory>(info, password, files);
    }
    // The file's content as stored, before encryption.
    void writeFile(const QJsonObject& rows) {
        runTask(files->real->write(
            history()->filePath(), QStringLiteral("pw"),
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("transactions"), rows}}).toJson())));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<WalletInfo> info =
        WalletInfo::external(QStringLiteral("solana:w"), QStringLiteral("w"), WalletType::solana, false, 0,
                             QDateTime::currentDateTime(), QString(), QString(), false);
    std::shared_ptr<NotedFiles> files = std::make_shared<NotedFiles>();
};

TEST_F(SolanaHistoryTest, RecordsRoundTripWithMillisecondTimesAndTheirCurrency) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    auto h = history();
    h->addOne(std::make_shared<SolanaTransactionInfo>(
        QStringLiteral("sig1_outgoing"), Money::fromInt(2'500'000, usdc()), lamports(5000),
        TransactionDirection::outgoing, when, false, QStringLiteral("to1"), QStringLiteral("from1")));
    h->addOne(std::make_shared<SolanaTransactionInfo>(QStringLiteral("sig2"), lamports(1'000'000'001),
                                                      lamports(0), TransactionDirection::incoming, when,
                                                      true));
    ASSERT_TRUE(runTask(h->saveAndConfirm()));

    const QJsonObject stored =
        QJsonDocument::fromJson(runTask(files->real->read(h->filePath(), QStringLiteral("pw"))).toUtf8())
            .object()
            .value(QStringLiteral("transactions"))
            .toObject();
    const QJsonObject token = stored.value(QStringLiteral("sig1_outgoing")).toObject();
    EXPECT_EQ(token.value(QStringLiteral("blockTime")).toInteger(), 1'700'000'000'123);
    EXPECT_EQ(token.value(QStringLiteral("solAmount")).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(token.value(QStringLiteral("tokenSymbol")).toString(), QStringLiteral("USDC"));
    EXPECT_EQ(token.value(QStringLiteral("tokenDecimals")).toInt(), 6);
    EXPECT_EQ(token.value(QStringLiteral("direction")).toInt(), 1);
    EXPECT_EQ(token.value(QStringLiteral("txFee")).toString(), QStringLiteral("0.000005"));
    const QJsonObject sol = stored.value(QStringLiteral("sig2")).toObject();
    EXPECT_EQ(sol.value(QStringLiteral("tokenSymbol")).toString(), QStringLiteral("SOL"));
    EXPECT_EQ(sol.value(QStringLiteral("tokenDecimals")).toInt(), 9);
    EXPECT_TRUE(sol.value(QStringLiteral("to")).isNull());

    auto again = history();
    runTask(again->init());
    ASSERT_EQ(again->transactions.size(), 2u);
    const auto row = std::dynamic_pointer_cast<SolanaTransactionInfo>(
        *again->transactions.get(QStringLiteral("sig1_outgoing")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->txHash(), QStringLiteral("sig1"));
    EXPECT_EQ(row->solAmount().amount(), BigInt(2'500'000));
    EXPECT_EQ(row->solAmount().currency()->title(), QStringLiteral("USDC"));
    EXPECT_EQ(row->solAmount().currency()->raw(), -1);
    EXPECT_EQ(row->txFee(), lamports(5000));
    EXPECT_EQ(row->blockTime(), when);
    EXPECT_EQ(row->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(row->to(), QStringLiteral("to1"));
    EXPECT_EQ(row->from(), QStringLiteral("from1"));
    const auto pending =
        std::dynamic_pointer_cast<SolanaTransactionInfo>(*again->transactions.get(QStringLiteral("sig2")));
    EXPECT_TRUE(pending->isPending());
    EXPECT_EQ(pending->solAmount().amount(), BigInt(1'000'000'001));
    EXPECT_FALSE(pending->to());
}

TEST_F(SolanaHistoryTest, OlderAndDamagedRecordsReadAsTheyMust) {
    const auto base = [](const QString& id) {
        return QJsonObject{
            {QStringLiteral("id"), id},           {QStringLiteral("solAmount"), QStringLiteral("1.5")},
            {QStringLiteral("direction"), 0},     {QStringLiteral("blockTime"), 1'700'000'000},
            {QStringLiteral("isPending"), false}, {QStringLiteral("txFee"), QStringLiteral("0.000005")},
            {QStringLiteral("to"), QJsonValue()}, {QStringLiteral("from"), QJsonValue()}};
    };
    QJsonObject noDecimals = base(QStringLiteral("a"));
    QJsonObject tokenNoDecimals = base(QStringLiteral("b"));
    tokenNoDecimals.insert(QStringLiteral("tokenSymbol"), QStringLiteral("BONK"));
    QJsonObject badDirection = base(QStringLiteral("c"));
    badDirection.insert(QStringLiteral("direction"), 2);
    QJsonObject noFee = base(QStringLiteral("d"));
    noFee.remove(QStringLiteral("txFee"));
    // Stored under another key: the record's own id counts.
    writeFile({{QStringLiteral("a"), noDecimals},
               {QStringLiteral("key-b"), tokenNoDecimals},
               {QStringLiteral("c"), badDirection},
               {QStringLiteral("d"), noFee},
               {QStringLiteral("e"), QStringLiteral("not a record")}});
    auto h = history();
    runTask(h->init());
    ASSERT_EQ(h->transactions.size(), 2u);
    const auto sol =
        std::dynamic_pointer_cast<SolanaTransactionInfo>(*h->transactions.get(QStringLiteral("a")));
    // Without "tokenDecimals" a SOL record keeps SOL's 9 places: 1.5 SOL, not 1,500 SOL.
    EXPECT_EQ(sol->solAmount().amount(), BigInt(1'500'000'000));
    EXPECT_EQ(sol->solAmount().decimals(), 9);
    EXPECT_EQ(sol->solAmount().currency()->title(), QStringLiteral("SOL"));
    // The chain's seconds where milliseconds belong: January 1970.
    EXPECT_EQ(sol->blockTime().toUTC().date().year(), 1970);
    const auto token =
        std::dynamic_pointer_cast<SolanaTransactionInfo>(*h->transactions.get(QStringLiteral("b")));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->solAmount().decimals(), 6);
    EXPECT_EQ(token->solAmount().amount(), BigInt(1'500'000));

    // A wrong password, and no file at all: an empty history, no failure.
    auto locked = history(QStringLiteral("other"));
    runTask(locked->init());
    EXPECT_EQ(locked->transactions.size(), 0u);
    QFile::remove(h->filePath());
    runTask(h->init());
    EXPECT_EQ(h->transactions.size(), 0u);
}

TEST_F(SolanaHistoryTest, WritesRunOneAfterAnotherInOrderAndAFailureDoesNotStopTheQueue) {
    auto h = history();
    h->addOne(std::make_shared<SolanaTransactionInfo>(QStringLiteral("first"), lamports(1), lamports(0),
                                                      TransactionDirection::incoming,
                                                      QDateTime::currentDateTime(), false));
    auto one = h->saveAndConfirm();
    auto two = h->saveAndConfirm();
    EXPECT_EQ(files->log, QStringList{QStringLiteral("start 1")});
    // Added while the second write waits its turn: that write takes the map as it is when it starts.
    h->addOne(std::make_shared<SolanaTransactionInfo>(QStringLiteral("second"), lamports(2), lamports(0),
                                                      TransactionDirection::incoming,
                                                      QDateTime::currentDateTime(), false));
    EXPECT_TRUE(runTask(std::move(one)));
    EXPECT_TRUE(runTask(std::move(two)));
    EXPECT_EQ(files->log, (QStringList{QStringLiteral("start 1"), QStringLiteral("end 1"),
                                       QStringLiteral("start 2"), QStringLiteral("end 2")}));
    auto again = history();
    runTask(again->init());
    EXPECT_EQ(again->transactions.size(), 2u);

    files->failNext = true;
    EXPECT_FALSE(runTask(h->saveAndConfirm()));
    EXPECT_TRUE(runTask(h->saveAndConfirm()));
}

} // namespace
