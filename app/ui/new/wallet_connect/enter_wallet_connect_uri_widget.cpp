#include "ui/new/wallet_connect/enter_wallet_connect_uri_widget.h"

#include "l10n/texts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "web3/wallet_connect/pairing_uri.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace qv::newui {

namespace {

// The paste icon at the field's end, drawn in the field's quiet ink.
class PasteIcon : public QAbstractButton {
public:
    explicit PasteIcon(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("wc_enter_uri_paste_button"));
        retranslate();
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(36, 36);
        trackKeyboardFocus(this);
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QAbstractButton::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        const QColor ink =
            isDown() ? themeColor(kit::ColorRole::primary) : themeColor(kit::ColorRole::onSurfaceVariant);
        paintTintedSvg(p, QStringLiteral("assets/new-ui/paste.svg"), QRectF(8, 8, 20, 20), ink);
    }

private:
    void retranslate() {
        setAccessibleName(S::current().paste());
        setToolTip(S::current().paste());
    }
};

} // namespace

EnterWalletConnectURIWidget::EnterWalletConnectURIWidget(kit::BaseTextFormField* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_paste(nullptr) {
    setObjectName(QStringLiteral("wc_enter_uri_content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QLabel* help = kitLabel(QString(), 14, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                            QStringLiteral("wc_enter_uri_text"));
    help->setAlignment(Qt::AlignCenter);
    help->setWordWrap(true);
    // Inset, so that the line breaks nearer its middle rather than leaving one word alone.
    help->setContentsMargins(24, 0, 24, 0);
    column->addWidget(help);
    controller->setParent(this);
    column->addWidget(controller);
    // The field took the icon as its suffix when it was made; find it to wire it.
    m_paste = controller->findChild<QAbstractButton*>(QStringLiteral("wc_enter_uri_paste_button"));
    if (m_paste)
        connect(m_paste, &QAbstractButton::clicked, this, [this] { paste(); });
    retranslate();
}

void EnterWalletConnectURIWidget::retranslate() {
    findChild<QLabel*>(QStringLiteral("wc_enter_uri_text"))->setText(S::current().copyWalletConnectLink());
    m_controller->setHintText(S::current().enterWalletConnectURI());
}

void EnterWalletConnectURIWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void EnterWalletConnectURIWidget::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    m_controller->setText(text);
    // A link is longer than the field: its start ("wc:...") tells the user what was pasted.
    if (QLineEdit* edit = m_controller->lineEdit())
        edit->setCursorPosition(0);
}

EnterWalletConnectURIWrapperWidget::EnterWalletConnectURIWrapperWidget(QWidget* window)
    : BaseAlertDialog(window, S::current().enterWalletConnectURI(), true) {
    setObjectName(QStringLiteral("wc_enter_uri_dialog"));
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("wc_enter_uri_field");
    options.hintText = S::current().enterWalletConnectURI();
    options.keyboardType = kit::KeyboardType::url;
    options.autocorrect = false;
    options.enableSuggestions = false;
    options.suffixIcon = new PasteIcon;
    options.suffixMinWidth = 40;
    m_controller = new kit::BaseTextFormField(options);
    m_content = new EnterWalletConnectURIWidget(m_controller);
    build({}, false, m_content, {}, std::nullopt,
          Button{S::current().confirm(),
                 [this] {
                     m_result = m_controller->text();
                     accept();
                 },
                 QString::fromLatin1(kConfirmButtonName), kit::AlertButtonStyle::primary()});
    setTextsProvider([] {
        const S& s = S::current();
        return kit::AlertTexts{s.enterWalletConnectURI(), {}, {}, s.confirm()};
    });
    // The card's scroll area holds the field: Tab goes to the field, as a stop on the area shows nothing.
    for (QWidget* up = m_content->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->setFocusPolicy(Qt::NoFocus);
            break;
        }
}

void EnterWalletConnectURIWrapperWidget::showEvent(QShowEvent* event) {
    BaseAlertDialog::showEvent(event);
    m_controller->editor()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<QString>> enterWalletConnectURI(QPointer<QWidget> context) {
    if (!context)
        co_return std::nullopt;
    const auto answer = std::make_shared<std::optional<QString>>();
    QPointer<QDialog> dialog = kit::showPopUp(
        [answer](QWidget* window) -> QDialog* {
            auto* alert = new EnterWalletConnectURIWrapperWidget(window);
            QObject::connect(alert, &QDialog::accepted, alert,
                             [alert, answer] { *answer = alert->result(); });
            return alert;
        },
        context);
    if (!co_await kit::dialogAccepted(dialog))
        co_return std::nullopt;
    co_return *answer;
}

QDialog* showInvalidUriAlert(QWidget* context, std::function<QString()> text) {
    return kit::showPopUp(
        [&text](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [text] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.error(), text(), {}, s.ok()};
                },
                {}, false, QStringLiteral("wc_invalid_uri_ok_button"));
            alert->setObjectName(QStringLiteral("wc_invalid_uri_alert"));
            kit::closeOnPress(alert, QStringLiteral("wc_invalid_uri_ok_button"));
            return alert;
        },
        context, false);
}

namespace {

// Kept out of the coroutine's body, where string literals of this kind do not compile.
void alertNullUri(QWidget* context) {
    showInvalidUriAlert(context, [] { return S::current().nullURIError(); });
}
void alertInvalidInput(QWidget* context) {
    showInvalidUriAlert(context, [] { return S::current().invalid_input(); });
}

} // namespace

QCoro::Task<std::optional<QUrl>> askPairingUri(QPointer<QWidget> context) {
    auto asked = enterWalletConnectURI(context);
    const std::optional<QString> text = co_await asked;
    if (!context)
        co_return std::nullopt;
    if (!text) {
        alertNullUri(context);
        co_return std::nullopt;
    }
    std::optional<QUrl> uri = pairingUriFromPastedText(*text);
    if (!uri)
        alertInvalidInput(context);
    co_return uri;
}

} // namespace qv::newui
