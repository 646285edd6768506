#include "wallets/evm/tokens/token_scam_rules.h"

#include "core_services/text_normalization.h"
#include "wallets/evm/tokens/evm_chain_default_tokens.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace qv::evmchain {

namespace {

const std::array<const char*, 14> kSuspiciousSubstrings = {"t.me",
                                                           ".me",
                                                           "telegram",
                                                           "http",
                                                           "https",
                                                           ".com",
                                                           ".org",
                                                           ".top",
                                                           ".live",
                                                           ".xyz",
                                                           "www",
                                                           "\xF0\x9F\x8E\x81", // the wrapped-gift sign
                                                           "airdrop",
                                                           "distribution"};

const std::array<const char*, 16> kMajorCoinSymbols = {"ICP",  "SOL", "TRX", "ATOM", "DOT",  "ADA",
                                                       "XRP",  "XLM", "XMR", "ALGO", "NEAR", "TON",
                                                       "HBAR", "APT", "SUI", "KAS"};

const QRegularExpression& suspiciousWordPattern() {
    // ASCII word boundaries, as the pattern has always been read.
    static const QRegularExpression pattern(QStringLiteral("\\b(bot|claim|reward)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString normalised(const QString& text) {
    return normalizeHomoglyphs(text.trimmed().toUpper());
}

} // namespace

TokenScamCheckSets TokenScamCheckSets::forChain(int chainId) {
    TokenScamCheckSets sets;
    for (const QString& address : EVMChainDefaultTokens::getDefaultTokenAddresses(chainId))
        sets.whitelistLower.insert(address.toLower());
    for (const QString& symbol : EVMChainDefaultTokens::getDefaultTokenSymbols(chainId))
        sets.defaultSymbolsUpper.insert(symbol);
    return sets;
}

bool hasSuspiciousTokenText(const QString& text) {
    static const QStringList parts = [] {
        QStringList out;
        for (const char* part : kSuspiciousSubstrings)
            out.append(QString::fromUtf8(part));
        return out;
    }();
    const QString lower = text.toLower();
    for (const QString& part : parts) {
        if (lower.contains(part))
            return true;
    }
    return suspiciousWordPattern().match(text).hasMatch();
}

bool isTokenPropertiesSuspicious(const Erc20Token& token, const QString& nativeTitle,
                                 const TokenScamCheckSets& sets) {
    const QString name = normalised(token.name());
    const QString symbol = normalised(token.symbol());
    const QString title = normalised(token.title());
    if (hasSuspiciousTokenText(name) || hasSuspiciousTokenText(symbol) || hasSuspiciousTokenText(title))
        return true;
    if (sets.whitelistLower.contains(token.contractAddress().toLower()))
        return false;
    if (symbol == nativeTitle.toUpper() || sets.defaultSymbolsUpper.contains(symbol))
        return true;
    for (const char* major : kMajorCoinSymbols) {
        if (symbol == QLatin1String(major))
            return true;
    }
    return false;
}

} // namespace qv::evmchain
