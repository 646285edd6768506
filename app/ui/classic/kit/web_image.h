#pragma once
// Fetching images from web addresses. Every fetch goes through ProxyWrapper, and none is made while the
// built-in Tor is enabled or started: the Tor logo stands in for such an image instead, so that an
// image never opens a connection that would reveal the user's address.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qv::kit {

// The asset that stands in for a web image while Tor is on.
inline const QString kTorLogoPath = QStringLiteral("assets/images/tor_logo.svg");

// Whether a path names a web image (it begins with "http"), in the sense of the image helpers.
bool isWebImagePath(const QString& path);

// True while the shared Tor instance reports itself enabled or started.
bool webImagesBlockedByTor();

// Fetches the URL's bytes. `done` gets the body of a successful answer or nullopt on any failure; it is
// not called when `context` is gone by then. Failures are logged with the host only (the rest of the
// URL may carry tokens). While Tor is on nothing is requested, `done` is not called and false is
// returned.
bool fetchWebImage(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done);

} // namespace qv::kit
