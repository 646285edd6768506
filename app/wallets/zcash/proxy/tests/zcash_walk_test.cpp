// Zcash wallets made through the proxy, end to end on the engine that writes placeholder proofs, against the
// lightwalletd fake on 127.0.0.1 (which checks signatures, value balances, nullifiers and anchors): the
// faucet pays them, they synchronise, shield, pay each other with memos and send everything, and move Orchard
// funds to Ironwood once it activates. Every wait is for a condition; the sync loop's pauses run on a
// hand-driven clock.

#include "wallets/zcash/proxy/zcash_proxy_registration.h"

#include "core/output_info.h"
#include "core/transaction_priority.h"
#include "proxies/proxy_globals.h"
#include "wallets/zcash/pending_zcash_transaction.h"
#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_transaction_credentials.h"
#include "wallets/zcash/zcash_transaction_info.h"
#include "wallets/zcash/zcash_wallet_history.h"

#include "wallets/zcash/tests/zcash_engine_chain.h"

#include "child_test.h"
#include "qstring_printer.h"

#include <atomic_file/atomic_file.h>

#include <gtest/gtest.h>

#include <QFile>

namespace {

using namespace qv;
using namespace qv::zcashwallet;
using qv::test::drainPostedEvents;
using qv::test::runTask;
using qv::test::waitUntil;

constexpr std::uint64_t kPoolPayment = 20000000; // 0.2 ZEC
const QString kAutoShieldMemo =
    QStringLiteral("This is an auto-shielding transaction. Enjoy default privacy!.");

const QString kAlicePhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kBobPhrase = QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");

class ZcashWalk : public qv::test::ZcashEngineChain {
protected:
    void SetUp() override {
        registerZcashProxy();
        startEngine(QStringLiteral(QV_ZENVIK_TESTPROVER_DIR));
        qv::zcash()->setDatabasePassword(QStringLiteral("d2Fsay10aHJvdWdoLXRoZS1wcm94eS1wYXNzd29yZA=="));
        server->mineTo(20);
    }

    // Made by the proxy's wallet service from the proxy's credentials, as the creation pages do.
    std::shared_ptr<ZcashWallet> createThroughTheProxy(const QString& name, const QString& phrase) {
        auto credentials =
            qv::zcash()->createZcashNewWalletCredentials(phrase, name, 2, std::nullopt, QStringLiteral("pw"));
        credentials->walletInfo =
            WalletInfo::external(WalletBase::idFor(name, WalletType::zcash), name, WalletType::zcash, false,
                                 0, QDateTime::currentDateTime(), QString(), QString(), false);
        auto wallet = std::dynamic_pointer_cast<ZcashWallet>(
            runTask(qv::zcash()->createZcashWalletService()->create(credentials, std::nullopt)));
        if (wallet)
            m_opened.push_back(wallet);
        return wallet;
    }
    void TearDown() override {
        for (const auto& wallet : m_opened)
            runTask(wallet->close(false));
        m_opened.clear();
        ZcashEngineChain::TearDown();
    }

    // Lets the sync loops turn until the condition holds.
    bool turnUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
        return waitUntil(
            [&] {
                if (done())
                    return true;
                clock.advance(std::chrono::milliseconds(5000));
                return false;
            },
            timeoutMs);
    }
    std::uint64_t available(const ZcashWallet& wallet) const {
        return zatoshis(wallet.balance.get(wallet.currency()));
    }
    std::shared_ptr<ZcashTransactionInfo> row(const ZcashWallet& wallet, const QString& key) const {
        const auto found = wallet.transactionHistory().transactions.get(key);
        return found ? std::dynamic_pointer_cast<ZcashTransactionInfo>(*found) : nullptr;
    }
    // The history row of a transaction by its id.
    std::shared_ptr<ZcashTransactionInfo> rowOf(const ZcashWallet& wallet, const QString& id) const {
        for (const QString& key : wallet.transactionHistory().transactions.keys())
            if (auto r = row(wallet, key); r && ZcashAutoshieldList::normalizeTxId(r->txHash()) == id)
                return r;
        return nullptr;
    }

