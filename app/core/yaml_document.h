#pragma once
// A small YAML reader: one document becomes Qt values. Sequences become QVariantList, mappings
// QVariantMap (text keys only), quoted scalars texts, and plain scalars are resolved as YAML 1.2's
// core schema says: null, booleans, integers, floats, else texts.

#include <QByteArray>
#include <QVariant>

namespace qv {

// Throws FormatException for text that is not YAML or a mapping key that is not a text.
QVariant parseYaml(const QByteArray& text);

} // namespace qv
