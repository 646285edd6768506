#pragma once
// The program's application object: every event's dispatch runs inside a guard, so that an error
// escaping a slot, a timer or an event handler reaches the application's error sink instead of ending
// the program in the middle of whatever it was doing.

#include "app_main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace qv::shell {

// Runs one dispatch; an error escaping it goes to `sink` with the text of the error and where it was
// caught, and the dispatch counts as not handled. Without a sink the error is logged.
bool dispatchGuarded(const std::function<bool()>& dispatch, QvAppErrorFunction sink, const QObject* receiver,
                     const QEvent* event);

template <class Base> class GuardedApplication : public Base {
public:
    GuardedApplication(int& argc, char** argv) : Base(argc, argv) {}

    // App's error entry, once App is loaded; errors before that are only logged.
    void setErrorSink(QvAppErrorFunction sink) { m_sink = sink; }

    bool notify(QObject* receiver, QEvent* event) override {
        return dispatchGuarded([&] { return Base::notify(receiver, event); }, m_sink, receiver, event);
    }

private:
    QvAppErrorFunction m_sink = nullptr;
};

} // namespace qv::shell
