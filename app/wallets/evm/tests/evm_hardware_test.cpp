#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/hardware_wallet_exceptions.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "evm_devices/evm_device_fakes.h"
#include "evm_engine_test.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "qstring_printer.h"
#include "qvcommon/encoding.h"
#include "run_task.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/hardware/evm_chain_bitbox_credentials.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"
#include "wallets/evm/hardware/evm_chain_trezor_credentials.h"
#include "wallets/evm/utils/evm_address.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::EvmDeviceKeys;
using qv::test::GanacheNode;
using qv::test::runTask;

namespace {

const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");
const QString kAnyAddress = QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94");

// Account i of a device: the account level of m/44'/60'/i'/0/0, but a BitBox02's address index i.
std::string accountPath(HardwareWalletType type, int i) {
    return type == HardwareWalletType::bitbox ? "m/44'/60'/0'/0/" + std::to_string(i)
                                              : "m/44'/60'/" + std::to_string(i) + "'/0/0";
}

// One device of each kind, attached to the signer of a wallet of that kind.
struct Device {
    HardwareWalletType type;
    std::shared_ptr<test::FakeEvmLedger> ledger;
    std::shared_ptr<test::FakeEvmBitbox> bitbox;
    std::shared_ptr<test::FakeEvmTrezor> trezor;

    static Device of(HardwareWalletType type) {
        test::FakeEvmLedger::installAppMaker();
        Device d{type, nullptr, nullptr, nullptr};
        if (type == HardwareWalletType::ledger)
            d.ledger = std::make_shared<test::FakeEvmLedger>();
        else if (type == HardwareWalletType::bitbox)
            d.bitbox = std::make_shared<test::FakeEvmBitbox>();
        else
            d.trezor = std::make_shared<test::FakeEvmTrezor>();
        return d;
    }
    const std::vector<std::string>& requests() const {
        return ledger ? ledger->log->requests : bitbox ? bitbox->log->requests : trezor->log->requests;
    }
    std::unique_ptr<HardwareWalletService> service() const {
        if (ledger)
            return std::make_unique<EVMChainLedgerService>(ledger);
        if (bitbox)
            return std::make_unique<EVMChainBitboxService>(bitbox);
        return std::make_unique<EVMChainTrezorService>(trezor);
    }
    void attach(EvmSigner& signer, const std::optional<QString>& path) const {
        if (ledger)
            dynamic_cast<EvmLedgerCredentials&>(signer).setLedgerConnection(ledger, path);
        else if (bitbox)
            dynamic_cast<EvmBitboxCredentials&>(signer).setBitbox(bitbox, path);
        else
            dynamic_cast<EvmTrezorCredentials&>(signer).setTrezorConnect(trezor, path);
    }
};

const HardwareWalletType kDevices[] = {HardwareWalletType::ledger, HardwareWalletType::bitbox,
                                       HardwareWalletType::trezor};

} // namespace

TEST(EvmHardwareSigners, LegacyVIsRebuiltFromTheDeviceByte) {
    struct Case {
        std::uint8_t vd;
        std::uint64_t chainId;
        int v;
    };
    const Case cases[] = {
        {37, 1, 37},      {38, 1, 38},       {147, 56, 147},
        {148, 56, 148},   {45, 8453, 16941}, {46, 8453, 16942}, // (2 × 8453 + 35) mod 256 = 45
        {0, 8453, 16941}, {1, 137, 310},                        // a device answering the bare parity
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacyVFromDeviceByte(c.vd, c.chainId), BigInt(c.v)) << int(c.vd) << " on " << c.chainId;

    EvmTransaction legacy;
    legacy.chainId = 8453;
    legacy.gasPrice = BigInt(1);
    EXPECT_EQ(evmSignatureOf({1, 2, 16942}, legacy).recoveryId, 1);
    // A v of another chain is no signature of this transaction.
    EXPECT_THROW(evmSignatureOf({1, 2, 37}, legacy), HardwareWalletResponseException);
    EvmTransaction typed;
    typed.maxFeePerGas = BigInt(2);
    EXPECT_EQ(evmSignatureOf({1, 2, 1}, typed).recoveryId, 1);
    EXPECT_EQ(evmSignatureOf({1, 2, 28}, typed).recoveryId, 1);
    EXPECT_THROW(evmSignatureOf({1, 2, 2}, typed), HardwareWalletResponseException);
    EXPECT_THROW(evmSignatureOf({BigInt(1) << 256, 2, 0}, typed), HardwareWalletResponseException);
}

