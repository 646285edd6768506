#pragma once
// Extended-public-key conversions, the PSBT magic and the BIP-39 seed, shared by the coin families.

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qv {

// Bad key text: the message says what was wrong.
class InvalidArgumentError : public std::invalid_argument {
public:
    explicit InvalidArgumentError(const QString& message)
        : std::invalid_argument(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// zpub (and any case of it) and Ltub keys become xpub keys; every other key comes back unchanged.
QString convertAnyToXpub(const QString& key);
// zpub -> xpub, vpub -> tpub; a valid key of another version comes back unchanged.
QString convertZpubToXpub(const QString& key);
// Ltub -> xpub; a valid key of another version comes back unchanged.
QString convertLtubToXpub(const QString& key);

// "psbt" followed by 0xFF, the opening of every serialized PSBT.
const QByteArray& psbtMagicBytes();

struct MnemonicBip39 {
    // The 64-byte seed. Phrase and passphrase are normalised to NFKD as BIP-39 requires, so a
    // non-ASCII passphrase gives the same seed as in every other BIP-39 wallet; an absent
    // passphrase is the empty one.
    static QByteArray toSeed(const QString& mnemonic,
                             const std::optional<QString>& passphrase = std::nullopt);
};

} // namespace qv
