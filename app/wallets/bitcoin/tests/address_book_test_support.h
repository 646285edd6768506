#pragma once
// An address book over the published "abandon ... about" seed, with the node maps the engine makes,
// and a fresh application database for the wallet record it saves into.

#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/wallet_info.h"
#include "wallets/bitcoin/addresses/bitcoin_wallet_addresses.h"

#include "app_directory_scope.h"
#include "run_task.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {

inline const char* const kTestMnemonic =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

inline HdNode testRoot() {
    static const HdNode root = HdNode::fromSeed(qvcommon::bip39::toSeed(kTestMnemonic));
    return root;
}

// The account node of a type: m/purpose'/coin'/account'.
inline HdNode accountNode(BitcoinAddressType type, int account, const btc::Network& network) {
    using qvcommon::bip32::kHardened;
    return testRoot()
        .derive(std::uint32_t(derivationPurposeOf(type)) | kHardened)
        .derive(network.coinType | kHardened)
        .derive(std::uint32_t(account) | kHardened);
}

inline const QList<BitcoinAddressType>& bitcoinAccountZeroTypes() {
    static const QList<BitcoinAddressType> types{BitcoinAddressType::p2wpkh, BitcoinAddressType::p2pkh,
                                                 BitcoinAddressType::p2tr, BitcoinAddressType::p2wsh,
                                                 BitcoinAddressType::p2shP2wpkh};
    return types;
}

// Public branch nodes, as a watch-only engine would hold them.
inline void prepareAccount(ElectrumWalletAddressesParams& p, int account,
                           const QList<BitcoinAddressType>& types) {
    for (const auto type : types) {
        const HdNode node = accountNode(type, account, *p.network).neutered();
        p.mainHdByAccount[account].insert_or_assign(type, node.derive(0));
        p.sideHdByAccount[account].insert_or_assign(type, node.derive(1));
    }
}

inline ElectrumWalletAddressesParams bookParams(const btc::Network& network = btc::bitcoinMainnet(),
                                                WalletType type = WalletType::bitcoin) {
    ElectrumWalletAddressesParams p;
    p.walletInfo = WalletInfo::external(QStringLiteral("bitcoin_test"), QStringLiteral("test"), type, false,
                                        0, QDateTime::currentDateTime(), QString(), QString(), false);
    p.network = &network;
    p.accountIndexes = {0};
    const HdNode legacy = testRoot().derivePath("m/0'").neutered();
    p.mainHd = legacy.derive(0);
    p.sideHd = legacy.derive(1);
    if (network.coin == btc::Coin::bitcoin)
        prepareAccount(p, 0, bitcoinAccountZeroTypes());
    else if (network.coin == btc::Coin::litecoin)
        prepareAccount(p, 0, {BitcoinAddressType::p2wpkh});
    else
        prepareAccount(p, 0, {BitcoinAddressType::p2pkh});
    return p;
}

// A temporary application directory with its database.
class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // initDb reads the directory's name itself.
        ASSERT_TRUE(test::nameAppDirectory(m_dir.path()));
        initDb();
    }
    void TearDown() override {
        closeAppDatabase();
        test::leaveAppDirectory();
    }
    // Runs the posted work of this turn (the deferred appends).
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
};

template <class Book = BitcoinWalletAddresses>
std::unique_ptr<Book> initialisedBook(ElectrumWalletAddressesParams p) {
    auto book = std::make_unique<Book>(std::move(p));
    runTask(book->init());
    return book;
}

} // namespace qv::test
