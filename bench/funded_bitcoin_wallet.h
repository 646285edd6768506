#pragma once
// A Bitcoin wallet of the engine tests' seed (BIP-84, its files in memory) on the real spending engine,
// whose first receive addresses hold the same number of equal coins each, loaded from the scripted
// Electrum server on loopback; for benchmarks of work over many coins.

#include "address_book_test_support.h"
#include "bench_event_loop.h"
#include "electrum/fake_electrum_server.h"
#include "test_electrum_wallet.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <boxstore/box.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace qv::bench {

class BenchSpendingWallet : public ElectrumSpendingWallet {
public:
    using ElectrumSpendingWallet::buildPending;
    using ElectrumSpendingWallet::ElectrumSpendingWallet;
    std::optional<QString> privateKey() const override { return std::nullopt; }
    QCoro::Task<QString> signMessage(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<bool> verifyMessage(QString, QString, std::optional<QString>) override { co_return false; }
};

struct FundedBitcoinWallet {
    static constexpr int kTip = 1000;

    FundedBitcoinWallet(int addresses, int perAddress, qint64 coinValue) {
        qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
        initDb();
        const auto& network = btc::bitcoinMainnet();
        const HdNode branch = test::accountNode(BitcoinAddressType::p2wpkh, 0, network).derive(0);
        // One parent pays every address's funding transaction, which makes its coins.
        btc::Transaction parent;
        parent.inputs.push_back({qvcommon::Bytes(32, 1), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFFu, {}});
        for (int a = 0; a < addresses; ++a)
            parent.outputs.push_back({std::uint64_t(coinValue * perAddress + 1000), qvcommon::Bytes{0x51}});
        addTransaction(parent);
        const auto parentId = parent.txid();
        for (int a = 0; a < addresses; ++a) {
            const QString address = generateP2WPKHAddress(branch, a, network);
            const auto script = btc::outputScriptOfAddress(address.toStdString(), network);
            btc::Transaction funding;
            funding.inputs.push_back({qvcommon::Bytes(parentId.begin(), parentId.end()),
                                      std::uint32_t(a),
                                      qvcommon::Bytes{0x51},
                                      0xFFFFFFFEu,
                                      {}});
            for (int i = 0; i < perAddress; ++i)
                funding.outputs.push_back({std::uint64_t(coinValue), script});
            addTransaction(funding);
            const QString txid = QString::fromStdString(funding.txidHex());
            QJsonArray unspent;
            for (int i = 0; i < perAddress; ++i)
                unspent.append(
                    QJsonObject{{"tx_hash", txid}, {"tx_pos", i}, {"value", coinValue}, {"height", 10}});
            const QString scriptHash = QString::fromStdString(btc::electrumScriptHash(script));
            server.setUnspent(scriptHash, unspent);
            server.setHistory(scriptHash, QJsonArray{QJsonObject{{"tx_hash", txid}, {"height", 10}}});
        }
        server.setTip(kTip, QStringLiteral("00"));

        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_unique<qvbox::BoxStore>(dir.filePath("boxes").toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        unspentBox = boxes->openBox("Unspent");
        auto params = test::bookParams();
        auto info = params.walletInfo;
        info->name = QStringLiteral("bench");
        info->id = WalletBase::idFor(info->name, WalletType::bitcoin);
        book = std::shared_ptr<ElectrumWalletAddresses>(
            test::initialisedBook<BitcoinWalletAddresses>(std::move(params)));
        book->addAddresses(book->createNewAddresses(addresses, 0, false, 0, BitcoinAddressType::p2wpkh));
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType = DerivationType::bip39;
        p.password = QStringLiteral("pw");
        p.network = &network;
        p.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        p.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        p.walletAddresses = book;
        p.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
        p.unspentCoinsInfo = std::make_shared<UnspentCoinsStore>(unspentBox);
        wallet = std::make_shared<BenchSpendingWallet>(std::move(p));
        auto node = std::make_shared<Node>(Node::fromUri(
            QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port())), WalletType::bitcoin));
        node->useSSL = false;
        if (!finish(wallet->connectToNode(node), 10'000) || !wallet->electrumClient().isConnected()) {
            error = "cannot connect to the local server";
            return;
        }
        result(wallet->getUpdatedChainTip(), 10'000);
        // A synced wallet has asked its server whether it takes batched requests.
        finish(wallet->checkIfBatchSupported(), 10'000);
        if (!finish(wallet->updateAllUnspents())) {
            error = "the coins did not load";
        } else if (wallet->unspentCoins().size() != std::size_t(addresses * perAddress)) {
            static std::string text;
            text = "the wallet loaded " + std::to_string(wallet->unspentCoins().size()) + " coins";
            error = text.c_str();
        }
    }
    void addTransaction(const btc::Transaction& tx) {
        const QString hex = QString::fromStdString(qvcommon::toHex(tx.serialize()));
        server.addTransaction(QString::fromStdString(tx.txidHex()), hex,
                              QJsonObject{{"hex", hex}, {"time", 1600000000}, {"confirmations", kTip - 9}});
    }
    ~FundedBitcoinWallet() {
        if (wallet)
            finish(wallet->close(false), 10'000);
        wallet.reset();
        book.reset();
        unspentBox.reset();
        boxes.reset();
        closeAppDatabase();
        qunsetenv("QOVA_WALLET_DIR");
    }
    FundedBitcoinWallet(const FundedBitcoinWallet&) = delete;
    FundedBitcoinWallet& operator=(const FundedBitcoinWallet&) = delete;

    QTemporaryDir dir;
    test::FakeElectrumServer server;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> unspentBox;
    std::shared_ptr<ElectrumWalletAddresses> book;
    std::shared_ptr<BenchSpendingWallet> wallet;
    const char* error = nullptr;
};

} // namespace qv::bench
