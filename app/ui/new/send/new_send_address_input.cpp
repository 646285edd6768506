#include "ui/new/send/new_send_address_input.h"

#include "l10n/texts.h"
#include "ui/new/send/fade.h"

#include "ui/classic/kit/permission_handler.h"

#include "core_services/print_v.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/send/send_inputs.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

// A text the URI parser refuses (a broken percent escape, a bad scheme) is taken as it is.
std::optional<QUrl> parseUri(const QString& text) {
    QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid())
        return std::nullopt;
    return uri;
}

} // namespace

NewSendAddressInput::NewSendAddressInput(QLineEdit* controller, NewSendAddressInputArgs args, QWidget* parent)
    : QWidget(parent), m_field(controller), m_args(std::move(args)) {
    setObjectName(QStringLiteral("new_send_address_input"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* box = new RoundedBox(themeColor(ColorRole::surfaceContainer), 16, this);
    m_box = box;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(2);
    box->setMinimumHeight(56);
    m_field->setParent(box);
    m_field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_field->setFrame(false);
    m_field->setFont(kit::addressFontFor(kitFont(16, QFont::Medium), m_field->text()));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(kit::cssColor(themeColor(ColorRole::onSurface))));
    row->addWidget(m_field, 1);
    const struct {
        const char* name;
        const char* icon;
        std::function<void()> action;
    } buttons[] = {
        {"new_send_address_paste", "assets/new-ui/paste.svg", [this] { pasteAddress(); }},
        {"new_send_address_scan", "assets/new-ui/scan.svg", [this] { presentQRScanner(); }},
        {"new_send_address_book", "assets/new-ui/contacts_outlined.svg",
         [this] { presentAddressBookPicker(); }},
    };
    for (const auto& b : buttons) {
        auto* button = new FloatingIconButton(QString::fromLatin1(b.icon), b.action, QString(), box);
        button->setObjectName(QString::fromLatin1(b.name));
        row->addWidget(button);
    }
    column->addWidget(box);
    m_error = kitLabel(QString(), 12, QFont::Normal, themeColor(ColorRole::error),
                       QStringLiteral("new_send_address_error"), this);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    m_overlay = new SendAddressOverlay(m_field->text(), m_args.displayName, box);
    m_overlay->setAccessibleName(QString());
    m_overlay->hide();
    m_field->installEventFilter(this);
    retranslate();
    connect(m_field, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        if (m_args.onEditingDone)
            m_args.onEditingDone();
    });
    refresh();
}

bool NewSendAddressInput::validate() {
    const std::optional<QString> error = m_args.validator ? m_args.validator(m_field->text()) : std::nullopt;
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error ? S::current().address_or_alias() + QStringLiteral(", ") + *error
                                     : QString());
    return !error;
}

void NewSendAddressInput::setDisplayName(const std::optional<QString>& displayName) {
    m_args.displayName = displayName;
    refresh();
}

bool NewSendAddressInput::overlayShown() const {
    return m_overlayShown;
}

QString NewSendAddressInput::fieldSemanticsLabel() const {
    const QString name = m_args.displayName.value_or(QString());
    if (!name.isEmpty() && name != m_field->text())
        return S::current().address_or_alias() + QStringLiteral(", ") + name;
    return S::current().address_or_alias();
}

void NewSendAddressInput::refresh(std::optional<bool> focused) {
    m_field->setFont(kit::addressFontFor(kitFont(16, QFont::Medium), m_field->text()));
    m_field->setAccessibleName(fieldSemanticsLabel());
    m_overlay->setValues(m_field->text(), m_args.displayName);
    // From the box's left edge, so that the overlay's text starts where the field's does, and as high as
    // the box, so that a name fits above the address.
    m_overlay->setGeometry(0, 0, m_field->geometry().right() + 1, m_box->height());
    const bool show =
        m_args.callerFocusNode && !focused.value_or(m_field->hasFocus()) && !m_field->text().isEmpty();
    m_overlayShown = show;
    if (show)
        m_overlay->raise();
    fadeTo(m_overlay, show, kOverlayFadeMs);
}

bool NewSendAddressInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusIn:
            refresh(true);
            break;
        case QEvent::FocusOut:
            refresh(false);
            break;
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
            refresh();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Submitting from the keyboard ends the edit: the focus leaves the field.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_field->clearFocus();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NewSendAddressInput::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

Navigator* NewSendAddressInput::navigator() const {
    if (m_navigator)
        return m_navigator;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

void NewSendAddressInput::pasteAddress() {
    const QClipboard* clipboard = QApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (!text.isEmpty()) {
        const std::optional<QUrl> uri = text.contains(QLatin1Char('=')) ? parseUri(text) : std::nullopt;
        if (uri) {
            m_field->setText(uri->path());
            if (m_args.onPaymentUri)
                m_args.onPaymentUri(*uri);
            return;
        }
        m_field->setText(text);
    }
    if (m_args.onPasted)
        m_args.onPasted(this);
}

QCoro::Task<> NewSendAddressInput::presentQRScanner() {
    QPointer<NewSendAddressInput> self(this);
    Navigator* nav = navigator();
    if (!nav) {
        printV(QStringLiteral("Address field without a navigator: the scanner cannot open"));
        co_return;
    }
    QPointer<Navigator> navigator(nav);
    const bool allowed = co_await kit::PermissionHandler::checkPermission(this);
    if (!allowed || !self || !navigator)
        co_return;
    const std::optional<QString> scanned = co_await qv::presentQRScanner(*navigator);
    if (!self || !scanned || scanned->isEmpty())
        co_return;
    const std::optional<QUrl> uri = parseUri(*scanned);
    if (!uri) {
        self->m_field->setText(*scanned);
        co_return;
    }
    // A transfer link names no address of its own: the field keeps what it has.
    if (!uri->path().contains(QStringLiteral("/transfer")))
        self->m_field->setText(uri->path());
    if (self->m_args.onPaymentUri)
        self->m_args.onPaymentUri(*uri);
}

void NewSendAddressInput::presentAddressBookPicker() {
    Navigator* nav = navigator();
    if (!nav) {
        printV(QStringLiteral("Address field without a navigator: the address book cannot open"));
        return;
    }
    std::any currency = m_args.currency ? std::any(m_args.currency) : std::any(nullptr);
    QPointer<NewSendAddressInput> self(this);
    nav->pushNamed(QStringLiteral("/picker_address_book"), RouteList{std::move(currency), std::any(false)},
                   [self](const std::any& result) {
                       const ContactResult* contact = std::any_cast<ContactResult>(&result);
                       if (!self || !contact || !*contact)
                           return;
                       self->m_field->setText((*contact)->address());
                       if (self->m_args.onAddressReplaced)
                           self->m_args.onAddressReplaced(self);
                       if (self->m_args.onContactSelected)
                           self->m_args.onContactSelected(*contact);
                   });
}

void NewSendAddressInput::retranslate() {
    m_field->setPlaceholderText(m_args.hintText.value_or(S::current().search_or_enter()));
    m_field->setAccessibleName(fieldSemanticsLabel());
    const std::pair<const char*, QString> labels[] = {
        {"new_send_address_paste", S::current().paste()},
        {"new_send_address_scan", tr("QR code")},
        {"new_send_address_book", S::current().address_book()},
    };
    for (const auto& [name, label] : labels)
        if (auto* button = findChild<QWidget*>(QLatin1String(name))) {
            button->setAccessibleName(label);
            button->setToolTip(label);
        }
}

void NewSendAddressInput::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
