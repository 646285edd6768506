#pragma once
// How accounts are introduced: the dismissible promotion card of the home tab, the four slides that
// explain accounts, and the centred text block of those slides, which can set one phrase apart.

#include "ui/new/settings/education_page.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <qvreactive/reactive.h>

#include <functional>
#include <memory>
#include <optional>

namespace qv {
class SettingsStore;
}

namespace qv::newui {

class EducationText : public QLabel {
    Q_OBJECT
public:
    EducationText(const QString& text, std::optional<QString> highlight = std::nullopt,
                  bool secondary = false, bool warning = false, QWidget* parent = nullptr);

    // The shown runs: before, the highlight and after when the text holds it; else the text alone.
    const QStringList& runs() const { return m_runs; }
    bool isHighlighted() const { return m_runs.size() == 3; }
    QColor textColor() const { return m_color; }
    static QColor highlightColor();

private:
    QStringList m_runs;
    QColor m_color;
};

// The education's content; the frame (EducationPage) marks it seen whenever it closes.
struct AccountEducationPage {
    static EducationContent content();
    static QString progressLabel(int current, int total);
    static bool isDismissed(const SettingsStore& settings) { return EducationPage::isDismissed(settings); }
    // In a sheet over the context; `onClosed` runs once it has gone, in whatever way.
    static ModalSheet* show(QWidget* context, std::shared_ptr<SettingsStore> settings,
                            std::function<void()> onClosed = {});
};

class AccountsPromo : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("accounts_home_promo"); }
    static QString cardKey() { return QStringLiteral("accounts_home_promo_card_key"); }
    static QString dismissKey() { return QStringLiteral("accounts_home_promo_dismiss_key"); }
    static QString title(const QString& walletTypeName);

    AccountsPromo(std::shared_ptr<SettingsStore> settings, const QString& walletTypeName,
                  std::function<void()> onTap, QWidget* parent = nullptr);
    ~AccountsPromo() override;
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

private:
    void retranslate();
    std::shared_ptr<SettingsStore> m_settings;
    std::function<void()> m_onTap;
    QString m_walletTypeName;
    reactive::Disposer m_autorun;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
