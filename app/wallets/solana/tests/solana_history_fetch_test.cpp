// History rows from chain transactions: the transfer rules on handcrafted answers, and the paging, batches,
// failures and stop of a run against the local node.
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_test_parties.h"

#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace qv;
namespace sc = qv::solanachain;
using qv::test::nodeAt;
using qv::test::Party;
using qv::test::runTask;
using qv::test::SolanaSvmNode;
using qv::test::text;
using qv::test::tokenOf;

const QString kSystem = text(std::string(sc::kSystemProgram));
const QString kToken = text(std::string(sc::kTokenProgram));
const QString kAssociated = text(std::string(sc::kAssociatedTokenProgram));

// Addresses of the handcrafted answers (any 32 bytes do for the parser).
QString addr(std::uint8_t fill) {
    return text(sc::encodeAddress(sc::Bytes(32, fill)));
}
const QString kWallet = addr(1);
const QString kMint = addr(200);

struct Ix {
    int program;
    QList<int> accounts;
};

QJsonObject tokenEntry(int index, const QString& mint, const QString& owner, const QString& amount,
                       int decimals) {
    return {{QStringLiteral("accountIndex"), index},
            {QStringLiteral("mint"), mint},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("uiTokenAmount"),
             QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("decimals"), decimals}}}};
}

QJsonObject answer(const QString& signature, const QStringList& keys, const QList<Ix>& instructions,
                   const QList<qint64>& pre, const QList<qint64>& post, qint64 fee = 5000,
                   const QJsonArray& preToken = {}, const QJsonArray& postToken = {},
                   std::optional<qint64> blockTime = 1'700'000'000) {
    QJsonArray ixs;
    for (const Ix& ix : instructions) {
        QJsonArray accounts;
        for (int a : ix.accounts)
            accounts.append(a);
        ixs.append(QJsonObject{{QStringLiteral("programIdIndex"), ix.program},
                               {QStringLiteral("accounts"), accounts},
                               {QStringLiteral("data"), QString()}});
    }
    const auto numbers = [](const QList<qint64>& values) {
        QJsonArray out;
        for (qint64 v : values)
            out.append(v);
        return out;
    };
    QJsonObject result{
        {QStringLiteral("meta"), QJsonObject{{QStringLiteral("fee"), fee},
                                             {QStringLiteral("preBalances"), numbers(pre)},
                                             {QStringLiteral("postBalances"), numbers(post)},
                                             {QStringLiteral("preTokenBalances"), preToken},
                                             {QStringLiteral("postTokenBalances"), postToken}}},
        {QStringLiteral("transaction"),
         QJsonObject{{QStringLiteral("signatures"), QJsonArray{signature}},
                     {QStringLiteral("message"),
                      QJsonObject{{QStringLiteral("accountKeys"), QJsonArray::fromStringList(keys)},
                                  {QStringLiteral("instructions"), ixs}}}}}};
    if (blockTime)
        result.insert(QStringLiteral("blockTime"), *blockTime);
    return result;
}

// A zone of its own (UTC+5:45), so that a row's local time shows which zone it was read in.
const QTimeZone kZone(5 * 3600 + 45 * 60);

std::optional<QList<SolanaTransactionModel>> parse(const QJsonObject& transaction,
                                                   std::shared_ptr<const SPLToken> token = nullptr) {
    SolanaWalletClient client{QStringList{}};
    return runTask(client.parseTransaction(std::move(token), transaction, kWallet, kZone));
}

