// The Bitcoin proxy's send-all estimate on a funded regtest wallet: what a real send-all pays, and
// zero for every way it cannot be made.

#include "loopback_node.h"
#include "spend_test_support.h"
#include "stub_wallet.h"

#include "proxies/proxy_guards.h"
#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet.h"
#include "wallets/bitcoin/dogecoin/dogecoin_wallet.h"
#include "wallets/bitcoin/proxy/qv_bitcoin.h"

#include <qvcommon/bip39.h>
#include <qvcommon/secp256k1.h>

namespace qv::test {
namespace {

class SendAllEstimateTest : public SpendFixture {
protected:
    QVBitcoin proxy;
};

TEST_F(SendAllEstimateTest, TheEstimateIsWhatASendAllToALegacyAddressPays) {
    auto& spender = makeWallet(randomRoot());
    spender.feeRates = {2, 4, 9};
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    fund(record(BitcoinAddressType::p2tr), 0.0005);
    // The estimate reads the coins the wallet knows, as a synced wallet knows them.
    runTask(spender.updateAllUnspents());

    for (const auto* priority :
         {&BitcoinTransactionPriority::medium(), &BitcoinTransactionPriority::fast()}) {
        SCOPED_TRACE(priority->title().toStdString());
        const Money estimate = runTask(proxy.estimateFakeSendAllTxAmount(spender, *priority, std::nullopt));
        // The throw-away output is P2PKH: a real send-all to a legacy address pays the same.
        const auto real = runTask(spender.createBitcoinTransaction(
            request({output(nodeAddress(QStringLiteral("legacy")), 0, true)}, spender.feeRate(*priority))));
        EXPECT_EQ(estimate, real->amount());
        EXPECT_EQ(estimate.currency(), spender.currency());
        EXPECT_GT(estimate.amount(), BigInt(140000));
        EXPECT_LT(estimate.amount(), BigInt(150000));
    }
}

// Each failure of the estimate is a zero of the wallet's own currency, never an error.
TEST_F(SendAllEstimateTest, EveryFailureGivesZero) {
    auto& empty = makeWallet(randomRoot());
    empty.feeRates = {2, 4, 9};
    const Money zero = Money::zero(empty.currency());
    EXPECT_EQ(
        runTask(proxy.estimateFakeSendAllTxAmount(empty, BitcoinTransactionPriority::medium(), std::nullopt)),
        zero)
        << "no spendable coins";

    auto& funded = makeWallet(randomRoot());
    funded.feeRates = {2, 4, 9};
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    runTask(funded.updateAllUnspents());
    EXPECT_EQ(
        runTask(proxy.estimateFakeSendAllTxAmount(funded, MoneroTransactionPriority::fast(), std::nullopt)),
        zero)
        << "a priority of another family";
    // The coin type is passed on: a Bitcoin wallet holds no MWEB coins.
    EXPECT_EQ(runTask(proxy.estimateFakeSendAllTxAmount(funded, BitcoinTransactionPriority::medium(),
                                                        UnspentCoinType::mweb)),
              zero);
    EXPECT_GT(runTask(proxy.estimateFakeSendAllTxAmount(funded, BitcoinTransactionPriority::medium(),
                                                        UnspentCoinType::nonMweb))
                  .amount(),
              BigInt(0));
    // A rate so high that the fee eats the coin.
    funded.feeRates = {2, 4, 2000};
    EXPECT_EQ(
        runTask(proxy.estimateFakeSendAllTxAmount(funded, BitcoinTransactionPriority::fast(), std::nullopt)),
        zero);

    StubWallet foreign(walletInfoFor(QStringLiteral("other"), WalletType::monero), nullptr,
                       WalletType::monero, std::nullopt);
    EXPECT_EQ(runTask(proxy.estimateFakeSendAllTxAmount(foreign, BitcoinTransactionPriority::medium(),
                                                        std::nullopt)),
              Money::zero(foreign.currency()))
        << "a wallet of another family";
}

class LegacyCoinEstimateTest : public SendAllEstimateTest {
protected:
    // A wallet of a fresh phrase, connected to the fake and holding `coins` whole coins on its first
    // receive address.
    template <class Wallet> std::shared_ptr<Wallet> fundedWallet(WalletType type, double coins) {
        const QString name = QStringLiteral("legacy%1").arg(++m_count);
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        auto derivation = std::make_shared<DerivationInfo>();
        derivation->derivationType = DerivationType::bip39;
        const auto phrase = qvcommon::bip39::entropyToMnemonic(qvcommon::secureRandom(16));
        const QString words = QString::fromUtf8(phrase.data(), qsizetype(phrase.size()));
        std::shared_ptr<Wallet> made;
        if constexpr (std::is_same_v<Wallet, DogeCoinWallet>)
            made = runTask(
                Wallet::create(derivation, files, words, QString(), QStringLiteral("pw"), this->coins, info));
        else
            made = runTask(Wallet::create(files, words, QString(), QStringLiteral("pw"), this->coins, info));
        runTask(made->init());
        auto at = std::make_shared<Node>(test::loopbackNode(server->port(), type));
        runTask(made->connectToNode(at));
        runTask(made->getUpdatedChainTip());
        const QString address = made->walletAddresses().address();
        node->fundScript(scriptHexOf(address, made->network()), coins);
        mine(1);
        runTask(made->updateAllUnspents());
        m_wallets.push_back(made);
        return made;
    }
    // A legacy address of a fresh key on the wallet's network.
    static QString legacyAddress(const ElectrumWalletBase& wallet) {
        const auto key = qvcommon::secureRandom(32);
        return QString::fromStdString(btc::encodeAddress(
            btc::p2pkhOfKey(qvcommon::secp256k1::publicKeyFromPrivate(key)), wallet.network()));
    }
    void TearDown() override {
        for (const auto& w : m_wallets)
            runTask(w->close(false));
        m_wallets.clear();
        SendAllEstimateTest::TearDown();
    }

private:
    int m_count = 0;
    std::vector<std::shared_ptr<ElectrumWalletBase>> m_wallets;
};

// Dogecoin takes its priority's rate and the coin type asked for; Bitcoin Cash its fixed rate table and
// every coin, whatever coin type is asked for.
TEST_F(LegacyCoinEstimateTest, DogecoinAndBitcoinCashUseTheirOwnRates) {
    const auto doge = fundedWallet<DogeCoinWallet>(WalletType::dogecoin, 3.0);
    doge->feeRates = {2, 4, 9};
    const Money dogeEstimate = runTask(
        proxy.estimateFakeSendAllTxAmount(*doge, DogecoinTransactionPriority::medium(), std::nullopt));
    const auto dogeAll =
        runTask(doge->createBitcoinTransaction(request({output(legacyAddress(*doge), 0, true)}, 4)));
    EXPECT_EQ(dogeEstimate, dogeAll->amount());
    EXPECT_EQ(dogeEstimate.currency(), doge->currency());
    EXPECT_GT(dogeEstimate.amount(), BigInt(290000000));
    EXPECT_EQ(runTask(proxy.estimateFakeSendAllTxAmount(*doge, DogecoinTransactionPriority::medium(),
                                                        UnspentCoinType::mweb)),
              Money::zero(doge->currency()));

    const auto bch = fundedWallet<BitcoinCashWallet>(WalletType::bitcoinCash, 0.01);
    bch->feeRates = {20, 40, 90};
    EXPECT_EQ(proxy.getFeeRate(*bch, BitcoinCashTransactionPriority::medium()), 5);
    const Money bchEstimate = runTask(proxy.estimateFakeSendAllTxAmount(
        *bch, BitcoinCashTransactionPriority::medium(), UnspentCoinType::mweb));
    const auto bchAll =
        runTask(bch->createBitcoinTransaction(request({output(legacyAddress(*bch), 0, true)}, 5)));
    EXPECT_EQ(bchEstimate, bchAll->amount());
    EXPECT_EQ(bchEstimate.currency(), bch->currency());
    // A priority of another Bitcoin-family coin is no Bitcoin Cash priority.
    EXPECT_EQ(
        runTask(proxy.estimateFakeSendAllTxAmount(*bch, BitcoinTransactionPriority::medium(), std::nullopt)),
        Money::zero(bch->currency()));
}

} // namespace

LitecoindRegtest* SpendFixture::node = nullptr;

} // namespace qv::test
