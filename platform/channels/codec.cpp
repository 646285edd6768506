#include "channels/codec.h"

#include <cstring>
#include <limits>

namespace qv::channels {
namespace {

enum Tag : quint8 {
    tagNull = 0,
    tagFalse = 1,
    tagTrue = 2,
    tagInt = 3,
    tagDouble = 4,
    tagText = 5,
    tagBytes = 6,
    tagList = 7,
    tagMap = 8,
};

enum EnvelopeTag : quint8 { envSuccess = 0, envError = 1 };

// Nesting deeper than this is refused so a hostile message cannot exhaust the stack.
constexpr int maxDepth = 64;

void putSize(QByteArray& out, quint64 n) {
    do {
        quint8 b = n & 0x7F;
        n >>= 7;
        if (n != 0)
            b |= 0x80;
        out.append(char(b));
    } while (n != 0);
}

template <class T> void putFixed(QByteArray& out, T v) {
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T)); // little-endian hosts only, like every platform we ship for
    out.append(buf, sizeof(T));
}

void putBlob(QByteArray& out, const QByteArray& blob) {
    putSize(out, quint64(blob.size()));
    out.append(blob);
}

void encode(QByteArray& out, const QVariant& v, int depth) {
    if (depth > maxDepth)
        throw CodecError("value nested too deeply");
    if (!v.isValid() || v.isNull()) {
        // A null QByteArray or QString is still a value, not null.
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            out.append(char(tagBytes));
            putSize(out, 0);
            return;
        case QMetaType::QString:
            out.append(char(tagText));
            putSize(out, 0);
            return;
        default:
            out.append(char(tagNull));
            return;
        }
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.append(char(v.toBool() ? tagTrue : tagFalse));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.append(char(tagInt));
        putFixed<qint64>(out, v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw CodecError("integer out of range");
        out.append(char(tagInt));
        putFixed<qint64>(out, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out.append(char(tagDouble));
        putFixed<double>(out, v.toDouble());
        return;
    case QMetaType::QString:
        out.append(char(tagText));
        putBlob(out, v.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        out.append(char(tagBytes));
        putBlob(out, v.toByteArray());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = v.toList();
        out.append(char(tagList));
        putSize(out, quint64(list.size()));
        for (const auto& item : list)
            encode(out, item, depth + 1);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        out.append(char(tagMap));
        putSize(out, quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.append(char(tagText));
            putBlob(out, it.key().toUtf8());
            encode(out, it.value(), depth + 1);
        }
        return;
    }
    default:
        throw CodecError(std::string("type not carried by the codec: ") + v.typeName());
    }
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_data(bytes) {}

    bool atEnd() const { return m_pos == m_data.size(); }

    quint8 byte() {
        need(1);
        return quint8(m_data[m_pos++]);
    }

    quint64 size() {
        quint64 n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = byte();
            n |= quint64(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                if (n > quint64(std::numeric_limits<int>::max()))
                    throw CodecError("length out of range");
                return n;
            }
        }
        throw CodecError("malformed length");
    }

    template <class T> T fixed() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_data.constData() + m_pos, sizeof(T));
        m_pos += qsizetype(sizeof(T));
        return v;
    }

    QByteArray blob() {
        const auto n = qsizetype(size());
        need(n);
        QByteArray out = m_data.mid(m_pos, n);
        m_pos += n;
        return out;
    }

    QVariant value(int depth) {
        if (depth > maxDepth)
            throw CodecError("value nested too deeply");
        switch (byte()) {
        case tagNull:
            return {};
        case tagFalse:
            return false;
        case tagTrue:
            return true;
        case tagInt:
            return fixed<qint64>();
        case tagDouble:
            return fixed<double>();
        case tagText:
            return QString::fromUtf8(blob());
        case tagBytes: {
            QByteArray b = blob();
            if (b.isNull())
                b = QByteArray("");
            return b;
        }
        case tagList: {
            const quint64 n = size();
            QVariantList list;
            for (quint64 i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        case tagMap: {
            const quint64 n = size();
            QVariantMap map;
            for (quint64 i = 0; i < n; ++i) {
                if (byte() != tagText)
                    throw CodecError("map key is not text");
                const QString key = QString::fromUtf8(blob());
                map.insert(key, value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("unknown value tag");
        }
    }

    QString text() {
        if (byte() != tagText)
            throw CodecError("expected text");
        return QString::fromUtf8(blob());
    }

private:
    void need(qsizetype n) const {
        if (n < 0 || m_data.size() - m_pos < n)
            throw CodecError("message truncated");
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

void expectEnd(const Reader& r) {
    if (!r.atEnd())
        throw CodecError("trailing bytes after message");
}

} // namespace

QByteArray encodeValue(const QVariant& value) {
    QByteArray out;
    encode(out, value, 0);
    return out;
}

QVariant decodeValue(const QByteArray& bytes) {
    Reader r(bytes);
    QVariant v = r.value(0);
    expectEnd(r);
    return v;
}

QByteArray encodeMethodCall(const MethodCall& call) {
    QByteArray out;
    encode(out, call.method, 0);
    encode(out, call.arguments, 0);
    return out;
}

MethodCall decodeMethodCall(const QByteArray& bytes) {
    Reader r(bytes);
    MethodCall call;
    call.method = r.text();
    call.arguments = r.value(0);
    expectEnd(r);
    return call;
}

QByteArray encodeSuccessEnvelope(const QVariant& result) {
    QByteArray out;
    out.append(char(envSuccess));
    encode(out, result, 0);
    return out;
}

QByteArray encodeErrorEnvelope(const QString& code, const QString& message, const QVariant& details) {
    QByteArray out;
    out.append(char(envError));
    encode(out, code, 0);
    encode(out, message, 0);
    encode(out, details, 0);
    return out;
}

Envelope decodeEnvelope(const QByteArray& bytes) {
    Envelope env;
    if (bytes.isEmpty())
        return env; // not implemented
    Reader r(bytes);
    switch (r.byte()) {
    case envSuccess:
        env.kind = Envelope::Kind::success;
        env.result = r.value(0);
        break;
    case envError: {
        env.kind = Envelope::Kind::error;
        env.errorCode = r.text();
        const QVariant message = r.value(0);
        env.errorMessage = message.toString();
        env.errorDetails = r.value(0);
        break;
    }
    default:
        throw CodecError("unknown reply envelope");
    }
    expectEnd(r);
    return env;
}

} // namespace qv::channels
