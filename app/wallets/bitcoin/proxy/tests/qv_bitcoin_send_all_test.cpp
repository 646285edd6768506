// The Bitcoin proxy's send-all estimate on a funded regtest wallet: what a real send-all pays, and
// zero for every way it cannot be made.

#include "spend_test_support.h"
#include "stub_wallet.h"

#include "proxies/proxy_guards.h"
#include "wallets/bitcoin/proxy/qv_bitcoin.h"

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

} // namespace

LitecoindRegtest* SpendFixture::node = nullptr;

} // namespace qv::test
