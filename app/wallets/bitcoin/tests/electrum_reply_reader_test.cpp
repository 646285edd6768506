#include "wallets/bitcoin/electrum/electrum_reply_reader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace qv;

namespace {

const QByteArray kHashA = QByteArray("a1").repeated(32);
const QByteArray kHashB = QByteArray("0f").repeated(32);

QByteArray entry(const QByteArray& hash, const QByteArray& height, const QByteArray& extra = {}) {
    return R"({"tx_hash":")" + hash + R"(","height":)" + height + extra + "}";
}

// The replies of `stream` read in pieces of `piece` bytes (0: at once).
std::vector<ElectrumReply> read(const QByteArray& stream, qsizetype piece, qsizetype maxLine = 1 << 20) {
    ElectrumReplyReader reader(maxLine);
    if (piece == 0)
        return reader.feed(stream);
    std::vector<ElectrumReply> out;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        for (ElectrumReply& reply : reader.feed(stream.mid(at, piece)))
            out.push_back(std::move(reply));
    return out;
}

struct Readable {
    const char* what;
    QByteArray line;
    // Positions whose result comes as entries, with their counts.
    std::map<qsizetype, std::size_t> decoded;
};

} // namespace

TEST(ElectrumReplyReader, ResultArraysAreDecodedAsTheyArriveAndReadAsTheWholeLineWouldBe) {
    const QByteArray two = "[" + entry(kHashA, "800000") + ", " + entry(kHashB, "-1", R"(,"fee":250)") + "]";
    const Readable cases[] = {
        {"history, id after the result", R"({"jsonrpc":"2.0","result":)" + two + R"(,"id":"7"})", {{0, 2}}},
        {"history, id first, white space", R"( { "id" : "7" , "result" : )" + two + " }\r", {{0, 2}}},
        {"empty history", R"({"jsonrpc":"2.0","result":[],"id":"3"})", {{0, 0}}},
        {"batch: history, refusal, empty",
         R"([{"jsonrpc":"2.0","result":)" + two + R"(,"id":"4-0"},)" +
             R"({"jsonrpc":"2.0","error":{"code":1,"message":"no"},"id":"4-1"},)" +
             R"({"id":"4-2","result":[ ]}])",
         {{0, 2}, {2, 0}}},
        {"unspent coins stay JSON",
         R"({"id":"2","result":[{"tx_hash":")" + kHashA + R"(","tx_pos":1,"height":5,"value":1000}]})",
         {}},
        {"a later element of another shape",
         R"({"id":"2","result":[)" + entry(kHashA, "1") + "," + entry(kHashB, "2", R"(,"extra":true)") + "]}",
         {}},
        {"upper-case id", R"({"id":"2","result":[)" + entry(kHashA.toUpper(), "1") + "]}", {}},
        {"height not an integer literal",
         R"({"id":"2","result":[)" + entry(kHashA, "1") + "," + entry(kHashB, "1.0") + "," +
             entry(kHashB, "-0") + "]}",
         {}},
        {"junk elements", R"({"id":"2","result":[{"tx_hash":12,"height":"x"},"str",5,null,[1,[2]]]})", {}},
        {"escaped key", R"({"id":"2","result":[{"tx\u005fhash":")" + kHashA + R"(","height":1}]})", {}},
        {"a result that is no array", R"({"id":"2","result":{"confirmed":1,"list":[1,2]}})", {}},
        {"a nested result is not a reply's",
         R"({"id":"2","result":{"result":[)" + entry(kHashA, "1") + "]}}",
         {}},
        {"notification",
         R"({"method":"blockchain.scripthash.subscribe","params":["ab",")" + kHashA + R"("]})",
         {}},
        {"strings holding brackets and quotes",
         R"({"id":"9","result":[{"tx_hash":"]\",[{","height":1}],"note":"[\"result\":["})",
         {}},
    };
    for (const Readable& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonParseError error;
        const QJsonDocument reference = QJsonDocument::fromJson(c.line.trimmed(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        const QJsonValue expected =
            reference.isObject() ? QJsonValue(reference.object()) : QJsonValue(reference.array());
        for (const qsizetype piece : {0, 1, 7, 64}) {
            SCOPED_TRACE(piece);
            const auto replies = read(c.line + "\n", piece);
            ASSERT_EQ(replies.size(), 1u);
            const auto* message = std::get_if<ElectrumMessage>(&replies[0]);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->toJson(), expected);
            std::map<qsizetype, std::size_t> decoded;
            for (const auto& [at, items] : message->histories)
                decoded[at] = items.size();
            EXPECT_EQ(decoded, c.decoded);
        }
    }
}

