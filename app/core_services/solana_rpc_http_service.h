#pragma once
// The Solana JSON-RPC transport: one POST per call through ProxyWrapper.

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace qv {

class SolanaRPCHTTPService {
public:
    static constexpr std::chrono::seconds defaultRequestTimeout{30};
    // A node's answer past this is refused unread (ResponseTooLargeException): no call of the wallet
    // needs as much.
    static constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;

    explicit SolanaRPCHTTPService(QString url) : m_url(std::move(url)) {}
    const QString& url() const { return m_url; }

    // Sends the JSON-RPC request and returns the decoded reply object. Fails with TimeoutException
    // after `timeout` (30 s when none is given), and with std::invalid_argument when the reply is not a
    // JSON object; transport failures pass through.
    QCoro::Task<QJsonObject> call(QJsonObject request,
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    QString m_url;
};

} // namespace qv
