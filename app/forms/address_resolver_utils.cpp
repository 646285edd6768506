#include "forms/address_resolver_utils.h"

#include "core_services/print_v.h"
#include "forms/address_validator.h"
#include "forms/ecma_pattern.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

const QStringList& unstoppableTopLevelDomains() {
    static const QStringList list{
        "888",        "academy", "agency",     "altimist", "anime",    "austin",     "bald",        "bay",
        "benji",      "bet",     "binanceus",  "bitcoin",  "bitget",   "bitscrunch", "blockchain",  "boomer",
        "boston",     "ca",      "caw",        "cc",       "chat",     "chomp",      "clay",        "club",
        "co",         "com",     "company",    "crypto",   "dao",      "design",     "dfz",         "digital",
        "doga",       "donut",   "dream",      "email",    "emir",     "eth",        "ethermail",   "family",
        "farms",      "finance", "fun",        "fyi",      "games",    "global",     "go",          "group",
        "guru",       "hi",      "hockey",     "host",     "info",     "io",         "klever",      "kresus",
        "kryptic",    "lfg",     "life",       "live",     "llc",      "ltc",        "ltd",         "manga",
        "me",         "media",   "metropolis", "miami",    "miku",     "money",      "moon",        "mumu",
        "net",        "network", "news",       "nft",      "npc",      "onchain",    "online",      "org",
        "podcast",    "pog",     "polygon",    "base",     "arbitrum", "press",      "privacy",     "pro",
        "propykeys",  "pudgy",   "pw",         "quantum",  "rad",      "raiin",      "retardio",    "rip",
        "rocks",      "secret",  "services",   "site",     "smobler",  "social",     "solutions",   "space",
        "stepn",      "store",   "studio",     "systems",  "tball",    "tea",        "team",        "tech",
        "technology", "today",   "tribe",      "u",        "ubu",      "uno",        "unstoppable", "vip",
        "wallet",     "website", "wif",        "wifi",     "witg",     "work",       "world",       "wrkx",
        "wtf",        "x",       "xmr",        "xyz",      "zil",      "zone",       "pizza"};
    return list;
}

std::optional<QString> AddressResolverUtils::extractAddressByType(const QString& raw,
                                                                  const CryptoCurrency::Ptr& type,
                                                                  bool requireSurroundingWhitespaces) {
    const std::optional<QString> found =
        type ? AddressValidator::getAddressFromStringPattern(*type) : std::nullopt;
    if (!found) {
        printV(QStringLiteral("Unknown pattern for ") + (type ? type->title() : QStringLiteral("none")));
        return std::nullopt;
    }
    const QString source = requireSurroundingWhitespaces
                               ? QStringLiteral("(^|\\s)") + *found + QStringLiteral("($|\\s)")
                               : *found;
    const EcmaPattern pattern(source, /*ignoreCase=*/true, /*multiLine=*/true);
    const QRegularExpressionMatch match = pattern.firstMatch(stripHtmlTags(raw));
    if (!match.hasMatch())
        return std::nullopt;

    // Keep the prefixes that are part of an address, drop every other non-alphanumeric character
    // (which also removes the surrounding white space matched above).
    static const QRegularExpression cleanUp(QStringLiteral("[^0-9a-zA-Z]|bitcoincash:|nano_|ban_"));
    const QString whole = match.captured(0);
    QString out;
    out.reserve(whole.size());
    qsizetype last = 0;
    for (auto it = cleanUp.globalMatch(whole); it.hasNext();) {
        const QRegularExpressionMatch piece = it.next();
        out += whole.mid(last, piece.capturedStart() - last);
        if (piece.capturedLength() > 1)
            out += piece.captured(0);
        last = piece.capturedEnd();
    }
    out += whole.mid(last);
    return out;
}

QString AddressResolverUtils::stripHtmlTags(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\x{2028}\\x{2029}]"));
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression paragraphEnd(QStringLiteral("</p\\s*>"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out = text;
    out.replace(separators, QStringLiteral("\n"));
    out.replace(lineBreak, QStringLiteral("\n"));
    out.replace(paragraphEnd, QStringLiteral("\n"));
    out.replace(tag, QStringLiteral(" "));
    return out.trimmed();
}

bool AddressResolverUtils::isEmailFormat(const QString& text) {
    static const EcmaPattern email(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"),
                                   /*ignoreCase=*/true);
    return email.searchIn(text);
}

CurrencyAddressMap
AddressResolverUtils::extractAddressesFromText(const std::vector<CryptoCurrency::Ptr>& currencies,
                                               const QString& text, bool requireSurroundingWhitespaces) {
    CurrencyAddressMap out;
    QString remaining = text;
    for (const CryptoCurrency::Ptr& currency : currencies) {
        const std::optional<QString> address =
            extractAddressByType(remaining, currency, requireSurroundingWhitespaces);
        if (!address || address->isEmpty())
            continue;
        out.emplace(currency, *address);
        if (const qsizetype at = remaining.indexOf(*address); at >= 0)
            remaining.remove(at, address->size());
    }
    return out;
}

QString AddressResolverUtils::extractUnstoppableDomain(const QString& text) {
    QStringList domains = unstoppableTopLevelDomains();
    std::stable_sort(domains.begin(), domains.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& domain : domains) {
        const QRegularExpression pattern(QStringLiteral("([A-Za-z0-9-]+)\\.") +
                                             QRegularExpression::escape(domain),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return match.captured(0);
    }
    return QString();
}

} // namespace qv
