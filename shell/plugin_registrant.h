#pragma once
// Registers the shell's plug-ins in the program's fixed order, then its own channel: the hardware-wallet
// package's placeholder, the MWEB package's placeholder, the camera scanner, then
// "com.qova_wallet/native_utils". The other rows of that order are facilities that Qt and the
// platform layers serve without a plug-in.

#include "mobile_scanner_plugin.h"
#include "placeholder_plugin.h"

#include <channels/method_channel.h>
#include <channels/texture_registry.h>

#include <QMainWindow>

#include <memory>

namespace qv::shell {

struct ShellPlugins {
    std::unique_ptr<placeholder::BixletPlugin> bixlet;
    std::unique_ptr<placeholder::QvMwebPlugin> qvMweb;
    std::unique_ptr<quskan::MobileScannerPlugin> scanner;
    std::unique_ptr<channels::MethodChannel> nativeUtils;
};

ShellPlugins registerGeneratedPlugins(channels::BinaryMessenger* messenger,
                                      channels::TextureRegistry* textures,
                                      std::unique_ptr<quskan::FrameSourceFactory> cameras,
                                      QMainWindow* window);

} // namespace qv::shell