TEST(EvmHardwareSigners, TrezorRecordTakesThePayloadItemsInEachForm) {
    EvmTransaction tx;
    tx.chainId = 1;
    tx.nonce = 0;
    tx.gasLimit = 21000;
    tx.maxFeePerGas = BigInt(30000000000);
    tx.maxPriorityFeePerGas = BigInt(1000000000);
    tx.to = *parseAddress(kRecipient.toStdString());
    tx.value = BigInt(256);
    const TrezorEthereumTransaction typed = EvmTrezorCredentials::transactionOf(signingPayload(tx), 1, true);
    EXPECT_EQ(typed.chainId, 1);
    EXPECT_EQ(typed.nonce, QStringLiteral("0x"));
    EXPECT_EQ(typed.maxPriorityFeePerGas, QStringLiteral("0x3b9aca00"));
    EXPECT_EQ(typed.maxFeePerGas, QStringLiteral("0x06fc23ac00"));
    EXPECT_EQ(typed.gasLimit, QStringLiteral("0x5208"));
    EXPECT_EQ(typed.to, kRecipient);
    EXPECT_EQ(typed.value, QStringLiteral("0x0100"));
    EXPECT_EQ(typed.data, QStringLiteral("0x"));
    EXPECT_FALSE(typed.gasPrice);

    tx.maxFeePerGas.reset();
    tx.maxPriorityFeePerGas.reset();
    tx.gasPrice = BigInt(5);
    tx.chainId = 42161;
    tx.nonce = 7;
    tx.data = {0xab, 0xcd};
    const TrezorEthereumTransaction legacy =
        EvmTrezorCredentials::transactionOf(signingPayload(tx), 42161, false);
    EXPECT_EQ(legacy.chainId, 42161);
    EXPECT_EQ(legacy.nonce, QStringLiteral("07"));
    EXPECT_EQ(legacy.gasPrice, QStringLiteral("05"));
    EXPECT_EQ(legacy.to, kRecipient.mid(2));
    EXPECT_EQ(legacy.data, QStringLiteral("abcd"));
    EXPECT_FALSE(legacy.maxFeePerGas);
    tx.nonce = 0;
    EXPECT_EQ(EvmTrezorCredentials::transactionOf(signingPayload(tx), 42161, false).nonce, QString());
}

TEST(EvmHardwareSigners, NoDeviceFailsBeforeAnyRequest) {
    const qvcommon::Bytes payload{0x02, 0xc0};
    const qvcommon::Bytes message{'h', 'i'};
    EvmLedgerCredentials ledger(kAnyAddress);
    EvmBitboxCredentials bitbox(kAnyAddress);
    EvmTrezorCredentials trezor(kAnyAddress);
    EXPECT_TRUE(ledger.isNotConnected());
    for (CredentialsWithKnownAddress* signer :
         std::initializer_list<CredentialsWithKnownAddress*>{&ledger, &bitbox, &trezor}) {
        EXPECT_THROW(runTask(signer->signToSignature(payload, 1, true)), DeviceNotConnectedException);
        EXPECT_THROW(runTask(signer->signPersonalMessage(message)), DeviceNotConnectedException);
        EXPECT_EQ(signer->address(), *parseAddress(kAnyAddress.toStdString()));
    }
    EXPECT_THROW(runTask(ledger.provideERC20Info(kRecipient, 1)), DeviceNotConnectedException);
    // A connection without its app client, or one that went away, counts as none.
    EthereumLedgerApp::setMaker(nullptr);
    auto device = std::make_shared<test::FakeEvmLedger>();
    ledger.setLedgerConnection(device);
    EXPECT_TRUE(ledger.isNotConnected());
    test::FakeEvmLedger::installAppMaker();
    ledger.setLedgerConnection(device);
    EXPECT_FALSE(ledger.isNotConnected());
    device->disconnect();
    EXPECT_TRUE(ledger.isNotConnected());
    EXPECT_THROW(runTask(ledger.signPersonalMessage(message)), DeviceNotConnectedException);
    EXPECT_THROW(runTask(ledger.provideERC20Info(kRecipient, 1)), DeviceNotConnectedException);
    EXPECT_THROW(runTask(EVMChainLedgerService(device).getAvailableAccounts(0)), DeviceNotConnectedException);
    EXPECT_TRUE(device->log->requests.empty());
    EXPECT_THROW(EvmLedgerCredentials(QStringLiteral("0x1234")), ArgumentException);
}

