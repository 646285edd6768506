// The Dogecoin and Bitcoin Cash wallets and services: seeds, addresses, wallet files of the legacy
// address form, fees, hex message signatures, and spends checked by a real node (Dogecoin's scripts and
// signatures are Bitcoin's) or by an independent BCH machine (fork-id signatures).

#include "core/bad_mnemonic_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/payment_uri.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet_service.h"
#include "wallets/bitcoin/dogecoin/dogecoin_wallet_service.h"
#include "wallets/bitcoin/tx/signed_message.h"

#include "bch_oracle.h"
#include "engine_boxes.h"
#include "loopback_node.h"
#include "spend_test_support.h"

#include <QDir>

namespace qv::test {
namespace {

const char* const kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
const char* const kElectrumSeed =
    "wild father tree among universe such mobile favorite target dynamic credit identify";

struct Coin {
    const char* name;
    WalletType type;
    const btc::Network& (*network)();
    const char* accountPath;
};
const Coin kCoins[] = {
    {"dogecoin", WalletType::dogecoin, &btc::dogecoinMainnet, "m/44'/3'/0'"},
    {"bitcoin cash", WalletType::bitcoinCash, &btc::bitcoinCashMainnet, "m/44'/145'/0'"},
};

std::shared_ptr<WalletInfo> infoOf(const QString& name, WalletType type) {
    return WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                QDateTime::currentDateTime(), QString(), QString(), false);
}

std::shared_ptr<WalletCredentials> newCredentials(WalletType type, const QString& name,
                                                  std::optional<QString> mnemonic = std::nullopt) {
    std::shared_ptr<ElectrumNewWalletCredentials> c;
    if (type == WalletType::dogecoin)
        c = std::make_shared<DogeCoinNewWalletCredentials>(name, mnemonic, QStringLiteral("pw"),
                                                           std::nullopt);
    else
        c = std::make_shared<BitcoinCashNewWalletCredentials>(name, mnemonic, QStringLiteral("pw"),
                                                              std::nullopt);
    c->walletInfo = infoOf(name, type);
    return c;
}

std::shared_ptr<WalletCredentials> seedCredentials(WalletType type, const QString& name,
                                                   const QString& seed) {
    std::shared_ptr<ElectrumRestoreFromSeedCredentials> c;
    if (type == WalletType::dogecoin)
        c = std::make_shared<DogeCoinRestoreWalletFromSeedCredentials>(name, seed, QStringLiteral("pw"),
                                                                       std::nullopt);
    else
        c = std::make_shared<BitcoinCashRestoreWalletFromSeedCredentials>(name, seed, QStringLiteral("pw"),
                                                                          std::nullopt);
    c->walletInfo = infoOf(name, type);
    return c;
}

QString receive(LegacyCoinWallet& w, int index, bool change = false) {
    for (const auto& r : w.walletAddresses().allAddresses())
        if (r->index == index && r->isHidden == change)
            return r->address;
    return {};
}

// The P2PKH address of a key's public half on a network.
QString addressOfKey(const HdNode& key, const btc::Network& network) {
    return QString::fromStdString(btc::encodeAddress(btc::p2pkhOfKey(key.publicKey()), network));
}

class LegacyCoinServiceTest : public AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        boxes = openEngineBoxes(m_dir.filePath("boxes"));
        unspent = boxes->openBox("Unspent");
    }
    void TearDown() override {
        for (auto& w : wallets)
            runTask(w->close(false));
        wallets.clear();
        boxes.reset();
        AddressBookTest::TearDown();
    }
    std::unique_ptr<ElectrumWalletService> serviceOf(WalletType type) {
        if (type == WalletType::dogecoin)
            return std::make_unique<DogeCoinWalletService>(unspent, false);
        return std::make_unique<BitcoinCashWalletService>(unspent, false);
    }
    std::shared_ptr<LegacyCoinWallet> keep(std::shared_ptr<WalletBase> w) {
        auto wallet = std::dynamic_pointer_cast<LegacyCoinWallet>(w);
        EXPECT_TRUE(wallet);
        if (wallet)
            wallets.push_back(wallet);
        return wallet;
    }

    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> unspent;
    std::vector<std::shared_ptr<LegacyCoinWallet>> wallets;
};

