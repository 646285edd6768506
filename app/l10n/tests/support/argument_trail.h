#pragma once

#include <QString>

namespace qv::test {

// The order and number of a message's arguments, as "1" and "2" in the order they stand in `text`: two
// tables' templates filled with the same distinct arguments compare by it.
inline QString argumentTrail(const QString& text, const QString& a, const QString& b) {
    QString trail;
    for (qsizetype at = 0; at < text.size();) {
        if (text.mid(at).startsWith(a)) {
            trail += u'1';
            at += a.size();
        } else if (!b.isEmpty() && text.mid(at).startsWith(b)) {
            trail += u'2';
            at += b.size();
        } else {
            ++at;
        }
    }
    return trail;
}

} // namespace qv::test
