#include "wallets/bitcoin/electrum/electrum_reply_reader.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// How far from either end of an unreadable line its id is looked for.
constexpr qsizetype kIdSearchBytes = 256;
// The line's ends kept meanwhile: more than the search window, so that white space trimmed off an
// end does not shorten it.
constexpr qsizetype kEdgeBytes = 2 * kIdSearchBytes;
// A buffer's room kept between lines; more is released.
constexpr qsizetype kKeptCapacity = 1 << 20;
// As deep as the JSON reader itself nests.
constexpr std::size_t kMaxDepth = 1024;
// Integer digits that a double still holds exactly, as the JSON reader stores a number.
constexpr int kMaxIntegerDigits = 15;

const char kResultKey[] = "result";
constexpr int kResultKeyLength = 6;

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

// What the line reader trims off a line.
bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What JSON allows between its tokens.
bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1; // upper case too: only what converts back to the same text is taken
}

void releaseIfLarge(QByteArray& buffer) {
    if (buffer.capacity() > kKeptCapacity)
        buffer = QByteArray();
    else
        buffer.truncate(0);
}

// The integer literal at `p`, as JSON writes it and a double holds it exactly; "-0" is left to the
// JSON reader, which keeps its sign.
bool readInteger(const char*& p, const char* end, qint64& out) {
    const char* at = p;
    const bool negative = at < end && *at == '-';
    if (negative)
        ++at;
    const char* digits = at;
    while (at < end && *at >= '0' && *at <= '9')
        ++at;
    const auto count = at - digits;
    if (count == 0 || count > kMaxIntegerDigits || (digits[0] == '0' && (count > 1 || negative)))
        return false;
    if (at < end && (*at == '.' || *at == 'e' || *at == 'E'))
        return false;
    qint64 value = 0;
    for (const char* d = digits; d < at; ++d)
        value = value * 10 + (*d - '0');
    out = negative ? -value : value;
    p = at;
    return true;
}

// One array element in exactly the shape of a history entry, or false (the JSON reader then reads it).
bool readHistoryItem(const QByteArray& text, ElectrumHistoryItem& out) {
    const char* p = text.constData();
    const char* const end = p + text.size();
    const auto skip = [&] {
        while (p < end && isJsonSpace(*p))
            ++p;
    };
    skip();
    if (p == end || *p++ != '{')
        return false;
    bool hasHash = false;
    bool hasHeight = false;
    for (;;) {
        skip();
        if (p == end || *p++ != '"')
            return false;
        const char* key = p;
        while (p < end && *p != '"' && *p != '\\')
            ++p;
        if (p == end || *p != '"')
            return false;
        const std::string_view name(key, std::size_t(p - key));
        ++p;
        skip();
        if (p == end || *p++ != ':')
            return false;
        skip();
        if (name == "tx_hash") {
            if (hasHash || end - p < 66 || *p != '"' || p[65] != '"')
                return false;
            for (int i = 0; i < 32; ++i) {
                const int high = hexDigit(p[1 + 2 * i]);
                const int low = hexDigit(p[2 + 2 * i]);
                if (high < 0 || low < 0)
                    return false;
                out.txHash[std::size_t(i)] = static_cast<unsigned char>(high << 4 | low);
            }
            p += 66;
            hasHash = true;
        } else if (name == "height") {
            if (hasHeight || !readInteger(p, end, out.height))
                return false;
            hasHeight = true;
        } else if (name == "fee") {
            qint64 fee = 0;
            if (out.fee || !readInteger(p, end, fee))
                return false;
            out.fee = fee;
        } else {
            return false;
        }
        skip();
        if (p == end)
            return false;
        const char next = *p++;
        if (next == '}')
            break;
        if (next != ',')
            return false;
    }
    skip();
    return p == end && hasHash && hasHeight;
}

} // namespace

QString ElectrumHistoryItem::txHashText() const {
    static const char digits[] = "0123456789abcdef";
    QString text(64, Qt::Uninitialized);
    QChar* out = text.data();
    for (const unsigned char byte : txHash) {
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0f]);
    }
    return text;
}

QJsonObject ElectrumHistoryItem::toJson() const {
    QJsonObject object{{QStringLiteral("tx_hash"), txHashText()}, {QStringLiteral("height"), height}};
    if (fee)
        object.insert(QStringLiteral("fee"), *fee);
    return object;
}

QJsonValue jsonOf(ElectrumResult result) {
    if (auto* value = std::get_if<QJsonValue>(&result))
        return std::move(*value);
    QJsonArray array;
    for (const ElectrumHistoryItem& item : std::get<ElectrumHistoryItems>(result))
        array.append(item.toJson());
    return array;
}

QJsonValue ElectrumMessage::toJson() const {
    const auto resultOf = [this](qsizetype at) { return jsonOf(ElectrumHistoryItems(histories.at(at))); };
    if (json.isObject()) {
        QJsonObject object = json.toObject();
        if (histories.contains(0))
            object.insert(QStringLiteral("result"), resultOf(0));
        return object;
    }
    QJsonArray array = json.toArray();
    for (const auto& [at, _] : histories) {
        if (at < array.size() && array.at(at).isObject()) {
            QJsonObject element = array.at(at).toObject();
            element.insert(QStringLiteral("result"), resultOf(at));
            array.replace(at, element);
        }
    }
    return array;
}

