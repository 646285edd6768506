#include "core_services/text_normalization.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qv {

namespace {

// The marks dropped by normalizeText, compared with single UTF-16 code units.
constexpr std::array<char16_t, 90> combiningCodePoints = {
    0x05BF, 0x05C1, 0x05C2, 0x05C4, 0x05C5, 0x05C7, 0x0670, 0x06E7, 0x06E8, 0x0711, 0x093C, 0x094D, 0x09BC,
    0x09CD, 0x0A3C, 0x0A4D, 0x0ABC, 0x0ACD, 0x0B3C, 0x0B4D, 0x0BCD, 0x0C4D, 0x0C55, 0x0C56, 0x0CBC, 0x0CCD,
    0x0D4D, 0x0DCA, 0x0EB8, 0x0EB9, 0x0F18, 0x0F19, 0x0F35, 0x0F37, 0x0F39, 0x0F71, 0x0F72, 0x0F74, 0x0F80,
    0x0F86, 0x0F87, 0x0FC6, 0x1037, 0x1039, 0x103A, 0x108D, 0x1714, 0x1734, 0x17D2, 0x17DD, 0x18A9, 0x1A17,
    0x1A18, 0x1A60, 0x1A7F, 0x1B34, 0x1B44, 0x1BAA, 0x1BAB, 0x1BE6, 0x1BF2, 0x1BF3, 0x1C37, 0x1CED, 0x1CF4,
    0x1CF8, 0x1CF9, 0x20E1, 0x2D7F, 0x3099, 0x309A, 0xA66F, 0xA69E, 0xA69F, 0xA6F0, 0xA6F1, 0xA806, 0xA8C4,
    0xA953, 0xA9B3, 0xA9C0, 0xAAB0, 0xAAB7, 0xAAB8, 0xAABE, 0xAABF, 0xAAC1, 0xAAF6, 0xABED, 0xFB1E,
};

static_assert(std::is_sorted(combiningCodePoints.begin(), combiningCodePoints.end()));

// CJK blocks, tested against one UTF-16 code unit (so the rows above U+FFFF never match).
constexpr std::array<std::pair<char32_t, char32_t>, 29> cjkIntervals = {{
    {0x4E00, 0x9FFF}, {0x3400, 0x4DBF},   {0x20000, 0x2A6DF}, {0x2A700, 0x2B73F}, {0x2B740, 0x2B81F},
    {0xF900, 0xFAFF}, {0x2F800, 0x2FA1D}, {0x3190, 0x319F},   {0x2E80, 0x2EFF},   {0x2F00, 0x2FDF},
    {0x31C0, 0x31EF}, {0x2FF0, 0x2FFF},   {0xE0100, 0xE01EF}, {0x3100, 0x312F},   {0x31A0, 0x31BF},
    {0xFF00, 0xFFEF}, {0x3040, 0x309F},   {0x30A0, 0x30FF},   {0x31F0, 0x31FF},   {0x1B000, 0x1B0FF},
    {0xAC00, 0xD7AF}, {0x1100, 0x11FF},   {0xA960, 0xA97F},   {0xD7B0, 0xD7FF},   {0x3130, 0x318F},
    {0xA4D0, 0xA4FF}, {0x16F00, 0x16F9F}, {0xA000, 0xA48F},   {0xA490, 0xA4CF},
}};

constexpr std::array<std::pair<char16_t, char16_t>, 58> homoglyphs = {{
    // Cyrillic capitals
    {0x0410, 'A'},
    {0x0412, 'B'},
    {0x0415, 'E'},
    {0x041A, 'K'},
    {0x041C, 'M'},
    {0x041D, 'H'},
    {0x041E, 'O'},
    {0x0420, 'P'},
    {0x0421, 'C'},
    {0x0422, 'T'},
    {0x0423, 'Y'},
    {0x0425, 'X'},
    {0x0405, 'S'},
    {0x0406, 'I'},
    {0x0408, 'J'},
    // Cyrillic small letters
    {0x0430, 'a'},
    {0x0432, 'b'},
    {0x0435, 'e'},
    {0x043A, 'k'},
    {0x043C, 'm'},
    {0x043D, 'h'},
    {0x043E, 'o'},
    {0x0440, 'p'},
    {0x0441, 'c'},
    {0x0442, 't'},
    {0x0443, 'y'},
    {0x0445, 'x'},
    {0x0455, 's'},
    {0x0456, 'i'},
    {0x0458, 'j'},
    // Greek capitals
    {0x0391, 'A'},
    {0x0392, 'B'},
    {0x0395, 'E'},
    {0x0396, 'Z'},
    {0x0397, 'H'},
    {0x0399, 'I'},
    {0x039A, 'K'},
    {0x039C, 'M'},
    {0x039D, 'N'},
    {0x039F, 'O'},
    {0x03A1, 'P'},
    {0x03A4, 'T'},
    {0x03A5, 'Y'},
    {0x03A7, 'X'},
    // Greek small letters
    {0x03B1, 'a'},
    {0x03B2, 'b'},
    {0x03B5, 'e'},
    {0x03B6, 'z'},
    {0x03B7, 'h'},
    {0x03B9, 'i'},
    {0x03BA, 'k'},
    {0x03BC, 'm'},
    {0x03BD, 'n'},
    {0x03BF, 'o'},
    {0x03C1, 'p'},
    {0x03C4, 't'},
    {0x03C5, 'y'},
    {0x03C7, 'x'},
}};

bool isCombining(char16_t unit) {
    return std::binary_search(combiningCodePoints.begin(), combiningCodePoints.end(), unit);
}

bool isCJK(char16_t unit) {
    return std::any_of(cjkIntervals.begin(), cjkIntervals.end(),
                       [unit](const auto& range) { return unit >= range.first && unit <= range.second; });
}

// The characters a trim removes: Unicode white space and the byte-order mark.
bool isTrimSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimSpace(text.at(start).unicode()))
        ++start;
    while (end > start && isTrimSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

bool isUnsafeDisplayCharacter(char32_t c) {
    return c <= 0x1F || c == 0x7F || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 ||
           c == 0x180E || c == 0x200B || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x3164 || c == 0xFEFF || c == 0xFFA0 || (c >= 0xE0000 && c <= 0xE007F);
}

// The code points of the text; a lone surrogate counts as one.
std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

QString fromCodePoints(const std::vector<char32_t>& points, std::size_t count) {
    QString out;
    for (std::size_t i = 0; i < count && i < points.size(); ++i) {
        const char32_t c = points[i];
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

bool startsWithIgnoringCase(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

QString normalizeText(const QString& text) {
    QString s = text.normalized(QString::NormalizationForm_KD).toLower();
    s.removeIf([](QChar c) { return isCombining(c.unicode()); });
    s = trimmed(s);
    s.replace(QStringLiteral("/s+/"), QStringLiteral(" "));
    // Whitespace between two CJK characters goes; positions refer to the text before any removal.
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t unit = s.at(i).unicode();
        const bool dropped = isTrimSpace(unit) && i > 0 && isCJK(s.at(i - 1).unicode()) && i + 1 < s.size() &&
                             isCJK(s.at(i + 1).unicode());
        if (!dropped)
            out += s.at(i);
    }
    return out;
}

QString normalizeHomoglyphs(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        for (const auto& [from, to] : homoglyphs) {
            if (c.unicode() == from) {
                c = QChar(to);
                break;
            }
        }
    }
    return out;
}

std::optional<QString> sanitizeNFTText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    std::vector<char32_t> points = codePoints(*text);
    for (char32_t& c : points)
        if (isUnsafeDisplayCharacter(c))
            c = U' ';
    const std::vector<char32_t> clean = codePoints(trimmed(fromCodePoints(points, points.size())));
    constexpr std::size_t limit = 512;
    if (clean.size() <= limit)
        return fromCodePoints(clean, clean.size());
    return fromCodePoints(clean, limit) + QChar(0x2026);
}

std::optional<QString> tryNormalizeIpfsUrl(const std::optional<QString>& url) {
    if (!url)
        return std::nullopt;
    if (startsWithIgnoringCase(*url, "ipfs://")) {
        QString rest = url->mid(7);
        if (startsWithIgnoringCase(rest, "ipfs/"))
            rest = rest.mid(5);
        if (rest.isEmpty())
            return std::nullopt;
        return QStringLiteral("https://") + QLatin1String(ipfsGatewayHost) + QStringLiteral("/ipfs/") + rest;
    }
    if (startsWithIgnoringCase(*url, "https://"))
        return *url;
    return std::nullopt;
}

} // namespace qv
