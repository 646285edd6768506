#pragma once

#include <QString>

namespace qv {

// The first character upper-cased, the rest unchanged. The empty text is not a valid input.
QString capitalized(const QString& text);

// A random wallet name proposal: a capitalised adjective, one space, a capitalised noun, drawn from
// the application's word-list assets. Not checked for uniqueness. Throws QovaException when a list
// cannot be read, is empty, or the drawn line is empty.
QString generateName();

} // namespace qv
