#include "system_state/connectivity.h"

#include <QDebug>

namespace qvsystem {

QStringList connectionKinds(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium) {
    using Reach = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    switch (reachability) {
    case Reach::Unknown:
        return {};
    case Reach::Disconnected:
        return {QStringLiteral("none")};
    case Reach::Local:
    case Reach::Site:
    case Reach::Online:
        break;
    }
    switch (medium) {
    case Medium::Ethernet:
        return {QStringLiteral("ethernet")};
    case Medium::WiFi:
        return {QStringLiteral("wifi")};
    case Medium::Cellular:
        return {QStringLiteral("mobile")};
    case Medium::Bluetooth:
    case Medium::Unknown:
        break;
    }
    return {QStringLiteral("other")};
}

QStringList SystemConnectivity::kinds() {
    if (!m_tried) {
        m_tried = true;
        // Only once: a missing backend does not appear later, and loading scans the plug-ins.
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            qDebug() << "No network information backend; the connectivity is not known";
    }
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return {};
    const QNetworkInformation::TransportMedium medium =
        info->supports(QNetworkInformation::Feature::TransportMedium) ? info->transportMedium()
                                                                        : QNetworkInformation::TransportMedium::Unknown;
    return connectionKinds(info->reachability(), medium);
}

} // namespace qvsystem
