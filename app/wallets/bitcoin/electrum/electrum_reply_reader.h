#pragma once
// What an Electrum server sends, read into replies: the byte stream is cut into lines and each line is
// scanned as its bytes arrive. The "result" array of a reply (alone or in a batch) is decoded element
// by element, so that a long address history is never held as text or as a JSON document: elements
// shaped like history entries become compact entries, anything else JSON. The rest of the line is read
// as JSON at its end. A line that cannot be read (not JSON, or longer than the limit) still yields the
// request it names, found by its "id" near either end of the line, so that its caller is answered.
// Qt Core only, so that it is fuzzed on its own.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace qv {

// One element of a history-shaped array, exactly as sent: {"tx_hash": <64 lower-case hex digits>,
// "height": <integer>} with an optional integer "fee" (a mempool entry). Anything else in an element
// keeps the whole array as JSON, so that nothing the server sent is lost.
struct ElectrumHistoryItem {
    std::array<unsigned char, 32> txHash{}; // the digits' bytes in the order written
    qint64 height = 0;
    std::optional<qint64> fee;

    QString txHashText() const;
    QJsonObject toJson() const;
};
// In blocks rather than one run: a long history grows without copies of what it holds.
using ElectrumHistoryItems = std::deque<ElectrumHistoryItem>;

// A reply's "result": compact history entries where every element had their shape, else JSON.
using ElectrumResult = std::variant<QJsonValue, ElectrumHistoryItems>;
QJsonValue jsonOf(ElectrumResult result);

struct ElectrumUnreadableReply {
    QString reason;
    // The request number of "id": "<n>" or "<n>-<m>"; none when neither end of the line names one.
    std::optional<QString> id;
    bool isBatch = false; // the id had the "<n>-<m>" form of a batch request
    bool notJson = false; // the line is no JSON at all (not merely too long)
};

// A JSON object, or an array for a batch. A "result" array decoded as history entries stands there as
// null and is in `histories`, under 0 for an object and under its element's position for a batch.
struct ElectrumMessage {
    QJsonValue json;
    std::map<qsizetype, ElectrumHistoryItems> histories;

    // The message as one JSON value, the entries written back as JSON.
    QJsonValue toJson() const;
};

using ElectrumReply = std::variant<ElectrumMessage, ElectrumUnreadableReply>;

class ElectrumReplyReader {
public:
    explicit ElectrumReplyReader(qsizetype maxLineBytes) : m_maxLineBytes(maxLineBytes) {}

    // The replies completed by this chunk, in order. Memory stays bounded by the line limit: the
    // middle of an over-long line is skipped, not kept.
    std::vector<ElectrumReply> feed(const QByteArray& chunk);
    // Forgets a partial line (the connection it came on is gone).
    void reset();

private:
    // What the scanner knows of one open object or array.
    struct Frame {
        bool isObject = false;
        bool expectKey = false;   // an object's next string is a key
        bool keyIsResult = false; // the last key was "result"
        bool afterColon = false;  // a value is next
        bool hadResult = false;   // "result" was a key of this object before
    };

    void scan(const char* begin, const char* end);
    void endLine(std::vector<ElectrumReply>& out);
    void clearLine();
    void fail(const char* reason);
    bool isReplyFrame() const;
    bool startsResultArray() const;
    void endElement(bool closing);
    void endResultArray();
    void keepEdges(const char* begin, const char* end);

    qsizetype m_maxLineBytes;

    // The line being read.
    qsizetype m_lineBytes = 0;
    bool m_discarding = false; // longer than the limit: skipped to its end
    bool m_blank = true;       // only white space so far
    QByteArray m_head;         // its first bytes and latest bytes, to find its id when unreadable
    QByteArray m_tail;
    std::optional<QString> m_error;
    QByteArray m_skeleton; // the line without the result arrays being decoded
    std::vector<Frame> m_frames;
    bool m_inString = false;
    bool m_escape = false;
    bool m_keyString = false;   // the string being read is a key
    int m_keyMatched = 0;       // how much of "result" it spelled so far; -1 once it did not
    qsizetype m_topElement = 0; // the position in a batch array

    // The result array being decoded.
    bool m_inResult = false;
    std::size_t m_resultDepth = 0; // the array's frame count
    qsizetype m_resultAt = 0;      // where it goes in the message
    bool m_resultHasElement = false;
    QByteArray m_element;
    bool m_compact = true;
    ElectrumHistoryItems m_items;
    QJsonArray m_generic;
    std::map<qsizetype, ElectrumHistoryItems> m_histories;
    std::map<qsizetype, QJsonArray> m_arrays;
};

} // namespace qv
