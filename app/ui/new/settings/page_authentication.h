#pragma once
// The authentication step from a page of the newer interface: the PIN (and the TOTP code when asked)
// open on the page's own route stack, a sheet's included, and the guarded route follows there.

#include <QString>

#include <any>
#include <memory>

class QWidget;

namespace qv {

class AuthService;

// Started, not awaited; nothing happens when the page has no navigator. Failures go to the global
// exception handler.
void authenticateFromPage(QWidget* page, const std::shared_ptr<AuthService>& authService, bool twoFactor,
                          const QString& route, std::any arguments = {});

} // namespace qv