    std::shared_ptr<PendingZcashTransaction> build(ZcashWallet& wallet, QList<OutputInfo> outputs) {
        auto credentials = std::make_shared<ZcashTransactionCredentials>(
            std::move(outputs), &MoneroTransactionPriority::automatic());
        auto pending = runTask(wallet.createTransaction(credentials));
        return std::dynamic_pointer_cast<PendingZcashTransaction>(pending);
    }
    Money zat(std::uint64_t v, const ZcashWallet& wallet) const {
        return Money::fromInt(BigInt(v), wallet.currency());
    }

private:
    std::vector<std::shared_ptr<ZcashWallet>> m_opened;
};

TEST_F(ZcashWalk, AProxyWalletSyncsOffersItsOrchardFundsAndShieldsTheRestOnce) {
    auto wallet = createThroughTheProxy(QStringLiteral("alice"), kAlicePhrase);
    ASSERT_TRUE(wallet);
    runTask(wallet->connectToNode(node()));
    payEveryPool(*wallet, kPoolPayment);

    // Synced, the Orchard payment is what can be spent; the shielding of the transparent and Sapling ones
    // is broadcast by the refresh after the sync and mined at once.
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*wallet) && server->broadcasts().first == 1; }))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_EQ(server->broadcasts().second, 0) << "the fake refused the shielding";
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*wallet) && available(*wallet) > kPoolPayment; }));

    // The shield is two rows: its spend of the transparent and Sapling funds, and its Orchard receipt.
    QString shieldKey;
    ASSERT_TRUE(turnUntil([&] {
        for (const QString& key : wallet->transactionHistory().transactions.keys())
            if (key.endsWith(QStringLiteral("_shield")))
                shieldKey = key;
        return !shieldKey.isEmpty();
    }));
    const QString recvKey = shieldKey.chopped(7) + QStringLiteral("_recv");
    const auto spend = row(*wallet, shieldKey);
    const auto receipt = row(*wallet, recvKey);
    ASSERT_TRUE(spend && receipt);
    EXPECT_EQ(spend->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(spend->amount().amount(), BigInt(2 * kPoolPayment));
    EXPECT_EQ(receipt->direction(), TransactionDirection::incoming);
    EXPECT_TRUE(spend->isAutoShield());
    EXPECT_EQ(spend->memo(), std::optional<QString>(kAutoShieldMemo));
    EXPECT_FALSE(spend->isPending());
    // What the shield received is spendable beside the Orchard payment.
    EXPECT_EQ(available(*wallet), kPoolPayment + receipt->amount().amount().convert_to<std::uint64_t>());

    // Another refresh within the cool-down starts no shield, even with new transparent funds.
    server->pay(kPoolPayment, {QStringLiteral("t:") + wallet->zcashAddresses().transparentAddress.get()});
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*wallet); }));
    now += std::chrono::seconds(70);
    runTask(wallet->updateBalance());
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_EQ(server->broadcasts().first, 1);
}

