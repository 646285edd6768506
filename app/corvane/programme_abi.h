#pragma once
// Contract interfaces written one entry a line, as "function name(type name, ...) mutability returns
// (type name, ...)", "event name(...)", "error name(...)" or "constructor(...) mutability"; a tuple is
// "tuple(type name, ...)" with an optional "[]" and name after it. abiJsonFromLines turns them into the
// standard ABI JSON entries.

#include <QJsonArray>
#include <QStringList>

namespace qv {

const QStringList& programmeAbiLines();
const QStringList& frlpGatewayAbiLines();

// std::invalid_argument for a line that is not of the form above.
QJsonArray abiJsonFromLines(const QStringList& lines);

} // namespace qv