TEST(EvmHardwareSigners, DiscoveryGivesFiveAccountsAtTheSigningPaths) {
    const EvmDeviceKeys keys;
    for (HardwareWalletType type : kDevices) {
        SCOPED_TRACE(static_cast<int>(type));
        const Device device = Device::of(type);
        const std::vector<HardwareAccountData> accounts = runTask(device.service()->getAvailableAccounts(5));
        ASSERT_EQ(accounts.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            const std::string path = accountPath(type, 5 + k);
            EXPECT_EQ(accounts[k].accountIndex, 5 + k);
            EXPECT_EQ(accounts[k].derivationPath, path);
            EXPECT_EQ(accounts[k].address, keys.addressAt(path));
        }
    }
    const Device trezor = Device::of(HardwareWalletType::trezor);
    runTask(trezor.service()->getAvailableAccounts(0));
    ASSERT_EQ(trezor.requests(), std::vector<std::string>{"ethereumGetAddress"});
    // No answer from Trezor Suite: no accounts.
    struct Silent : TrezorConnect {
        QCoro::Task<std::optional<QJsonValue>> request(QString, QJsonObject) override {
            co_return std::nullopt;
        }
    };
    EXPECT_TRUE(runTask(EVMChainTrezorService(std::make_shared<Silent>()).getAvailableAccounts(0)).empty());
    const Device ledger = Device::of(HardwareWalletType::ledger);
    runTask(ledger.service()->getAvailableAccounts(0));
    EXPECT_EQ(ledger.requests().front(), "getAppConfig");
}

namespace {

class EvmHardwareWalletTest : public test::EvmEngineTest {
protected:
    // A wallet restored from the device's account at the index, through the wallet service.
    std::shared_ptr<EVMChainWallet> restore(const QString& name, WalletType type, const Device& device,
                                            int index) {
        const std::vector<HardwareAccountData> accounts =
            runTask(device.service()->getAvailableAccounts(index));
        auto request = std::make_shared<EVMChainRestoreWalletFromHardware>();
        request->name = name;
        request->password = QStringLiteral("pw");
        request->hardwareWalletType = device.type;
        request->walletInfo = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                                   QDateTime::currentDateTime(), QString(), QString(), false);
        request->hwAccountData = accounts.front();
        EVMChainWalletService service(type, m_files);
        auto wallet =
            std::dynamic_pointer_cast<EVMChainWallet>(runTask(service.restoreFromHardwareWallet(request)));
        if (wallet)
            device.attach(*wallet->signer(), wallet->walletInfo()->getDerivationInfo()->derivationPath);
        return wallet;
    }
};

} // namespace

