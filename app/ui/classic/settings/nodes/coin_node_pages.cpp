#include "ui/classic/settings/nodes/coin_node_pages.h"

#include "l10n/texts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qv {
namespace {

Navigator* nearestNavigator(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

newui::ModalTopBar* backBar(QWidget* page, const QString& title) {
    newui::ModalTopBarOptions bar;
    bar.leadingIcon = newui::KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [page] {
        if (Navigator* navigator = nearestNavigator(page))
            navigator->maybePop();
    };
    return new newui::ModalTopBar(title, bar);
}

bool isIpv4(const QString& host) {
    const QStringList groups = host.split(QLatin1Char('.'));
    if (groups.size() != 4)
        return false;
    for (const QString& group : groups) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
        if (!digits.match(group).hasMatch() || group.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> mwebNodeAddressError(const QString& text) {
    const QString error = QStringLiteral("Please enter <host>:<port>, for example 192.168.1.10:9333");
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return error;
    const QString host = text.left(colon);
    const QString port = text.mid(colon + 1);
    static const QRegularExpression name(QStringLiteral("^[0-9a-zA-Z.-]+$"));
    static const QRegularExpression allDigitsAndDots(QStringLiteral("^[0-9.]+$"));
    const bool hostOk = allDigitsAndDots.match(host).hasMatch() ? isIpv4(host) : name.match(host).hasMatch();
    static const QRegularExpression portDigits(QStringLiteral("^[0-9]{1,5}$"));
    const bool portOk = portDigits.match(port).hasMatch() && port.toInt() >= 1 && port.toInt() <= 65535;
    if (!hostOk || !portOk)
        return error;
    return std::nullopt;
}

MwebNodePage::MwebNodePage(std::shared_ptr<MwebSettingsViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("mweb_node_page"));
    const QString stored = m_viewModel->mwebNodeUri.get();
    m_rowKey = stored;
    m_controller = new QLineEdit(stored);
    m_controller->setObjectName(QStringLiteral("mweb_node_address_field"));
    kit::ListItemTextField row;
    row.key = m_rowKey;
    row.label = S::current().node_address();
    row.validator = [](const QString& text) { return mwebNodeAddressError(text); };
    m_sections = new kit::NewListSections({{QString(), {row}}}, {{m_rowKey, m_controller}});
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 18); // the frame pads the sides
    column->addWidget(m_sections);
    column->addStretch();

    m_save = new kit::LoadingPrimaryButton(S::current().save(), kit::ColorRole::primary, kit::ColorRole::onPrimary);
    m_save->setObjectName(QStringLiteral("mweb_node_save_button"));
    m_save->setAction([this] { save(); });
    newui::ModalTopBar* topBar = backBar(this, S::current().litecoin_mweb_settings());
    auto* frame = new newui::ModalPageWrapper(body, topBar, nullptr, m_save);
    followTexts(this, [this, topBar] {
        topBar->setTitle(S::current().litecoin_mweb_settings());
        m_save->setLabel(S::current().save());
        // The address field's caption and the placeholder it shows while empty.
        if (auto* caption = m_sections->findChild<QLabel*>(QStringLiteral("list_item_field_label")))
            caption->setText(S::current().node_address());
        m_controller->setPlaceholderText(S::current().node_address());
        m_controller->setAccessibleName(S::current().node_address());
        if (auto* back = topBar->findChild<QWidget*>(QStringLiteral("arrow_back_ios")))
            back->setAccessibleName(S::current().seed_alert_back());
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

void MwebNodePage::save() {
    if (auto* row = qobject_cast<kit::ListItemTextFieldWidget*>(m_sections->row(m_rowKey))) {
        if (!row->showValidation())
            return;
    } else if (mwebNodeAddressError(m_controller->text())) {
        return;
    }
    m_viewModel->setMwebNodeUri(m_controller->text());
    if (Navigator* navigator = nearestNavigator(this))
        navigator->maybePop();
}

NanoChangeRepPage::NanoChangeRepPage(SettingsStore& settings, std::shared_ptr<WalletBase> wallet, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_wallet(std::move(wallet)) {
    setObjectName(QStringLiteral("nano_change_rep_page"));
    auto* body = new QWidget;
    newui::ModalTopBar* topBar = backBar(this, S::current().change_rep());
    auto* frame = new newui::ModalPageWrapper(body, topBar);
    followTexts(this, [topBar] { topBar->setTitle(S::current().change_rep()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

} // namespace qv
