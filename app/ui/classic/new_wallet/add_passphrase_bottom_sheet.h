#pragma once
// The sheet in which the passphrase of a wallet being restored is entered: a warning that a wrong
// passphrase shows an empty wallet, the passphrase twice, and Cancel or Restore.

#include "ui/classic/kit/bottom_sheet.h"

#include <functional>

namespace qv {

class PassphraseFields;

class AddPassphraseBottomSheet : public kit::BaseBottomSheet {
    Q_OBJECT
public:
    explicit AddPassphraseBottomSheet(std::function<void(const QString&)> onRestore,
                                      QWidget* parent = nullptr);

    PassphraseFields* fields() const { return m_fields; }

private:
    void restore();

    std::function<void(const QString&)> m_onRestore;
    PassphraseFields* m_fields = nullptr;
};

} // namespace qv
