#include "hardware/trezor_host/client/trezor_passphrase.h"

#include "hardware/trezor_host/messages/trezor_exception.h"

#include <QString>

#include <stdexcept>

namespace qvtrezor {

namespace {

constexpr std::size_t kMaxPassphraseBytes = 50;

struct AckBuilder {
    PassphraseAck operator()(const TrezorPassphraseValue& value) const { return PassphraseAck(value.text); }
    PassphraseAck operator()(const TrezorPassphraseOnDevice&) const { return PassphraseAck(std::nullopt, true); }
    PassphraseAck operator()(const TrezorPassphraseEmpty&) const { return PassphraseAck(std::string()); }
    PassphraseAck operator()(const TrezorPassphraseConsumed&) const { throw TrezorSessionExpiredException(); }
};

} // namespace

std::string normalizePassphrase(const std::string& text) {
    const QByteArray normalized =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).normalized(QString::NormalizationForm_KD).toUtf8();
    if (static_cast<std::size_t>(normalized.size()) > kMaxPassphraseBytes)
        throw std::invalid_argument("Passphrase exceeds 50 bytes after NFKD normalization (" +
                                    std::to_string(normalized.size()) + " bytes)");
    return normalized.toStdString();
}

PassphraseAck buildPassphraseAck(const TrezorPassphrase& passphrase) {
    return std::visit(AckBuilder{}, passphrase);
}

PassphraseAck PassphraseIntentSlot::ackMessage() const {
    return buildPassphraseAck(m_intent.value_or(TrezorPassphrase(TrezorPassphraseEmpty{})));
}

void PassphraseIntentSlot::markUsed() {
    if (m_intent && std::holds_alternative<TrezorPassphraseValue>(*m_intent))
        m_intent = TrezorPassphraseConsumed{};
}

} // namespace qvtrezor
