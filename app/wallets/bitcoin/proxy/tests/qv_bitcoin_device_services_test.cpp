// The Bitcoin proxy's device signing services, each over its device's fake on one software signer: a
// page of accounts comes from the device handed over, for the service's coin, and matches our own
// derivation.

#include "hardware_fakes.h"
#include "run_task.h"

#include "core_services/hardware/hardware_wallet_service.h"
#include "psbt/bip_path.h"
#include "wallets/bitcoin/hardware/bitbox_services.h"
#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/hardware/ledger_services.h"
#include "wallets/bitcoin/hardware/trezor_services.h"
#include "wallets/bitcoin/proxy/qv_bitcoin.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::runTask;
using test::SoftwareKeys;

// Trezor Suite's answer to a public-key bundle, from the software keys.
std::optional<QJsonValue> suiteBundleAnswer(const SoftwareKeys& keys, const QString& method,
                                            const QJsonObject& params) {
    if (method != QLatin1String("getPublicKey"))
        return std::nullopt;
    QJsonArray payload;
    for (const QJsonValue& request : params[QLatin1String("bundle")].toArray()) {
        const std::string path = request[QLatin1String("path")].toString().toStdString();
        QJsonArray levels;
        const qvcommon::BIPPath parsed = qvcommon::BIPPath::fromString(path);
        for (std::uint32_t level : parsed.path())
            levels.append(static_cast<qint64>(level));
        QJsonObject entry;
        entry.insert(QStringLiteral("path"), levels);
        entry.insert(QStringLiteral("serializedPath"), QString::fromStdString(path));
        entry.insert(QStringLiteral("xpub"), QString::fromStdString(keys.xpub(path, btc::kLitecoinXpubVersion)));
        entry.insert(QStringLiteral("chainCode"), QStringLiteral("00"));
        entry.insert(QStringLiteral("childNum"), levels.last().toInteger());
        entry.insert(QStringLiteral("publicKey"), QStringLiteral("02"));
        entry.insert(QStringLiteral("fingerprint"), 0);
        entry.insert(QStringLiteral("depth"), levels.size());
        payload.append(entry);
    }
    return payload;
}

TEST(QVBitcoinDeviceServices, EachServiceAsksTheDeviceItWasGivenForItsCoin) {
    QVBitcoin proxy;
    const SoftwareKeys keys;
    test::FakeBitcoinLedger ledger;
    auto trezor = std::make_shared<test::FakeTrezorBitcoin>();
    auto suite = std::make_shared<test::FakeTrezorConnect>();
    suite->answer = [keys](const QString& method, const QJsonObject& params) {
        return suiteBundleAnswer(keys, method, params);
    };
    auto bitbox = std::make_shared<test::FakeBitbox>();

    struct Row {
        const char* name;
        std::function<std::shared_ptr<HardwareWalletService>()> make;
        std::function<bool(const HardwareWalletService&)> isEngineService;
        int coin;
    };
    const std::vector<Row> rows = {
        {"Bitcoin Ledger", [&] { return proxy.getBitcoinLedgerHardwareWalletService(ledger.app->connection); },
         [](const HardwareWalletService& s) { return dynamic_cast<const btc::BitcoinLedgerService*>(&s) != nullptr; },
         0},
        {"Bitcoin Trezor", [&] { return proxy.getBitcoinTrezorHardwareWalletService(trezor); },
         [](const HardwareWalletService& s) { return dynamic_cast<const btc::BitcoinTrezorService*>(&s) != nullptr; },
         0},
        {"Litecoin Trezor", [&] { return proxy.getLitecoinTrezorHardwareWalletService(suite); },
         [](const HardwareWalletService& s) { return dynamic_cast<const btc::LitecoinTrezorService*>(&s) != nullptr; },
         2},
        {"Bitcoin BitBox", [&] { return proxy.getBitcoinBitboxHardwareWalletService(bitbox); },
         [](const HardwareWalletService& s) { return dynamic_cast<const btc::BitcoinBitboxService*>(&s) != nullptr; },
         0},
        {"Litecoin BitBox", [&] { return proxy.getLitecoinBitboxHardwareWalletService(bitbox); },
         [](const HardwareWalletService& s) { return dynamic_cast<const btc::LitecoinBitboxService*>(&s) != nullptr; },
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto service = row.make();
        ASSERT_TRUE(service);
        EXPECT_TRUE(row.isEngineService(*service));
        EXPECT_NE(service, row.make()) << "a new service on every call";
        const auto accounts = runTask(service->getAvailableAccounts(5));
        ASSERT_EQ(accounts.size(), 5u);
        const std::string path = "m/84'/" + std::to_string(row.coin) + "'/5'";
        EXPECT_EQ(accounts.front().derivationPath, path);
        EXPECT_EQ(accounts.front().address, keys.firstAddress(path, row.coin == 0 ? "bc" : "ltc"));
    }
    EXPECT_FALSE(trezor->publicKeyRequests.empty());
    EXPECT_FALSE(suite->requests.empty());
    EXPECT_EQ(bitbox->coins.front(), 0);
    EXPECT_EQ(bitbox->coins.back(), 2);

    // The Litecoin Ledger service talks to the Litecoin app (the legacy command class) over the
    // connection given; the Bitcoin app open here refuses it.
    const auto litecoin = proxy.getLitecoinLedgerHardwareWalletService(ledger.app->connection);
    EXPECT_TRUE(std::dynamic_pointer_cast<btc::LitecoinLedgerService>(litecoin));
    ledger.device->clearExchanges();
    EXPECT_ANY_THROW(runTask(litecoin->getAvailableAccounts(0)));
    ASSERT_FALSE(ledger.device->exchanges().empty());
    EXPECT_EQ(ledger.device->exchanges().front().apdu.at(0), 0xE0);
}

} // namespace
} // namespace qv
