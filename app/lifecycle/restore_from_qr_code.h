#pragma once
// Reading a scanned restore code (a wallet URI, a bare phrase, an extended public key or a view-only
// document) into a RestoredWallet. Nothing read here is logged: the text holds a seed or keys.

#include "core/bad_mnemonic_exception.h"
#include "core/qova_exception.h"
#include "core/wallet_type.h"
#include "lifecycle/restored_wallet.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv {

class ScanValueException : public QovaException {
public:
    using QovaException::QovaException;
};

// The record a scan builds: the type, the query parameters in their order ("seed" and "address" are
// added last when the query had none; either may hold nothing), the scanned text and the mode.
class ScanRecord {
public:
    WalletType type = WalletType::none;
    QList<QPair<QString, std::optional<QString>>> parameters;
    QString rawQr;
    WalletRestoreMode mode = WalletRestoreMode::seed;

    bool has(const QString& name) const;
    // The value under the name; none when absent or holding nothing.
    std::optional<QString> value(const QString& name) const;
    // Replaces the value in place, or appends the parameter.
    void set(const QString& name, std::optional<QString> value);
};

// A URI query: split at "&", each part split at its first "="; names and values decoded as query
// components (percent-escapes, "+" for a blank). Empty parts and parts without a name are skipped; a
// repeated name keeps its first place and takes the last value.
QList<QPair<QString, std::optional<QString>>> parseQueryParameters(const QString& query);
// The reverse: "name" for an empty value, "name=value" otherwise, joined by "&", each encoded as a
// query component (UTF-8 percent-encoding, a blank as "+").
QString encodeQueryParameters(const QList<QPair<QString, QString>>& parameters);

// The longest phrase of 26, 25, 24, 18, 16, 14, 13 or 12 words standing alone in the text.
std::optional<QString> extractSeedPhrase(const QString& text);
// The type named by the text's longest key (a key counts only where no letter or digit touches it);
// "xpub"/"zpub" texts are Bitcoin; a text without a key that is a view-only document is Monero.
std::optional<WalletType> extractWalletType(const QString& text);

// What the reader looks up outside itself. The defaults: SeedValidator's English list of the type, and
// AddressResolverUtils::extractAddressByType (no surrounding white space required).
struct RestoreCodeLookups {
    std::function<QStringList(WalletType)> englishWordList;
    std::function<std::optional<QString>(const QString& text, WalletType type)> addressOf;
    static RestoreCodeLookups standard();
};

// A bracketed key origin (fingerprint and path) in front of a key is cut off.
QString cutKeyOrigin(const QString& scanned);

// The mode of a record (the failures throw ScanValueException or BadMnemonicException).
WalletRestoreMode
determineWalletRestoreMode(const ScanRecord& record,
                           const RestoreCodeLookups& lookups = RestoreCodeLookups::standard());

// Everything after the scan, on the scanned text. `chosenType` is the manual choice, used only when
// the text names no type (none then fails the scan).
RestoredWallet readRestoreCode(const QString& scanned, std::optional<WalletType> chosenType,
                               const RestoreCodeLookups& lookups = RestoreCodeLookups::standard());

} // namespace qv
