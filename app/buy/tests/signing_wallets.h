#pragma once
// The wallets whose signatures the ramp fakes check: a Bitcoin wallet (BIP-84) and an Ethereum wallet of
// the published "abandon … about" phrase, made by their real engines on a temporary application folder
// and database; and stand-ins of other types for the launches that never reach a signature.

#include "core/app_database.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/bitcoin/bitcoin/bitcoin_wallet_service.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include "app_directory_scope.h"
#include "engine_boxes.h"
#include "run_task.h"
#include "stub_wallet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv::test {

inline const QString kAbandonPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

// A wallet of any type with one address, whose signatures are whatever `signature` answers (none: the
// empty text); `hardware` makes it a hardware wallet.
class StandInWallet : public StubWallet {
public:
    StandInWallet(WalletType type, QString address, std::optional<HardwareWalletType> hardware = std::nullopt)
        : StubWallet(walletInfoFor(QStringLiteral("stand-in"), type), nullptr, type, hardware),
          m_book(nullptr, std::move(address)) {}
    WalletAddresses& walletAddresses() override { return m_book; }
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override {
        signed_.push_back({message, address});
        co_return signature ? signature(message) : QString();
    }
    std::function<QString(const QString& message)> signature;
    std::vector<std::pair<QString, std::optional<QString>>> signed_;

private:
    OneAddressBook m_book;
};

class SigningWalletsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(useAppDirectory(m_dir.path()));
        initDb();
        m_evmEndpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_evmEndpoints;
        // Nothing of the engine's own reaches out: its explorer is a closed loopback port.
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        evmchain::EvmEndpoints::replace(local);
        m_boxes = openEngineBoxes(m_dir.filePath(QStringLiteral("boxes")));
    }
    void TearDown() override {
        for (const auto& wallet : m_wallets)
            runTask(wallet->close(false));
        m_wallets.clear();
        m_bitcoinService.reset();
        m_boxes.reset();
        evmchain::EvmEndpoints::replace(m_evmEndpoints);
        closeAppDatabase();
        leaveAppDirectory();
    }

    std::shared_ptr<WalletBase> bitcoinWallet() {
        if (!m_bitcoinService)
            m_bitcoinService = std::make_unique<BitcoinWalletService>(
                m_boxes->openBox("Unspent"), m_boxes->openBox("PayjoinSessions"), false);
        const QString name = QStringLiteral("ramp-bitcoin");
        auto credentials = std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
            name, kAbandonPhrase, QStringLiteral("pw"), DerivationType::bip39, QStringLiteral("m/84'/0'/0'"),
            std::nullopt);
        credentials->walletInfo =
            WalletInfo::external(WalletBase::idFor(name, WalletType::bitcoin), name, WalletType::bitcoin,
                                 true, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        credentials->walletInfo->derivationInfo = credentials->derivationInfo;
        auto wallet = runTask(m_bitcoinService->restoreFromSeed(credentials, false));
        m_wallets.push_back(wallet);
        return wallet;
    }

    std::shared_ptr<WalletBase> ethereumWallet() {
        const QString name = QStringLiteral("ramp-ethereum");
        auto info =
            WalletInfo::external(WalletBase::idFor(name, WalletType::ethereum), name, WalletType::ethereum,
                                 false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        auto wallet = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{kAbandonPhrase, std::nullopt, std::nullopt},
            QStringLiteral("pw"), m_files, 1);
        runTask(wallet->init());
        m_wallets.push_back(wallet);
        return wallet;
    }

    QTemporaryDir m_dir;

private:
    evmchain::EvmEndpoints m_evmEndpoints;
    std::unique_ptr<qvbox::BoxStore> m_boxes;
    std::unique_ptr<BitcoinWalletService> m_bitcoinService;
    std::shared_ptr<EncryptionFileUtils> m_files = encryptionFileUtilsFor(false);
    std::vector<std::shared_ptr<WalletBase>> m_wallets;
};

} // namespace qv::test
