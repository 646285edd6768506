#pragma once
// Stands for the platform's network connectivity query: the kinds of connection the machine has now
// ("wifi", "ethernet", "mobile", "other", or "none"). Answered by Qt's network information backend
// (NetworkManager on Linux); it cannot tell a VPN apart, so "vpn" is never answered here.

#include <QNetworkInformation>
#include <QStringList>

namespace qvsystem {

// The kinds for one reading of the backend. An unknown reachability gives no kind at all: nothing
// is known about the connection.
QStringList connectionKinds(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium);

// The system's. Loads the backend at its first question; where none loads (no NetworkManager) it
// answers an empty list. Use on the thread of the application object.
class SystemConnectivity {
public:
    QStringList kinds();

private:
    bool m_tried = false;
};

} // namespace qvsystem
