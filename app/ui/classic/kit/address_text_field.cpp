#include "ui/classic/kit/address_text_field.h"

#include "core_services/print_v.h"
#include "forms/pasted_address.h"
#include "l10n/texts.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/navigator.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

constexpr int kButtonGap = 5;
constexpr int kIconPadding = 8;
constexpr int kRowTop = 8;
constexpr int kRowRight = 6;
constexpr const char* kBookIcon = "assets/images/open_book.png";

bool has(const std::vector<AddressTextFieldOption>& options, AddressTextFieldOption option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// The icon in one colour.
QIcon tintedIcon(const QString& path, const QColor& color) {
    const QImage image(QStringLiteral(":/") + path);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(ImageUtil::tinted(image, color)));
}

} // namespace

QString addressTextFieldOptionText(AddressTextFieldOption option) {
    switch (option) {
    case AddressTextFieldOption::paste:
        return QStringLiteral("AddressTextFieldOption.paste");
    case AddressTextFieldOption::qrCode:
        return QStringLiteral("AddressTextFieldOption.qrCode");
    case AddressTextFieldOption::addressBook:
        return QStringLiteral("AddressTextFieldOption.addressBook");
    case AddressTextFieldOption::walletAddresses:
        return QStringLiteral("AddressTextFieldOption.walletAddresses");
    }
    return {};
}

AddressTextField::AddressTextField(std::vector<AddressTextFieldOption> options,
                                   AddressTextFieldOptions fieldOptions, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_fieldOptions(std::move(fieldOptions)) {
    setObjectName(QStringLiteral("address_text_field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // An empty trailing element keeps the typed text clear of the buttons laid over it.
    auto* reserve = new QWidget;
    reserve->setObjectName(QStringLiteral("address_text_field_reserve"));
    reserve->setFixedWidth(reservedWidth());

    const std::optional<TextStyle> hintStyle =
        m_fieldOptions.hintStyle ? m_fieldOptions.hintStyle : m_fieldOptions.textStyle;
    m_field = new BaseTextFormField({.key = m_fieldOptions.addressKey,
                                     .hintText = m_fieldOptions.placeholder.value_or(S::current().address()),
                                     .placeholderTextStyle = hintStyle,
                                     .textStyle = m_fieldOptions.textStyle,
                                     .fillColor = m_fieldOptions.fillColor,
                                     .keyboardType = KeyboardType::visiblePassword,
                                     .textInputAction = TextInputAction::done,
                                     .enabled = true,
                                     .autocorrect = false,
                                     .enableSuggestions = false,
                                     .enableIMEPersonalizedLearning = false,
                                     .validator = m_fieldOptions.validator,
                                     .suffixIcon = reserve,
                                     .suffixMinWidth = reservedWidth()},
                                    this);
    if (!m_fieldOptions.textStyle) {
        QWidget* editor = m_field->editor();
        editor->setProperty("foregroundRole", colorRoleName(ColorRole::onSurfaceVariant));
        editor->style()->unpolish(editor);
        editor->style()->polish(editor);
    }
    column->addWidget(m_field);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("address_text_field_buttons"));
    m_row->setFixedSize(reservedWidth(), kButtonSize);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    if (has(m_options, AddressTextFieldOption::paste))
        addButton(QStringLiteral("address_text_field_paste_button"), m_fieldOptions.copyImagePath,
                  ColorRole::surface, S::current().paste(), &AddressTextField::pasteAddress);
    if (has(m_options, AddressTextFieldOption::addressBook))
        addButton(QStringLiteral("address_text_field_address_book_button"), QLatin1String(kBookIcon),
                  ColorRole::surface, S::current().address_book(), &AddressTextField::presentAddressBookPicker);
    if (has(m_options, AddressTextFieldOption::walletAddresses))
        addButton(QStringLiteral("address_text_field_wallet_addresses_button"), QLatin1String(kBookIcon),
                  m_fieldOptions.buttonColor, S::current().address_book(),
                  &AddressTextField::presentWalletAddressPicker);
    tintIcons();
    m_row->raise();

    m_layoutAutorun =
        reactive::autorun([this] { layOutButtons(ResponsiveLayoutUtil::instance().shouldRenderMobileUI()); },
                          {.name = "AddressTextField.layout"});
}

int AddressTextField::reservedWidth() const {
    return kWidthPerOption * static_cast<int>(m_options.size());
}

QPushButton* AddressTextField::addButton(const QString& name, const QString& iconPath, ColorRole background,
                                         const QString& label, void (AddressTextField::*action)()) {
    auto* button = new QPushButton(m_row);
    button->setObjectName(name);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setProperty("iconPath", iconPath);
    button->setProperty("backgroundRole", colorRoleName(background));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setIconSize(QSize(kButtonSize - 2 * kIconPadding, kButtonSize - 2 * kIconPadding));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: %1px; }").arg(kIconPadding));
    connect(button, &QPushButton::clicked, this, action);
    m_buttons.push_back(button);
    return button;
}

void AddressTextField::layOutButtons(bool mobile) {
    while (QLayoutItem* item = m_rowLayout->takeAt(0))
        delete item;
    // Wide layouts pack the buttons at the end of the row, narrow ones spread them over it.
    if (!mobile)
        m_rowLayout->addStretch(1);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (mobile && i > 0)
            m_rowLayout->addStretch(1);
        m_rowLayout->addSpacing(kButtonGap);
        m_rowLayout->addWidget(m_buttons[i]);
    }
    m_rowLayout->activate();
}