void ElectrumReplyReader::reset() {
    clearLine();
}

void ElectrumReplyReader::clearLine() {
    m_lineBytes = 0;
    m_discarding = false;
    m_blank = true;
    m_head.clear();
    m_tail.clear();
    m_error.reset();
    releaseIfLarge(m_skeleton);
    m_frames.clear();
    m_inString = false;
    m_escape = false;
    m_keyString = false;
    m_keyMatched = 0;
    m_topElement = 0;
    m_inResult = false;
    m_resultDepth = 0;
    m_resultAt = 0;
    m_resultHasElement = false;
    releaseIfLarge(m_element);
    m_compact = true;
    m_items = {};
    m_generic = QJsonArray();
    m_histories.clear();
    m_arrays.clear();
}

void ElectrumReplyReader::fail(const char* reason) {
    if (!m_error)
        m_error = QString::fromLatin1(reason);
}

std::vector<ElectrumReply> ElectrumReplyReader::feed(const QByteArray& chunk) {
    std::vector<ElectrumReply> out;
    const char* p = chunk.constData();
    const char* const end = p + chunk.size();
    while (p < end) {
        const auto* newline = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const char* const segmentEnd = newline ? newline : end;
        keepEdges(p, segmentEnd);
        m_lineBytes += segmentEnd - p;
        if (!m_discarding && m_lineBytes > m_maxLineBytes) {
            // What was read of it goes now: the rest is skipped unread.
            const QByteArray head = m_head;
            const QByteArray tail = m_tail;
            const qsizetype bytes = m_lineBytes;
            clearLine();
            m_head = head;
            m_tail = tail;
            m_lineBytes = bytes;
            m_discarding = true;
        }
        if (!m_discarding && !m_error)
            scan(p, segmentEnd);
        if (!newline)
            break;
        endLine(out);
        p = newline + 1;
    }
    return out;
}

void ElectrumReplyReader::keepEdges(const char* begin, const char* end) {
    const qsizetype size = end - begin;
    if (m_head.size() < kEdgeBytes)
        m_head.append(begin, std::min(size, kEdgeBytes - m_head.size()));
    if (size >= kEdgeBytes) {
        m_tail = QByteArray(end - kEdgeBytes, kEdgeBytes);
        return;
    }
    m_tail.append(begin, size);
    if (m_tail.size() > kEdgeBytes)
        m_tail.remove(0, m_tail.size() - kEdgeBytes);
}

bool ElectrumReplyReader::isReplyFrame() const {
    // A reply, or an element of a batch.
    return (m_frames.size() == 1 && m_frames.front().isObject) ||
           (m_frames.size() == 2 && !m_frames.front().isObject && m_frames.back().isObject);
}

bool ElectrumReplyReader::startsResultArray() const {
    if (m_inResult || !isReplyFrame())
        return false;
    const Frame& top = m_frames.back();
    return top.afterColon && top.keyIsResult;
}

