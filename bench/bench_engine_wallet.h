#pragma once
// The engine tests' wallet ("abandon ... about", BIP-84, its files in memory) for benchmarks, in an
// application directory and database of its own, and its connection to a local Electrum server.

#include "address_book_test_support.h"
#include "bench_event_loop.h"
#include "core/wallet_directories.h"
#include "test_electrum_wallet.h"

#include <boxstore/box.h>

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace qv::bench {

// The application's directory and database in a temporary folder, for as long as it lives.
struct Environment {
    Environment() {
        qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
        initDb();
    }
    ~Environment() {
        closeAppDatabase();
        qunsetenv("QOVA_WALLET_DIR");
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    QTemporaryDir dir;
};

struct EngineWallet {
    explicit EngineWallet(const Environment& env) {
        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_unique<qvbox::BoxStore>(env.dir.filePath("boxes").toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        auto params = test::bookParams();
        auto info = params.walletInfo;
        info->name = QStringLiteral("bench");
        info->id = WalletBase::idFor(info->name, WalletType::bitcoin);
        book = std::shared_ptr<ElectrumWalletAddresses>(
            test::initialisedBook<BitcoinWalletAddresses>(std::move(params)));
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType = DerivationType::bip39;
        p.password = QStringLiteral("pw");
        p.network = &btc::bitcoinMainnet();
        p.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        p.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        p.walletAddresses = book;
        p.encryptionFileUtils = files;
        p.unspentCoinsInfo = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        wallet = std::make_unique<test::TestElectrumWallet>(std::move(p));
    }
    ~EngineWallet() {
        finish(wallet->close(false), 10'000);
        wallet.reset();
        book.reset();
        boxes.reset();
    }
    EngineWallet(const EngineWallet&) = delete;
    EngineWallet& operator=(const EngineWallet&) = delete;

    // Whether the wallet is connected to 127.0.0.1:port within ten seconds.
    bool connect(quint16 port) {
        auto node = std::make_shared<Node>(
            Node::fromUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(port)), WalletType::bitcoin));
        node->useSSL = false;
        return finish(wallet->connectToNode(node), 10'000) && wallet->electrumClient().isConnected();
    }

    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<test::MemoryFiles> files = std::make_shared<test::MemoryFiles>();
    std::shared_ptr<ElectrumWalletAddresses> book;
    std::unique_ptr<test::TestElectrumWallet> wallet;
};

} // namespace qv::bench
