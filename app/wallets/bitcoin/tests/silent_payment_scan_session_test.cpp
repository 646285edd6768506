// The scan worker's decisions, message by message, with the real scanner library: progress, the
// payments it files (spent outputs counted but not unspent, labels, the alternative receiver's
// path), resubscription after a text message, single and rescan modes, errors and the end.
#include "wallets/bitcoin/silent_payments/silent_payment_scan_session.h"

#include "wallets/bitcoin/addresses/silent_payment_owner.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qv;

namespace {

using Kind = ScanSyncResponse::Kind;

// A published transaction: one output without a label, one under label 1, two under label 1337.
const char* const kScanKey = "0f694e068028a717f8af6b9411f9a133dd3565258714cc226594b34db90c1f2c";
const char* const kSpendKey = "9d6ad855ce3417ef84e836892e5a56392bfba05fa5d97ccea30e266f540e08b3";
const char* const kTweak = "0314bec14463d6c0181083d607fecfba67bb83f95915f6f247975ec566d5642ee8";
const char* const kOutputs[] = {"006a02c308ccdbf3ac49f0638f6de128f875db5a213095cf112b3b77722472ae",
                                "39f42624d5c32a77fda80ff0acee269afec601d3791803e80252ae04e4ffcf4c",
                                "ae1a780c04237bd577283c3ddb2e499767c3214160d5a6b0767e6b8c278bd701",
                                "ca64abe1e0f737823fb9a94f597eed418fb2df77b1317e26b881a14bb594faaa"};
const char* const kLabel1337 = "3fa0fd88a6f5418e72ed7430b6c98f3a5f476a8835b8a3f551a8e1f857c55a17";

Receiver publishedReceiver() {
    const auto spend = qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::fromHex(kSpendKey));
    return Receiver{kScanKey, QString::fromStdString(qvcommon::toHex(spend)), false, {1, 1337}, 2};
}

Receiver otherReceiver() {
    const auto scan = qvcommon::fromHex("11" + std::string(62, '2'));
    const auto spend =
        qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::fromHex("33" + std::string(62, '4')));
    return Receiver{QString::fromStdString(qvcommon::toHex(scan)),
                    QString::fromStdString(qvcommon::toHex(spend)),
                    false,
                    {1, 1337},
                    2};
}

// Block `height` with the published transaction (its second output marked spent) and one that pays
// nobody.
QJsonObject dataMessage(int height) {
    QJsonObject outputs;
    for (int i = 0; i < 4; ++i) {
        QJsonArray entry{kOutputs[i], 1000 * (i + 1)};
        if (i == 1)
            entry.append(QStringLiteral("spent"));
        outputs.insert(QString::number(i), entry);
    }
    const QJsonObject paying{{"tweak", kTweak}, {"output_pubkeys", outputs}};
    const QJsonObject other{
        {"tweak", "02" + QString(64, '1')},
        {"output_pubkeys", QJsonObject{{"0", QJsonArray{QString(kOutputs[0]).replace(0, 2, "11"), 5}}}}};
    return QJsonObject{{QString::number(height),
                        QJsonObject{{"aa" + QString(62, '0'), paying}, {"bb" + QString(62, '0'), other}}}};
}

const QJsonObject kTextMessage{{"message", "no more data"}};

struct Fixture {
    SpekraBinding binding{QCoreApplication::applicationDirPath() + QStringLiteral("/../../../bin")};
    int dateCalls = 0;

    SilentPaymentScanSession session(int start, int tip, bool single, bool rescan,
                                     const btc::Network& network = btc::bitcoinMainnet()) {
        QList<ScanReceiver> receivers{{otherReceiver(), "m/352'/0'/0'/0'/0"},
                                      {publishedReceiver(), "m/352'/1'/0'/0'/0"}};
        return SilentPaymentScanSession(
            start, tip, single, rescan, receivers, network,
            [this](const QList<QStringList>& o, const QString& t, const Receiver& r) {
                return binding.scanOutputs(o, t, r);
            },
            [this](int height) {
                ++dateCalls;
                return QDateTime::fromSecsSinceEpoch(1700000000 + height, Qt::UTC);
            });
    }
};