void ElectrumReplyReader::scan(const char* begin, const char* end) {
    const char* p = begin;
    const char* run = begin; // the bytes not yet copied where they go
    const auto flush = [&] {
        (m_inResult ? m_element : m_skeleton).append(run, p - run);
        run = p;
    };
    while (p < end) {
        if (m_inString) {
            if (m_keyString) {
                const char c = *p++;
                if (m_escape) {
                    m_escape = false;
                    m_keyMatched = -1;
                } else if (c == '\\') {
                    m_escape = true;
                    m_keyMatched = -1; // an escaped spelling is left to the JSON reader
                } else if (c == '"') {
                    m_inString = false;
                    m_keyString = false;
                    Frame& frame = m_frames.back();
                    frame.expectKey = false;
                    frame.keyIsResult = m_keyMatched == kResultKeyLength;
                    if (frame.keyIsResult && isReplyFrame()) {
                        // Which of two results the JSON reader keeps is its own affair: such a reply
                        // is not read at all.
                        if (frame.hadResult) {
                            fail("duplicate result");
                            return;
                        }
                        frame.hadResult = true;
                    }
                } else if (m_keyMatched >= 0 && m_keyMatched < kResultKeyLength &&
                           c == kResultKey[m_keyMatched]) {
                    ++m_keyMatched;
                } else {
                    m_keyMatched = -1;
                }
                continue;
            }
            if (m_escape) {
                m_escape = false;
                ++p;
                continue;
            }
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            if (p == end)
                break;
            if (*p == '\\')
                m_escape = true;
            else
                m_inString = false;
            ++p;
            continue;
        }
        const char c = *p;
        if (!isLineSpace(c))
            m_blank = false;
        switch (c) {
        case '"':
            m_inString = true;
            if (!m_frames.empty() && m_frames.back().isObject && m_frames.back().expectKey) {
                m_keyString = true;
                m_keyMatched = 0;
            }
            break;
        case '{':
        case '[':
            if (m_frames.size() >= kMaxDepth) {
                fail("too deeply nested");
                return;
            }
            if (c == '[' && startsResultArray()) {
                flush();
                m_skeleton.append("null");
                m_resultAt = m_frames.size() == 1 ? 0 : m_topElement;
                m_frames.push_back(Frame{});
                m_inResult = true;
                m_resultDepth = m_frames.size();
                m_resultHasElement = false;
                m_compact = true;
                ++p;
                run = p;
                continue;
            }
            m_frames.push_back(Frame{c == '{', c == '{', false, false, false});
            break;
        case '}':
        case ']':
            if (m_frames.empty() || m_frames.back().isObject != (c == '}')) {
                fail("unbalanced brackets");
                return;
            }
            if (m_inResult && m_frames.size() == m_resultDepth) {
                flush();
                endElement(true);
                if (m_error)
                    return;
                m_frames.pop_back();
                endResultArray();
                ++p;
                run = p;
                continue;
            }
            m_frames.pop_back();
            break;
        case ',':
            if (m_frames.empty())
                break; // not JSON: the line's own reading says so
            if (m_inResult && m_frames.size() == m_resultDepth) {
                flush();
                endElement(false);
                if (m_error)
                    return;
                ++p;
                run = p;
                continue;
            }
            if (Frame& frame = m_frames.back(); frame.isObject) {
                frame.expectKey = true;
                frame.afterColon = false;
                frame.keyIsResult = false;
            } else if (m_frames.size() == 1) {
                ++m_topElement;
            }
            break;
        case ':':
            if (!m_frames.empty() && m_frames.back().isObject)
                m_frames.back().afterColon = true;
            break;
        default:
            break;
        }
        ++p;
    }
    flush();
}

void ElectrumReplyReader::endElement(bool closing) {
    const bool blank = std::all_of(m_element.cbegin(), m_element.cend(), isJsonSpace);
    if (blank) {
        // Only "[]" may hold nothing.
        if (!closing || m_resultHasElement)
            fail("illegal value");
        m_element.truncate(0);
        return;
    }
    m_resultHasElement = true;
    if (m_compact) {
        ElectrumHistoryItem item;
        if (readHistoryItem(m_element, item)) {
            m_items.push_back(item);
            m_element.truncate(0);
            return;
        }
        // Not a history after all: what was decoded is written back, and the rest read as JSON.
        for (const ElectrumHistoryItem& kept : m_items)
            m_generic.append(kept.toJson());
        m_items = {};
        m_compact = false;
    }
    QByteArray wrapped;
    wrapped.reserve(m_element.size() + 2);
    wrapped.append('[').append(m_element).append(']');
    releaseIfLarge(m_element);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        m_error = error.errorString();
        return;
    }
    m_generic.append(document.array().at(0));
}

void ElectrumReplyReader::endResultArray() {
    m_frames.back().keyIsResult = false;
    if (m_compact)
        m_histories[m_resultAt] = std::move(m_items);
    else
        m_arrays[m_resultAt] = std::move(m_generic);
    m_items = {};
    m_generic = QJsonArray();
    m_inResult = false;
}

void ElectrumReplyReader::endLine(std::vector<ElectrumReply>& out) {
    if (m_discarding) {
        out.push_back(unreadable(m_head.left(kIdSearchBytes), m_tail.right(kIdSearchBytes),
                                 QStringLiteral("Reply line too long")));
        clearLine();
        return;
    }
    if (m_blank) {
        clearLine();
        return;
    }
    const auto notJson = [&](const QString& reason) {
        const QByteArray head = m_head.trimmed();
        const QByteArray tail = m_tail.trimmed();
        ElectrumUnreadableReply reply = unreadable(head.left(kIdSearchBytes), tail.right(kIdSearchBytes),
                                                   QStringLiteral("parse ") + reason);
        reply.notJson = true;
        out.push_back(std::move(reply));
        clearLine();
    };
    if (m_error) {
        notJson(*m_error);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_skeleton.trimmed(), &error);
    if (error.error != QJsonParseError::NoError) {
        notJson(error.errorString());
        return;
    }
    ElectrumMessage message;
    if (document.isObject()) {
        QJsonObject object = document.object();
        if (const auto it = m_arrays.find(0); it != m_arrays.end())
            object.insert(QStringLiteral("result"), it->second);
        message.json = object;
    } else if (document.isArray()) {
        QJsonArray array = document.array();
        for (const auto& [at, values] : m_arrays) {
            if (at < array.size() && array.at(at).isObject()) {
                QJsonObject element = array.at(at).toObject();
                element.insert(QStringLiteral("result"), values);
                array.replace(at, element);
            }
        }
        message.json = array;
    } else {
        clearLine();
        return;
    }
    message.histories = std::move(m_histories);
    out.push_back(std::move(message));
    clearLine();
}

} // namespace qv