TEST_F(EvmHardwareWalletTest, EachDeviceSignsTransfersTheNodeMinesFromItsAccount) {
    // Account 1 of each device, a BitBox02's at another path: the wallet must sign for the one shown.
    const EvmDeviceKeys keys;
    const BigInt funds("10000000000000000000");
    struct Chain {
        int chainId;
        WalletType type;
        QString txType;
    };
    for (const Chain& chain : {Chain{1, WalletType::ethereum, QStringLiteral("0x2")},
                               Chain{56, WalletType::bsc, QStringLiteral("0x0")},
                               Chain{8453, WalletType::base, QStringLiteral("0x0")}}) {
        SCOPED_TRACE(chain.chainId);
        GanacheNode::Options options;
        options.chainId = chain.chainId;
        for (HardwareWalletType type : {HardwareWalletType::ledger, HardwareWalletType::bitbox}) {
            const qvcommon::SecureBytes key = keys.keyAt(accountPath(type, 1));
            options.accounts.push_back({QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(key)),
                                        QString::fromStdString(funds.str())});
        }
        GanacheNode ganache(options);
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {EVMChainWallet::usdcContractAddress(chain.chainId), test::fixtureTokenCode()});
        for (HardwareWalletType type : kDevices) {
            SCOPED_TRACE(static_cast<int>(type));
            const std::string path = accountPath(type, 1);
            const QString account = QString::fromStdString(keys.addressAt(path));
            const Device device = Device::of(type);
            const QString name = QStringLiteral("hw%1_%2").arg(chain.chainId).arg(static_cast<int>(type));
            auto wallet = restore(name, chain.type, device, 1);
            ASSERT_TRUE(wallet);
            EXPECT_EQ(wallet->walletAddresses().address(), account);
            EXPECT_EQ(wallet->walletInfo()->getDerivationInfo()->derivationPath,
                      QString::fromStdString(path));
            EXPECT_FALSE(wallet->privateKey());
            runTask(wallet->connectToNode(nodeOf(ganache, chain.type)));
            runTask(wallet->updateBalance());
            OutputInfo out{Money(BigInt(1000000000000000), wallet->currency()),
                           kRecipient,
                           std::nullopt,
                           false,
                           false,
                           std::nullopt,
                           {}};
            auto pending = runTask(wallet->createTransaction(std::make_shared<EVMChainTransactionCredentials>(
                QList<OutputInfo>{out}, &EVMChainTransactionPriority::medium(), wallet->currency())));
            runTask(pending->commit());
            const QJsonObject receipt = ganache.receipt(pending->id());
            ASSERT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
            EXPECT_EQ(receipt[QStringLiteral("from")].toString(), account.toLower());
            const QJsonObject mined =
                ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {pending->id()}).toObject();
            EXPECT_EQ(mined[QStringLiteral("type")].toString(), chain.txType);
            // A legacy transaction commits to its chain through v.
            if (chain.txType == QStringLiteral("0x0")) {
                EXPECT_EQ((parseQuantity(mined[QStringLiteral("v")]) - 35) / 2, BigInt(chain.chainId));
            }
            // Every signature came from the account's path.
            bool signedOnDevice = false;
            for (const std::string& request : device.requests()) {
                if (request.find("ign") != std::string::npos) {
                    EXPECT_NE(request.find(path), std::string::npos) << request;
                    signedOnDevice = true;
                }
            }
            EXPECT_TRUE(signedOnDevice);
            if (chain.chainId == 1) {
                const QString signature =
                    runTask(wallet->signMessage(QStringLiteral("Überweisung"), std::nullopt));
                EXPECT_TRUE(
                    runTask(wallet->verifyMessage(QStringLiteral("Überweisung"), signature, account)));
                EXPECT_FALSE(
                    runTask(wallet->verifyMessage(QStringLiteral("Uberweisung"), signature, account)));
            }
            runTask(wallet->close(false));
        }
    }
}

TEST_F(EvmHardwareWalletTest, ALedgerLearnsTheTokenBeforeSigningItsTransfer) {
    const EvmDeviceKeys keys;
    const std::string path = "m/44'/60'/0'/0/0";
    const QString account = QString::fromStdString(keys.addressAt(path));
    GanacheNode::Options options;
    options.accounts = {{QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(keys.keyAt(path))),
                         QStringLiteral("10000000000000000000")}};
    GanacheNode ganache(options);
    const QString usdc = EVMChainWallet::usdcContractAddress(1);
    ganache.rpc(QStringLiteral("evm_setAccountCode"), {usdc, test::fixtureTokenCode()});
    // mint(account, 5 USDC) from the funded account.
    const QString mint = QStringLiteral("0x40c10f19") + QString(24, u'0') + account.mid(2).toLower() +
                         QStringLiteral("%1").arg(5000000, 64, 16, QLatin1Char('0'));
    ganache.rpc(QStringLiteral("eth_sendTransaction"), {QJsonObject{{QStringLiteral("from"), account},
                                                                    {QStringLiteral("to"), usdc},
                                                                    {QStringLiteral("data"), mint}}});
    const Device device = Device::of(HardwareWalletType::ledger);
    auto wallet = restore(QStringLiteral("ledgertoken"), WalletType::ethereum, device, 0);
    ASSERT_TRUE(wallet);
    runTask(wallet->connectToNode(nodeOf(ganache, WalletType::ethereum)));
    runTask(wallet->updateBalance());
    std::shared_ptr<Erc20Token> token;
    for (const auto& t : wallet->erc20Currencies()) {
        if (t->contractAddress().toLower() == usdc.toLower())
            token = t;
    }
    ASSERT_TRUE(token);
    OutputInfo out{Money(BigInt(1500000), token), kRecipient, std::nullopt, false, false, std::nullopt, {}};
    auto pending = runTask(wallet->createTransaction(std::make_shared<EVMChainTransactionCredentials>(
        QList<OutputInfo>{out}, &EVMChainTransactionPriority::medium(), token)));
    runTask(pending->commit());
    EXPECT_EQ(ganache.receipt(pending->id())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const std::vector<std::string>& requests = device.requests();
    const auto provided = std::find(requests.begin(), requests.end(), "provideERC20 1 " + usdc.toStdString());
    ASSERT_NE(provided, requests.end());
    EXPECT_EQ(*(provided + 1), "signTransaction " + path);
    runTask(wallet->close(false));
}
