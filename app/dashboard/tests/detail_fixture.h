#pragma once
// The wallet, stores and boxes that the detail and export tests stand on: a stub wallet of a chosen
// type with a primary address (and optionally on the test network), the app store and settings, and a
// box store in the test's own temporary folder.

#include "core/transaction_description.h"
#include "dashboard/transaction_list_item.h"
#include "dashboard_test_proxies.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <boxstore/box.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace qv::test {

class DetailWallet : public StubWallet {
public:
    DetailWallet(WalletType type, QString primary, bool testnet)
        : StubWallet(walletInfoFor(QStringLiteral("w"), type), nullptr, type, std::nullopt),
          m_book(nullptr, std::move(primary)), m_testnet(testnet) {}
    WalletAddresses& walletAddresses() override { return m_book; }
    bool isTestnet() const override { return m_testnet; }
    std::optional<int> chainId() const override { return chain; }
    std::optional<int> chain;

private:
    OneAddressBook m_book;
    bool m_testnet;
};

class DetailFixture : public ::testing::Test {
public:
    void SetUp() override {
        registerDashboardProxies();
        ASSERT_TRUE(dir.isValid());
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        reactive::runInAction([&] {
            settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
            settings->languageCode.set(QStringLiteral("en"));
        });
        boxes = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = boxes->openBox(TransactionDescription::boxName, qvcommon::SecureBytes(32, 3));
    }

    std::shared_ptr<DetailWallet>
    open(WalletType type, const QString& primary = QStringLiteral("bc1qprimary"), bool testnet = false) {
        wallet = std::make_shared<DetailWallet>(type, primary, testnet);
        const CryptoCurrency::Ptr coin = wallet->currency();
        wallet->setBalance(coin, std::make_shared<Balance>(Money::zero(coin), Money::zero(coin)));
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        balances = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        return wallet;
    }

    // A transaction of the open wallet's coin.
    std::shared_ptr<TransactionInfo> tx(const QString& id, const char* amount, TransactionDirection direction,
                                        int confirmations = 1) const {
        auto t = std::make_shared<TransactionInfo>();
        t->setId(id);
        t->setAmount(Money::parse(QString::fromLatin1(amount), wallet->currency()));
        t->setDirection(direction);
        t->setIsPending(confirmations == 0);
        t->setConfirmations(confirmations);
        t->setDate(QDateTime(QDate(2025, 3, 1), QTime(13, 5, 9, 123), QTimeZone::utc()));
        return t;
    }
    std::shared_ptr<TransactionListItem> item(std::shared_ptr<TransactionInfo> t) const {
        const QString key = TransactionListItem::keyFor(wallet->type(), t->id());
        return std::make_shared<TransactionListItem>(std::move(t), balances, appStore, key);
    }
    void describe(const QString& id, std::optional<QString> note, std::optional<QString> recipient = {},
                  std::optional<QString> key = {}) {
        TransactionDescription d;
        d.id = id;
        d.transactionNote = std::move(note);
        d.recipientAddress = std::move(recipient);
        d.transactionKey = std::move(key);
        descriptions->add(qvbox::Value::object(d));
    }

    QTemporaryDir dir;
    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<DetailWallet> wallet;
    std::shared_ptr<BalanceViewModel> balances;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> descriptions;
};

} // namespace qv::test
