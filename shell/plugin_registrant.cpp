#include "plugin_registrant.h"

#include "native_utils_channel.h"

namespace qv::shell {

ShellPlugins registerGeneratedPlugins(channels::BinaryMessenger* messenger,
                                      channels::TextureRegistry* textures,
                                      std::unique_ptr<quskan::FrameSourceFactory> cameras,
                                      QMainWindow* window) {
    ShellPlugins plugins;
    plugins.bixlet = std::make_unique<placeholder::BixletPlugin>(messenger);
    plugins.qvMweb = std::make_unique<placeholder::QvMwebPlugin>(messenger);
    plugins.scanner = std::make_unique<quskan::MobileScannerPlugin>(messenger, textures, std::move(cameras));
    plugins.nativeUtils = registerNativeUtils(messenger, window);
    return plugins;
}

} // namespace qv::shell
