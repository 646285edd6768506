#include "core/address_info.h"
#include "core/box_fields.h"
#include "core/mweb_utxo.h"
#include "core/payjoin_session.h"
#include "core/unspent_coins_info.h"

#include <boxstore/box.h>

#include "box_record_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

using namespace qv;
using qvbox::Value;

namespace {

using test::fieldBytes;
using test::readWith;
using test::writeWith;

std::string s(const QString& q) {
    return q.toStdString();
}

// The field numbers a writer wrote, in order.
std::vector<int> writtenFields(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(bytes);
    const int count = reader.readByte();
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(reader.readByte());
        reader.read();
    }
    EXPECT_EQ(reader.availableBytes(), 0u);
    return out;
}

std::vector<int> upTo(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

UnspentCoinsInfo sampleUnspent() {
    return UnspentCoinsInfo("bitcoin_main", "ab12", true, false, "rent", "bc1qxyz", 150000, 3, true, 2, true,
                            QStringLiteral("ki"));
}

PayjoinSession sampleSession() {
    PayjoinSession s;
    s.id = "bitcoin_main";
    s.sender = "{\"state\":1}";
    s.pjUri = "bitcoin:bc1q?pj=https://example.invalid";
    s.status = "inProgress";
    s.inProgressSince = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    s.txId = "deadbeef";
    s.rawAmount = "12345";
    s.error = "none yet";
    return s;
}

TEST(EngineBoxRecords, WritersWriteEveryFieldInOrder) {
    EXPECT_EQ(writtenFields(writeWith<UnspentCoinsInfoAdapter>(sampleUnspent())), upTo(12));
    EXPECT_EQ(writtenFields(writeWith<AddressInfoAdapter>(AddressInfo{1, "a", "l"})), upTo(3));
    EXPECT_EQ(writtenFields(writeWith<MwebUtxoAdapter>(MwebUtxo{})), upTo(6));
    EXPECT_EQ(writtenFields(writeWith<PayjoinSessionAdapter>(sampleSession())), upTo(9));
    EXPECT_EQ(UnspentCoinsInfoAdapter().typeId(), 9u);
    EXPECT_EQ(AddressInfoAdapter().typeId(), 11u);
    EXPECT_EQ(MwebUtxoAdapter().typeId(), 20u);
    EXPECT_EQ(PayjoinSessionAdapter().typeId(), 23u);
}

TEST(EngineBoxRecords, RoundTrips) {
    const UnspentCoinsInfo u =
        readWith<UnspentCoinsInfoAdapter>(writeWith<UnspentCoinsInfoAdapter>(sampleUnspent()));
    EXPECT_EQ(s(u.walletId), "bitcoin_main");
    EXPECT_EQ(s(u.hash()), "ab12");
    EXPECT_TRUE(u.isFrozen);
    EXPECT_FALSE(u.isSending);
    EXPECT_EQ(s(u.note), "rent");
    EXPECT_EQ(s(u.address()), "bc1qxyz");
    EXPECT_EQ(u.value(), 150000);
    EXPECT_EQ(u.vout(), 3);
    EXPECT_EQ(u.keyImage(), QString("ki"));
    EXPECT_TRUE(u.isChange);
    EXPECT_EQ(u.accountIndex, 2);
    EXPECT_TRUE(u.isSilentPayment);

    const AddressInfo a =
        readWith<AddressInfoAdapter>(writeWith<AddressInfoAdapter>(AddressInfo{4, "addr", "label"}));
    EXPECT_EQ(a.accountIndex, 4);
    EXPECT_EQ(s(a.address), "addr");
    EXPECT_EQ(s(a.label), "label");

    const MwebUtxo m = readWith<MwebUtxoAdapter>(
        writeWith<MwebUtxoAdapter>(MwebUtxo{2'500'000, 99, "ltcmweb1q", "out-1", 1'699'999'999, true}));
    EXPECT_EQ(m.height, 2'500'000);
    EXPECT_EQ(m.value, 99);
    EXPECT_EQ(s(m.outputId), "out-1");
    EXPECT_EQ(m.blockTime, 1'699'999'999);
    EXPECT_TRUE(m.spent);

    const PayjoinSession p =
        readWith<PayjoinSessionAdapter>(writeWith<PayjoinSessionAdapter>(sampleSession()));
    const PayjoinSession e = sampleSession();
    EXPECT_EQ(p.id, e.id);
    EXPECT_EQ(p.sender, e.sender);
    EXPECT_FALSE(p.receiver.has_value());
    EXPECT_EQ(p.pjUri, e.pjUri);
    EXPECT_EQ(p.status, e.status);
    EXPECT_EQ(p.inProgressSince, e.inProgressSince);
    EXPECT_EQ(p.txId, e.txId);
    EXPECT_EQ(p.rawAmount, e.rawAmount);
    EXPECT_EQ(p.error, e.error);
}

TEST(EngineBoxRecords, MissingFieldsTakeTheirDefaults) {
    // A record of a version that knew neither the account nor silent payments, nor the sending flag.
    const UnspentCoinsInfo old = readWith<UnspentCoinsInfoAdapter>(fieldBytes(
        {{0, "w"}, {1, "h"}, {2, false}, {4, Value()}, {5, "a"}, {6, 10}, {7, 1}, {8, Value()}, {9, false}}));
    EXPECT_EQ(old.accountIndex, 0);
    EXPECT_FALSE(old.isSilentPayment);
    EXPECT_FALSE(old.isSending);
    EXPECT_EQ(s(old.note), "");
    EXPECT_FALSE(old.keyImage().has_value());

    const UnspentCoinsInfo empty = readWith<UnspentCoinsInfoAdapter>(fieldBytes({}));
    EXPECT_EQ(s(empty.walletId), "");
    EXPECT_EQ(empty.value(), 0);
    EXPECT_EQ(empty.vout(), 0);

    const AddressInfo noAccount = readWith<AddressInfoAdapter>(fieldBytes({{1, "addr"}}));
    EXPECT_FALSE(noAccount.accountIndex.has_value());
    EXPECT_EQ(s(noAccount.label), "");

    const MwebUtxo unspent =
        readWith<MwebUtxoAdapter>(fieldBytes({{0, 1}, {1, 2}, {2, "addr"}, {3, "id"}, {4, 5}}));
    EXPECT_FALSE(unspent.spent);

    const PayjoinSession created = readWith<PayjoinSessionAdapter>(fieldBytes({{0, "w"}, {4, "created"}}));
    EXPECT_FALSE(created.sender.has_value());
    EXPECT_FALSE(created.receiver.has_value());
    EXPECT_FALSE(created.inProgressSince.has_value());
    EXPECT_TRUE(created.isOpen());
}

TEST(EngineBoxRecords, RequiredFieldsAndWrongKindsFail) {
    const std::vector<std::pair<std::uint8_t, Value>> mweb{{0, 1}, {1, 2}, {2, "addr"}, {3, "id"}, {4, 5}};
    for (std::size_t drop = 0; drop < mweb.size(); ++drop) {
        auto fields = mweb;
        fields.erase(fields.begin() + std::ptrdiff_t(drop));
        EXPECT_THROW(readWith<MwebUtxoAdapter>(fieldBytes(fields)), qvbox::FormatError) << "without " << drop;
    }
    EXPECT_THROW(readWith<PayjoinSessionAdapter>(fieldBytes({{0, "w"}})), qvbox::FormatError);
    EXPECT_THROW(readWith<PayjoinSessionAdapter>(fieldBytes({{4, "created"}})), qvbox::FormatError);
    // An empty value in a required field is no value.
    EXPECT_THROW(readWith<PayjoinSessionAdapter>(fieldBytes({{0, "w"}, {4, Value()}})), qvbox::FormatError);
    // A value of another kind is damage, not a default.
    EXPECT_THROW(readWith<UnspentCoinsInfoAdapter>(fieldBytes({{6, "ten"}})), qvbox::TypeMismatch);
    EXPECT_THROW(readWith<MwebUtxoAdapter>(fieldBytes({{0, "one"}, {1, 2}, {2, "a"}, {3, "i"}, {4, 5}})),
                 qvbox::TypeMismatch);
}

TEST(EngineBoxRecords, UnknownFieldsAreIgnored) {
    const Value extra(qvbox::List{Value("from"), Value(qvbox::Map{{Value(1), Value(2.5)}})});
    const UnspentCoinsInfo u =
        readWith<UnspentCoinsInfoAdapter>(fieldBytes({{0, "w"}, {6, 7}, {12, 1}, {40, extra}}));
    EXPECT_EQ(u.value(), 7);
    const AddressInfo a = readWith<AddressInfoAdapter>(fieldBytes({{3, "x"}, {1, "addr"}, {200, extra}}));
    EXPECT_EQ(s(a.address), "addr");
    const MwebUtxo m = readWith<MwebUtxoAdapter>(
        fieldBytes({{0, 1}, {1, 2}, {2, "a"}, {3, "i"}, {4, 5}, {6, extra}, {5, true}}));
    EXPECT_TRUE(m.spent);
    const PayjoinSession p =
        readWith<PayjoinSessionAdapter>(fieldBytes({{0, "w"}, {4, "success"}, {9, extra}}));
    EXPECT_FALSE(p.isOpen());
}

TEST(EngineBoxRecords, ShortInputIsTheRangeError) {
    const std::vector<qvbox::Bytes> records{writeWith<UnspentCoinsInfoAdapter>(sampleUnspent()),
                                            writeWith<AddressInfoAdapter>(AddressInfo{1, "a", "l"}),
                                            writeWith<MwebUtxoAdapter>(MwebUtxo{1, 2, "a", "i", 3, true}),
                                            writeWith<PayjoinSessionAdapter>(sampleSession())};
    const std::vector<std::function<void(const qvbox::Bytes&)>> readers{
        [](const qvbox::Bytes& b) { readWith<UnspentCoinsInfoAdapter>(b); },
        [](const qvbox::Bytes& b) { readWith<AddressInfoAdapter>(b); },
        [](const qvbox::Bytes& b) { readWith<MwebUtxoAdapter>(b); },
        [](const qvbox::Bytes& b) { readWith<PayjoinSessionAdapter>(b); }};
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t n = 0; n < records[r].size(); ++n) {
            try {
                readers[r](qvbox::Bytes(records[r].begin(), records[r].begin() + std::ptrdiff_t(n)));
                ADD_FAILURE() << "record " << r << " read from " << n << " bytes";
            } catch (const qvbox::RangeError& e) {
                EXPECT_STREQ(e.what(), "Not enough bytes available.");
            }
        }
    }
}

TEST(EngineBoxRecords, UnspentEqualityIgnoresFlagsAndNote) {
    const UnspentCoinsInfo stored = sampleUnspent();
    UnspentCoinsInfo otherFlags("other_wallet", "ab12", false, true, "", "bc1qxyz", 150000, 3, false, 0,
                                false, QStringLiteral("ki"));
    const Unspent output("bc1qxyz", "ab12", 150000, 3, QStringLiteral("ki"));
    EXPECT_TRUE(stored == otherFlags);
    EXPECT_TRUE(stored == output);
    EXPECT_EQ(stored.hashCode(), output.hashCode());
    const Unspent otherVout("bc1qxyz", "ab12", 150000, 4, QStringLiteral("ki"));
    EXPECT_FALSE(stored == otherVout);
}

TEST(EngineBoxRecords, BoxNamesAndKeys) {
    EXPECT_EQ(s(mwebUtxoBoxName("my ltc wallet")), "my_ltc_wallet_MwebUtxo");
    EXPECT_EQ(s(PayjoinSession::receiverKey("abc")), "pj_recv_abc");
    EXPECT_EQ(s(PayjoinSession::senderKey("bitcoin:x?pj=y")), "pj_send_bitcoin:x?pj=y");
    EXPECT_STREQ(UnspentCoinsInfo::boxName, "Unspent");
    EXPECT_STREQ(PayjoinSession::boxName, "PayjoinSessions");
}

TEST(EngineBoxRecords, StoredInBoxesAndReadBack) {
    QTemporaryDir dir;
    auto registerAll = [](qvbox::BoxStore& store) {
        store.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        store.registerAdapter(std::make_shared<AddressInfoAdapter>());
        store.registerAdapter(std::make_shared<MwebUtxoAdapter>());
        store.registerAdapter(std::make_shared<PayjoinSessionAdapter>());
    };
    {
        qvbox::BoxStore store(dir.path().toStdString());
        registerAll(store);
        store.openBox(UnspentCoinsInfo::boxName)->add(Value::object(sampleUnspent()));
        store.openBox(s(mwebUtxoBoxName("ltc w")))
            ->put(std::string("out-1"), Value::object(MwebUtxo{1, 2, "a", "out-1", 3, false}));
        store.openBox(PayjoinSession::boxName)
            ->put(s(PayjoinSession::senderKey("bitcoin:x")), Value::object(sampleSession()));
    }
    qvbox::BoxStore store(dir.path().toStdString());
    registerAll(store);
    const auto unspent = store.openBox("Unspent")->get(std::int64_t(0))->as<UnspentCoinsInfo>();
    ASSERT_TRUE(unspent);
    EXPECT_EQ(s(unspent->note), "rent");
    const auto utxo = store.openBox("ltc_w_MwebUtxo")->get(std::string("out-1"))->as<MwebUtxo>();
    ASSERT_TRUE(utxo);
    EXPECT_EQ(s(utxo->outputId), "out-1");
    const auto session =
        store.openBox("PayjoinSessions")->get(std::string("pj_send_bitcoin:x"))->as<PayjoinSession>();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->inProgressSince, sampleSession().inProgressSince);
}

} // namespace
