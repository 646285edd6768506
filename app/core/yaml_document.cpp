#include "yaml_document.h"

#include "qova_exception.h"

#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>

#include <yaml.h>

namespace qv {
namespace {

QVariant resolvePlain(const QString& text) {
    static const QRegularExpression nullForm(QStringLiteral("^(~|null|Null|NULL)?$"));
    static const QRegularExpression trueForm(QStringLiteral("^(true|True|TRUE)$"));
    static const QRegularExpression falseForm(QStringLiteral("^(false|False|FALSE)$"));
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression octal(QStringLiteral("^0o[0-7]+$"));
    static const QRegularExpression hex(QStringLiteral("^0x[0-9a-fA-F]+$"));
    static const QRegularExpression floating(
        QStringLiteral("^[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?$"));
    if (nullForm.match(text).hasMatch())
        return QVariant();
    if (trueForm.match(text).hasMatch())
        return true;
    if (falseForm.match(text).hasMatch())
        return false;
    bool ok = false;
    if (decimal.match(text).hasMatch()) {
        const qlonglong v = text.toLongLong(&ok, 10);
        if (ok)
            return v;
    } else if (octal.match(text).hasMatch()) {
        const qlonglong v = text.mid(2).toLongLong(&ok, 8);
        if (ok)
            return v;
    } else if (hex.match(text).hasMatch()) {
        const qlonglong v = text.mid(2).toLongLong(&ok, 16);
        if (ok)
            return v;
    } else if (floating.match(text).hasMatch()) {
        const double v = text.toDouble(&ok);
        if (ok)
            return v;
    }
    return text;
}

QVariant convert(yaml_document_t* doc, yaml_node_t* node, int depth) {
    if (!node)
        return QVariant();
    if (depth > 64)
        throw FormatException(QStringLiteral("YAML nested too deeply"));
    switch (node->type) {
    case YAML_SCALAR_NODE: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(node->data.scalar.value),
                                               qsizetype(node->data.scalar.length));
        if (node->data.scalar.style != YAML_PLAIN_SCALAR_STYLE)
            return text;
        return resolvePlain(text);
    }
    case YAML_SEQUENCE_NODE: {
        QVariantList list;
        for (yaml_node_item_t* item = node->data.sequence.items.start; item < node->data.sequence.items.top;
             ++item)
            list.append(convert(doc, yaml_document_get_node(doc, *item), depth + 1));
        return list;
    }
    case YAML_MAPPING_NODE: {
        QVariantMap map;
        for (yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top;
             ++pair) {
            const QVariant key = convert(doc, yaml_document_get_node(doc, pair->key), depth + 1);
            if (key.typeId() != QMetaType::QString)
                throw FormatException(QStringLiteral("YAML mapping key is not a text"));
            map.insert(key.toString(), convert(doc, yaml_document_get_node(doc, pair->value), depth + 1));
        }
        return map;
    }
    case YAML_NO_NODE:
        break;
    }
    return QVariant();
}

} // namespace

QVariant parseYaml(const QByteArray& text) {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        throw FormatException(QStringLiteral("Cannot start the YAML reader"));
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.constData()),
                                 std::size_t(text.size()));
    yaml_document_t doc;
    if (!yaml_parser_load(&parser, &doc)) {
        const QString problem = QString::fromUtf8(parser.problem ? parser.problem : "unknown problem");
        yaml_parser_delete(&parser);
        throw FormatException(QStringLiteral("Not a YAML document: ") + problem);
    }
    QVariant result;
    try {
        result = convert(&doc, yaml_document_get_root_node(&doc), 0);
    } catch (...) {
        yaml_document_delete(&doc);
        yaml_parser_delete(&parser);
        throw;
    }
    yaml_document_delete(&doc);
    yaml_parser_delete(&parser);
    return result;
}

} // namespace qv
