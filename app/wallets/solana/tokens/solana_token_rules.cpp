#include "wallets/solana/tokens/solana_token_rules.h"

#include "core_services/text_normalization.h"
#include "wallets/solana/tokens/default_spl_tokens.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace qv {

namespace {

const std::array<const char*, 12> kSuspiciousSubstrings = {
    ".me",     "telegram",    "http", ".com", ".org",
    ".top",    ".live",       ".xyz", "www",  "\xF0\x9F\x8E\x81", // the wrapped-gift sign
    "airdrop", "distribution"};

const std::array<const char*, 21> kMajorCoinSymbols = {"BTC",  "ETH",  "BNB", "AVAX", "MATIC", "POL", "ICP",
                                                       "TRX",  "ATOM", "DOT", "ADA",  "XRP",   "XLM", "XMR",
                                                       "ALGO", "NEAR", "TON", "HBAR", "APT",   "SUI", "KAS"};

const QRegularExpression& suspiciousWordPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\b(bot|claim|reward)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString normalised(const QString& text) {
    return normalizeHomoglyphs(text.trimmed().toUpper());
}

} // namespace

SolanaScamCheckSets SolanaScamCheckSets::fromDefaults() {
    const DefaultSPLTokens defaults;
    return {defaults.mintAddresses(), defaults.symbolsUpper()};
}

bool hasSuspiciousSolanaTokenText(const QString& text) {
    static const QStringList parts = [] {
        QStringList out;
        for (const char* part : kSuspiciousSubstrings)
            out.append(QString::fromUtf8(part));
        return out;
    }();
    const QString lower = text.toLower();
    for (const QString& part : parts)
        if (lower.contains(part))
            return true;
    return suspiciousWordPattern().match(lower).hasMatch();
}

bool isTokenPropertiesSuspicious(const SPLToken& token, const std::optional<SolanaScamCheckSets>& given) {
    const SolanaScamCheckSets sets = given ? *given : SolanaScamCheckSets::fromDefaults();
    const bool builtInMint = sets.defaultMints.contains(token.mintAddress());
    const QString name = normalised(token.name());
    const QString symbol = normalised(token.symbol());
    const QString title = normalised(token.title());
    if (hasSuspiciousSolanaTokenText(name) || hasSuspiciousSolanaTokenText(symbol) ||
        hasSuspiciousSolanaTokenText(title))
        return true;
    if (builtInMint)
        return false;
    if (symbol == QLatin1String("SOL") || sets.defaultSymbolsUpper.contains(symbol))
        return true;
    for (const char* major : kMajorCoinSymbols)
        if (symbol == QLatin1String(major))
            return true;
    return false;
}

} // namespace qv
