#pragma once
// What App asks of the shell over its native-utilities channel.

#include "channels/method_channel.h"
#include "channels/texture_registry.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>

namespace qv {

inline const QString nativeUtilsChannelName = QStringLiteral("com.qova_wallet/native_utils");

// The messenger that the shell handed to App at start; process-wide. Tests install their own.
void setAppMessenger(channels::BinaryMessenger* messenger);
channels::BinaryMessenger* appMessenger();

// The shell's texture registry, through which plug-in frames (the camera's) reach App's views.
void setAppTextureRegistry(channels::TextureRegistry* registry);
channels::TextureRegistry* appTextureRegistry();

// Asks the shell for the window's minimum size of 500 by 700, once at start-up; failures are only
// logged, except an unexpected error on the first call, which goes to the caller.
QCoro::Task<> setDefaultMinimumWindowSize();

// Exactly `count` bytes from the system's secure random source. A missing, short or failed answer
// throws QovaException: random bytes feed seed generation, so there is no fallback.
QCoro::Task<QByteArray> secRandom(int count);

// No keychain status is available on this platform: always completes with no value.
QCoro::Task<std::optional<int>> keychainReadStatusNative(const QString& key);

} // namespace qv