TEST_F(LegacyCoinServiceTest, CreateAndRestoreOnEachCoinsAccountAndRefuseOtherSeeds) {
    for (const Coin& coin : kCoins) {
        SCOPED_TRACE(coin.name);
        auto service = serviceOf(coin.type);
        EXPECT_EQ(service->getType(), coin.type);
        for (const int words : {12, 24}) {
            auto c = newCredentials(coin.type, QStringLiteral("new%1").arg(words));
            c->seedPhraseLength = words;
            auto w = keep(runTask(service->create(c, false)));
            ASSERT_TRUE(w);
            EXPECT_EQ(w->seed().split(' ').size(), words);
            EXPECT_TRUE(qvcommon::bip39::isValidMnemonic(w->seed().toStdString()));
            EXPECT_EQ(&w->network(), &coin.network());
        }
        auto restored = keep(runTask(service->restoreFromSeed(
            seedCredentials(coin.type, "restored", QString::fromLatin1(kAbandon)), false)));
        const HdNode account = testRoot().derivePath(coin.accountPath);
        EXPECT_EQ(receive(*restored, 0), addressOfKey(account.derive(0).derive(0), coin.network()));
        EXPECT_EQ(receive(*restored, 0, true), addressOfKey(account.derive(1).derive(0), coin.network()));
        EXPECT_TRUE(WalletKeysFile::hasKeysFile(QStringLiteral("restored"), coin.type));

        // Seeds other than BIP-39, and the restore kinds these coins do not have.
        auto electrum = seedCredentials(coin.type, "electrum", QString::fromLatin1(kElectrumSeed));
        if (coin.type == WalletType::dogecoin) {
            try {
                runTask(service->restoreFromSeed(electrum, false));
                ADD_FAILURE() << "restored";
            } catch (const BadMnemonicException& e) {
                EXPECT_EQ(e.message(), "Invalid mnemonic");
            }
        } else {
            EXPECT_THROW(runTask(service->restoreFromSeed(electrum, false)),
                         BitcoinCashMnemonicIsIncorrectException);
        }
        EXPECT_FALSE(QDir(pathForWalletTypeDir(coin.type) + QStringLiteral("/electrum")).exists() &&
                     !QDir(pathForWalletTypeDir(coin.type) + QStringLiteral("/electrum")).isEmpty());
        EXPECT_THROW(runTask(service->create(electrum, false)), CredentialsTypeError);
        std::shared_ptr<WalletCredentials> wif;
        if (coin.type == WalletType::dogecoin)
            wif = std::make_shared<DogeCoinRestoreWalletFromWIFCredentials>();
        else
            wif = std::make_shared<BitcoinCashRestoreWalletFromWIFCredentials>();
        EXPECT_THROW(runTask(service->restoreFromKeys(wif, false)), UnimplementedError);
        EXPECT_THROW(runTask(service->restoreFromHardwareWallet(newCredentials(coin.type, "device"))),
                     UnimplementedError);
    }
    // The Bitcoin Cash address of the "abandon" phrase's first account, as the derivation table has it.
    EXPECT_EQ(receive(*wallets[5], 0), "bitcoincash:qqyx49mu0kkn9ftfj6hje6g2wfer34yfnq5tahq3q6");
}

