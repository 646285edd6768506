#pragma once
// The first page of restoring: one wallet from a recovery phrase or keys or from a hardware wallet,
// or, on a first start, the whole application from a backup file.

#include "ui/classic/kit/base_page.h"

namespace qv {

class RestoreOptionsPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit RestoreOptionsPage(bool fromWelcome, QWidget* parent = nullptr);

    // The backup picture of the theme in force: the dark one unless the theme is the light one.
    static QString backupImagePath();

protected:
    QString title() const override { return QStringLiteral("Restore Wallet"); }
    QWidget* body() override;

private:
    bool m_fromWelcome;
};

} // namespace qv
