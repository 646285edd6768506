// Wallets restored through the hardware restore view model pay on a real chain: a Bitcoin wallet from
// account 6 of the fake Ledger's Bitcoin app (after two pages of accounts) and a Litecoin wallet from
// account 3 that Trezor Connect (its fake, answering by callback link) gave, restored by the real engines,
// are funded on litecoind (seen through the Electrum fake), pay the node with the device signing, and the
// node mines each payment.

#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "app_core/incoming_link_dispatcher.h"
#include "hardware/trezor_connect/trezor_connect_client.h"

#include "core/transaction_priority.h"
#include "proxies/proxy_globals.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"

#include <ble/fake_ble_central.h>
#include <electrum/litecoind_chain_source.h>
#include <ledger/bitcoin/fake_bitcoin_app.h>
#include <ledger/fake_ledger.h>
#include <litecoind_suite.h>
#include <loopback_node.h>
#include <psbt/bip_path.h>
#include <qstring_printer.h>
#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvreactive/scheduler.h>
#include <real_wallets_test.h>
#include <run_task.h>
#include <wait_until.h>

#include <link_hand_over.h>
#include <securestore/memory_secure_store.h>
#include <trezor_connect/trezor_connect_fake.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace qv {
namespace {

using test::runTask;

// The device's keys: the seed of the second BIP-32 test vector.
qvcommon::bip32::ExtendedKey deviceRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(
        qvcommon::fromHex("fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a87"
                          "84817e7b7875726f6c696663605d5a5754514e4b484542"));
}

// The witness program of an account's first receive key, derived here and not by any service.
qvcommon::Bytes firstProgramOf(const std::string& accountPath) {
    const auto program =
        qvcommon::hash160(deviceRoot().derivePath(accountPath).derive(0).derive(0).publicKey());
    return qvcommon::Bytes(program.begin(), program.end());
}

// The program's side of Trezor Connect: the client opening links in the fake's browser, and the
// incoming-link socket that hands the fake's callback links to the waiting request.
struct TrezorConnectProgram {
    QTemporaryDir dir;
    QString socketPath = dir.filePath(QStringLiteral("incoming_links.socket"));
    reactive::ManualScheduler clock;
    test::FakeTrezorConnectService trezorConnect{socketPath};
    std::shared_ptr<trezorconnect::TrezorConnectClient> client =
        std::make_shared<trezorconnect::TrezorConnectClient>(trezorconnect::TrezorConnectSettings{},
                                                             trezorConnect.opener(), &clock);
    channels::LocalMessenger messenger;
    shell::LinkReceiver receiver{&messenger};
    IncomingLinkDispatcher dispatcher{client};

    TrezorConnectProgram() {
        dispatcher.listen(&messenger);
        if (!receiver.listen(socketPath))
            throw std::runtime_error("no incoming-link socket");
    }
};

class HardwareRestorePaymentTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
    }
    void TearDown() override {
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // A segwit address of the node's chain written as the wallet's network writes it, and back.
    static QString onWallet(const QString& nodeAddress) {
        const auto decoded = qvcommon::segwitAddressDecode("rltc", nodeAddress.toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    }
    static QString onNode(const qvcommon::Bytes& program) {
        return QString::fromStdString(qvcommon::segwitAddressEncode("rltc", 0, program));
    }

    // Indexed again and synced until the wallet's confirmed balance is `amount`.
    void settle(const std::shared_ptr<WalletBase>& wallet, qint64 amount) {
        auto* electrumWallet = dynamic_cast<ElectrumWalletBase*>(wallet.get());
        ASSERT_TRUE(electrumWallet);
        const auto confirmed = [electrumWallet] {
            return electrumWallet->currentBalance().confirmed().amount().convert_to<qint64>();
        };
        chain->sync();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                runTask(wallet->startSync());
                return confirmed() == amount;
            },
            60000))
            << confirmed();
    }

    int confirmations(const QString& txid) const {
        return node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid, true})
            .toObject()
            .value(QStringLiteral("confirmations"))
            .toInt();
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
};

test::LitecoindRegtest* HardwareRestorePaymentTest::node = nullptr;