TEST(SolanaHistoryParsing, SolRowsFollowTheWalletsBalanceChange) {
    const QStringList keys{kWallet, addr(2), addr(3), kSystem};
    const QList<Ix> transfer{{3, {0, 1}}};
    // Outgoing: the fee paid by the wallet is not part of the amount.
    auto rows =
        parse(answer(QStringLiteral("s1"), keys, transfer, {1'000'000, 0, 0, 1}, {994'970, 30, 0, 1}));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->at(0).amount, lamports(30));
    EXPECT_TRUE(rows->at(0).isOutgoing);
    EXPECT_EQ(rows->at(0).from, kWallet);
    EXPECT_EQ(rows->at(0).to, addr(2));
    EXPECT_EQ(rows->at(0).fee, lamports(5000));
    EXPECT_EQ(rows->at(0).id, QStringLiteral("s1"));
    EXPECT_EQ(rows->at(0).blockTime.toSecsSinceEpoch(), 1'700'000'000);
    // 22:13:20 UTC, in the zone the caller gave.
    EXPECT_EQ(rows->at(0).blockTime.timeZone(), kZone);
    EXPECT_EQ(rows->at(0).blockTime.time(), QTime(3, 58, 20));
    EXPECT_EQ(rows->at(0).blockTime.date(), QDate(2023, 11, 15));
    // 29 lamports are below what is listed; the fee alone moves nothing.
    EXPECT_FALSE(
        parse(answer(QStringLiteral("s2"), keys, transfer, {1'000'000, 0, 0, 1}, {994'971, 29, 0, 1})));
    EXPECT_FALSE(
        parse(answer(QStringLiteral("s3"), keys, transfer, {1'000'000, 0, 0, 1}, {995'000, 0, 0, 1})));
    // Two accounts receiving the same largest amount: the lower index is the counterparty.
    rows = parse(answer(QStringLiteral("s4"), keys, {{3, {0, 1}}, {3, {0, 2}}}, {1'000'000, 0, 0, 1},
                        {795'000, 100'000, 100'000, 1}));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0).to, addr(2));
    EXPECT_EQ(rows->at(0).amount, lamports(200'000));
    // Incoming, paid by another fee payer; without a block time the row gets the epoch.
    rows = parse(answer(QStringLiteral("s5"), {addr(2), kWallet, kSystem}, {{2, {0, 1}}}, {1'000'000, 0, 1},
                        {495'000, 500'000, 1}, 5000, {}, {}, std::nullopt));
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->at(0).isOutgoing);
    EXPECT_EQ(rows->at(0).from, addr(2));
    EXPECT_EQ(rows->at(0).amount, lamports(500'000));
    EXPECT_EQ(rows->at(0).blockTime.toSecsSinceEpoch(), 0);
    // No meta: no row.
    QJsonObject noMeta = answer(QStringLiteral("s6"), keys, transfer, {1, 0, 0, 1}, {1, 0, 0, 1});
    noMeta.remove(QStringLiteral("meta"));
    EXPECT_FALSE(parse(noMeta));
}

TEST(SolanaHistoryParsing, TokenRowsAndTheTransactionsThatGiveNone) {
    const QString walletAccount = addr(10);
    const QString otherAccount = addr(11);
    const QString other = addr(2);
    const QStringList keys{kWallet, walletAccount, otherAccount, kMint, kToken, kAssociated, kSystem};
    // Plain form into a new account: no pre balance counts 0, the row is incoming with the post amount.
    auto rows =
        parse(answer(QStringLiteral("t1"), keys, {{4, {2, 1, 0}}}, {1, 2, 3, 4, 5, 6, 7},
                     {1, 2, 3, 4, 5, 6, 7}, 5000, {tokenEntry(2, kMint, other, QStringLiteral("900"), 2)},
                     {tokenEntry(1, kMint, kWallet, QStringLiteral("250"), 2),
                      tokenEntry(2, kMint, other, QStringLiteral("650"), 2)}));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_FALSE(rows->at(0).isOutgoing);
    EXPECT_EQ(rows->at(0).amount.amount(), BigInt(250));
    EXPECT_EQ(rows->at(0).from, other);
    EXPECT_EQ(rows->at(0).to, kWallet);
    // A token unknown here: "TOKEN" with the entry's decimals.
    EXPECT_EQ(rows->at(0).amount.currency()->title(), QStringLiteral("TOKEN"));
    EXPECT_EQ(rows->at(0).amount.currency()->decimals(), 2);

    // The checked form, outgoing, in the wallet's own token when its decimals match.
    const auto known = tokenOf(kMint, 2);
    rows =
        parse(answer(QStringLiteral("t2"), keys, {{4, {1, 3, 2, 0}}}, {1, 2, 3, 4, 5, 6, 7},
                     {1, 2, 3, 4, 5, 6, 7}, 5000, {tokenEntry(1, kMint, kWallet, QStringLiteral("250"), 2)},
                     {tokenEntry(1, kMint, kWallet, QStringLiteral("50"), 2),
                      tokenEntry(2, kMint, other, QStringLiteral("200"), 2)}),
              known);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->at(0).isOutgoing);
    EXPECT_EQ(rows->at(0).amount.currency(), CryptoCurrency::Ptr(known));
    EXPECT_EQ(rows->at(0).to, other);
    // Decimals that differ from the token's: a currency of its title with the entry's decimals.
    rows =
        parse(answer(QStringLiteral("t3"), keys, {{4, {1, 3, 2, 0}}}, {1, 2, 3, 4, 5, 6, 7},
                     {1, 2, 3, 4, 5, 6, 7}, 5000, {tokenEntry(1, kMint, kWallet, QStringLiteral("250"), 3)},
                     {tokenEntry(1, kMint, kWallet, QStringLiteral("50"), 3)}),
              known);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0).amount.currency()->title(), QStringLiteral("TKN"));
    EXPECT_EQ(rows->at(0).amount.currency()->decimals(), 3);

    // Only an associated-account creation, alone or with System transfers: no row at all.
    EXPECT_FALSE(parse(answer(QStringLiteral("t4"), keys, {{5, {0, 2, 0, 3, 6, 4}}},
                              {1'000'000, 0, 0, 1, 1, 1, 1}, {900'000, 95'000, 0, 1, 1, 1, 1})));
    EXPECT_FALSE(parse(answer(QStringLiteral("t5"), keys, {{5, {0, 2, 0, 3, 6, 4}}, {6, {0, 2}}},
                              {1'000'000, 0, 0, 1, 1, 1, 1}, {900'000, 0, 95'000, 1, 1, 1, 1})));
    // An account index beyond the message's own keys (an address from a lookup table): no row.
    EXPECT_FALSE(
        parse(answer(QStringLiteral("t6"), keys, {{4, {1, 3, 9, 0}}}, {1, 2, 3, 4, 5, 6, 7},
                     {1, 2, 3, 4, 5, 6, 7}, 5000, {tokenEntry(1, kMint, kWallet, QStringLiteral("250"), 2)},
                     {tokenEntry(1, kMint, kWallet, QStringLiteral("50"), 2)})));
    EXPECT_FALSE(parse(answer(QStringLiteral("t7"), keys, {{42, {0, 1}}}, {1, 2}, {1, 2})));
}

// Pauses between batches at once: the run's clock is ours.
class ImmediateScheduler : public reactive::Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        QTimer::singleShot(0, std::move(task));
    }
    std::vector<std::chrono::milliseconds> delays;
};

class SolanaHistoryRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.connect(nodeAt(node.hostPort())));
        client.setScheduler(&scheduler);
    }
    // `count` handcrafted incoming SOL transfers to the wallet, oldest first; their signatures.
    QStringList addTransfers(int count, int from = 0) {
        QJsonArray answers;
        QStringList signatures;
        for (int i = from; i < from + count; ++i) {
            const QString signature = QStringLiteral("sig%1").arg(i);
            signatures << signature;
            answers.append(answer(signature, {addr(2), wallet.address, kSystem}, {{2, {0, 1}}},
                                  {1'000'000, 0, 1}, {995'000 - 100 * (i + 1), 100 * (i + 1), 1}));
        }
        node.addTransaction(answers, {wallet.address});
        return signatures;
    }
    int callsOf(const QString& method) {
        int n = 0;
        for (const QJsonValue& r : node.requests())
            n += r.toObject().value(QStringLiteral("method")).toString() == method;
        return n;
    }

    SolanaSvmNode node;
    SolanaWalletClient client{QStringList{}};
    ImmediateScheduler scheduler;
    Party wallet{7};
};

TEST_F(SolanaHistoryRunTest, AFirstRunReadsTheNewestThousandAndALaterRunEverythingNewer) {
    const QStringList old = addTransfers(1, 1);
    const QStringList newer = addTransfers(2500, 2);
    (void)node.requests();
    int batches = 0;
    auto first = runTask(client.fetchTransactions(
        wallet.address, [&](const auto&) { ++batches; }, std::nullopt));
    EXPECT_EQ(first.transactions.size(), 1000);
    EXPECT_EQ(first.signature, newer.last());
    EXPECT_EQ(first.transactions.first().id, newer.last());
    EXPECT_EQ(batches, 100);
    EXPECT_EQ(scheduler.delays.size(), 99u);
    EXPECT_EQ(scheduler.delays.front(), std::chrono::milliseconds(100));
    EXPECT_EQ(callsOf(QStringLiteral("getSignaturesForAddress")), 1);

    auto later = runTask(client.fetchTransactions(wallet.address, {}, old.first()));
    EXPECT_EQ(later.transactions.size(), 2500);
    EXPECT_EQ(later.transactions.last().id, newer.first());
    EXPECT_EQ(later.signature, newer.last());
    EXPECT_EQ(callsOf(QStringLiteral("getSignaturesForAddress")), 3);
}

TEST_F(SolanaHistoryRunTest, ASignatureListLongerThanThePageAskedForIsRefused) {
    QJsonArray longer;
    for (int i = 0; i < 1001; ++i)
        longer.append(QJsonObject{{QStringLiteral("signature"), QStringLiteral("sig%1").arg(i)}});
    node.answerWith(QStringLiteral("getSignaturesForAddress"), longer);
    EXPECT_THROW(runTask(client._getAllSignaturesSinceLastFetch(wallet.address, QStringLiteral("sig0"))),
                 std::invalid_argument);
    // A full page of exactly the size asked for is read.
    longer.removeLast();
    node.answerWith(QStringLiteral("getSignaturesForAddress"), longer);
    EXPECT_EQ(runTask(client._getAllSignaturesSinceLastFetch(wallet.address, std::nullopt)).size(), 1000);
}

TEST_F(SolanaHistoryRunTest, AnUnknownTransactionKeepsTheRowsButNotThePosition) {
    const QStringList signatures = addTransfers(25);
    node.hide(signatures.at(7), 1);
    QList<SolanaTransactionModel> handed;
    auto run = runTask(client.fetchTransactions(
        wallet.address, [&](const QList<SolanaTransactionModel>& rows) { handed += rows; }, std::nullopt));
    EXPECT_EQ(run.transactions.size(), 24);
    EXPECT_EQ(handed.size(), 24);
    EXPECT_FALSE(run.signature);
    // Read again, the range gives everything and the position.
    run = runTask(client.fetchTransactions(wallet.address, {}, std::nullopt));
    EXPECT_EQ(run.transactions.size(), 25);
    EXPECT_EQ(run.signature, signatures.last());
}

TEST_F(SolanaHistoryRunTest, StopEndsTheRunBeforeItsNextBatch) {
    addTransfers(35);
    int batches = 0;
    auto run = runTask(client.fetchTransactions(
        wallet.address,
        [&](const auto&) {
            ++batches;
            client.stop();
        },
        std::nullopt));
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(run.transactions.size(), 10);
    EXPECT_FALSE(run.signature);
}

TEST_F(SolanaHistoryRunTest, RealTransfersOfTheNodeBecomeRows) {
    node.fund(wallet.address, 2'000'000'000);
    const QString mint = node.createMint(6);
    node.mintTo(mint, wallet.address, QStringLiteral("7500000"));
    const Party other{9};
    const auto sent = runTask(client.signSolanaTransaction(
        other.address, lamports(250'000'000), false, wallet.secret, lamports(2'000'000'000), std::nullopt));
    runTask(sent->commit());

    const auto sol = runTask(client.fetchTransactions(wallet.address, {}, std::nullopt));
    ASSERT_EQ(sol.transactions.size(), 3);
    EXPECT_EQ(sol.transactions.at(0).id, sent->id());
    EXPECT_TRUE(sol.transactions.at(0).isOutgoing);
    EXPECT_EQ(sol.transactions.at(0).amount, lamports(250'000'000));
    EXPECT_EQ(sol.transactions.at(0).to, other.address);
    // The token account's creation and the mint, seen from the wallet: the tokens that arrived.
    EXPECT_EQ(sol.transactions.at(1).amount.amount(), BigInt(7'500'000));
    EXPECT_FALSE(sol.transactions.at(1).isOutgoing);
    EXPECT_EQ(sol.transactions.at(2).amount, lamports(2'000'000'000));

    const auto token =
        runTask(client.getSPLTokenTransfers(mint, {}, wallet.secret, tokenOf(mint, 6), std::nullopt));
    ASSERT_EQ(token.transactions.size(), 1);
    EXPECT_EQ(token.transactions.at(0).amount.currency()->title(), QStringLiteral("TKN"));
    EXPECT_EQ(client.tokenAccountCache.size(), 1);

    const auto looked =
        runTask(client.fetchTransactionBySignature(sol.transactions.at(1).id, wallet.address));
    ASSERT_TRUE(looked);
    EXPECT_EQ(looked->mints, QStringList{mint});
    EXPECT_FALSE(runTask(client.fetchTransactionBySignature(QStringLiteral("unknown"), wallet.address)));
}

} // namespace

// A token balance entry with its real-number amount, as nodes send both.
QJsonObject uiEntry(int index, const QString& mint, const QString& owner, qint64 amount, int decimals) {
    QJsonObject entry = tokenEntry(index, mint, owner, QString::number(amount), decimals);
    QJsonObject ui = entry.value(QStringLiteral("uiTokenAmount")).toObject();
    double whole = double(amount);
    for (int i = 0; i < decimals; ++i)
        whole /= 10;
    ui.insert(QStringLiteral("uiAmount"), whole);
    entry.insert(QStringLiteral("uiTokenAmount"), ui);
    return entry;
}

TEST(SolanaSwapRecognition, SwapsBecomeAnOutgoingAndAnIncomingRow) {
    const Party owner(60);
    const QString me = owner.address;
    const QString mintA = addr(201);
    const QString mintB = addr(202);
    const QString wrapped = QStringLiteral("So11111111111111111111111111111111111111112");
    const auto ata = [&](const QString& mint) {
        return text(sc::encodeAddress(sc::associatedTokenAddress(
            owner.key, sc::Bytes(*sc::parseAddress(mint.toStdString())), sc::programKey(sc::kTokenProgram))));
    };
    const QString pool = addr(3);
    const QString router = addr(4);
    const QStringList keys{me, ata(mintA), ata(mintB), pool, mintA, mintB, router, ata(wrapped)};
    const QList<Ix> swapIx{{6, {3, 1, 2}}};
    SolanaWalletClient client{QStringList{}};
    const auto run = [&](const QJsonObject& transaction) {
        return runTask(client.parseTransaction(nullptr, transaction, me, kZone));
    };
    const QList<qint64> zeros{0, 0, 0, 0, 0, 0, 0};
    const auto with = [](qint64 first, QList<qint64> rest) {
        rest.prepend(first);
        return rest;
    };

    // SOL to a token in a new account: 1 SOL out carrying the fee, the token in with no fee.
    auto rows = run(answer(QStringLiteral("s1"), keys, swapIx, with(2'000'005'000, zeros),
                           with(1'000'000'000, zeros), 5000, {}, {uiEntry(2, mintB, me, 500, 6)}));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->at(0).id, QStringLiteral("s1_outgoing"));
    EXPECT_TRUE(rows->at(0).isOutgoing);
    EXPECT_EQ(rows->at(0).amount, lamports(1'000'000'000));
    EXPECT_EQ(rows->at(0).fee, lamports(5000));
    EXPECT_EQ(rows->at(0).from, me);
    EXPECT_EQ(rows->at(0).to, pool);
    EXPECT_EQ(rows->at(1).id, QStringLiteral("s1_incoming"));
    EXPECT_FALSE(rows->at(1).isOutgoing);
    EXPECT_EQ(rows->at(1).amount.amount(), BigInt(500));
    EXPECT_EQ(rows->at(1).amount.currency()->title(), QStringLiteral("TOKEN"));
    EXPECT_EQ(rows->at(1).fee, lamports(0));
    EXPECT_EQ(rows->at(1).from, pool);
    EXPECT_EQ(rows->at(1).to, me);

    // A token to SOL, the wallet paying the fee: the SOL gain with the fee added back.
    rows =
        run(answer(QStringLiteral("s2"), keys, swapIx, with(1'000'000'000, zeros), with(1'499'995'000, zeros),
                   5000, {uiEntry(1, mintA, me, 1000, 3)}, {uiEntry(1, mintA, me, 0, 3)}));
    ASSERT_TRUE(rows && rows->size() == 2);
    EXPECT_EQ(rows->at(0).amount.amount(), BigInt(1000));
    EXPECT_EQ(rows->at(0).amount.currency()->decimals(), 3);
    EXPECT_EQ(rows->at(1).amount, lamports(500'000'000));

    // Token A to token B, SOL moving only by the fee: A out (the first that fell), B in through the wallet's
    // associated account.
    const QJsonArray preAB{uiEntry(1, mintA, me, 1000, 3), uiEntry(2, mintB, me, 200, 2)};
    const QJsonArray postAB{uiEntry(1, mintA, me, 400, 3), uiEntry(2, mintB, me, 300, 2)};
    rows = run(answer(QStringLiteral("s3"), keys, swapIx, with(1'000'005'000, zeros),
                      with(1'000'000'000, zeros), 5000, preAB, postAB));
    ASSERT_TRUE(rows && rows->size() == 2);
    EXPECT_EQ(rows->at(0).amount.amount(), BigInt(600));
    EXPECT_EQ(rows->at(0).amount.currency()->decimals(), 3);
    EXPECT_EQ(rows->at(1).amount.amount(), BigInt(100));
    EXPECT_EQ(rows->at(1).amount.currency()->decimals(), 2);

    // The same with rent of a closed temporary account returned: the incoming row is that SOL.
    rows = run(answer(QStringLiteral("s4"), keys, swapIx, with(1'000'005'000, zeros),
                      with(1'002'039'280, zeros), 5000, preAB, postAB));
    ASSERT_TRUE(rows && rows->size() == 2);
    EXPECT_EQ(rows->at(1).amount, lamports(2'039'280));

    // Wrapped SOL received never gives an incoming token row; the first instruction without accounts
    // leaves the wallet itself as counterparty.
    rows = run(answer(QStringLiteral("s5"), keys, {{6, {}}, {6, {3, 1, 7}}}, with(1'000'005'000, zeros),
                      with(1'000'000'000, zeros), 5000, {uiEntry(1, mintA, me, 1000, 3)},
                      {uiEntry(1, mintA, me, 0, 3), uiEntry(7, wrapped, me, 9000, 9)}));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->at(0).id, QStringLiteral("s5_outgoing"));
    EXPECT_EQ(rows->at(0).to, me);

    // Only receiving (an airdrop) is no swap: one plain transfer row.
    const QStringList transferKeys{pool, me, kSystem};
    rows = run(answer(QStringLiteral("s6"), transferKeys, {{2, {0, 1}}}, {1'000'000, 0, 1},
                      {995'000 - 700, 700, 1}));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->at(0).id, QStringLiteral("s6"));
    EXPECT_FALSE(SolanaWalletClient::_isSwapTransaction(
        answer(QStringLiteral("s6"), transferKeys, {{2, {0, 1}}}, {1'000'000, 0, 1}, {995'000 - 700, 700, 1}),
        me));
}

TEST_F(SolanaHistoryRunTest, ANodeThatIgnoresThePositionCannotPageWithoutEnd) {
    const QString known = addTransfers(1, 1).first();
    const qint64 knownSlot = node.rpc(QStringLiteral("getSignatureStatuses"), {QJsonArray{known}})
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("slot"))
                                 .toInteger();
    const auto page = [](const QString& prefix, qint64 slot, std::optional<QString> extra = std::nullopt) {
        QJsonArray out;
        for (int i = 0; i < 1000; ++i)
            out.append(QJsonObject{
                {QStringLiteral("signature"), (i == 500 && extra) ? *extra : prefix + QString::number(i)},
                {QStringLiteral("slot"), slot}});
        return out;
    };
    // Fresh signatures page after page, all at the position's slot or below: one page is read.
    for (int p = 0; p < 2; ++p)
        node.answerWith(QStringLiteral("getSignaturesForAddress"),
                        page(QStringLiteral("old%1_").arg(p), knownSlot));
    (void)node.requests();
    auto listed = runTask(client._getAllSignaturesSinceLastFetch(wallet.address, known));
    EXPECT_EQ(listed.size(), 1000);
    EXPECT_EQ(callsOf(QStringLiteral("getSignaturesForAddress")), 1);

    // Pages above the slot, the second holding a signature the wallet has: two pages.
    (void)runTask(client._getAllSignaturesSinceLastFetch(wallet.address, known)); // the page left queued
    for (int p = 0; p < 4; ++p)
        node.answerWith(QStringLiteral("getSignaturesForAddress"),
                        page(QStringLiteral("new%1_").arg(p), knownSlot + 10,
                             p == 1 ? std::optional<QString>(QStringLiteral("mine")) : std::nullopt));
    (void)node.requests();
    listed = runTask(client._getAllSignaturesSinceLastFetch(
        wallet.address, known, [](const QString& s) { return s == QLatin1String("mine"); }));
    EXPECT_EQ(listed.size(), 2000);
    EXPECT_TRUE(listed.contains(QStringLiteral("mine")));
    EXPECT_EQ(callsOf(QStringLiteral("getSignaturesForAddress")), 2);
}
