#include "placeholder_plugin.h"

#include <QSysInfo>

namespace qv::placeholder {

PlaceholderPlugin::PlaceholderPlugin(QString channelName, channels::BinaryMessenger* messenger)
    : m_channel(std::move(channelName), messenger) {
    m_channel.setMethodCallHandler([](const channels::MethodCall& call, channels::MethodResult result) {
        if (call.method == QLatin1String("getPlatformVersion"))
            result.success(platformVersion());
        else
            result.notImplemented();
    });
}

PlaceholderPlugin::~PlaceholderPlugin() {
    m_channel.setMethodCallHandler({});
}

QString PlaceholderPlugin::platformVersion() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS ") + QSysInfo::productVersion();
#else
    return QSysInfo::prettyProductName();
#endif
}

} // namespace qv::placeholder
