#pragma once
// Whether the application may show notifications, and asking for it. The desktop needs no permission:
// the default answers granted; tests script a denial.

#include <QCoroTask>

namespace qv {

class NotificationPermission {
public:
    virtual ~NotificationPermission() = default;
    virtual bool isGranted() const { return true; }
    // True when granted after the request.
    virtual QCoro::Task<bool> request() { co_return true; }
};

} // namespace qv