TEST(ElectrumReplyReader, DecodedEntriesKeepTheirValuesAndStandAsNullInTheMessage) {
    const QByteArray line = R"({"result":[)" + entry(kHashA, "800000") + "," +
                            entry(kHashB, "0", R"(,"fee":-3)") + R"(],"id":"1"})" + "\n";
    const auto replies = read(line, 5);
    ASSERT_EQ(replies.size(), 1u);
    const auto& message = std::get<ElectrumMessage>(replies[0]);
    EXPECT_TRUE(message.json.toObject().value(QStringLiteral("result")).isNull());
    EXPECT_EQ(message.json.toObject().value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    const ElectrumHistoryItems& items = message.histories.at(0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].txHashText(), QString::fromLatin1(kHashA));
    EXPECT_EQ(items[0].height, 800000);
    EXPECT_FALSE(items[0].fee);
    EXPECT_EQ(items[1].txHashText(), QString::fromLatin1(kHashB));
    EXPECT_EQ(items[1].height, 0);
    EXPECT_EQ(items[1].fee, -3);
}

TEST(ElectrumReplyReader, UnreadableLinesNameTheirRequestAndTheStreamGoesOn) {
    const struct {
        const char* what;
        QByteArray line;
        std::optional<QString> id;
        bool isBatch;
        bool notJson;
        bool jsonReaderAgrees; // the JSON reader rejects the line too
    } cases[] = {
        {"two commas in a result", R"({"result":[)" + entry(kHashA, "1") + R"(,,1],"id":"4"})", "4", false,
         true, true},
        {"trailing comma", R"({"result":[)" + entry(kHashA, "1") + R"(,],"id":"4"})", "4", false, true, true},
        {"leading comma", R"({"id":"4","result":[,1]})", "4", false, true, true},
        {"unterminated result", R"({"id":"5","result":[)" + entry(kHashA, "1"), "5", false, true, true},
        {"mismatched brackets", R"({"result":[}],"id":"6"})", "6", false, true, true},
        {"broken element", R"({"result":[{"tx_hash":1 2}],"id":"8"})", "8", false, true, true},
        {"broken batch element", R"([{"result":[)" + entry(kHashA, "1") + R"(, {]},"id":"9-0"}])", "9", true,
         true, true},
        {"garbage after the reply", R"({"result":[],"id":"3"} x)", "3", false, true, true},
        {"two results", R"({"result":[],"result":5,"id":"2"})", "2", false, true, false},
        {"too long", R"({"result":[")" + QByteArray(3000, 'a') + R"("],"id":"11"})", "11", false, false,
         true},
    };
    const QByteArray next = R"({"id":"99","result":[)" + entry(kHashB, "2") + "]}\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.jsonReaderAgrees && c.notJson) {
            QJsonParseError error;
            QJsonDocument::fromJson(c.line, &error);
            EXPECT_NE(error.error, QJsonParseError::NoError);
        }
        for (const qsizetype piece : {0, 1, 13}) {
            SCOPED_TRACE(piece);
            const auto replies = read(c.line + "\n" + next, piece, 2048);
            ASSERT_EQ(replies.size(), 2u);
            const auto* unreadable = std::get_if<ElectrumUnreadableReply>(&replies[0]);
            ASSERT_TRUE(unreadable);
            EXPECT_EQ(unreadable->id, c.id);
            EXPECT_EQ(unreadable->isBatch, c.isBatch);
            EXPECT_EQ(unreadable->notJson, c.notJson);
            const auto* after = std::get_if<ElectrumMessage>(&replies[1]);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->histories.at(0).size(), 1u);
        }
    }
    // Blank lines are no replies at all.
    EXPECT_TRUE(read(" \r\n\n\t\n", 1).empty());
}
