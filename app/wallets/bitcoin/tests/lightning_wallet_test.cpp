#include "address_book_test_support.h"

#include "core/transaction_exceptions.h"
#include "core_services/lnurl.h"
#include "core_services/payment_uri.h"
#include "lightning/fake_lightning_sdk.h"
#include "wallets/bitcoin/lightning/lightning_wallet.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace lightning_sdk;
using test::FakeLightningConnection;
using test::FakeLightningSdk;
using test::runTask;

class LightningWalletTest : public test::AddressBookTest {
protected:
    std::shared_ptr<LightningWallet> makeWallet(const btc::Network& network = btc::bitcoinMainnet()) {
        LightningWalletParams p;
        p.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        p.network = &network;
        p.sdk = sdk;
        p.sleep = [this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
            sleptMs += int(ms.count());
            co_return;
        };
        return std::make_shared<LightningWallet>(std::move(p));
    }
    std::shared_ptr<LightningWallet> connectedWallet() {
        auto wallet = makeWallet();
        EXPECT_TRUE(runTask(wallet->init(m_dir.path())));
        return wallet;
    }
    FakeLightningConnection& conn() { return *sdk->connection; }

    std::shared_ptr<FakeLightningSdk> sdk = std::make_shared<FakeLightningSdk>();
    int sleptMs = 0;
};

