#pragma once
// The application's side of the MWEB daemon library's C exports StartServer and StopServer. The calls
// run on one worker thread of their own, one after the other: a start blocks until the daemon listens
// (up to a minute while an earlier daemon still holds its store), which must never hold the window's
// thread, and no start or stop ever runs beside another.

#include "core_services/native/native_library.h"

#include <QCoroTask>
#include <QString>
#include <QThreadPool>

#include <mutex>
#include <optional>

namespace qv {

class MWebFfi {
public:
    static constexpr const char* libPath = "mweb.dylib";

    // The process's binding; the library is opened on its first call.
    static MWebFfi& instance();

    // Where the library is looked for; empty: beside App. For tests, before the first call.
    void setLibraryDirectory(QString directory);

    // The daemon's port on 127.0.0.1, or 0 when it did not start (its reason logged once as "Error
    // starting server: "). Throws NativeLibraryError when the library or the export cannot be found.
    QCoro::Task<int> start(QString dataDir, QString peer);
    // Throws NativeLibraryError as start does.
    QCoro::Task<void> stop();

private:
    MWebFfi();
    struct Outcome {
        int port = 0;
        std::optional<QString> daemonError;
        std::optional<std::string> loaderError;
    };
    // On the worker.
    Outcome startHere(const QString& dataDir, const QString& peer);
    std::optional<std::string> stopHere();
    void loadHere();

    using StartServerFn = int (*)(char*, char*, char*, char**);
    using StopServerFn = void (*)();

    QThreadPool m_worker;
    std::mutex m_mutex;
    QString m_directory;
    std::optional<NativeLibrary> m_lib;
    StartServerFn m_startServer = nullptr;
    StopServerFn m_stopServer = nullptr;
};

} // namespace qv