void AddressTextField::placeRow() {
    m_row->move(width() - kRowRight - m_row->width(), kRowTop);
    m_row->raise();
}

void AddressTextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRow();
}

void AddressTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A theme switch arrives as a new palette; the icons follow its colours.
    if (event->type() == QEvent::PaletteChange)
        tintIcons();
}

void AddressTextField::tintIcons() {
    const QColor color = ThemeX::color(m_fieldOptions.iconColor);
    for (QPushButton* button : m_buttons)
        button->setIcon(tintedIcon(button->property("iconPath").toString(), color));
}

QString AddressTextField::text() const {
    return m_field->text();
}

void AddressTextField::setText(const QString& text) {
    m_field->setText(text);
}

void AddressTextField::setNavigator(Navigator* navigator) {
    m_navigator = navigator;
}

Navigator* AddressTextField::navigator() const {
    if (m_navigator)
        return m_navigator;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

void AddressTextField::pasteAddress() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (!text.isEmpty())
        setText(addressFromPastedText(text));
    if (m_fieldOptions.onPushPasteButton)
        m_fieldOptions.onPushPasteButton(this);
}

void AddressTextField::presentAddressBookPicker() {
    Navigator* nav = navigator();
    if (!nav) {
        printV(QStringLiteral("Address field without a navigator: the address book cannot open"));
        return;
    }
    std::any currency =
        m_fieldOptions.selectedCurrency ? std::any(m_fieldOptions.selectedCurrency) : std::any(nullptr);
    QPointer<AddressTextField> self(this);
    nav->pushNamed(QStringLiteral("/picker_address_book"), RouteList{std::move(currency), std::any(false)},
                   [self](const std::any& result) {
                       const ContactResult* contact = std::any_cast<ContactResult>(&result);
                       if (!self || !contact || !*contact)
                           return;
                       self->setText((*contact)->address());
                       if (self->m_fieldOptions.onSelectedContact)
                           self->m_fieldOptions.onSelectedContact(*contact);
                   });
}

void AddressTextField::presentWalletAddressPicker() {
    Navigator* nav = navigator();
    if (!nav) {
        printV(QStringLiteral("Address field without a navigator: the wallet addresses cannot open"));
        return;
    }
    QPointer<AddressTextField> self(this);
    nav->pushNamed(QStringLiteral("/picker_wallet_address"), {}, [self](const std::any& result) {
        const QString* address = std::any_cast<QString>(&result);
        if (self && address)
            self->setText(*address);
    });
}

} // namespace qv::kit
