#pragma once
// The app-wide authentication state: whether the installation has a wallet and whether the user has
// been let in. Not persisted; the start-up navigation follows it.

#include <qvreactive/reactive.h>

namespace qv {

enum class AuthenticationState {
    uninitialized, // no wallet yet, or everything wiped
    installed,     // a current wallet is recorded, the user is not let in yet
    allowed,       // the user passed the PIN (and the TOTP code when required)
    allowedCreate, // the user created the first wallet during the first run
    _reset         // written just before each target so that a repeated target still notifies
};

class AuthenticationStore {
public:
    reactive::Observable<AuthenticationState> state{AuthenticationState::uninitialized};

    // Each writes `_reset` and then its state, so observers see the target even when it is the current
    // state (a second login must navigate again). Called from inside another action the two writes
    // merge into none; call them outside one.
    void installed() { moveTo(AuthenticationState::installed); }
    void allowed() { moveTo(AuthenticationState::allowed); }
    void allowedCreate() { moveTo(AuthenticationState::allowedCreate); }

private:
    void moveTo(AuthenticationState target) {
        state.set(AuthenticationState::_reset);
        state.set(target);
    }
};

} // namespace qv
