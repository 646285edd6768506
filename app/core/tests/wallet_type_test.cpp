#include "core/qova_exception.h"
#include "core/transaction_priority.h"
#include "core/wallet_enums.h"
#include "core/wallet_name_generator.h"
#include "core/wallet_type.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace qv;

namespace {

struct WalletTypeRow {
    WalletType type;
    int position;
    int preferenceCode;
    const char* displayName;
    const char* text;
};

const WalletTypeRow kWalletTypes[] = {
    {WalletType::monero, 0, 0, "Monero", "WalletType.monero"},
    {WalletType::none, 1, -1, "", "WalletType.none"},
    {WalletType::bitcoin, 2, 1, "Bitcoin", "WalletType.bitcoin"},
    {WalletType::litecoin, 3, 2, "Litecoin", "WalletType.litecoin"},
    {WalletType::haven, 4, 3, "Haven", "WalletType.haven"},
    {WalletType::ethereum, 5, 4, "Ethereum", "WalletType.ethereum"},
    {WalletType::nano, 6, 5, "Nano", "WalletType.nano"},
    {WalletType::banano, 7, 6, "Banano", "WalletType.banano"},
    {WalletType::bitcoinCash, 8, 7, "Bitcoin Cash", "WalletType.bitcoinCash"},
    {WalletType::polygon, 9, 8, "Polygon", "WalletType.polygon"},
    {WalletType::solana, 10, 9, "Solana", "WalletType.solana"},
    {WalletType::tron, 11, 10, "Tron", "WalletType.tron"},
    {WalletType::wownero, 12, 11, "Wownero", "WalletType.wownero"},
    {WalletType::zano, 13, 12, "Zano", "WalletType.zano"},
    {WalletType::decred, 14, 13, "Decred", "WalletType.decred"},
    {WalletType::dogecoin, 15, 14, "Dogecoin", "WalletType.dogecoin"},
    {WalletType::base, 16, 15, "Base", "WalletType.base"},
    {WalletType::arbitrum, 17, 16, "Arbitrum", "WalletType.arbitrum"},
    {WalletType::zcash, 18, 17, "Zcash", "WalletType.zcash"},
    {WalletType::bsc, 19, 18, "BNB Smart Chain", "WalletType.bsc"},
    {WalletType::robinhood, 20, 19, "Robinhood Chain", "WalletType.robinhood"},
};

template <class F> QString deserializeMessage(F&& f) {
    try {
        f();
    } catch (const DeserializeException& e) {
        return e.message();
    }
    return QStringLiteral("<no DeserializeException>");
}

} // namespace

TEST(WalletType, BothCodesDisplayNameAndTextFormOfEveryMember) {
    ASSERT_EQ(enumCount<WalletType>(), std::size(kWalletTypes));
    for (const auto& row : kWalletTypes) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(enumPosition(row.type), row.position);
        EXPECT_EQ(enumFromPosition<WalletType>(row.position), row.type);
        EXPECT_EQ(serializeToInt(row.type), row.preferenceCode);
        if (row.type != WalletType::none) {
            EXPECT_EQ(deserializeFromInt(row.preferenceCode), row.type);
        }
        EXPECT_EQ(walletTypeToDisplayName(row.type), QString::fromUtf8(row.displayName));
        EXPECT_EQ(enumToString(row.type), QString::fromUtf8(row.text));
    }
    EXPECT_FALSE(enumFromPosition<WalletType>(21).has_value());
    EXPECT_FALSE(enumFromPosition<WalletType>(-1).has_value());
}

TEST(WalletType, PreferenceCodesOutsideZeroToNineteenAreRejected) {
    for (int code : {-1, 20, 99, -7}) {
        EXPECT_EQ(deserializeMessage([&] { deserializeFromInt(code); }),
                  QStringLiteral("Unexpected token: %1 for WalletType deserializeFromInt").arg(code));
    }
}

TEST(Enumerations, PositionsAndTextForms) {
    EXPECT_EQ(enumToString(HardwareWalletType::pastelle), "HardwareWalletType.pastelle");
    EXPECT_EQ(enumPosition(HardwareWalletType::trezor), 6);
    EXPECT_EQ(enumToString(DerivationType::bip39), "DerivationType.bip39");
    EXPECT_EQ(enumPosition(DerivationType::electrum), 4);
    EXPECT_EQ(enumPosition(WalletInfoAddressType::manual), 2);
    EXPECT_EQ(enumPosition(UnspentCoinType::any), 2);
    EXPECT_EQ(enumToString(EvmHistoryStatus::unavailable), "EvmHistoryStatus.unavailable");
    EXPECT_EQ(enumPosition(EvmHistoryFailure::rateLimited), 2);
    EXPECT_EQ(enumToString(CardDesignBackgroundTypes::gradientOnly),
              "CardDesignBackgroundTypes.gradientOnly");
    EXPECT_EQ(enumToString(MemoLabelType::destinationTag), "MemoLabelType.destinationTag");
    EXPECT_EQ(enumToString(DeviceConnectionType::ble), "DeviceConnectionType.ble");
}

