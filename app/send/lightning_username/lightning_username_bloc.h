#pragma once
// The Lightning user-name page's store: the wallet's current name, the live check of a typed name
// (form, length, the wallet's own name, then whether the Lightning address service already knows it)
// and the registration. A newer typed name cancels the check still running for the older one.

#include "app_core/event_store.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace qv {

class WalletBase;

struct UsernameError {
    QString message;
    // The name is already the wallet's own: shown in green, not as an error.
    bool isOwnName = false;
    bool operator==(const UsernameError&) const = default;
};

struct LightningUsernameInitial {
    QString username;
};
struct LightningUsernameChecking {
    QString username;
};
struct LightningUsernameReady {
    QString username;
};
struct LightningUsernameError {
    QString username;
    UsernameError error;
};
struct LightningUsernameSaving {
    QString username;
};
struct LightningUsernameSaved {
    QString username;
};

using LightningUsernameState =
    std::variant<LightningUsernameInitial, LightningUsernameChecking, LightningUsernameReady,
                 LightningUsernameError, LightningUsernameSaving, LightningUsernameSaved>;

QString usernameOf(const LightningUsernameState& state);

struct ChangeUsername {
    QString username;
};
struct RequestUsernameSave {};

// Whether a Lightning address ("name@domain") is registered at the service: true taken, false free;
// throws when the service gave no clear answer.
using UsernameTakenCheck = std::function<QCoro::Task<bool>(QString address)>;

class LightningUsernameBloc : public EventStore<LightningUsernameState> {
public:
    // Starts loading the wallet's current name at once. `domain` is the Lightning address service's; the
    // default check asks its LNURL-pay well-known endpoint.
    static std::shared_ptr<LightningUsernameBloc> create(std::shared_ptr<WalletBase> wallet, QString domain,
                                                         UsernameTakenCheck isTaken = {});

    const QString& domain() const { return m_domain; }

    // The first failing rule's error, or none when the name may be registered.
    QCoro::Task<std::optional<UsernameError>> getUsernameErrorr(QString username);

    LightningUsernameBloc(std::shared_ptr<WalletBase> wallet, QString domain, UsernameTakenCheck isTaken);

private:
    struct Init {};

    QCoro::Task<> load(Emitter out);
    QCoro::Task<> onUsernameChanged(ChangeUsername event, Emitter out);
    QCoro::Task<> onUsernameSaveRequested(Emitter out);
    QCoro::Task<QString> currentUsername();

    std::shared_ptr<WalletBase> m_wallet;
    QString m_domain;
    UsernameTakenCheck m_isTaken;
};

// A random name proposal from a generated "Adjective Noun" and a number: the words without spaces, the
// number after them, all in lower case.
QString randomUsername(const QString& generatedName, int number);
// A number from 0 to 9998 from the secure random source, evenly spread.
int secureRandomUsernameNumber();

} // namespace qv
