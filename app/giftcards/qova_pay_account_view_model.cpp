#include "giftcards/qova_pay_account_view_model.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <exception>
#include <utility>

namespace qv {

namespace {

QCoro::Task<> signOut(std::shared_ptr<QovaPayService> service, QString email) {
    co_await service->logout(std::move(email));
}

} // namespace

QovaPayAccountViewModel::QovaPayAccountViewModel(std::shared_ptr<QovaPayService> service)
    : m_service(std::move(service)) {
    (void)loadEmail();
}

QovaPayAccountViewModel::~QovaPayAccountViewModel() {
    *m_alive = false;
}

QCoro::Task<> QovaPayAccountViewModel::loadEmail() {
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<QovaPayService> service = m_service;
    std::optional<QString> stored;
    try {
        stored = co_await service->getUserEmail();
    } catch (...) {
        printV(QStringLiteral("Gift-card e-mail read failed: %1").arg(describeError(std::current_exception())));
    }
    const std::shared_ptr<bool> still = alive.lock();
    if (!still || !*still)
        co_return;
    email.set(stored.value_or(QString()));
    m_emailLoaded = true;
}

QCoro::Task<> QovaPayAccountViewModel::logout() {
    return signOut(m_service, reactive::untracked([&] { return email.get(); }));
}

} // namespace qv