TEST(TransactionDirection, ParsesZeroAndOneOnly) {
    EXPECT_EQ(parseTransactionDirectionFromInt(0), TransactionDirection::incoming);
    EXPECT_EQ(parseTransactionDirectionFromInt(1), TransactionDirection::outgoing);
    EXPECT_EQ(deserializeMessage([] { parseTransactionDirectionFromInt(2); }),
              "Unexpected token: 2 for TransactionDirection parseTransactionDirectionFromInt");
    EXPECT_THROW(parseTransactionDirectionFromInt(-1), DeserializeException);
}

TEST(DeviceConnectionType, SupportedConnectionTypesPerSigner) {
    const QList<DeviceConnectionType> both{DeviceConnectionType::ble, DeviceConnectionType::usb};
    struct Case {
        WalletType wallet;
        HardwareWalletType signer;
        bool supported;
    };
    const Case cases[] = {
        {WalletType::monero, HardwareWalletType::trezor, true},
        {WalletType::monero, HardwareWalletType::ledger, true},
        {WalletType::litecoin, HardwareWalletType::ledger, true},
        {WalletType::polygon, HardwareWalletType::trezor, true},
        {WalletType::litecoin, HardwareWalletType::bitbox, false},
        {WalletType::monero, HardwareWalletType::bitbox, false},
        {WalletType::ethereum, HardwareWalletType::bitbox, true},
        {WalletType::solana, HardwareWalletType::ledger, false},
        {WalletType::bsc, HardwareWalletType::trezor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumToString(c.wallet).toStdString() + " " + enumToString(c.signer).toStdString());
        EXPECT_EQ(supportedConnectionTypes(c.wallet, c.signer),
                  c.supported ? both : QList<DeviceConnectionType>{});
    }
    for (auto signer : {HardwareWalletType::pastelle, HardwareWalletType::coldcard,
                        HardwareWalletType::seedsigner, HardwareWalletType::keystone})
        EXPECT_THROW(supportedConnectionTypes(WalletType::bitcoin, signer), UnimplementedError);
}

TEST(TransactionPriority, StoredRawNumbersAndFallback) {
    EXPECT_EQ(&MoneroTransactionPriority::deserialize(0), &MoneroTransactionPriority::automatic());
    EXPECT_EQ(&MoneroTransactionPriority::deserialize(4), &MoneroTransactionPriority::fastest());
    EXPECT_EQ(&MoneroTransactionPriority::deserialize(7), &MoneroTransactionPriority::medium());
    EXPECT_EQ(&MoneroTransactionPriority::deserialize(-1), &MoneroTransactionPriority::medium());
    EXPECT_EQ(&LitecoinTransactionPriority::deserialize(0), &LitecoinTransactionPriority::slow());
    EXPECT_EQ(&LitecoinTransactionPriority::deserialize(2), &LitecoinTransactionPriority::fast());
    EXPECT_EQ(&LitecoinTransactionPriority::deserialize(3), &LitecoinTransactionPriority::medium());
    EXPECT_EQ(&EVMChainTransactionPriority::deserialize(0), &EVMChainTransactionPriority::slow());
    EXPECT_EQ(&EVMChainTransactionPriority::deserialize(9), &EVMChainTransactionPriority::medium());
    QStringList tips;
    for (const auto* p : EVMChainTransactionPriority::all())
        tips << QString::number(p->raw()) + p->toString() + QString::number(p->tip());
    EXPECT_EQ(tips, (QStringList{"0Slow1", "1Medium2", "2Fast4"}));

    QStringList titles;
    for (const auto* p : MoneroTransactionPriority::all())
        titles << QString::number(p->raw()) + p->toString();
    EXPECT_EQ(titles, (QStringList{"0Automatic", "1Slow", "2Medium", "3Fast", "4Fastest"}));
    EXPECT_EQ(LitecoinTransactionPriority::medium().serialize(), 1);
    EXPECT_FALSE(LitecoinTransactionPriority::fast().labelWithRate().has_value());
}

TEST(WalletName, CapitalisedAdjectiveSpaceNoun) {
    auto words = [](const char* path) {
        QFile f(QString::fromLatin1(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    };
    const QStringList adjectives = words(":/assets/text/Wallet_Adjectives.txt");
    const QStringList nouns = words(":/assets/text/Wallet_Nouns.txt");
    ASSERT_GT(adjectives.size(), 50);
    ASSERT_GT(nouns.size(), 50);

    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString name = generateName();
        const QStringList parts = name.split(' ');
        ASSERT_EQ(parts.size(), 2) << name.toStdString();
        EXPECT_TRUE(adjectives.contains(parts[0].toLower())) << name.toStdString();
        EXPECT_TRUE(nouns.contains(parts[1].toLower())) << name.toStdString();
        EXPECT_TRUE(parts[0][0].isUpper() && parts[1][0].isUpper()) << name.toStdString();
        seen.insert(name);
    }
    EXPECT_GT(seen.size(), 1) << "names are drawn at random";

    EXPECT_EQ(capitalized("eBay wallet"), "EBay wallet");
    EXPECT_EQ(capitalized("x"), "X");
    EXPECT_THROW(capitalized(""), QovaException);
}
