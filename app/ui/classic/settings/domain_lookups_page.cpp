#include "ui/classic/settings/domain_lookups_page.h"

#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/settings/settings_cells.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

QString keyOf(AddressSource source) {
    // "AddressSource.ens" becomes "lookup_ens".
    return QStringLiteral("lookup_") + addressSourceText(source).section(QLatin1Char('.'), 1);
}

QWidget* leadingIcon(const QString& path, QWidget* parent) {
    if (path.isEmpty()) {
        auto* blank = new QWidget(parent);
        blank->setObjectName(QStringLiteral("lookup_blank_icon"));
        blank->setFixedSize(24, 24);
        return blank;
    }
    kit::QovaImageOptions options;
    options.width = 24;
    options.height = 24;
    auto* icon = new kit::QovaImageWidget(path, options, parent);
    icon->setObjectName(QStringLiteral("lookup_icon"));
    icon->setFixedSize(24, 24);
    return icon;
}

} // namespace

DomainLookupsPage::DomainLookupsPage(std::shared_ptr<ConnectionSyncViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("domain_lookups_page"));
}

QWidget* DomainLookupsPage::body() {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("domain_lookups_scroll"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::shared_ptr<ConnectionSyncViewModel> vm = m_viewModel;
    for (AddressSource source : lookupSources()) {
        const AddressSourceInfo& info = addressSourceInfo(source);
        SettingsSwitcherCellOptions options;
        const QString icon = info.iconPath;
        options.leading = [icon](QWidget* parent) { return leadingIcon(icon, parent); };
        auto* cell = new SettingsSwitcherCell(
            info.label, vm->lookupValue(source),
            [vm, source](QWidget*, bool value) { vm->setLookupValue(source, value); }, options, column);
        cell->setObjectName(keyOf(source));
        layout->addWidget(cell);
        m_cells << cell;
    }
    layout->addStretch(1);
    area->setWidget(column);
    // Each switch follows its setting, also when it changes elsewhere.
    m_autorun = reactive::autorun([this] {
        const QList<AddressSource> sources(lookupSources().begin(), lookupSources().end());
        for (int i = 0; i < sources.size(); ++i)
            m_cells[i]->setValue(m_viewModel->lookupValue(sources[i]));
    });
    return area;
}

} // namespace qv