TEST_F(LegacyCoinServiceTest, BitcoinCashFileOfLegacyAddressesOpensInCashAddrForm) {
    auto service = serviceOf(WalletType::bitcoinCash);
    auto made = keep(runTask(service->restoreFromSeed(
        seedCredentials(WalletType::bitcoinCash, "legacy", QString::fromLatin1(kAbandon)), false)));
    QStringList cash;
    for (const auto& r : made->walletAddresses().allAddresses())
        cash << r->address;
    ASSERT_FALSE(cash.isEmpty());
    // Rewrite the wallet file as an older version kept it: legacy address texts, with counts.
    runTask(made->close(false));
    wallets.clear();
    auto files = encryptionFileUtilsFor(false);
    const QString path = pathForWallet(QStringLiteral("legacy"), WalletType::bitcoinCash);
    QString text = runTask(files->read(path, QStringLiteral("pw")));
    for (const QString& a : cash) {
        const auto d = btc::decodeAddress(a.toStdString(), btc::bitcoinCashMainnet());
        text.replace(a, QString::fromStdString(btc::encodeAddress(d, btc::bitcoinMainnet())));
    }
    text.replace(QStringLiteral("\\\"txCount\\\":0"), QStringLiteral("\\\"txCount\\\":4"));
    ASSERT_FALSE(text.contains(QStringLiteral("bitcoincash:")));
    ASSERT_TRUE(text.contains(QStringLiteral("\\\"txCount\\\":4")));
    runTask(files->write(path, QStringLiteral("pw"), text));

    auto opened = keep(runTask(service->openWallet(QStringLiteral("legacy"), QStringLiteral("pw"))));
    QStringList reopened;
    for (const auto& r : opened->walletAddresses().allAddresses()) {
        reopened << r->address;
        EXPECT_EQ(r->txCount, 0);
        EXPECT_EQ(r->type, BitcoinAddressType::p2pkh);
    }
    for (const QString& a : cash)
        EXPECT_TRUE(reopened.contains(a)) << a.toStdString();
    EXPECT_EQ(BitcoinCashWallet::toCashAddress(QStringLiteral("1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu")),
              "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a");
}

TEST_F(LegacyCoinServiceTest, HexSignaturesUseTheChainOfTheAddress) {
    for (const Coin& coin : kCoins) {
        SCOPED_TRACE(coin.name);
        auto service = serviceOf(coin.type);
        auto w = keep(runTask(service->restoreFromSeed(
            seedCredentials(coin.type, "signer", QString::fromLatin1(kAbandon)), false)));
        const HdNode account = testRoot().derivePath(coin.accountPath);
        const QString message = QStringLiteral("Corvane message ✓");
        const QString changeAddress = receive(*w, 3, true);
        struct Case {
            const char* name;
            std::optional<QString> address;
            QString signer;
        };
        const Case cases[] = {
            {"receive", receive(*w, 2), receive(*w, 2)},
            // A change address signs with its own key, from the change chain.
            {"change", changeAddress, addressOfKey(account.derive(1).derive(3), coin.network())},
            // Without an address, or with one the wallet does not have: the receive-chain key itself.
            {"none", std::nullopt, addressOfKey(account.derive(0), coin.network())},
            {"foreign", addressOfKey(testRoot().derive(7), coin.network()),
             addressOfKey(account.derive(0), coin.network())},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString sig = runTask(w->signMessage(message, c.address));
            EXPECT_EQ(sig.size(), 130);
            EXPECT_FALSE(QByteArray::fromHex(sig.toLatin1()).isEmpty());
            EXPECT_TRUE(runTask(w->verifyMessage(message, sig, c.signer)));
        }
        EXPECT_EQ(changeAddress, addressOfKey(account.derive(1).derive(3), coin.network()));
    }
}

TEST_F(LegacyCoinServiceTest, FeesAndPaymentRequests) {
    auto doge = keep(runTask(
        serviceOf(WalletType::dogecoin)
            ->restoreFromSeed(seedCredentials(WalletType::dogecoin, "fees", QString::fromLatin1(kAbandon)),
                              false)));
    EXPECT_EQ(doge->feeAmountWithFeeRate(3, 1, 2), 3 * 258);
    EXPECT_EQ(doge->feeAmountWithFeeRate(3, 1, 2, 400), 1200);
    EXPECT_EQ(doge->dustAmount(), 100000000);
    const QString dogeAddress = doge->walletAddresses().address();
    EXPECT_EQ(doge->walletAddresses().getPaymentUri(QStringLiteral("1,5"))->toString(),
              QStringLiteral("doge:") + dogeAddress + QStringLiteral("?amount=1.5"));
    EXPECT_EQ(doge->walletAddresses().getPaymentUri(QString())->toString(),
              QStringLiteral("doge:") + dogeAddress);

    auto bch = std::dynamic_pointer_cast<BitcoinCashWallet>(keep(runTask(
        serviceOf(WalletType::bitcoinCash)
            ->restoreFromSeed(seedCredentials(WalletType::bitcoinCash, "fees", QString::fromLatin1(kAbandon)),
                              false))));
    ASSERT_TRUE(bch);
    EXPECT_EQ(bch->priorityFeeRate(BitcoinCashTransactionPriority::slow()), 1);
    EXPECT_EQ(bch->priorityFeeRate(BitcoinCashTransactionPriority::medium()), 5);
    EXPECT_EQ(bch->priorityFeeRate(BitcoinCashTransactionPriority::fast()), 10);
    EXPECT_EQ(bch->priorityFeeRate(BitcoinTransactionPriority::fast()), 0);
    EXPECT_EQ(bch->dustAmount(), 546);
    const QString bchAddress = bch->walletAddresses().address();
    EXPECT_TRUE(bchAddress.startsWith(QStringLiteral("bitcoincash:")));
    EXPECT_EQ(bch->walletAddresses().getPaymentUri(QStringLiteral("1,5"))->toString(),
              bchAddress + QStringLiteral("?amount=1.5"));
    EXPECT_EQ(bch->walletAddresses().getPaymentUri(QString())->toString(), bchAddress);
}

