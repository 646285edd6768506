#pragma once
// The legal texts that ship with the application: the terms of use, to accept (the page can only be left
// by accepting) or only to read, and the disclaimer of an outside service.

#include "ui/classic/kit/base_page.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QLabel;

namespace qv {

namespace kit {
class PrimaryButton;
}

// Reads a text asset ("assets/text/x.txt" from the resources) on the next turn of the event loop and
// hands it to the label; a failure leaves the label empty and goes to the global error handler.
void loadTextAsset(const QString& assetPath, QLabel* label);

class DisclaimerPage : public kit::BasePage {
    Q_OBJECT
public:
    // moneroOnly: the build's only wallet type is Monero, which has terms of its own.
    DisclaimerPage(bool isReadOnly, bool moneroOnly, QWidget* parent = nullptr);

    bool isReadOnly() const { return m_isReadOnly; }
    static QString termsAssetPath(bool moneroOnly);

protected:
    QString title() const override { return QStringLiteral("Terms of Use"); }
    QWidget* body() override;

private:
    void setChecked(bool checked);

    bool m_isReadOnly;
    bool m_moneroOnly;
    bool m_checked = false;
    QPointer<QWidget> m_checkIcon;
    QPointer<kit::PrimaryButton> m_accept;
};

class ThirdPartyDisclaimerPage : public kit::BasePage {
    Q_OBJECT
public:
    ThirdPartyDisclaimerPage(QString title, QString assetPath, QWidget* parent = nullptr);

protected:
    QString title() const override { return m_title; }
    QWidget* body() override;

private:
    QString m_title;
    QString m_assetPath;
};

} // namespace qv
