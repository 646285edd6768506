#pragma once
// The shell's own channel "com.qova_wallet/native_utils": secure random bytes and the window's
// minimum size.

#include "channels/method_channel.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <optional>

class QMainWindow;

namespace qv::shell {

// `count` bytes from the system's secure generator; none when it fails. Zero gives an empty array.
std::optional<QByteArray> secRandom(qint64 count);

// Installs the handler on the messenger. The window is held weakly: once it is gone,
// "setMinWindowSize" answers false. Returns the channel, which must outlive nothing else.
std::unique_ptr<channels::MethodChannel> registerNativeUtils(channels::BinaryMessenger* messenger,
                                                             QMainWindow* window);

} // namespace qv::shell