// Spends of both coins over the Electrum fake fed from the shared node.
class LegacyCoinSpend : public SpendFixture {
protected:
    void TearDown() override {
        if (coinWallet)
            runTask(coinWallet->close(false));
        coinWallet.reset();
        SpendFixture::TearDown();
    }
    template <class W> W& make(WalletType type) {
        const QString name = QStringLiteral("coin%1").arg(int(type));
        auto info = infoOf(name, type);
        const qvcommon::SecureBytes entropy = qvcommon::secureRandom(16);
        const auto words = qvcommon::bip39::entropyToMnemonic(entropy);
        const QString mnemonic = QString::fromUtf8(words.data(), qsizetype(words.size()));
        std::shared_ptr<W> w;
        if constexpr (std::is_same_v<W, DogeCoinWallet>)
            w = runTask(DogeCoinWallet::create(info->getDerivationInfo(), files, mnemonic, QString(),
                                               QStringLiteral("pw"), coins, info));
        else
            w = runTask(
                BitcoinCashWallet::create(files, mnemonic, QString(), QStringLiteral("pw"), coins, info));
        runTask(w->init());
        auto n = std::make_shared<Node>(test::loopbackNode(server->port(), type));
        runTask(w->connectToNode(n));
        EXPECT_TRUE(w->electrumClient().isConnected());
        coinWallet = w;
        return *w;
    }
    AddressRecordPtr recordOf(LegacyCoinWallet& w, int index, bool change = false) {
        for (const auto& r : w.walletAddresses().allAddresses())
            if (r->index == index && r->isHidden == change)
                return r;
        return nullptr;
    }
    // A node address written for the coin's network.
    QString payee(const btc::Network& network) {
        const QString legacy =
            node->rpc("getnewaddress", QJsonArray{QString(), "legacy"}, "fixture").toString();
        const QString script = node->rpc("getaddressinfo", QJsonArray{legacy}, "fixture")
                                   .toObject()
                                   .value("scriptPubKey")
                                   .toString();
        return QString::fromStdString(
            btc::encodeAddress(btc::destinationOfScript(qvcommon::fromHex(script.toStdString())), network));
    }
    static OutputInfo pay(const QString& address, qint64 amount, int currencyRaw) {
        return OutputInfo{
            Money(amount, CryptoCurrency::deserialize(currencyRaw)), address, {}, false, false, {}, {}};
    }
    std::shared_ptr<LegacyCoinWallet> coinWallet;
};

