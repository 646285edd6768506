#pragma once
// Regular expressions written in the ECMAScript dialect (address, amount and error-text patterns),
// run on PCRE2 through QRegularExpression with their ECMAScript meaning: "$" is only the end of the
// text (PCRE also matches before a final line feed), "." stops at every line terminator, "\s" is
// ECMAScript's white space, "\d" and "\w" stay ASCII. Bracket classes keep PCRE's reading (a "]"
// first is a member). With `multiLine`, "^" and "$" also match at ECMAScript's line terminators. Each
// pattern text is compiled once per process: validators are made per field and per rebuild.

#include <QRegularExpression>
#include <QString>

#include <memory>

namespace qv {

class EcmaPattern {
public:
    explicit EcmaPattern(const QString& source, bool ignoreCase = false, bool multiLine = false);

    const QString& source() const { return m_source; }
    bool isValid() const { return m_compiled->isValid(); }
    // A match anywhere in the text, unless the pattern anchors itself; false for an invalid pattern.
    bool searchIn(const QString& text) const;
    // The first match anywhere in the text.
    QRegularExpressionMatch firstMatch(const QString& text) const;

private:
    QString m_source;
    std::shared_ptr<const QRegularExpression> m_compiled;
};

// The PCRE2 text that an ECMAScript pattern is run as.
QString pcreFromEcmaScript(const QString& source, bool multiLine = false);

} // namespace qv
