#pragma once

#include <boxstore/codec.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace qv {

// One payjoin session of a Bitcoin wallet, receiving or sending (box type 23), kept in the box
// "PayjoinSessions" under "pj_recv_" + the receiver session's id or "pj_send_" + the payjoin URI.
struct PayjoinSession {
    static constexpr std::uint32_t typeId = 23;
    static constexpr const char* boxName = "PayjoinSessions";

    QString id;                      // the owning wallet's text id
    std::optional<QString> sender;   // serialized sender session (sending side)
    std::optional<QString> receiver; // serialized receiver session (receiving side)
    std::optional<QString> pjUri;
    QString status = QStringLiteral("created"); // created, inProgress, success or unrecoverable
    std::optional<QDateTime> inProgressSince;
    std::optional<QString> txId;
    std::optional<QString> rawAmount; // base units as decimal text
    std::optional<QString> error;

    // Neither succeeded nor given up.
    bool isOpen() const;

    static QString receiverKey(const QString& receiverSessionId) {
        return QStringLiteral("pj_recv_") + receiverSessionId;
    }
    static QString senderKey(const QString& pjUri) { return QStringLiteral("pj_send_") + pjUri; }
};

// Fields 0 (id) and 4 (status) are required.
class PayjoinSessionAdapter : public qvbox::Adapter<PayjoinSession> {
public:
    std::uint32_t typeId() const override { return PayjoinSession::typeId; }
    PayjoinSession read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const PayjoinSession& record) const override;
};

} // namespace qv