TEST_F(HardwareRestorePaymentTest, ABitcoinWalletRestoredFromALedgerAccountPaysAndIsMined) {
    reactive::ManualScheduler clock;
    auto backend = std::make_shared<test::FakeLedgerBackend>();
    const auto device = backend->addDevice({"usb-1", "Nano S Plus", LedgerConnectionType::usb});
    const auto app = std::make_shared<test::FakeBitcoinApp>(deviceRoot());
    device->installApp("Bitcoin", app);
    device->openApp("Bitcoin");
    LedgerViewModel::Options options;
    options.transport = backend;
    options.central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    options.bitcoin = bitcoin();
    const auto ledger = std::make_shared<LedgerViewModel>(std::move(options));
    ASSERT_TRUE(runTask(ledger->connectDevice(std::make_shared<LedgerHardwareWalletDevice>(device->record()),
                                              WalletType::bitcoin)));

    const auto vm = std::make_shared<WalletHardwareRestoreViewModel>(
        WalletType::bitcoin, ledger, appStore, creationService(WalletType::bitcoin), seedSettings());
    for (int page = 0; page < 2; ++page) {
        reactive::runInAction([&] { vm->isLoadingMoreAccounts.set(true); });
        runTask(vm->getNextAvailableAccounts());
    }
    ASSERT_EQ(vm->availableAccounts.size(), 10u) << vm->error.get().value_or(QString()).toStdString();
    for (std::size_t i = 0; i < 10; ++i) {
        const HardwareAccountData& account = vm->availableAccounts.at(i);
        const std::string path = "m/84'/0'/" + std::to_string(i) + "'";
        EXPECT_EQ(account.derivationPath, path);
        EXPECT_EQ(account.address, qvcommon::segwitAddressEncode("bc", 0, firstProgramOf(path)));
    }

    // The node pays the first receive address of an account other than the first before the wallet
    // exists: the device must be asked to sign under that account's path.
    const HardwareAccountData chosen = vm->availableAccounts.at(6);
    node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{onNode(firstProgramOf(chosen.derivationPath)), 0.5},
              QStringLiteral("fixture"));
    node->mine(1);

    reactive::runInAction([&] {
        vm->name.set(QStringLiteral("On the Ledger"));
        vm->selectedAccount.set(chosen);
    });
    runTask(vm->create());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::ledger);
    EXPECT_EQ(wallet->walletAddresses().address().toStdString(), chosen.address);

    // The device signs what the wallet builds.
    runTask(ledger->initWallet(wallet));
    runTask(wallet->connectToNode(
        std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
    ASSERT_NO_FATAL_FAILURE(settle(wallet, 50000000));

    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    credentials->outputs = {
        OutputInfo{Money(20000000, wallet->currency()), onWallet(payee), {}, false, false, {}, {}}};
    credentials->priority = &BitcoinTransactionPriority::custom();
    credentials->feeRate = 3;
    std::shared_ptr<PendingTransaction> pending;
    try {
        pending = runTask(wallet->createTransaction(credentials));
    } catch (const std::exception& e) {
        std::string reasons;
        for (const std::string& r : app->rejections)
            reasons += r + "; ";
        FAIL() << e.what() << " the device: " << reasons;
    }
    ASSERT_TRUE(pending);
    runTask(pending->commit());
    EXPECT_TRUE(app->rejections.empty());
    EXPECT_EQ(app->signaturesYielded, 1u);

    const QJsonArray mempool = node->rpc(QStringLiteral("getrawmempool")).toArray();
    ASSERT_TRUE(mempool.contains(pending->id())) << pending->id().toStdString();
    node->mine(1);
    EXPECT_EQ(confirmations(pending->id()), 1);
    EXPECT_DOUBLE_EQ(
        node->rpc(QStringLiteral("getreceivedbyaddress"), QJsonArray{payee, 1}, QStringLiteral("fixture"))
            .toDouble(),
        0.2);
}

// The device of the Trezor Connect fake: the keys of the test phrase.
qvcommon::bip32::ExtendedKey trezorRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::bip39::toSeed(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"));
}

// The regtest key (WIF) of a path of the device, as litecoind takes it.
QString wifAt(const QJsonArray& path) {
    std::vector<std::uint32_t> levels;
    for (const QJsonValue& level : path)
        levels.push_back(static_cast<std::uint32_t>(level.toInteger()));
    const qvcommon::SecureBytes key = trezorRoot().derivePath(levels).privateKey();
    qvcommon::Bytes payload{0xEF};
    payload.insert(payload.end(), key.begin(), key.end());
    payload.push_back(0x01);
    return QString::fromStdString(qvcommon::base58CheckEncode(payload));
}

TEST_F(HardwareRestorePaymentTest, ALitecoinWalletRestoredThroughTrezorConnectPaysAndIsMined) {
    TrezorConnectProgram program;
    // Trezor Connect answers account keys from the device's keys, and has the node sign a transaction
    // with them (the device's part; our signing code takes no part in it).
    program.trezorConnect.answer =
        [&](const test::FakeTrezorConnectService::Opened& link) -> std::optional<QByteArray> {
        if (link.method == QStringLiteral("getPublicKey")) {
            QJsonArray keys;
            for (const QJsonValue& request : link.params[QStringLiteral("bundle")].toArray()) {
                const std::string path = request[QStringLiteral("path")].toString().toStdString();
                const auto account = trezorRoot().derivePath(path);
                QJsonArray levels;
                const qvcommon::BIPPath parsed = qvcommon::BIPPath::fromString(path);
                for (std::uint32_t level : parsed.path())
                    levels.append(static_cast<qint64>(level));
                keys.append(QJsonObject{
                    {"path", levels},
                    {"serializedPath", QString::fromStdString(path)},
                    {"xpub", QString::fromStdString(account.neutered().toXpub(btc::kLitecoinXpubVersion))},
                    {"chainCode", "00"},
                    {"childNum", levels.last().toInteger()},
                    {"publicKey", "02"},
                    {"fingerprint", 0},
                    {"depth", levels.size()}});
            }
            return test::FakeTrezorConnectService::success(keys);
        }
        QJsonArray inputs;
        QJsonArray keys;
        QJsonArray previous;
        for (const QJsonValue& in : link.params[QStringLiteral("inputs")].toArray()) {
            const QJsonValue txid = in[QStringLiteral("prev_hash")];
            const QJsonValue index = in[QStringLiteral("prev_index")];
            inputs.append(QJsonObject{{"txid", txid}, {"vout", index}});
            keys.append(wifAt(in[QStringLiteral("address_n")].toArray()));
            const QJsonObject spent = node->rpc(QStringLiteral("gettxout"), {txid, index}).toObject();
            previous.append(
                QJsonObject{{"txid", txid},
                            {"vout", index},
                            {"scriptPubKey", spent[QStringLiteral("scriptPubKey")][QStringLiteral("hex")]},
                            {"amount", spent[QStringLiteral("value")]}});
        }
        QJsonArray outputs;
        for (const QJsonValue& out : link.params[QStringLiteral("outputs")].toArray()) {
            QString address = out[QStringLiteral("address")].toString();
            if (out.toObject().contains(QStringLiteral("address_n"))) {
                // Change to the device's own key at that path.
                const auto key = trezorRoot().derivePath([&] {
                    std::vector<std::uint32_t> levels;
                    for (const QJsonValue& level : out[QStringLiteral("address_n")].toArray())
                        levels.push_back(static_cast<std::uint32_t>(level.toInteger()));
                    return levels;
                }());
                const auto program = qvcommon::hash160(key.publicKey());
                address = onNode(qvcommon::Bytes(program.begin(), program.end()));
            } else {
                address = QString::fromStdString(qvcommon::segwitAddressEncode(
                    "rltc", 0, qvcommon::segwitAddressDecode("ltc", address.toStdString()).program));
            }
            const QJsonValue amount = out[QStringLiteral("amount")];
            const double satoshis = amount.isString() ? amount.toString().toDouble() : amount.toDouble();
            outputs.append(QJsonObject{{address, satoshis / 1e8}});
        }
        const QString unsignedTx =
            node->rpc(QStringLiteral("createrawtransaction"), {inputs, outputs}).toString();
        const QJsonObject signedTx =
            node->rpc(QStringLiteral("signrawtransactionwithkey"), {unsignedTx, keys, previous}).toObject();
        if (!signedTx[QStringLiteral("complete")].toBool())
            return test::FakeTrezorConnectService::refusal(QStringLiteral("Signing failed"));
        return test::FakeTrezorConnectService::success(
            QJsonObject{{"serializedTx", signedTx[QStringLiteral("hex")]}, {"signatures", QJsonArray{}}});
    };

    reactive::ManualScheduler clock;
    TrezorConnectViewModel::Options options;
    options.trezorConnect = program.client;
    options.secureStorage = std::make_shared<qvsecure::MemorySecureStore>();
    options.central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    options.scheduler = &clock;
    const QString appDir = dir.filePath(QStringLiteral("trezor"));
    options.appDir = [appDir] { return QDir(appDir); };
    options.bitcoin = bitcoin();
    const auto trezor = std::make_shared<TrezorConnectViewModel>(std::move(options));

    const auto vm = std::make_shared<WalletHardwareRestoreViewModel>(
        WalletType::litecoin, trezor, appStore, creationService(WalletType::litecoin), seedSettings());
    reactive::runInAction([&] { vm->isLoadingMoreAccounts.set(true); });
    runTask(vm->getNextAvailableAccounts());
    ASSERT_EQ(vm->availableAccounts.size(), 5u) << vm->error.get().value_or(QString()).toStdString();
    const HardwareAccountData chosen = vm->availableAccounts.at(3);
    EXPECT_EQ(chosen.derivationPath, "m/84'/2'/3'");
    const auto first =
        qvcommon::hash160(trezorRoot().derivePath(chosen.derivationPath).derive(0).derive(0).publicKey());
    const qvcommon::Bytes firstProgram(first.begin(), first.end());
    EXPECT_EQ(chosen.address, qvcommon::segwitAddressEncode("ltc", 0, firstProgram));

    node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{onNode(firstProgram), 0.5},
              QStringLiteral("fixture"));
    node->mine(1);
    reactive::runInAction([&] {
        vm->name.set(QStringLiteral("Through Trezor Connect"));
        vm->selectedAccount.set(chosen);
    });
    runTask(vm->create());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_EQ(wallet->walletAddresses().address().toStdString(), chosen.address);

    runTask(trezor->initWallet(wallet));
    runTask(wallet->connectToNode(
        std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::litecoin))));
    ASSERT_NO_FATAL_FAILURE(settle(wallet, 50000000));

    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    const auto decoded = qvcommon::segwitAddressDecode("rltc", payee.toStdString());
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    credentials->outputs = {
        OutputInfo{Money(20000000, wallet->currency()),
                   QString::fromStdString(qvcommon::segwitAddressEncode("ltc", 0, decoded.program)),
                   {},
                   false,
                   false,
                   {},
                   {}}};
    credentials->priority = &BitcoinTransactionPriority::custom();
    credentials->feeRate = 3;
    const std::shared_ptr<PendingTransaction> pending = runTask(wallet->createTransaction(credentials));
    ASSERT_TRUE(pending);
    runTask(pending->commit());
    EXPECT_TRUE(program.trezorConnect.problems.isEmpty())
        << program.trezorConnect.problems.join(u'\n').toStdString();
    ASSERT_FALSE(program.trezorConnect.opened.empty());
    EXPECT_EQ(program.trezorConnect.opened.back().method, QStringLiteral("signTransaction"));

    const QJsonArray mempool = node->rpc(QStringLiteral("getrawmempool")).toArray();
    ASSERT_TRUE(mempool.contains(pending->id())) << pending->id().toStdString();
    node->mine(1);
    EXPECT_EQ(confirmations(pending->id()), 1);
    EXPECT_DOUBLE_EQ(
        node->rpc(QStringLiteral("getreceivedbyaddress"), QJsonArray{payee, 1}, QStringLiteral("fixture"))
            .toDouble(),
        0.2);
}

} // namespace
} // namespace qv
