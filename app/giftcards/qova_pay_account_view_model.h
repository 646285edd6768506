#pragma once
// The state behind the gift-card account page: the stored e-mail of the session and the sign-out.

#include "giftcards/qova_pay_service.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv {

class QovaPayAccountViewModel {
public:
    // Starts reading the stored e-mail at once; email stays empty until it is read, and when none is stored.
    explicit QovaPayAccountViewModel(std::shared_ptr<QovaPayService> service);
    ~QovaPayAccountViewModel();
    QovaPayAccountViewModel(const QovaPayAccountViewModel&) = delete;
    QovaPayAccountViewModel& operator=(const QovaPayAccountViewModel&) = delete;

    reactive::Observable<QString> email{QString()};

    // Ends the local session and tells the service with the e-mail shown, even an empty one. The service
    // is held by the task, so the sign-out completes after the page and this view model are gone.
    QCoro::Task<> logout();

    // True once the stored e-mail has been read (tests wait for it).
    bool emailLoaded() const { return m_emailLoaded; }

private:
    QCoro::Task<> loadEmail();

    std::shared_ptr<QovaPayService> m_service;
    bool m_emailLoaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
