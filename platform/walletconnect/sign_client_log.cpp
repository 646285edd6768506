// The client's log lines, from the signals of the relay connection, the pairing step and the client itself.
// They are built only from fixed texts, reasons (fixed texts too), codes and the first eight digits of a
// topic, so that no key, token or body can reach the log.

#include "walletconnect/sign_client.h"

namespace qvwc {

namespace {

QString shortTopic(const QString& topic) {
    return topic.left(8);
}

// A reason is one line of sane length whatever it holds.
QString oneLine(const QString& text) {
    QString out = text.left(200);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return out;
}

} // namespace

void SignClient::log(LogLevel level, const QString& line) {
    emit logged(level, oneLine(line));
}

void SignClient::connectLog() {
    connect(&m_relay, &RelayClient::onlineChanged, this, [this](bool online) {
        log(online ? LogLevel::Info : LogLevel::Warning,
            online ? QStringLiteral("relay connected") : QStringLiteral("relay disconnected"));
    });
    connect(&m_relay, &RelayClient::connectionFailed, this,
            [this] { log(LogLevel::Warning, QStringLiteral("relay connection failed")); });
    connect(&m_relay, &RelayClient::frameDropped, this, [this](const QString& reason) {
        log(LogLevel::Warning, QStringLiteral("dropped a relay frame: ") + reason);
    });
    connect(&m_pairing, &PairingClient::messageDropped, this,
            [this](const QString& topic, const QString& reason) {
                log(LogLevel::Warning,
                    QStringLiteral("dropped a message on pairing %1: %2").arg(shortTopic(topic), reason));
            });
    connect(&m_pairing, &PairingClient::pairingDeleted, this, [this](const QString& topic) {
        log(LogLevel::Info, QStringLiteral("pairing %1 deleted by the dapp").arg(shortTopic(topic)));
    });
    connect(this, &SignClient::messageDropped, this, [this](const QString& topic, const QString& reason) {
        log(LogLevel::Warning,
            QStringLiteral("dropped a message on session %1: %2").arg(shortTopic(topic), reason));
    });
    connect(this, &SignClient::sessionSettled, this, [this](const QString& topic) {
        log(LogLevel::Info, QStringLiteral("session %1 settled").arg(shortTopic(topic)));
    });
    connect(this, &SignClient::sessionDeleted, this, [this](const QString& topic, int code, const QString&) {
        log(LogLevel::Info, QStringLiteral("session %1 ended (%2)").arg(shortTopic(topic)).arg(code));
    });
    connect(
        this, &SignClient::peerAnswered, this,
        [this](const QString& topic, qint64, const QString& method, bool ok) {
            log(ok ? LogLevel::Debug : LogLevel::Warning,
                QStringLiteral("the dapp %1 %2 on session %3")
                    .arg(ok ? QStringLiteral("took") : QStringLiteral("refused"), method, shortTopic(topic)));
        });
}

} // namespace qvwc
