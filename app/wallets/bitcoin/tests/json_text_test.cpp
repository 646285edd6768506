// The ordered object's values are written by hand for speed; each must read exactly as a JSON
// document writes it, since stored wallet files are compared byte for byte.

#include "wallets/bitcoin/addresses/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

QString documentText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

TEST(OrderedJsonText, EveryAsciiCharacterIsEscapedAsTheDocumentWriterDoes) {
    for (char16_t u = 0; u < 0x80; ++u) {
        SCOPED_TRACE(int(u));
        const QString alone(QChar{u});
        const QString inside = QStringLiteral("a") + QChar{u} + QStringLiteral("b\"c\\");
        EXPECT_EQ(OrderedJsonObject::text(alone), documentText(alone));
        EXPECT_EQ(OrderedJsonObject::text(inside), documentText(inside));
    }
}

TEST(OrderedJsonText, ValuesReadAsTheDocumentWriterWritesThem) {
    const QJsonValue cases[] = {
        QJsonValue(),
        QJsonValue(true),
        QJsonValue(false),
        QJsonValue(0),
        QJsonValue(-1),
        QJsonValue(qint64(1) << 53),
        QJsonValue((qint64(1) << 53) + 1),
        QJsonValue(std::numeric_limits<qint64>::max()),
        QJsonValue(std::numeric_limits<qint64>::min()),
        QJsonValue(5.0),
        QJsonValue(0.1),
        QJsonValue(-0.0),
        QJsonValue(1e20),
        QJsonValue(1.5e-7),
        QJsonValue(std::nan("")),
        QJsonValue(std::numeric_limits<double>::infinity()),
        QJsonValue(QString()),
        QJsonValue(QStringLiteral("{\"address\":\"bc1q\",\"index\":5}")),
        QJsonValue(QStringLiteral("caf\u00e9 \u20ac")),
        QJsonValue(QString::fromUtf8("\xf0\x9f\x98\x80 emoji")),
        QJsonValue(QString(QChar(0xd800))), // a lone surrogate
        QJsonValue(QJsonArray{}),
        QJsonValue(QJsonArray{1, QStringLiteral("two\n"), QJsonValue(), QJsonArray{false}, 2.5}),
        QJsonValue(QJsonObject{{QStringLiteral("P2WPKH"), 7}, {QStringLiteral("P2TR"), 0}}),
    };
    for (const QJsonValue& value : cases) {
        SCOPED_TRACE(documentText(value).toStdString());
        EXPECT_EQ(OrderedJsonObject::text(value), documentText(value));
    }
}

// A record held as a text inside a wallet file is written as a JSON string at once; it must be the
// JSON string of the object's text.
TEST(OrderedJsonText, TheStringFormIsTheObjectTextAsAString) {
    const QString texts[] = {
        QString(),
        QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"),
        QStringLiteral("a \"quoted\" name\\ with\ttab\nline\x01\x1f"),
        QStringLiteral("caf\u00e9 \u20ac"),
        QString::fromUtf8("\xf0\x9f\x98\x80 \"emoji\""),
        QString(QChar(0xd800)),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const auto build = [&](OrderedJsonObject::Form form) {
            return OrderedJsonObject(form)
                .add(t.isEmpty() ? QStringLiteral("k") : t, t)
                .add(QStringLiteral("n"), -42)
                .add(QStringLiteral("b"), false)
                .add(QStringLiteral("none"), std::optional<QString>())
                .add(QStringLiteral("some"), std::optional<QString>(t))
                .add(QStringLiteral("list"), QStringList{t, QStringLiteral("x\"y"), QString()})
                .add(QStringLiteral("value"), QJsonValue(QJsonArray{t, 2.5, QJsonValue(), true}))
                .add(QStringLiteral("object"), QJsonObject{{t, 1}, {QStringLiteral("z"), t}})
                .add(QStringLiteral("json"), OrderedJsonObject::Json{R"(["a\"b","café",1])"})
                .toString();
        };
        EXPECT_EQ(build(OrderedJsonObject::Form::string),
                  documentText(build(OrderedJsonObject::Form::object)));
    }
    EXPECT_EQ(OrderedJsonObject(OrderedJsonObject::Form::string).toString(), QStringLiteral("\"{}\""));
}

TEST(OrderedJsonText, KeysKeepTheOrderTheyWereAddedIn) {
    const QString text = OrderedJsonObject()
                             .add(QStringLiteral("z"), 1)
                             .add(QStringLiteral("a\t"), QStringLiteral("x"))
                             .add(QStringLiteral("m"), QJsonValue())
                             .add(QStringLiteral("n"), std::optional<QString>())
                             .add(QStringLiteral("s"), std::optional<QString>(QStringLiteral("q\"")))
                             .add(QStringLiteral("lo"), std::numeric_limits<qint64>::min())
                             .add(QStringLiteral("hi"), std::numeric_limits<qint64>::max())
                             .toString();
    EXPECT_EQ(text, QStringLiteral("{\"z\":1,\"a\\t\":\"x\",\"m\":null,\"n\":null,\"s\":\"q\\\"\","
                                   "\"lo\":-9223372036854775808,\"hi\":9223372036854775807}"));
}

} // namespace
} // namespace qv