TEST_F(LegacyCoinSpend, DogecoinPaymentWithChangeIsAcceptedReplacedAndMined) {
    auto& w = make<DogeCoinWallet>(WalletType::dogecoin);
    const auto first = recordOf(w, 0);
    ASSERT_TRUE(first);
    fund(first, 5.0);
    runTask(w.updateAllUnspents());
    ASSERT_EQ(w.unspentCoins().size(), 1u);

    // A payment below the dust limit of one coin: refused.
    BitcoinTransactionCredentials tooSmall;
    tooSmall.outputs = {pay(payee(w.network()), 99999999, currency_raw::doge)};
    tooSmall.feeRate = 2;
    EXPECT_ANY_THROW(runTask(w.createBitcoinTransaction(tooSmall)));

    BitcoinTransactionCredentials c;
    c.outputs = {pay(payee(w.network()), 200000000, currency_raw::doge)};
    c.feeRate = 2;
    auto pending = runTask(w.createBitcoinTransaction(c));
    ASSERT_TRUE(pending->hasChange());
    const auto change = pending->change();
    ASSERT_TRUE(change);
    EXPECT_GT(change->amount, BigInt(100000000));
    // rate × size: within a byte or two per signature of the signed size.
    const qint64 size = pending->hex().size() / 2;
    const qint64 fee = pending->fee().amount().convert_to<qint64>();
    EXPECT_GE(fee, 2 * (size - 3));
    EXPECT_LE(fee, 2 * (size + 3));
    ASSERT_EQ(accepted(pending->hex()), "ok");
    runTask(pending->commit());
    chain->sync();

    // Replaced from its change, which stays above the dust limit of one coin.
    const auto stored = w.history().find(pending->id());
    ASSERT_TRUE(stored);
    ASSERT_TRUE(runTask(w.canReplaceByFee(stored)).has_value());
    auto bump = runTask(w.replaceByFee(pending->id(), fee + 1000000));
    EXPECT_EQ(bump->change()->amount, change->amount - 1000000);
    runTask(bump->commit());
    mine(1);
    EXPECT_GE(confirmationsOf(bump->id()), 1);
    const auto old = w.history().find(pending->id());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->isReplaced(), std::optional<bool>(true));
}

TEST_F(LegacyCoinSpend, BitcoinCashSpendPassesTheBchMachineAndCoinsEstimate) {
    auto& w = make<BitcoinCashWallet>(WalletType::bitcoinCash);
    fund(recordOf(w, 0), 0.00003);
    fund(recordOf(w, 1), 0.00004);
    fund(recordOf(w, 2), 0.5);
    runTask(w.updateAllUnspents());
    ASSERT_EQ(w.unspentCoins().size(), 3u);
    // Coins in list order until they cover the amount: the estimate counts those and two outputs.
    std::vector<qint64> order;
    for (const auto& coin : w.unspentCoins())
        order.push_back(coin->value());
    qint64 sum = 0, counted = 0;
    for (const qint64 v : order) {
        sum += v;
        ++counted;
        if (sum >= 7000)
            break;
    }
    EXPECT_EQ(w.calculateEstimatedFeeWithFeeRate(5, 7000), 5 * (68 * counted + 78));
    EXPECT_EQ(w.calculateEstimatedFeeWithFeeRate(5, 60000000), 0);

    BitcoinTransactionCredentials c;
    c.outputs = {pay(payee(w.network()), 20000000, currency_raw::bch)};
    c.priority = &BitcoinCashTransactionPriority::medium();
    auto pending = runTask(w.createBitcoinTransaction(c));
    EXPECT_EQ(pending->feeRate(), QStringLiteral("5"));
    nlohmann::json spent = nlohmann::json::array();
    for (const auto& in : pending->tx().inputs) {
        const std::string hash = btc::txidToHex(in.prevTxid);
        for (const auto& u : pending->utxos())
            if (u.txHash == hash && u.vout == in.prevIndex)
                spent.push_back({{"value", u.value}, {"script", qvcommon::toHex(u.ownerScript)}});
    }
    ASSERT_EQ(spent.size(), pending->tx().inputs.size());
    nlohmann::json cases = nlohmann::json::array();
    cases.push_back({{"name", "spend"}, {"tx", pending->hex().toStdString()}, {"spent", spent}});
    // The same transaction with one signature byte changed must be refused.
    std::string broken = pending->hex().toStdString();
    broken[84 * 2 + 10] = broken[84 * 2 + 10] == '0' ? '1' : '0';
    cases.push_back({{"name", "broken"}, {"tx", broken}, {"spent", spent}});
    const auto verdicts = verifyWithBchOracle(cases);
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts.at("spend"), "ok");
    EXPECT_NE(verdicts.at("broken"), "ok");
}

} // namespace
} // namespace qv::test
