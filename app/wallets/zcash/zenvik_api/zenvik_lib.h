#pragma once
// The entry of the Zcash engine bridge: opens the engine library, checks that both sides come from one
// bridge definition, and runs the engine's start-up. One instance per process, never torn down.

#include "core_services/native/native_library.h"
#include "zenvik_lib_api.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv::zenvik {

class ZenvikLib {
public:
    static ZenvikLib& instance();

    // Opens "zenvik.framework/zenvik" in `directory` (tests pass their own), binds it, checks the content
    // hash and runs the start-up operations. Fails when called a second time.
    QCoro::Task<void> init(QString directory = NativeLibrary::besideApp());

    bool isInitialised() const { return m_api != nullptr; }
    // The directory the library was loaded from, empty before `init`: one library serves the process.
    const QString& directory() const { return m_directory; }
    // The API object; a state error before `init` succeeded.
    ZenvikLibApiImpl& api();

private:
    ZenvikLib() = default;
    std::shared_ptr<BridgeRuntime> m_runtime;
    std::unique_ptr<ZenvikLibApiImpl> m_api;
    bool m_initialising = false;
    QString m_directory;
};

} // namespace qv::zenvik
