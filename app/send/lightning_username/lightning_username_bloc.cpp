#include "send/lightning_username/lightning_username_bloc.h"

#include "core/crypto_currency.h"
#include "core_services/print_v.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "send/address_resolver/dns_lookup_providers.h"

#include <qvcommon/random.h>

#include <QRegularExpression>

#include <cstdint>
#include <exception>

namespace qv {

namespace {

// Texts that a registration error may hold, and what the user is told for each.
const std::vector<std::pair<QString, QString>>& errorPatterns() {
    static const std::vector<std::pair<QString, QString>> patterns{
        {QStringLiteral("name already taken"), QStringLiteral("This username is not available.")},
    };
    return patterns;
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

Bitcoin& bitcoinProxy() {
    Bitcoin* proxy = bitcoin();
    if (!proxy)
        throw std::logic_error("the Bitcoin proxy is not registered");
    return *proxy;
}

QCoro::Task<bool> askWellKnownEndpoint(QString address) {
    const std::optional<QString> found = co_await LNUrlPayAddressProvider::checkWellKnownUsername(
        std::move(address), CryptoCurrency::deserialize(currency_raw::btc), true);
    co_return found.has_value();
}

} // namespace

QString usernameOf(const LightningUsernameState& state) {
    return std::visit([](const auto& s) { return s.username; }, state);
}

std::shared_ptr<LightningUsernameBloc> LightningUsernameBloc::create(std::shared_ptr<WalletBase> wallet,
                                                                     QString domain,
                                                                     UsernameTakenCheck isTaken) {
    auto bloc = std::make_shared<LightningUsernameBloc>(std::move(wallet), std::move(domain),
                                                        isTaken ? std::move(isTaken) : askWellKnownEndpoint);
    bloc->add(Init{});
    return bloc;
}

LightningUsernameBloc::LightningUsernameBloc(std::shared_ptr<WalletBase> wallet, QString domain,
                                             UsernameTakenCheck isTaken)
    : EventStore(LightningUsernameInitial{}), m_wallet(std::move(wallet)), m_domain(std::move(domain)),
      m_isTaken(std::move(isTaken)) {
    on<Init>([this](Init, Emitter out) { return load(out); });
    on<ChangeUsername>([this](ChangeUsername e, Emitter out) { return onUsernameChanged(std::move(e), out); },
                       EventMode::restartable);
    on<RequestUsernameSave>(
        [this](RequestUsernameSave, Emitter out) { return onUsernameSaveRequested(out); });
}

QCoro::Task<QString> LightningUsernameBloc::currentUsername() {
    QCoro::Task<std::optional<QString>> asking = bitcoinProxy().getLightningUsername(*m_wallet);
    const std::optional<QString> name = co_await asking;
    co_return name ? *name : QString();
}

QCoro::Task<> LightningUsernameBloc::load(Emitter out) {
    QCoro::Task<QString> loading = currentUsername();
    const QString name = co_await loading;
    out(LightningUsernameInitial{name});
}

QCoro::Task<std::optional<UsernameError>> LightningUsernameBloc::getUsernameErrorr(QString username) {
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9_.-]+$"));
    if (!allowed.match(username).hasMatch())
        co_return UsernameError{QStringLiteral("Usernames must only contain") +
                                QStringLiteral(" a-z, 0-9, -  _  .")};
    if (username.size() < 1 || username.size() > 64)
        co_return UsernameError{QStringLiteral("Usernames must contain 1-64 alphanumeric characters.")};
    QCoro::Task<QString> asking = currentUsername();
    const QString own = co_await asking;
    if (username == own)
        co_return UsernameError{QStringLiteral("This is already your username!"), true};
    bool taken = false;
    try {
        QCoro::Task<bool> checking = m_isTaken(username + QLatin1Char('@') + m_domain);
        taken = co_await checking;
    } catch (const std::exception& e) {
        // A busy or unreachable service says nothing about the name: it must not read as free.
        printV(QStringLiteral("Lightning username check failed: ") + QString::fromUtf8(e.what()));
        co_return UsernameError{
            QStringLiteral("Unable to check username. Please check your network connection.")};
    }
    if (taken)
        co_return UsernameError{QStringLiteral("This username is not available.")};
    co_return std::nullopt;
}

QCoro::Task<> LightningUsernameBloc::onUsernameChanged(ChangeUsername event, Emitter out) {
    out(LightningUsernameChecking{event.username});
    QCoro::Task<std::optional<UsernameError>> checking = getUsernameErrorr(event.username);
    const std::optional<UsernameError> error = co_await checking;
    if (error)
        out(LightningUsernameError{event.username, *error});
    else
        out(LightningUsernameReady{event.username});
}

QCoro::Task<> LightningUsernameBloc::onUsernameSaveRequested(Emitter out) {
    const QString name = usernameOf(state());
    out(LightningUsernameSaving{name});
    std::exception_ptr failure;
    try {
        QCoro::Task<void> saving = bitcoinProxy().setLightningUsername(*m_wallet, name);
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        out(LightningUsernameSaved{name});
        co_return;
    }
    const QString text = errorText(failure);
    QString message;
    for (const auto& [pattern, mapped] : errorPatterns()) {
        if (text.contains(pattern)) {
            message = mapped;
            break;
        }
    }
    if (message.isEmpty())
        message = bitcoinProxy().getSparkSdkError(failure).value_or(text);
    out(LightningUsernameError{name, UsernameError{message}});
}

QString randomUsername(const QString& generatedName, int number) {
    QString name = generatedName;
    name.remove(QLatin1Char(' '));
    return (name + QString::number(number)).toLower();
}

int secureRandomUsernameNumber() {
    constexpr std::uint32_t kCount = 9999;
    // Draws above the largest multiple of the count are redrawn, so every number is equally likely.
    constexpr std::uint32_t kLimit = UINT32_MAX - (UINT32_MAX % kCount);
    for (;;) {
        std::uint32_t value = 0;
        if (!qvcommon::secureRandomFill(&value, sizeof value))
            throw std::runtime_error("the secure random source failed");
        if (value < kLimit)
            return int(value % kCount);
    }
}

} // namespace qv
