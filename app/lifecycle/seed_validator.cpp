#include "lifecycle/seed_validator.h"

#include "app_core/app_store.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "lifecycle/proxy_access.h"
#include "proxies/proxy_globals.h"

#include <qvcommon/bip39.h>

#include <QSet>

namespace qv {

namespace {

const QStringList& bip39English() {
    static const QStringList list = [] {
        QStringList words;
        words.reserve(2048);
        for (std::string_view word : qvcommon::wordlists::english)
            words.append(QString::fromUtf8(word.data(), qsizetype(word.size())));
        return words;
    }();
    return list;
}

template <class P> const QStringList& bip39If(P* proxy, WalletType type) {
    requireProxy(proxy, type);
    return bip39English();
}

} // namespace

QStringList SeedValidator::getBitcoinWordList() {
    return bip39If(bitcoin(), WalletType::bitcoin);
}

QStringList SeedValidator::getWordList(const QString& language, WalletType type) {
    switch (type) {
    case WalletType::monero:
        return requireProxy(monero(), type).getMoneroWordList(language);
    case WalletType::bitcoin:
    case WalletType::litecoin:
        return getBitcoinWordList();
    case WalletType::bitcoinCash:
        return bip39If(bitcoinCash(), type);
    case WalletType::dogecoin:
        return bip39If(dogecoin(), type);
    case WalletType::solana:
        return bip39If(solana(), type);
    case WalletType::tron:
        return bip39If(tron(), type);
    case WalletType::zcash:
        return bip39If(zcash(), type);
    case WalletType::none:
    case WalletType::haven:
        return {};
    default:
        if (isEvmWalletType(type))
            return bip39If(evm(), type);
        throwUnexpectedType(type);
    }
}

bool SeedValidator::needsNormalization(const QString& language) {
    return language == QLatin1String("POLYSEED_French") || language == QLatin1String("POLYSEED_Spanish");
}

bool isAcceptedRestorePhrase(const QString& phrase, WalletType type, bool isPolyseed,
                             const QStringList& wordList, const std::optional<QString>& heightFieldText) {
    return isAcceptedRestorePhrase(phrase, type, isPolyseed, QSet<QString>(wordList.begin(), wordList.end()),
                                   heightFieldText);
}

bool isAcceptedRestorePhrase(const QString& phrase, WalletType type, bool isPolyseed,
                             const QSet<QString>& words, const std::optional<QString>& heightFieldText) {
    if (isPolyseed)
        return true;
    const QStringList parts = phrase.split(QLatin1Char(' '));
    const qsizetype n = parts.size();
    if (type == WalletType::wownero && n == 14)
        return true;
    if (type == WalletType::zano)
        return n == 26;
    if (type == WalletType::monero && n == 12)
        return heightFieldText && !heightFieldText->isEmpty();
    if ((type == WalletType::monero || type == WalletType::wownero || type == WalletType::haven) && n == 25)
        return true;
    if (type == WalletType::decred) {
        if (n != 12 && n != 15 && n != 24)
            return false;
    } else if (type != WalletType::wownero && type != WalletType::haven) {
        if (n != 12 && n != 18 && n != 24)
            return false;
    }
    for (const QString& part : parts) {
        if (!words.contains(part))
            return false;
    }
    return true;
}

} // namespace qv
