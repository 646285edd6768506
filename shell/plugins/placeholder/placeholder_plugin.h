#pragma once
// The native halves of the hardware-wallet package and the MWEB package, which do no work on this
// desktop: each registers one method channel named after itself and answers "getPlatformVersion". One
// source, two names.

#include <channels/method_channel.h>

#include <QString>

namespace qv::placeholder {

class PlaceholderPlugin {
public:
    PlaceholderPlugin(QString channelName, channels::BinaryMessenger* messenger);
    ~PlaceholderPlugin();
    PlaceholderPlugin(const PlaceholderPlugin&) = delete;
    PlaceholderPlugin& operator=(const PlaceholderPlugin&) = delete;

    const QString& channelName() const { return m_channel.name(); }
    // "macOS " and the system's version on macOS; elsewhere the system's own name and version, so that a
    // Linux desktop never claims to be macOS.
    static QString platformVersion();

private:
    channels::MethodChannel m_channel;
};

class BixletPlugin : public PlaceholderPlugin {
public:
    static constexpr const char* kRegistryKey = "BixletPlugin";
    explicit BixletPlugin(channels::BinaryMessenger* messenger)
        : PlaceholderPlugin(QStringLiteral("bixlet"), messenger) {}
};

class QvMwebPlugin : public PlaceholderPlugin {
public:
    static constexpr const char* kRegistryKey = "QvMwebPlugin";
    explicit QvMwebPlugin(channels::BinaryMessenger* messenger)
        : PlaceholderPlugin(QStringLiteral("qv_mweb"), messenger) {}
};

} // namespace qv::placeholder
