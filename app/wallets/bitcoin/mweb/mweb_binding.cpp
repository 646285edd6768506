#include "wallets/bitcoin/mweb/mweb_binding.h"

#include "core_services/print_v.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// A NUL-terminated UTF-8 copy from the C allocator, as the library expects its texts.
char* cText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    char* copy = static_cast<char*>(std::malloc(std::size_t(utf8.size()) + 1));
    if (copy != nullptr)
        std::memcpy(copy, utf8.constData(), std::size_t(utf8.size()) + 1);
    return copy;
}

} // namespace

MWebFfi& MWebFfi::instance() {
    // Never destroyed: the daemon's threads may outlive static destruction at exit.
    static MWebFfi* binding = new MWebFfi();
    return *binding;
}

MWebFfi::MWebFfi() {
    m_worker.setMaxThreadCount(1);
    // The daemon keeps the thread that started it; it must not be retired between calls.
    m_worker.setExpiryTimeout(-1);
}

void MWebFfi::setLibraryDirectory(QString directory) {
    const std::lock_guard lock(m_mutex);
    m_directory = std::move(directory);
}

void MWebFfi::loadHere() {
    const std::lock_guard lock(m_mutex);
    if (m_lib)
        return;
    NativeLibrary lib = m_directory.isEmpty() ? NativeLibrary::open(QLatin1String(libPath))
                                              : NativeLibrary::open(QLatin1String(libPath), m_directory);
    m_startServer = lib.resolve<StartServerFn>("StartServer");
    m_stopServer = lib.resolve<StopServerFn>("StopServer");
    m_lib = std::move(lib);
}

MWebFfi::Outcome MWebFfi::startHere(const QString& dataDir, const QString& peer) {
    Outcome out;
    try {
        loadHere();
    } catch (const NativeLibraryError& e) {
        out.loaderError = e.what();
        return out;
    }
    char* chain = cText(QString());
    char* dir = cText(dataDir);
    char* node = cText(peer);
    auto** error = static_cast<char**>(std::calloc(1, sizeof(char*)));
    if (chain && dir && node && error) {
        out.port = m_startServer(chain, dir, node, error);
        if (out.port == 0 && *error != nullptr) {
            out.daemonError = QString::fromUtf8(*error);
            // The library hands the text over from its C allocator.
            std::free(*error);
        }
    } else {
        out.daemonError = QStringLiteral("out of memory");
    }
    std::free(chain);
    std::free(dir);
    std::free(node);
    std::free(error);
    return out;
}

std::optional<std::string> MWebFfi::stopHere() {
    try {
        loadHere();
    } catch (const NativeLibraryError& e) {
        return e.what();
    }
    m_stopServer();
    return std::nullopt;
}

QCoro::Task<int> MWebFfi::start(QString dataDir, QString peer) {
    QFuture<Outcome> running =
        QtConcurrent::run(&m_worker, [this, dataDir, peer] { return startHere(dataDir, peer); });
    const Outcome out = co_await running;
    if (out.loaderError)
        throw NativeLibraryError(*out.loaderError);
    if (out.port == 0)
        printV(QStringLiteral("Error starting server: ") + out.daemonError.value_or(QString()), {},
               LogLevel::error);
    co_return out.port;
}

QCoro::Task<void> MWebFfi::stop() {
    QFuture<std::optional<std::string>> running = QtConcurrent::run(&m_worker, [this] { return stopHere(); });
    const std::optional<std::string> failure = co_await running;
    if (failure)
        throw NativeLibraryError(*failure);
}

} // namespace qv
