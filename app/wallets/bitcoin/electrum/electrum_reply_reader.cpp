#include "wallets/bitcoin/electrum/electrum_reply_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace qv {
namespace {

// How far from either end of an unreadable line its id is looked for.
constexpr qsizetype kIdSearchBytes = 256;
// The buffer's room kept between lines; more is released.
constexpr qsizetype kKeptCapacity = 1 << 20;

ElectrumUnreadableReply unreadable(const QByteArray& head, const QByteArray& tail, const QString& reason) {
    static const QRegularExpression idPattern(QStringLiteral("\"id\"\\s*:\\s*\"(\\d{1,9})(-\\d{1,9})?\""));
    QRegularExpressionMatch match = idPattern.match(QString::fromUtf8(head));
    if (!match.hasMatch())
        match = idPattern.match(QString::fromUtf8(tail));
    ElectrumUnreadableReply out{reason, std::nullopt, false};
    if (match.hasMatch()) {
        out.id = match.captured(1);
        out.isBatch = match.hasCaptured(2);
    }
    return out;
}

} // namespace

void ElectrumReplyReader::reset() {
    m_buffer.clear();
    m_discarding = false;
    m_discardHead.clear();
    m_discardTail.clear();
}

std::vector<ElectrumReply> ElectrumReplyReader::feed(const QByteArray& chunk) {
    std::vector<ElectrumReply> out;
    qsizetype start = 0;
    if (m_discarding) {
        const qsizetype end = chunk.indexOf('\n');
        const QByteArray skipped = end < 0 ? chunk : chunk.left(end);
        m_discardTail = (m_discardTail + skipped.right(kIdSearchBytes)).right(kIdSearchBytes);
        if (end < 0)
            return out;
        m_discarding = false;
        out.push_back(unreadable(m_discardHead, m_discardTail, QStringLiteral("Reply line too long")));
        m_discardHead.clear();
        m_discardTail.clear();
        start = end + 1;
    }
    qsizetype scan = m_buffer.size();
    m_buffer.append(chunk.constData() + start, chunk.size() - start);
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', scan);
        if (end < 0)
            break;
        const qsizetype length = end - lineStart;
        if (length > m_maxLineBytes)
            out.push_back(unreadable(m_buffer.mid(lineStart, kIdSearchBytes),
                                     m_buffer.mid(std::max(lineStart, end - kIdSearchBytes), kIdSearchBytes),
                                     QStringLiteral("Reply line too long")));
        else
            // Read in place: a long reply is not copied once more before it is parsed.
            readLine(QByteArray::fromRawData(m_buffer.constData() + lineStart, length), out);
        lineStart = end + 1;
        scan = lineStart;
    }
    m_buffer.remove(0, lineStart);
    // The room a long line took is given back once it has been read.
    if (m_buffer.capacity() > kKeptCapacity && m_buffer.size() < kKeptCapacity / 2)
        m_buffer.squeeze();
    if (m_buffer.size() > m_maxLineBytes) {
        m_discarding = true;
        m_discardHead = m_buffer.left(kIdSearchBytes);
        m_discardTail = m_buffer.right(kIdSearchBytes);
        m_buffer.clear();
        m_buffer.squeeze();
    }
    return out;
}

void ElectrumReplyReader::readLine(const QByteArray& line, std::vector<ElectrumReply>& out) const {
    const QByteArray text = line.trimmed();
    if (text.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        ElectrumUnreadableReply reply = unreadable(text.left(kIdSearchBytes), text.right(kIdSearchBytes),
                                                   QStringLiteral("parse ") + error.errorString());
        reply.notJson = true;
        out.push_back(std::move(reply));
        return;
    }
    if (document.isArray())
        out.push_back(QJsonValue(document.array()));
    else if (document.isObject())
        out.push_back(QJsonValue(document.object()));
}

} // namespace qv
