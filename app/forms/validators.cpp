#include "forms/validators.h"

#include "forms/ecma_pattern.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace qv {

TextValidator::TextValidator(QString errorMessage, TextValidatorOptions options,
                             std::function<bool(const QString&)> additionalCheck)
    : Validator(std::move(errorMessage), std::move(additionalCheck)), m_options(std::move(options)) {
    if (m_options.pattern)
        m_compiled.emplace(*m_options.pattern);
}

TextValidator::TextValidator(QString errorMessage, TextValidatorOptions options,
                             std::optional<EcmaPattern> compiled,
                             std::function<bool(const QString&)> additionalCheck)
    : Validator(std::move(errorMessage), std::move(additionalCheck)), m_options(std::move(options)),
      m_compiled(std::move(compiled)) {}

bool TextValidator::match(const QString& value) const {
    return m_compiled && m_compiled->searchIn(value);
}

bool TextValidator::isValid(const QString& value) const {
    if (value.isEmpty())
        return m_options.isAutovalidate;
    const int len = static_cast<int>(value.size());
    if (len < m_options.minLength)
        return false;
    if (m_options.length &&
        std::find(m_options.length->begin(), m_options.length->end(), len) == m_options.length->end())
        return false;
    if (m_options.maxLength >= 1 && len > m_options.maxLength)
        return false;
    if (!m_options.pattern)
        return true;
    // Either accepting makes the value valid; the extra test (which may ask a wallet engine) only runs
    // when the pattern rejects.
    if (match(value))
        return true;
    return additionalCheck() && additionalCheck()(value);
}

namespace {

const QRegularExpression& emojiRegex() {
    static const QRegularExpression re(
        QStringLiteral("[\\x{1F300}-\\x{1F5FF}\\x{1F900}-\\x{1F9FF}\\x{1F600}-\\x{1F64F}\\x{1F680}-\\x{1F6FF}"
                       "\\x{2600}-\\x{26FF}\\x{2700}-\\x{27BF}\\x{1F1E6}-\\x{1F1FF}\\x{1F191}-\\x{1F251}"
                       "\\x{1F004}\\x{1F0CF}\\x{1F170}-\\x{1F171}\\x{1F17E}-\\x{1F17F}\\x{1F18E}\\x{3030}"
                       "\\x{2B50}\\x{2B55}\\x{2934}-\\x{2935}\\x{2B05}-\\x{2B07}\\x{2B1B}-\\x{2B1C}\\x{3297}"
                       "\\x{3299}\\x{303D}\\x{00A9}\\x{00AE}\\x{2122}\\x{23F3}\\x{24C2}\\x{23E9}-\\x{23EF}"
                       "\\x{25B6}\\x{23F8}-\\x{23FA}\\x{200D}]+"));
    return re;
}

} // namespace

bool hasOnlyEmojis(const QString& text) {
    QString stripped = text;
    stripped.remove(QLatin1Char(' '));
    if (stripped.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stripped);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (!emojiRegex().match(stripped.mid(start, end - start)).hasMatch())
            return false;
        start = end;
    }
    return true;
}

} // namespace qv
