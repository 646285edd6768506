#pragma once
// Calls into the wallet library that may block run on the shared pool. The library uses OpenSSL, whose
// per-thread state a pool thread would otherwise keep after the call, until the end of the process.

#include <qvcommon/thread_state.h>

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace qv {

template <class F> auto runLibraryCall(F call) {
    return QtConcurrent::run([call = std::move(call)]() mutable {
        const qvcommon::ThreadCryptoStateRelease release;
        return call();
    });
}

} // namespace qv