TEST_F(ZcashWalk, APaymentWithAMemoReachesASecondWalletAndASendAllGoesThroughTheRetry) {
    auto alice = createThroughTheProxy(QStringLiteral("alice"), kAlicePhrase);
    auto bob = createThroughTheProxy(QStringLiteral("bob"), kBobPhrase);
    ASSERT_TRUE(alice && bob);
    runTask(alice->connectToNode(node()));
    payEveryPool(*alice, kPoolPayment, false, false, true);
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*alice) && available(*alice) == kPoolPayment; }))
        << alice->syncStatus.get()->toString().toStdString() << " at " << alice->lastSyncedHeight << " of "
        << server->tipHeight() << ", available " << available(*alice);
    // Bob's account is synchronised by Alice's loop, which keeps every account of the database in step.

    // 0.05 ZEC with a memo to Bob's shielded address.
    OutputInfo toBob{zat(5000000, *alice),
                     bob->zcashAddresses().orchardAddress.get(),
                     std::nullopt,
                     false,
                     false,
                     QStringLiteral("for the bike"),
                     {}};
    server->command(QStringLiteral("hold 1"));
    auto pending = build(*alice, {toBob});
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->amount().amount(), BigInt(5000000));
    const BigInt fee = pending->fee().amount();
    EXPECT_GT(fee, 0);
    runTask(pending->commit());
    const QString id = pending->id();
    ASSERT_EQ(id.size(), 64);

    // Unmined: an outgoing row of the amount sent.
    ASSERT_TRUE(waitUntil([&] {
        const auto r = rowOf(*alice, id);
        return r && r->isPending();
    })) << "no pending row for "
        << id.toStdString();
    EXPECT_EQ(rowOf(*alice, id)->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(rowOf(*alice, id)->amount().amount(), BigInt(5000000));

    // Mined: both wallets list it, Bob's with the memo.
    server->command(QStringLiteral("hold 0"));
    server->mineTo(server->tipHeight() + 1);
    ASSERT_TRUE(turnUntil([&] {
        const auto a = rowOf(*alice, id);
        const auto b = rowOf(*bob, id);
        // Compact blocks carry no memo: it comes with the whole transaction, fetched after the block.
        if (b && !b->isPending() && b->memo())
            return syncedToTip(*alice) && a && !a->isPending();
        ZcashWallet::refreshHolding(bob);
        return false;
    }));
    EXPECT_EQ(rowOf(*alice, id)->direction(), TransactionDirection::outgoing);
    const auto received = rowOf(*bob, id);
    EXPECT_EQ(received->direction(), TransactionDirection::incoming);
    EXPECT_EQ(received->amount().amount(), BigInt(5000000));
    EXPECT_EQ(received->memo(), std::optional<QString>(QStringLiteral("for the bike")));

    // Everything that is left to Bob, beside 0.01 ZEC to Alice herself: the first plan asks for more than
    // there is, the retry shrinks the send-all output by the fixed one and the fee comes out of it.
    ASSERT_TRUE(turnUntil([&] { return available(*alice) == kPoolPayment - 5000000 - fee; }));
    const std::uint64_t left = available(*alice);
    OutputInfo all{zat(0, *alice),
                   bob->zcashAddresses().orchardAddress.get(),
                   std::nullopt,
                   true,
                   false,
                   std::nullopt,
                   {}};
    OutputInfo fixed{zat(1000000, *alice),
                     alice->zcashAddresses().saplingAddress.get(),
                     std::nullopt,
                     false,
                     false,
                     std::nullopt,
                     {}};
    auto sendAll = build(*alice, {all, fixed});
    ASSERT_TRUE(sendAll);
    const BigInt allFee = sendAll->fee().amount();
    EXPECT_EQ(sendAll->amount().amount(), BigInt(left) - allFee);
    runTask(sendAll->commit());
    ASSERT_EQ(sendAll->id().size(), 64);
    EXPECT_EQ(server->broadcasts().second, 0) << "the fake refused a payment";
    const QString allId = sendAll->id();
    ASSERT_TRUE(turnUntil([&] {
        const auto r = rowOf(*bob, allId);
        if (r && !r->isPending())
            return true;
        ZcashWallet::refreshHolding(bob);
        return false;
    }));
    EXPECT_EQ(rowOf(*bob, allId)->direction(), TransactionDirection::incoming);
    EXPECT_EQ(rowOf(*bob, allId)->amount().amount(), BigInt(left) - allFee - 1000000);
}

TEST_F(ZcashWalk, PastTheIronwoodHeightTheShieldedOptionBearsItsNameAndOrchardFundsMove) {
    auto wallet = createThroughTheProxy(QStringLiteral("alice"), kAlicePhrase);
    ASSERT_TRUE(wallet);
    runTask(wallet->connectToNode(node()));
    payEveryPool(*wallet, kPoolPayment, false, false, true);
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*wallet) && available(*wallet) == kPoolPayment; }));
    EXPECT_EQ(qv::zcash()->getSelectedAddressType(*wallet).description, QStringLiteral("Default (Orchard)"));

    server->mineTo(260);
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*wallet) && qv::zcash()->ironwoodActive(*wallet); }));
    EXPECT_EQ(qv::zcash()->getSelectedAddressType(*wallet).description, QStringLiteral("Default (Ironwood)"));

    // The refresh moves the Orchard funds by a migration step, which the fake takes.
    ASSERT_TRUE(turnUntil([&] { return server->broadcasts().first >= 1; }));
    EXPECT_EQ(server->broadcasts().second, 0) << "the fake refused the migration step";
    server->mineTo(server->tipHeight() + 1);
    ASSERT_TRUE(turnUntil([&] {
        if (!syncedToTip(*wallet))
            return false;
        for (const QString& key : wallet->transactionHistory().transactions.keys())
            if (const auto r = row(*wallet, key); r && r->isIronwoodMigration())
                return true;
        return false;
    }));
}

