#pragma once
// The persisters a new session passes through: an in-memory map from a token (its bytes written as a
// list, "[1, 2, 3]") to the session. Durable state is only the JSON kept in the session record.

#include "wallets/bitcoin/payjoin/payjoin_errors.h"

#include "payjoin/receiver.h"
#include "payjoin/sender.h"
#include "qvcommon/random.h"

#include <QString>
#include <QStringList>

#include <map>

namespace qv::payjoin {

template <class Session, class Error> class PayjoinPersister {
public:
    explicit PayjoinPersister(const char* notFound) : m_notFound(notFound) {}

    QString save(const Session& session) {
        const auto bytes = qvcommon::secureRandom(16);
        QStringList parts;
        for (const auto b : bytes)
            parts << QString::number(b);
        const QString token = QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        m_sessions.insert_or_assign(token, session);
        return token;
    }

    Session load(const QString& token) const {
        const auto it = m_sessions.find(token);
        if (it == m_sessions.end())
            throw Error(m_notFound);
        return it->second;
    }

private:
    const char* m_notFound;
    std::map<QString, Session> m_sessions;
};

// A fresh one of each for every new session.
class PayjoinReceiverPersister : public PayjoinPersister<qvpayjoin::Receiver, PayjoinReceiverException> {
public:
    PayjoinReceiverPersister() : PayjoinPersister("Receiver not found for the provided token.") {}
};
class PayjoinSenderPersister : public PayjoinPersister<qvpayjoin::Sender, PayjoinSenderException> {
public:
    PayjoinSenderPersister() : PayjoinPersister("Sender not found for the provided token.") {}
};

} // namespace qv::payjoin
