#include "ui/classic/lifecycle_dialogs/vulnerable_seeds_popup.h"

#include "app_core/exception_handler.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

QWidget* dialogContent(const QStringList& names, const QString& supportEmail, QWidget* window) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("vulnerable_seeds_dialog"));
    card->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surface));
    card->setAutoFillBackground(true);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    // Not localized: the notice reads the same everywhere.
    auto* title = new QLabel(QStringLiteral("Emergency Notice"));
    title->setObjectName(QStringLiteral("vulnerable_seeds_title"));
    QFont bold = title->font();
    bold.setPointSize(24);
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(title);
    auto* text = new QLabel(VulnerableSeedsPopup::message(names, supportEmail));
    text->setObjectName(VulnerableSeedsPopup::messageName());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont body = text->font();
    body.setPointSize(16);
    text->setFont(body);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(text);
    // At most 70 % of the window's height.
    scroll->setMaximumHeight(int(0.7 * (window ? window->height() : 600)));
    cardColumn->addWidget(scroll);
    column->addWidget(card);
    auto* close = new kit::AlertCloseButton;
    column->addWidget(close, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

QString VulnerableSeedsPopup::message(const QStringList& affectedWalletNames, const QString& supportEmail) {
    return QStringList{
        QStringLiteral(
            "Your Bitcoin wallet(s) below use a legacy seed format that is vulnerable, which MAY result "
            "in you losing money from these wallet(s) if no action is taken."),
        QStringLiteral("We recommend that you IMMEDIATELY create wallet(s) in Corvane Wallet and immediately "
                       "transfer the funds to these wallet(s)."),
        QStringLiteral("Vulnerable wallet name(s):"),
        QString(),
        QStringLiteral("[") + affectedWalletNames.join(QStringLiteral(", ")) + QStringLiteral("]"),
        QString(),
        QStringLiteral("For assistance, please use the in-app support or email ") + supportEmail,
    }
        .join(QLatin1Char('\n'));
}

VulnerableSeedsPopup::VulnerableSeedsPopup(QWidget* window, const QStringList& affectedWalletNames,
                                           QString supportEmail)
    : kit::AlertBackground(
          window,
          dialogContent(affectedWalletNames,
                        supportEmail.isEmpty() ? ExceptionHandler::supportMailbox() : supportEmail, window),
          false) {
    setObjectName(QStringLiteral("vulnerable_seeds_popup"));
}

} // namespace qv
