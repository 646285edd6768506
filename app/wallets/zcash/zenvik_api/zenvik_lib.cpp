#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <QDir>

#include <atomic>

namespace qv::zenvik {

namespace {
const QString kEngineName = QStringLiteral("zenvik.framework/zenvik");
std::atomic<bool> g_engineGone{false};

void onEngineShutdown() {
    g_engineGone = true;
}

bool postFromEngine(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
    return !g_engineGone && ports::post(port, data, length);
}
} // namespace

ZenvikLib& ZenvikLib::instance() {
    static ZenvikLib* lib = new ZenvikLib(); // lives as long as the engine it opened
    return *lib;
}

ZenvikLibApiImpl& ZenvikLib::api() {
    if (!m_api)
        throw BridgeStateError("the Zcash engine bridge has not been initialised: call ZenvikLib.init first");
    return *m_api;
}

ZenvikLibApiImpl& bridgeApi() {
    return ZenvikLib::instance().api();
}

QCoro::Task<void> ZenvikLib::init(QString directory) {
    if (m_api || m_initialising)
        throw BridgeStateError("the Zcash engine bridge must not be initialised twice");
    m_initialising = true;
    struct Clear {
        bool* flag;
        ~Clear() { *flag = false; }
    } clear{&m_initialising};

    const QString tried = QDir(directory).filePath(NativeLibrary::fileNameFor(kEngineName));
    std::optional<NativeLibrary> library;
    try {
        library.emplace(NativeLibrary::open(kEngineName, directory));
    } catch (const NativeLibraryError& e) {
        throw NativeLibraryError("the Zcash engine library could not be opened; tried " +
                                 tried.toStdString() + ": " + e.what());
    }
    const EngineExports exports = EngineExports::bind(*library, tried);
    const std::int32_t engineHash = exports.contentHash();
    if (engineHash != kBridgeContentHash)
        throw BridgeStateError("the bridge content hash of the application (" +
                               std::to_string(kBridgeContentHash) + ") differs from the engine's (" +
                               std::to_string(engineHash) + "): the two sides of the bridge are out of sync");

    m_runtime = std::make_shared<BridgeRuntime>(std::move(*library), exports);
    m_api = std::make_unique<ZenvikLibApiImpl>(m_runtime);
    m_directory = directory;
    exports.registerPost(&postFromEngine);
    exports.registerShutdown(&onEngineShutdown);

    co_await m_api->initInitApp();
    co_await m_api->raptorInitApp();
}

} // namespace qv::zenvik
