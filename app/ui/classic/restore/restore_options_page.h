#pragma once
// The first page of restoring: one wallet from a recovery phrase or keys or from a hardware wallet,
// or, on a first start, the whole application from a backup file.

#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

namespace qv {

namespace kit {
class OptionTile;
}

class RestoreOptionsPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit RestoreOptionsPage(bool fromWelcome, QWidget* parent = nullptr);

    // The backup picture of the theme in force: the dark one unless the theme is the light one.
    static QString backupImagePath();

protected:
    QString title() const override { return S::current().restore_restore_wallet(); }
    QWidget* body() override;
    void retranslate() override;

private:
    bool m_fromWelcome;
    kit::OptionTile* m_seedsOrKeys = nullptr;
    kit::OptionTile* m_backup = nullptr;
    kit::OptionTile* m_hardware = nullptr;
    // No key of the table has this description yet.
    QString m_hardwareDescription =
        QStringLiteral("Restore a wallet whose keys stay on your hardware wallet.");
};

} // namespace qv
