#pragma once
// The view model behind the sheet that names and creates (or renames) an account of the current
// wallet; each coin with accounts gives its own.

#include "forms/execution_state.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

namespace qv {

class WalletAccountEditOrCreateViewModel {
public:
    virtual ~WalletAccountEditOrCreateViewModel();

    // The account's name as the user typed it.
    reactive::Observable<QString> label;
    // Running while saving, then success or a failure with its text.
    reactive::Observable<ExecutionState> state;

    // Creates the account (or renames the one being edited); the outcome is in `state`.
    virtual QCoro::Task<void> save() = 0;
};

} // namespace qv
