#include "bridge_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace zenvik::wire;

namespace {

template <class T> Bytes encoded(const T& value) {
    Writer w(&Writer::grow_with_realloc, 1); // starts at one byte: every write grows the buffer
    write(w, value);
    return Bytes(w.data(), w.data() + w.length());
}
template <class T> T decoded(const Bytes& bytes) {
    Reader r(bytes.data(), bytes.size());
    T value = read(r, Tag<T>{});
    EXPECT_EQ(r.remaining(), 0u);
    return value;
}

TEST(WireFormat, PrimitiveAndContainerEncodingsAreTheirExactBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    };
    const Case cases[] = {
        {"a string is prefixed with its UTF-8 byte count",
         encoded(std::string("Zür€")),
         {7, 0, 0, 0, 'Z', 0xC3, 0xBC, 'r', 0xE2, 0x82, 0xAC}},
        {"an absent optional is one zero byte", encoded(std::optional<std::uint32_t>{}), {0}},
        {"a present optional is one byte and its value",
         encoded(std::optional<std::uint32_t>{0x01020304}),
         {1, 4, 3, 2, 1}},
        {"an empty list is a zero count", encoded(std::vector<Tx>{}), {0, 0, 0, 0}},
        {"uint64 above 2^63 is little-endian",
         encoded(std::uint64_t{0x8000000000000001ULL}),
         {1, 0, 0, 0, 0, 0, 0, 0x80}},
        {"int32 is two's complement", encoded(std::int32_t{-2}), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"a bool is one byte", encoded(true), {1}},
        {"nSpends carries the count 4",
         encoded(std::array<std::uint64_t, 4>{1, 0, 0, 0}),
         {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a variant without fields is its tag",
         encoded(MigrationEvent{MigrationEvent::complete{}}),
         {2, 0, 0, 0}},
        {"nothingToDo is its tag", encoded(MigrationEvent{MigrationEvent::nothingToDo{}}), {3, 0, 0, 0}},
        {"a variant with a field is its tag then the field",
         encoded(MempoolMsg{MempoolMsg::blockHeight{7}}),
         {0, 0, 0, 0, 7, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, c.expected) << c.what;

    EXPECT_EQ(decoded<std::uint64_t>(encoded(std::numeric_limits<std::uint64_t>::max())),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(decoded<std::uint64_t>(encoded(std::uint64_t{1} << 63)), std::uint64_t{1} << 63);
    EXPECT_TRUE(decoded<bool>({7})) << "any non-zero byte reads as true";
    EXPECT_EQ(decoded<double>(encoded(-0.125)), -0.125);
}

TEST(WireFormat, AnAccountUpdateAsTheApplicationSendsItIsEighteenBytes) {
    AccountUpdate update;
    update.coin = 0;
    update.id = 5;
    update.birth = 2000000;
    const Bytes bytes = encoded(update);
    EXPECT_EQ(bytes.size(), 18u);
    EXPECT_EQ(bytes, (Bytes{0, 5, 0, 0, 0, 0, 0, 1, 0x80, 0x84, 0x1E, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decoded<AccountUpdate>(bytes), update);
}

TEST(WireFormat, MalformedRepliesFailWithTheirKindOfError) {
    auto as_string = [](Reader& r) { (void)read(r, Tag<std::string>{}); };
    auto as_coin = [](Reader& r) { (void)read(r, Tag<Coin>{}); };
    auto as_event = [](Reader& r) { (void)read(r, Tag<MigrationEvent>{}); };
    auto as_mempool = [](Reader& r) { (void)read(r, Tag<MempoolMsg>{}); };
    auto as_package = [](Reader& r) { (void)read(r, Tag<PcztPackage>{}); };
    auto as_list = [](Reader& r) { (void)read(r, Tag<std::vector<Tx>>{}); };

    const struct {
        const char* what;
        Bytes bytes;
        std::function<void(Reader&)> decode;
        int kind; // 0 range, 1 format, 2 unimplemented
    } cases[] = {
        {"a string cut short", {5, 0, 0, 0, 'a', 'b'}, as_string, 0},
        {"a reply shorter than its record", {0, 1, 0}, as_coin, 0},
        {"an empty reply", {}, as_coin, 0},
        {"an overlong encoding", {2, 0, 0, 0, 0xC0, 0xAF}, as_string, 1},
        {"a surrogate", {3, 0, 0, 0, 0xED, 0xA0, 0x80}, as_string, 1},
        {"a truncated sequence", {2, 0, 0, 0, 0xE2, 0x82}, as_string, 1},
        {"a lone continuation byte", {1, 0, 0, 0, 0x80}, as_string, 1},
        {"above U+10FFFF", {4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80}, as_string, 1},
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF}, as_list, 1},
        {"a count the message cannot hold", {0xFF, 0xFF, 0xFF, 0x7F}, as_list, 0},
        {"migration tag 5", {5, 0, 0, 0}, as_event, 2},
        {"migration tag -1", {0xFF, 0xFF, 0xFF, 0xFF}, as_event, 2},
        {"mempool tag 2", {2, 0, 0, 0}, as_mempool, 2},
        {"nSpends with the count 3", {0, 0, 0, 0, 3, 0, 0, 0}, as_package, 1},
    };
    for (const auto& c : cases) {
        Reader r(c.bytes.data(), c.bytes.size());
        switch (c.kind) {
        case 0:
            EXPECT_THROW(c.decode(r), RangeError) << c.what;
            break;
        case 1:
            EXPECT_THROW(c.decode(r), FormatError) << c.what;
            break;
        default:
            EXPECT_THROW(c.decode(r), UnimplementedError) << c.what;
            break;
        }
    }
}

TEST(WireFormat, RecordsRoundTripAndCompareByValue) {
    Account account;
    account.id = 3;
    account.name = "Savings ✓";
    account.seed = "abandon abandon";
    account.icon = Bytes{1, 2, 3};
    account.folder = Folder{9, "Family"};
    account.balance = 0xFFFFFFFFFFFFFFF0ULL;
    EXPECT_EQ(decoded<Account>(encoded(account)), account);

    TxAccount details;
    details.txid = Bytes(32, 0xAB);
    details.price = 41.5;
    details.notes = {TxNote{1, 2, 3, 4, 1, Bytes(11, 7), -1, 5000, true, "hi", 2, "ZEC"}};
    details.spends = {TxSpend{5, 1, 10, 20, std::nullopt, ""}};
    details.outputs = {TxOutput{6, 2, 11, 21, "u1xyz", "Alice"}};
    details.memos = {TxMemo{1, std::nullopt, 2, "hello", Bytes{'h', 'e'}}};
    EXPECT_EQ(decoded<TxAccount>(encoded(details)), details);

    PcztPackage package;
    package.pczt = Bytes{0x50, 0x43};
    package.nSpends = {1, 2, 3, 4};
    package.orchardIndices = {7, 8};
    package.canSign = true;
    EXPECT_EQ(decoded<PcztPackage>(encoded(package)), package);

    MempoolTx mtx{"ab",
                  {MempoolAmount{1, "main", -5}},
                  {MempoolNote{1, "main", 5, 2, 0, std::nullopt, 3, "u1", "memo"}},
                  9};
    const MempoolMsg msg{MempoolMsg::txId{mtx}};
    EXPECT_EQ(decoded<MempoolMsg>(encoded(msg)), msg);
    const MigrationEvent err{MigrationEvent::error{"no funds"}};
    EXPECT_EQ(decoded<MigrationEvent>(encoded(err)), err);

    Account other = account;
    other.icon = Bytes{1, 2, 4};
    EXPECT_NE(other, account) << "byte fields compare element by element";
    Account same = account;
    EXPECT_EQ(std::hash<Account>{}(same), std::hash<Account>{}(account));
    EXPECT_NE(std::hash<Account>{}(other), std::hash<Account>{}(account));
}

TEST(WireFormat, TextFormsNameTheTypeAndEveryField) {
    Coin coin;
    coin.coin = 2;
    coin.dbFilepath = "/w/zec.regtest.v2.db";
    EXPECT_EQ(to_text(coin),
              "Coin.raw(coin: 2, account: 0, dbFilepath: /w/zec.regtest.v2.db, url: , serverType: 0, "
              "useTor: false, proxy: )");
    EXPECT_EQ(to_text(MempoolMsg{MempoolMsg::blockHeight{42}}), "MempoolMsg.blockHeight(field0: 42)");
    EXPECT_EQ(to_text(MigrationEvent{MigrationEvent::nothingToDo{}}), "MigrationEvent.nothingToDo()");
    Seed seed{"word word", "", 1};
    EXPECT_EQ(to_text(seed), "Seed(mnemonic: word word, phrase: , aindex: 1)");
    AccountUpdate update;
    update.icon = Bytes{1, 2};
    EXPECT_EQ(to_text(update),
              "AccountUpdate(coin: 0, id: 0, name: null, icon: [1, 2], birth: null, folder: 0, "
              "hidden: null, enabled: null)");
}

} // namespace
