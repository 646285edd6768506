#pragma once
// What an Electrum server sends, read into replies: the byte stream is cut into lines, each line is
// read as JSON, and a line that cannot be read (not JSON, or longer than the limit) still yields the
// request it names, found by its "id" near either end of the line, so that its caller is answered.
// Qt Core only, so that it is fuzzed on its own.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace qv {

struct ElectrumUnreadableReply {
    QString reason;
    // The request number of "id": "<n>" or "<n>-<m>"; none when neither end of the line names one.
    std::optional<QString> id;
    bool isBatch = false; // the id had the "<n>-<m>" form of a batch request
    bool notJson = false; // the line is no JSON at all (not merely too long)
};

// A JSON object or array, or a line that could not be read.
using ElectrumReply = std::variant<QJsonValue, ElectrumUnreadableReply>;

class ElectrumReplyReader {
public:
    explicit ElectrumReplyReader(qsizetype maxLineBytes) : m_maxLineBytes(maxLineBytes) {}

    // The replies completed by this chunk, in order. Memory stays bounded by the line limit: the
    // middle of an over-long line is skipped, not kept.
    std::vector<ElectrumReply> feed(const QByteArray& chunk);
    // Forgets a partial line (the connection it came on is gone).
    void reset();

private:
    void readLine(const QByteArray& line, std::vector<ElectrumReply>& out) const;

    qsizetype m_maxLineBytes;
    QByteArray m_buffer;
    // While an over-long line is being skipped: its first and latest bytes, to find its id.
    bool m_discarding = false;
    QByteArray m_discardHead;
    QByteArray m_discardTail;
};

} // namespace qv
