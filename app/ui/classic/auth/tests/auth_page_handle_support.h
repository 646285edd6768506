#pragma once
// A page that reported an authentication outcome, as its caller sees it: it records where the caller
// sent it instead of going there.

#include "auth/auth_navigation.h"

#include <QString>

#include <any>

namespace qv::test {

struct RecordingAuthPageHandle final : AuthPageHandle {
    QString route;
    std::any arguments;
    void replaceWith(const QString& r, std::any a) override {
        route = r;
        arguments = std::move(a);
    }
    QCoro::Task<> pop() override { co_return; }
};

} // namespace qv::test
