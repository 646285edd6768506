#pragma once
// Fetching images from web addresses. The kit's widgets fetch through the loader they are given, never
// through a process-wide one: the application gives them a ProxyWebImageLoader, which goes through
// ProxyWrapper and requests nothing while the built-in Tor is enabled or started (the Tor logo stands in
// for such an image then), so that an image never opens a connection that would reveal the user's
// address. A widget given no loader requests nothing and shows a web image as failed.

#include "core_services/qova_tor_instance.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qv {
class ProxyWrapper;
}

namespace qv::kit {

// The asset that stands in for a web image while Tor is on.
inline const QString kTorLogoPath = QStringLiteral("assets/images/tor_logo.svg");

// Whether a path names a web image (it begins with "http"), in the sense of the image helpers.
bool isWebImagePath(const QString& path);

class WebImageLoader {
public:
    virtual ~WebImageLoader() = default;

    // True while nothing may be requested: the Tor logo stands in for web images then.
    virtual bool blocked() const = 0;
    // Fetches the URL's bytes. `done` gets the body of a successful answer or nullopt on any failure; it
    // is not called when `context` is gone by then. While blocked nothing is requested, `done` is not
    // called and false is returned.
    virtual bool fetch(const QUrl& url, QObject* context,
                       std::function<void(std::optional<QByteArray>)> done) = 0;
};

using WebImageLoaderPtr = std::shared_ptr<WebImageLoader>;

// Fetches through the proxy layer, https addresses only (another scheme fails); blocked while the Tor
// instance in force reports itself enabled or started. Failures are logged with the host only (the rest
// of the URL may carry tokens).
class ProxyWebImageLoader final : public WebImageLoader {
public:
    // `torInstance` answers the Tor instance in force, none when there is none.
    ProxyWebImageLoader(ProxyWrapper& proxy, std::function<QovaTorInstancePtr()> torInstance);

    bool blocked() const override;
    bool fetch(const QUrl& url, QObject* context,
               std::function<void(std::optional<QByteArray>)> done) override;

private:
    ProxyWrapper& m_proxy;
    std::function<QovaTorInstancePtr()> m_torInstance;
};

} // namespace qv::kit
