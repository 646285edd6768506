#include "send/view_model/sign_view_model.h"

#include "core/qova_exception.h"
#include "core/state_error.h"

namespace qv {

namespace {

QString textOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const QovaException*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

} // namespace

SignViewModel::SignViewModel(std::shared_ptr<WalletBase> wallet) : m_wallet(std::move(wallet)) {
    if (!m_wallet)
        throw StateError(QStringLiteral("No wallet is current: nothing can be signed"));
}

bool SignViewModel::signIncludesAddress() const {
    switch (m_wallet->type()) {
    case WalletType::monero:
    case WalletType::bitcoin:
    case WalletType::bitcoinCash:
    case WalletType::litecoin:
    case WalletType::dogecoin:
    case WalletType::haven:
        return true;
    default:
        return false;
    }
}

QCoro::Task<void> SignViewModel::sign(QString message, std::optional<QString> address) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto wallet = m_wallet;
    reactive::runInAction([&] { state.set(ExecutionState::executing()); });
    std::optional<ExecutionState> outcome;
    try {
        const QString signature = co_await wallet->signMessage(std::move(message), std::move(address));
        outcome = ExecutionState::success(signature);
    } catch (const std::exception& error) {
        outcome = ExecutionState::failure(textOf(error));
    }
    if (*alive)
        reactive::runInAction([&] { state.set(*outcome); });
}

QCoro::Task<void> SignViewModel::verify(QString message, QString signature, QString address) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto wallet = m_wallet;
    reactive::runInAction([&] { state.set(ExecutionState::executing()); });
    std::optional<ExecutionState> outcome;
    try {
        const bool valid = co_await wallet->verifyMessage(std::move(message), std::move(signature), address);
        outcome =
            valid
                ? ExecutionState::success()
                : ExecutionState::failure(QStringLiteral("The signature is not valid for the message given"));
    } catch (const std::exception& error) {
        outcome = ExecutionState::failure(textOf(error));
    }
    if (*alive)
        reactive::runInAction([&] { state.set(*outcome); });
}

QString SignViewModel::toString() const {
    return QStringLiteral("state: ") + state.get().toString() + QStringLiteral("\nisSigning: ") +
           (isSigning.get() ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace qv
