#pragma once
// The platform's browser as the registry holds it: the window registers one over the desktop's URL
// handler; tests register one that records. Without it nothing outside opens.

#include <QUrl>

#include <functional>

namespace qv {

// Opens a link in the platform's browser; false when it could not.
using UrlOpener = std::function<bool(const QUrl&)>;

struct LinkOpener {
    UrlOpener open;
};

} // namespace qv
