// Disposable addresses of a wallet on the real engine against the lightwalletd fake: a payment to the
// shown disposable address is swept into the wallet's Orchard pool once the wallet is synced, the
// history shows the receipt and the sweep, a fresh address takes the paid one's place, and a second
// sweep waits 120 s. With the release engine the sweep says once that it cannot prove and stands aside.

#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_prover.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_transaction_info.h"

#include "qstring_printer.h"
#include "zcash_engine_chain.h"

#include <QDir>

namespace {

using namespace qv;
using namespace qv::zcashwallet;
using qv::test::runTask;
using qv::test::waitUntil;

const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");

class RotationOnTheChain : public qv::test::ZcashEngineChain {
protected:
    void start(const QString& engine) {
        startEngine(engine);
        if (!runsEngineOf(engine))
            GTEST_SKIP() << "this process runs the other engine library";
        ZcashProver::reset();
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("shields"))));
        ZcashAutoshieldList::setDirectory(m_dir.filePath(QStringLiteral("shields")));
        ZcashAutoshieldList::clearInMemory();
        // The real companion accounts of the engine; the test runs the passes itself while the job's own
        // timers wait on the fixture's clock for them, which nobody moves.
        ZcashTaddressRotation::resetProcessState();
        ZcashTaddressRotation::setEngine(nullptr);
        ZcashTaddressRotation::setClock([this] { return sweepNow; });
        // The scans end with their engine streams; nothing here waits for a scan's time-out.
        m_settleMovesJobTimers = false;
        server->mineTo(10);
        wallet = create(QStringLiteral("alice"), kPhrase);
        ASSERT_TRUE(wallet);
        // The new wallet's disposable-address refresh ends before the test connects it.
        ASSERT_TRUE(waitUntil([] { return ZcashTaddressRotation::backgroundRefreshes() == 0; }));
        runTask(wallet->zcashAddresses().setAddressType(ZcashAddressType::transparentRotated));
        runTask(wallet->connectToNode(node()));
        ASSERT_TRUE(waitUntil([&] { return syncedToTip(*wallet); }, 120000));
        ASSERT_TRUE(settle());
    }
    void TearDown() override {
        ZcashTaddressRotation::resetProcessState();
        ZcashTaddressRotation::setClock(nullptr);
        ZcashAutoshieldList::clearInMemory();
        ZcashAutoshieldList::setDirectory({});
        ZcashEngineChain::TearDown();
    }
    // The next loop turn has synced the new blocks and the refreshes it started have ended.
    void syncNewBlocks() {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
        clock.advance(std::chrono::milliseconds(5000));
        ASSERT_TRUE(waitUntil([&] { return syncedToTip(*wallet) && !wallet->syncRunning; }, 120000));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(waitUntil([] { return ZcashTaddressRotation::backgroundRefreshes() == 0; }, 120000));
    }
    QString disposable() {
        const std::optional<QString> address =
            runTask(ZcashTaddressRotation::addressForAccount(wallet->accountId()));
        return address.value_or(QString());
    }
    std::shared_ptr<ZcashTransactionInfo> row(const QString& hash) {
        const auto found = wallet->transactionHistory().transactions.get(QStringLiteral("tx_") + hash);
        return found ? std::dynamic_pointer_cast<ZcashTransactionInfo>(*found) : nullptr;
    }

    QDateTime sweepNow = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    std::shared_ptr<ZcashWallet> wallet;
};

TEST_F(RotationOnTheChain, APaidDisposableAddressIsSweptOnceShownInTheHistoryAndReplaced) {
    start(QStringLiteral(QV_ZENVIK_TESTPROVER_DIR));
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString paidAddress = disposable();
    ASSERT_TRUE(paidAddress.startsWith(QStringLiteral("tm")));
    EXPECT_EQ(wallet->zcashAddresses().address(), paidAddress);
    const QString payment = server->pay(50000, {QStringLiteral("t:") + paidAddress});
    syncNewBlocks();

    // Synced: one pass sweeps the disposable address into the wallet's Orchard pool.
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    ASSERT_TRUE(waitUntil([&] { return server->broadcasts().first == 1; }, 60000));
    EXPECT_EQ(server->broadcasts().second, 0) << "the fake took the sweep";
    ASSERT_EQ(ZcashAutoshieldList::autoshieldTx().size(), 1);
    const QString sweep = ZcashAutoshieldList::autoshieldTx().front();
    syncNewBlocks();
    runTask(ZcashTaddressRotation::updateCache(wallet->accountId()));
    runTask(wallet->updateTransactions());

    const auto receipt = row(ZcashAutoshieldList::normalizeTxId(payment));
    ASSERT_TRUE(receipt) << "the disposable address's receipt is a row of the wallet";
    EXPECT_TRUE(receipt->isRotationReceive());
    EXPECT_EQ(receipt->direction(), TransactionDirection::incoming);
    const auto swept = row(sweep);
    ASSERT_TRUE(swept) << "the sweep is a row of the wallet";
    EXPECT_FALSE(swept->isRotationReceive());
    EXPECT_TRUE(swept->isAutoShield()) << "a sweep shows as auto-shielding";
    EXPECT_TRUE(swept->memo() && swept->memo()->contains(QStringLiteral("auto-shielding")));
    EXPECT_TRUE(receipt->memo() && receipt->memo()->contains(QStringLiteral("disposable address")));

    // The paid address is hidden and a fresh one is shown.
    const QString fresh = wallet->zcashAddresses().address();
    EXPECT_NE(fresh, paidAddress);
    EXPECT_EQ(fresh, disposable());
    EXPECT_TRUE(wallet->zcashAddresses().hiddenAddresses.contains(paidAddress));

    // Funds again within 120 s: no second sweep; at 120 s it goes out.
    server->pay(40000, {QStringLiteral("t:") + fresh});
    syncNewBlocks();
    sweepNow = sweepNow.addSecs(119);
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_NE(written.find("rotation sweep rate-limited for account"), std::string::npos) << written;
    EXPECT_EQ(server->broadcasts().first, 1);
    sweepNow = sweepNow.addSecs(1);
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_EQ(server->broadcasts(), std::make_pair(2, 0));
}

TEST_F(RotationOnTheChain, TheReleaseEngineSaysOnceThatItCannotSweepAndStandsAside) {
    start(QStringLiteral(QV_ZENVIK_DIR));
    if (IsSkipped() || HasFatalFailure())
        return;
    // Written from here on: the job's own passes may also run while the fixture waits for a state.
    testing::internal::CaptureStdout();
    server->pay(50000, {QStringLiteral("t:") + disposable()});
    syncNewBlocks();
    for (int pass = 0; pass < 3; ++pass)
        runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    const QString written = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(written.count(ZcashProver::unavailableText()), 1) << written.toStdString();
    EXPECT_TRUE(ZcashProver::unavailable());
    EXPECT_EQ(server->broadcasts().first, 0);
    EXPECT_GE(written.count(QStringLiteral("transparent balance: 50000")), 3) << "each pass still reads it";
}

} // namespace
