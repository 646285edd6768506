#pragma once
// Links that the shop's texts and alerts open in the platform's browser.

#include "core/link_opener.h"

#include <QUrl>

namespace qv {

// Opens the address with the opener when it is a web address with a host (http or https); the texts
// come from the gift-card service, so nothing else (files, custom schemes) is handed on. False when
// nothing was opened.
bool openWebLink(const UrlOpener& openUrl, const QUrl& url);

} // namespace qv
