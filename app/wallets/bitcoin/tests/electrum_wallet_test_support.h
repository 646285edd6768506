#pragma once
// The engine over an address book of the "abandon ... about" seed, with the spending half left out,
// connected to a scripted or a chain-backed Electrum server.

#include "address_book_test_support.h"
#include "electrum_test_support.h"
#include "engine_boxes.h"
#include "loopback_node.h"
#include "test_electrum_wallet.h"

#include <QTemporaryDir>

namespace qv::test {

class EngineFixture : public AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        boxes = openEngineBoxes(m_dir.filePath("boxes"));
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
    }
    void TearDown() override {
        wallet.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }

    TestElectrumWallet& makeWallet(const btc::Network& network = btc::bitcoinMainnet(),
                                   WalletType type = WalletType::bitcoin,
                                   std::shared_ptr<EncryptionFileUtils> walletFiles = nullptr,
                                   std::shared_ptr<LightningWallet> lightning = nullptr) {
        auto params = bookParams(network, type);
        params.lightningWallet = std::move(lightning);
        auto info = params.walletInfo;
        info->name = QStringLiteral("engine");
        info->id = WalletBase::idFor(info->name, type);
        book = std::shared_ptr<ElectrumWalletAddresses>(
            initialisedBook<BitcoinWalletAddresses>(std::move(params)));
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType = DerivationType::bip39;
        p.password = QStringLiteral("pw");
        p.network = &network;
        p.mnemonic = QString::fromLatin1(kTestMnemonic);
        p.seedBytes = qvcommon::bip39::toSeed(kTestMnemonic);
        p.walletAddresses = book;
        p.encryptionFileUtils = walletFiles ? walletFiles : files;
        p.unspentCoinsInfo = coins;
        p.mempoolService = mempoolService;
        p.mempoolGet = mempoolGet;
        p.mempoolApiEnabled = [this] { return mempoolEnabled; };
        wallet = std::make_unique<TestElectrumWallet>(std::move(p));
        wallet->timings.reconnectDelay = std::chrono::milliseconds(200);
        wallet->timings.syncedTipDelay = std::chrono::milliseconds(100);
        wallet->timings.resolveRetry = std::chrono::milliseconds(10);
        wallet->timings.batchRetry = std::chrono::milliseconds(10);
        wallet->now = [this] { return clock; };
        return *wallet;
    }
    void connect(quint16 port) {
        auto node = std::make_shared<Node>(loopbackNode(port, wallet->type()));
        runTask(wallet->connectToNode(node));
        ASSERT_TRUE(wallet->electrumClient().isConnected());
    }
    // The first receive record of a type on account 0.
    AddressRecordPtr receive(BitcoinAddressType type, int index = 0) const {
        for (const auto& r : book->allAddresses()) {
            if (r->type == type && !r->isHidden && r->index == index && r->accountIndex == 0 &&
                !r->isLegacyDerivation)
                return r;
        }
        return nullptr;
    }
    AddressRecordPtr change(BitcoinAddressType type, int index = 0) const {
        for (const auto& r : book->allAddresses()) {
            if (r->type == type && r->isHidden && r->index == index && r->accountIndex == 0 &&
                !r->isLegacyDerivation)
                return r;
        }
        return nullptr;
    }

    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
    std::shared_ptr<ElectrumWalletAddresses> book;
    std::unique_ptr<TestElectrumWallet> wallet;
    // The mempool service of the next wallet (none: never asked) and the user's choice to use it.
    std::optional<MempoolServiceSettings> mempoolService;
    // Replaces the way to the service when set.
    MempoolGet mempoolGet;
    bool mempoolEnabled = true;
    QDateTime clock = QDateTime::currentDateTimeUtc();
};

} // namespace qv::test