// Run by the next test as a process of its own: a second installation restores the phrase, syncs on the
// parent's server and writes what it shows.
TEST_F(ZcashWalk, DISABLED_RestoreInASecondInstallation) {
    const QString out = qEnvironmentVariable("QV_ZCASH_WALK_OUT");
    ASSERT_TRUE(QDir::isAbsolutePath(out))
        << "run by ASecondInstallationRestoredFromThePhraseShowsTheSame...";
    auto credentials = qv::zcash()->createZcashRestoreWalletFromSeedCredentials(
        1, kAlicePhrase, QStringLiteral("again"), 2, std::nullopt, QStringLiteral("pw"));
    credentials->walletInfo = WalletInfo::external(
        WalletBase::idFor(QStringLiteral("again"), WalletType::zcash), QStringLiteral("again"),
        WalletType::zcash, false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    auto wallet = std::dynamic_pointer_cast<ZcashWallet>(
        runTask(qv::zcash()->createZcashWalletService()->restoreFromSeed(credentials, std::nullopt)));
    ASSERT_TRUE(wallet);
    Node::Params params;
    params.uri = QStringLiteral("127.0.0.1:") + qEnvironmentVariable("QV_ZCASH_WALK_PORT");
    params.type = WalletType::zcash;
    params.useSSL = false;
    runTask(wallet->connectToNode(std::make_shared<Node>(params)));
    const std::uint32_t tip = qEnvironmentVariable("QV_ZCASH_WALK_TIP").toUInt();
    ASSERT_TRUE(turnUntil([&] {
        return synced(*wallet) && wallet->lastSyncedHeight == tip &&
               available(*wallet) == qEnvironmentVariable("QV_ZCASH_WALK_BALANCE").toULongLong();
    })) << wallet->syncStatus.get()->toString().toStdString()
        << " at " << wallet->lastSyncedHeight;
    ZcashWalletAddresses& book = wallet->zcashAddresses();
    qvfile::writeFileAtomically(out, QStringList{book.transparentAddress.get(), book.saplingAddress.get(),
                                                 book.orchardAddress.get(), book.unifiedAddress.get(),
                                                 QString::number(available(*wallet))}
                                         .join(QLatin1Char('\n'))
                                         .toUtf8());
    runTask(wallet->close(false));
}

TEST_F(ZcashWalk, ASecondInstallationRestoredFromThePhraseShowsTheSameAddressesAndBalance) {
    auto wallet = createThroughTheProxy(QStringLiteral("alice"), kAlicePhrase);
    ASSERT_TRUE(wallet);
    runTask(wallet->connectToNode(node()));
    payEveryPool(*wallet, kPoolPayment, false, false, true);
    ASSERT_TRUE(turnUntil([&] { return syncedToTip(*wallet) && available(*wallet) == kPoolPayment; }));
    ZcashWalletAddresses& book = wallet->zcashAddresses();

    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    const QString out = second.filePath(QStringLiteral("shown.txt"));
    ASSERT_TRUE(qv::test::runChildTest(QStringLiteral("ZcashWalk.DISABLED_RestoreInASecondInstallation"),
                                       {{"HOME", second.path()},
                                        {"XDG_CONFIG_HOME", second.filePath(QStringLiteral(".config"))},
                                        {"XDG_DATA_HOME", second.filePath(QStringLiteral(".local/share"))},
                                        {"XDG_CACHE_HOME", second.filePath(QStringLiteral(".cache"))},
                                        {"QV_ZCASH_WALK_OUT", out},
                                        {"QV_ZCASH_WALK_PORT", QString::number(server->port())},
                                        {"QV_ZCASH_WALK_TIP", QString::number(server->tipHeight())},
                                        {"QV_ZCASH_WALK_BALANCE", QString::number(kPoolPayment)}}));
    EXPECT_EQ(
        QString::fromUtf8(qvfile::readWholeFile(out)),
        QStringList({book.transparentAddress.get(), book.saplingAddress.get(), book.orchardAddress.get(),
                     book.unifiedAddress.get(), QString::number(available(*wallet))})
            .join(QLatin1Char('\n')));
}

} // namespace