TEST(SilentPaymentScanSession, NormalScanFilesPaymentsResubscribesAndEndsAtTheTip) {
    Fixture f;
    auto s = f.session(100, 102, false, false);
    EXPECT_EQ(s.initialCount(), 3);
    EXPECT_EQ(s.start().responses, (QList<ScanSyncResponse>{{100, Kind::startingScan, 0, 0}}));

    const auto first = s.handle(dataMessage(101));
    EXPECT_EQ(first.responses, (QList<ScanSyncResponse>{{100, Kind::syncing, 2, 0.5}}));
    ASSERT_EQ(first.found.size(), 1);
    const auto& tx = first.found.first();
    EXPECT_EQ(tx.id, "aa" + QString(62, '0'));
    EXPECT_EQ(tx.height, 101);
    EXPECT_EQ(tx.confirmations, 2);
    EXPECT_EQ(tx.amount, 1000 + 2000 + 3000 + 4000); // the spent output counts in the amount
    EXPECT_EQ(tx.date, QDateTime::fromSecsSinceEpoch(1700000101, Qt::UTC));
    EXPECT_EQ(f.dateCalls, 1);
    ASSERT_EQ(tx.outputs.size(), 4);
    int spent = 0, under1337 = 0, plain = 0;
    for (const auto& o : tx.outputs) {
        spent += o.spent;
        under1337 += o.label == QString(kLabel1337);
        plain += !o.label.has_value();
        EXPECT_EQ(o.spendDerivationPath, "m/352'/1'/0'/0'/0"); // found by the alternative receiver
        EXPECT_TRUE(o.address.startsWith("bc1p")) << o.address.toStdString();
        EXPECT_EQ(o.outputKey, kOutputs[o.outputIndex]);
    }
    EXPECT_EQ(spent, 1);
    EXPECT_EQ(under1337, 2);
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(first.ended);
    EXPECT_EQ(s.blockReached(), 101);

    const auto text = s.handle(kTextMessage);
    EXPECT_EQ(text.resubscribe, std::make_pair(102, 1));
    EXPECT_TRUE(text.responses.isEmpty());

    const auto last = s.handle(QJsonObject{{"102", QJsonObject{}}});
    EXPECT_EQ(last.responses,
              (QList<ScanSyncResponse>{{101, Kind::syncing, 1, 1.0}, {102, Kind::syncedTip, 0, 1}}));
    EXPECT_TRUE(last.ended);

    // A closed subscription posts nothing more.
    const auto after = s.handle(dataMessage(103));
    EXPECT_TRUE(after.responses.isEmpty());
    EXPECT_TRUE(after.found.isEmpty());
}

TEST(SilentPaymentScanSession, SingleScanEndsAfterItsFirstMessage) {
    Fixture f;
    auto s = f.session(101, 200, true, false);
    EXPECT_EQ(s.initialCount(), 1);
    const auto step = s.handle(dataMessage(101));
    EXPECT_EQ(step.responses,
              (QList<ScanSyncResponse>{{101, Kind::syncing, 1, 0}, {101, Kind::synced, 0, 1}}));
    EXPECT_EQ(step.found.size(), 1);
    EXPECT_TRUE(step.ended);

    auto empty = f.session(101, 200, true, false);
    const auto text = empty.handle(kTextMessage);
    EXPECT_TRUE(text.ended);
    EXPECT_FALSE(text.resubscribe.has_value());
    EXPECT_EQ(text.responses, (QList<ScanSyncResponse>{{101, Kind::synced, 0, 1}}));
}

TEST(SilentPaymentScanSession, RescanPostsNoProgressButItsHeight) {
    Fixture f;
    auto s = f.session(101, 200, true, true, btc::bitcoinTestnet());
    EXPECT_TRUE(s.start().responses.isEmpty());
    const auto step = s.handle(dataMessage(101));
    // Only the end, whose height the engine stores as the restore height.
    EXPECT_EQ(step.responses, (QList<ScanSyncResponse>{{101, Kind::synced, 0, 1}}));
    ASSERT_EQ(step.found.size(), 1);
    EXPECT_TRUE(step.found.first().outputs.first().address.startsWith("tb1p"));
}