TEST_F(LightningWalletTest, InitConnectsWithTheWalletsNetworkAndSeed) {
    const auto wallet = connectedWallet();
    ASSERT_TRUE(sdk->lastConfig);
    EXPECT_EQ(sdk->lastConfig->network, Network::mainnet);
    EXPECT_EQ(sdk->lastConfig->maxDepositClaimFeeSatPerVbyte, 5u);
    EXPECT_EQ(sdk->lastSeed->mnemonic, QString::fromLatin1(test::kTestMnemonic));
    EXPECT_TRUE(sdk->lastStorageDir.startsWith(m_dir.path()));
    EXPECT_TRUE(conn().synced);

    // The SDK's log lines land in the wallet directory.
    sdk->log({QStringLiteral("INFO"), QStringLiteral("synced")});
    sdk->logError(QStringLiteral("stream broke"));
    QFile log(m_dir.filePath(QStringLiteral("lightning.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("[INFO] synced\n[ERROR] stream broke\n"));

    runTask(wallet->close());
    EXPECT_TRUE(conn().disconnected);
    EXPECT_THROW(runTask(wallet->getBalance()), QovaException);
}

TEST_F(LightningWalletTest, ANetworkTheSdkDoesNotServeGivesFalse) {
    // A regtest wallet must never be connected to the main network.
    sdk->served = {Network::mainnet};
    EXPECT_FALSE(runTask(makeWallet(btc::bitcoinRegtest())->init(m_dir.path())));
    EXPECT_FALSE(sdk->lastConfig.has_value());
    sdk->served = {Network::regtest};
    EXPECT_TRUE(runTask(makeWallet(btc::bitcoinRegtest())->init(m_dir.path())));
    EXPECT_EQ(sdk->lastConfig->network, Network::regtest);
    // Lightning is a Bitcoin matter.
    EXPECT_FALSE(runTask(makeWallet(btc::litecoinMainnet())->init(m_dir.path())));
}

TEST_F(LightningWalletTest, TheApplicationSdkIsNotAvailable) {
    LightningWalletParams p;
    p.mnemonic = QString::fromLatin1(test::kTestMnemonic);
    p.network = &btc::bitcoinMainnet();
    LightningWallet wallet(std::move(p));
    EXPECT_FALSE(runTask(wallet.init(m_dir.path())));
    EXPECT_FALSE(wallet.isConnected());
}

TEST_F(LightningWalletTest, AddressAttemptsGiveUpAfterTenPauses) {
    LightningWalletParams p;
    p.network = &btc::bitcoinMainnet();
    p.sdk = sdk;
    p.cachedAddress = QStringLiteral("old@pay.example");
    p.sleep = [this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
        sleptMs += int(ms.count());
        co_return;
    };
    LightningWallet offline(std::move(p));
    EXPECT_EQ(runTask(offline.getAddress()), QStringLiteral("old@pay.example"));
    EXPECT_EQ(sleptMs, 5000);
    EXPECT_EQ(offline.cachedAddress(), QStringLiteral("old@pay.example"));

    sleptMs = 0;
    const auto wallet = connectedWallet();
    conn().addressAnswers = {std::nullopt, std::nullopt, QStringLiteral("me@pay.example")};
    EXPECT_EQ(runTask(wallet->getAddress()), QStringLiteral("me@pay.example"));
    EXPECT_EQ(conn().getAddressCalls, 3);
    EXPECT_EQ(sleptMs, 1000);
    EXPECT_EQ(wallet->cachedAddress(), QStringLiteral("me@pay.example"));
}

TEST_F(LightningWalletTest, InvoiceWithoutAmountPaysItsRoundedMillisatoshis) {
    const auto wallet = connectedWallet();
    const QString invoice = test::fakeBolt11Invoice(150500);
    ASSERT_EQ(getAmountBolt11Msat(invoice), BigInt(150500));
    conn().inputs[invoice] = {InputKind::bolt11Invoice, invoice, 150500, QStringLiteral("hash1"), {}};
    conn().prepared.method = PreparedSend::Method::bolt11Invoice;
    conn().prepared.lightningFeeSat = 3;
    conn().prepared.sparkTransferFeeSat = 2;
    conn().sentPayment.id = QStringLiteral("pay-1");
    const auto pending =
        runTask(wallet->createTransaction(invoice, std::nullopt, QStringLiteral("Medium"), false));
    EXPECT_EQ(pending->amount(), lightningSats(151));
    EXPECT_EQ(pending->fee(), lightningSats(5));
    EXPECT_EQ(pending->id(), QStringLiteral("hash1"));
    EXPECT_EQ(conn().lastPrepare->feePolicy, FeePolicy::feesExcluded);
    int callbacks = 0;
    pending->addCommitCallback([&] { ++callbacks; });
    runTask(pending->commit());
    EXPECT_EQ(pending->id(), QStringLiteral("pay-1"));
    EXPECT_EQ(callbacks, 1);
}

TEST_F(LightningWalletTest, AlreadyPaidInvoiceAndAddressWithoutAmount) {
    const auto wallet = connectedWallet();
    const QString invoice = test::fakeBolt11Invoice(2000000);
    conn().inputs[invoice] = {InputKind::bolt11Invoice, invoice, 2000000, QStringLiteral("h"), {}};
    conn().sendError = SdkError(SdkError::Kind::spark, QStringLiteral("transfer AlreadyExists"));
    const auto pending =
        runTask(wallet->createTransaction(invoice, std::nullopt, QStringLiteral("Fast"), true));
    EXPECT_EQ(conn().lastPrepare->feePolicy, FeePolicy::feesIncluded);
    try {
        runTask(pending->commit());
        FAIL() << "the commit went through";
    } catch (const TransactionSendingException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invoice already paid"));
    }

    const QString address = QStringLiteral("friend@pay.example");
    conn().inputs[address] = {InputKind::lightningAddress, address, std::nullopt, {}, {}};
    EXPECT_THROW(runTask(wallet->createTransaction(address, std::nullopt, QStringLiteral("Fast"), false)),
                 ArgumentException);
    EXPECT_FALSE(conn().lastLnurlPrepare.has_value());
    EXPECT_EQ(conn().lnurlPayCalls, 0);

    conn().preparedLnurl = {1000, 4, QString(), QStringLiteral("lnurl-hash")};
    const auto paid = runTask(wallet->createTransaction(address, 1000, QStringLiteral("Fast"), false));
    EXPECT_EQ(paid->amount(), lightningSats(1000));
    EXPECT_EQ(paid->fee(), lightningSats(4));
    EXPECT_EQ(paid->id(), QStringLiteral("lnurl-hash"));
    EXPECT_TRUE(conn().lastLnurlPrepare->validateSuccessActionUrl);

    conn().inputs[QStringLiteral("garbage")] = {InputKind::other, {}, std::nullopt, {}, {}};
    EXPECT_THROW(
        runTask(wallet->createTransaction(QStringLiteral("garbage"), 1, QStringLiteral("Fast"), false)),
        UnimplementedError);
    EXPECT_FALSE(runTask(wallet->isCompatible(QStringLiteral("garbage"))));
    EXPECT_TRUE(runTask(wallet->isCompatible(address)));
    EXPECT_FALSE(runTask(wallet->isCompatible(QStringLiteral("unparsable"))));
}

TEST_F(LightningWalletTest, OnChainQuotesFollowThePriority) {
    const auto wallet = connectedWallet();
    const QString target = QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");
    conn().inputs[target] = {InputKind::bitcoinAddress, target, std::nullopt, {}, {}};
    conn().prepared = {};
    conn().prepared.method = PreparedSend::Method::bitcoinAddress;
    conn().prepared.amountSat = 50000;
    conn().prepared.fast = {300, 30};
    conn().prepared.medium = {200, 20};
    conn().prepared.slow = {100, 10};
    struct Case {
        const char* priority;
        std::uint64_t fee;
        ConfirmationSpeed speed;
    };
    for (const auto& c :
         {Case{"Fast", 330, ConfirmationSpeed::fast}, Case{"Medium", 220, ConfirmationSpeed::medium},
          Case{"Slow", 110, ConfirmationSpeed::slow}, Case{"Custom", 110, ConfirmationSpeed::slow}}) {
        const auto pending =
            runTask(wallet->createTransaction(target, 50000, QString::fromLatin1(c.priority), false));
        EXPECT_EQ(pending->fee(), lightningSats(BigInt(c.fee))) << c.priority;
        EXPECT_EQ(pending->amount(), lightningSats(50000));
        EXPECT_TRUE(pending->id().isEmpty());
        runTask(pending->commit());
        EXPECT_EQ(conn().lastSpeed, c.speed);
    }
}

TEST_F(LightningWalletTest, HistoryBalanceAndInvoices) {
    const auto wallet = connectedWallet();
    Payment received{QStringLiteral("r1"),
                     PaymentType::receive,
                     PaymentStatus::completed,
                     PaymentMethod::lightning,
                     2100,
                     0,
                     1700000000,
                     QStringLiteral("pre")};
    Payment deposit{
        QStringLiteral("d1"), PaymentType::send, PaymentStatus::pending, PaymentMethod::deposit, 5000, 7,
        1700000100,           std::nullopt};
    Payment sent{
        QStringLiteral("s1"), PaymentType::send, PaymentStatus::completed, PaymentMethod::spark, 900, 1,
        1700000200,           std::nullopt};
    conn().payments = {received, deposit, sent};
    const auto history =
        runTask(wallet->getTransactionHistory(QDateTime::fromMSecsSinceEpoch(1700000000600)));
    EXPECT_EQ(conn().lastList->fromTimestamp, 1700000001);
    EXPECT_EQ(conn().lastList->limit, 50);
    EXPECT_FALSE(conn().lastList->sortAscending);
    EXPECT_EQ(conn().lastList->typeFilter, (QList<PaymentType>{PaymentType::send, PaymentType::receive}));
    ASSERT_EQ(history.size(), 3u);
    const auto& r = *history.at(QStringLiteral("r1"));
    EXPECT_EQ(r.amount(), lightningSats(2100));
    EXPECT_EQ(r.direction(), TransactionDirection::incoming);
    EXPECT_EQ(r.confirmations(), 10);
    EXPECT_FALSE(r.isPending());
    EXPECT_EQ(r.date().toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(r.additionalInfo().value(QStringLiteral("preimage")).toString(), QStringLiteral("pre"));
    EXPECT_TRUE(r.additionalInfo().value(QStringLiteral("isLightning")).toBool());
    EXPECT_EQ(history.at(QStringLiteral("d1"))->direction(), TransactionDirection::incoming);
    EXPECT_EQ(history.at(QStringLiteral("d1"))->confirmations(), 0);
    EXPECT_TRUE(history.at(QStringLiteral("d1"))->isPending());
    EXPECT_EQ(history.at(QStringLiteral("s1"))->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(*history.at(QStringLiteral("s1"))->fee(), lightningSats(1));
    runTask(wallet->getTransactionHistory(std::nullopt));
    EXPECT_FALSE(conn().lastList->fromTimestamp.has_value());

    conn().balance = 12345;
    EXPECT_EQ(runTask(wallet->getBalance()), lightningSats(12345));
    conn().balanceError = SdkError(SdkError::Kind::network, QStringLiteral("offline"));
    EXPECT_EQ(runTask(wallet->getBalance()), lightningSats(0));
    conn().balanceError = SdkError(SdkError::Kind::spark, QStringLiteral("broken"));
    EXPECT_THROW(runTask(wallet->getBalance()), SdkError);

    const auto invoice = runTask(wallet->getBolt11Invoice(777));
    ASSERT_TRUE(invoice);
    EXPECT_EQ(getBolt11Amount(*invoice), lightningSats(777));
    EXPECT_EQ(conn().lastInvoiceDescription, QStringLiteral("Send to Corvane Wallet"));
    conn().invoiceError = SdkError(SdkError::Kind::spark, QStringLiteral("dns lookup failed"));
    EXPECT_FALSE(runTask(wallet->getBolt11Invoice(1)).has_value());
    conn().invoiceError = SdkError(SdkError::Kind::generic, QStringLiteral("bad amount"));
    EXPECT_THROW(runTask(wallet->getBolt11Invoice(1)), SdkError);
}

TEST_F(LightningWalletTest, EventsReachTheListenerOnce) {
    const auto wallet = connectedWallet();
    QStringList seen;
    LightningWallet::EventListener listener;
    listener.onPayment = [&](LightningTransactionPtr t) { seen << QStringLiteral("payment ") + t->id(); };
    listener.onBalanceChange = [&] { seen << QStringLiteral("balance"); };
    listener.onClaimedDeposits = [&](QList<LightningTransactionPtr> d) {
        seen << QStringLiteral("claimed %1").arg(d.size());
        EXPECT_TRUE(d.front()->additionalInfo().value(QStringLiteral("isSparkDeposit")).toBool());
    };
    listener.onUnclaimedDeposits = [&](std::map<QString, LightningTransactionPtr> d) {
        seen << QStringLiteral("unclaimed ") + d.begin()->first;
    };
    wallet->setEventListener(listener);
    wallet->setEventListener(listener);
    EXPECT_EQ(conn().listenerCount(), 1);

    Event paid;
    paid.kind = Event::Kind::paymentSucceeded;
    paid.payment.id = QStringLiteral("p9");
    conn().emitEvent(paid);
    Event claimed;
    claimed.kind = Event::Kind::claimedDeposits;
    claimed.deposits = {{QStringLiteral("tx1"), 1000}};
    conn().emitEvent(claimed);
    Event unclaimed;
    unclaimed.kind = Event::Kind::unclaimedDeposits;
    unclaimed.deposits = {{QStringLiteral("tx2"), 10}};
    conn().emitEvent(unclaimed);
    Event synced;
    synced.kind = Event::Kind::synced;
    conn().emitEvent(synced);
    EXPECT_EQ(seen, (QStringList{"payment p9", "balance", "claimed 1", "unclaimed tx2"}));
    runTask(wallet->close());
    EXPECT_EQ(conn().listenerCount(), 0);
}

// --- the address book's Lightning side ---------------------------------------------------------------

TEST_F(LightningWalletTest, AddressBookRegistersAndAsksForInvoices) {
    auto wallet = makeWallet();
    auto p = test::bookParams();
    p.lightningWallet = wallet;
    const auto book = test::initialisedBook(std::move(p));
    runTask(book->setAddressType(BitcoinAddressType::lightning));

    // No address yet: the user's name is registered.
    runTask(book->setLightningAddress(QStringLiteral("test"), QStringLiteral("alice")));
    EXPECT_EQ(conn().registeredNames, QStringList{"alice"});
    EXPECT_EQ(book->address(), QStringLiteral("alice@pay.example"));
    EXPECT_TRUE(book->containsAddress(QStringLiteral("alice@pay.example")));
    // Already has one: nothing is registered.
    runTask(book->setLightningAddress(QStringLiteral("test")));
    EXPECT_EQ(conn().registeredNames.size(), 1);

    const auto request = runTask(book->getPaymentRequestUri(QStringLiteral("0.0001")));
    EXPECT_EQ(conn().lastInvoiceAmount, 10000u);
    EXPECT_EQ(request->toString(), test::fakeBolt11Invoice(10000000));
    // Callers that hold any wallet's address book get the same invoice.
    WalletAddresses& anyBook = *book;
    EXPECT_EQ(runTask(anyBook.getPaymentRequestUri(QStringLiteral("0.0002")))->toString(),
              test::fakeBolt11Invoice(20000000));
    const auto plain = runTask(book->getPaymentRequestUri(QString()));
    EXPECT_EQ(plain->toString(), QStringLiteral("lightning:") +
                                     BitcoinWalletAddresses::getLnurlOfLightningAddress("alice@pay.example"));
    EXPECT_EQ(
        LNURL::decode(BitcoinWalletAddresses::getLnurlOfLightningAddress("alice@pay.example")).toString(),
        QStringLiteral("https://pay.example/.well-known/lnurlp/alice"));
    EXPECT_EQ(LNURL::decode(BitcoinWalletAddresses::getLnurlOfLightningAddress("bare.example")).toString(),
              QStringLiteral("https://bare.example/.well-known/lnurlp/bare.example"));

    // Network trouble while registering is swallowed; other failures reach the caller.
    conn().address.reset();
    conn().registerError = SdkError(SdkError::Kind::network, QStringLiteral("offline"));
    EXPECT_NO_THROW(runTask(book->setLightningAddress(QStringLiteral("test"), QStringLiteral("bob"))));
    conn().registerError = SdkError(SdkError::Kind::generic, QStringLiteral("name taken"));
    EXPECT_THROW(runTask(book->setLightningAddress(QStringLiteral("test"), QStringLiteral("carol"))),
                 SdkError);
    EXPECT_EQ(book->lightningAddress.get(), QStringLiteral("alice@pay.example"));
}

TEST_F(LightningWalletTest, UnavailableLightningShowsTheErrorText) {
    LightningWalletParams lp;
    lp.network = &btc::bitcoinMainnet();
    auto p = test::bookParams();
    p.lightningWallet = std::make_shared<LightningWallet>(std::move(lp));
    const auto book = test::initialisedBook(std::move(p));
    runTask(book->setAddressType(BitcoinAddressType::lightning));
    runTask(book->setLightningAddress(QStringLiteral("test")));
    EXPECT_EQ(book->address(),
              "Error: Unable to fetch your Lightning address, please check your network connection.");
}

} // namespace
} // namespace qv
