#pragma once
// One write of a file at a time. Writes asked for while one runs are merged into a single further
// write, made of the content as it is when that write begins, which every one of those callers awaits.

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace qv {

class CoalescingWriter : public QObject {
    Q_OBJECT
public:
    using Content = std::function<QString()>;
    using Write = std::function<QCoro::Task<void>(QString)>;

    // Completes once a write that began after this call has ended; rethrows that write's failure.
    QCoro::Task<void> write(Content content, Write write);

    // Writes begun so far.
    int writesStarted() const { return m_started; }
    bool isWriting() const { return m_busy; }

signals:
    void writeEnded();

private:
    bool m_busy = false;
    quint64 m_requested = 0;
    quint64 m_covered = 0;
    int m_started = 0;
};

} // namespace qv