TEST(SilentPaymentScanSession, UnusableMessagesAndScanErrorsLeaveTheBlockUnreached) {
    Fixture f;
    auto s = f.session(100, 102, false, false);
    for (const QJsonValue& bad :
         {QJsonValue(QJsonObject{}), QJsonValue(QJsonArray{1}),
          QJsonValue(QJsonObject{{"params", QJsonArray{QJsonObject{{"message", "x"}}}}})}) {
        const auto step = s.handle(bad);
        EXPECT_TRUE(step.responses.isEmpty());
        EXPECT_FALSE(step.resubscribe.has_value());
    }

    auto failing = SilentPaymentScanSession(
        100, 102, false, false, {{publishedReceiver(), "m/352'/0'/0'/0'/0"}}, btc::bitcoinMainnet(),
        [](const QList<QStringList>&, const QString&, const Receiver&) -> QJsonObject {
            throw SilentPaymentScanError("no result");
        },
        [](int) { return QDateTime(); });
    const auto step = failing.handle(dataMessage(101));
    EXPECT_EQ(step.responses,
              (QList<ScanSyncResponse>{{100, Kind::syncing, 2, 0.5}, {100, Kind::lostConnection, 0, 0}}));
    EXPECT_TRUE(step.found.isEmpty());
    EXPECT_EQ(failing.blockReached(), 100);
    EXPECT_FALSE(failing.ended());
}

} // namespace

namespace {

TEST(SilentPaymentScanSession, PrimaryAndAlternativeReceivers) {
    const auto root =
        qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::fromHex("000102030405060708090a0b0c0d0e0f"));
    const auto owner = qvcommon::bip352::deriveKeys(root);
    const auto receivers = silentPaymentReceivers(owner, root, true, {1, 2});
    ASSERT_EQ(receivers.size(), 2);
    const auto hex = [](qvcommon::ByteView b) { return QString::fromStdString(qvcommon::toHex(b)); };
    EXPECT_EQ(receivers[0].receiver,
              (Receiver{hex(owner.scanPrivateKey), hex(owner.spendPublicKey), true, {1, 2}, 2}));
    EXPECT_EQ(receivers[0].spendDerivationPath, "m/352'/0'/0'/0'/0");
    EXPECT_EQ(receivers[1].receiver.bScan, hex(root.derivePath("m/352'/1'/0'/1'/0").privateKey()));
    EXPECT_EQ(receivers[1].receiver.BSpend, hex(root.derivePath("m/352'/1'/0'/0'/0").publicKey()));
    EXPECT_EQ(receivers[1].spendDerivationPath, "m/352'/1'/0'/0'/0");
    EXPECT_TRUE(receivers[1].receiver.isTestnet);
}

} // namespace

namespace {

// A found output's receiving address comes in the wallet's own form, so testnet records match.
TEST(SilentPaymentOwner, AddressForALabelTweakUsesTheWalletsNetwork) {
    const auto root =
        qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::fromHex("000102030405060708090a0b0c0d0e0f"));
    for (const btc::Network* network : {&btc::bitcoinMainnet(), &btc::bitcoinTestnet()}) {
        const auto owner = SilentPaymentOwner::fromRoot(root, *network);
        EXPECT_EQ(owner.addressForLabelTweak(std::nullopt), owner.toString());
        EXPECT_EQ(owner.addressForLabelTweak(owner.labelTweakHex(7)), owner.labelledAddress(7));
        EXPECT_EQ(owner.addressForLabelTweak(owner.labelTweakHex(0)).left(4),
                  network->isTestnet ? QStringLiteral("tsp1") : QStringLiteral("sp1q"));
        EXPECT_EQ(owner.addressForLabelTweak(QStringLiteral("zz")), QString());
        EXPECT_EQ(owner.addressForLabelTweak(QString(64, 'f')), QString()); // above the group order
    }
}

} // namespace
