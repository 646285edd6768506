#include "ui/classic/settings/settings_page_parts.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QDialog>
#include <QVBoxLayout>

namespace qv {

void frameSettingsPage(QWidget* page, QWidget* body, const QString& title,
                       std::optional<SettingsFrameHeader> header) {
    newui::ModalTopBarOptions bar;
    bar.leadingIcon = newui::KitIcon::backIos();
    bar.leadingSemanticLabel = QStringLiteral("Go back");
    bar.onLeadingPressed = [page] { popPageOf(page); };
    newui::ModalHeader* card = nullptr;
    if (header)
        card = new newui::ModalHeader(header->iconPath, header->title, header->description);
    auto* wrapper = new newui::ModalPageWrapper(body, new newui::ModalTopBar(title, bar), card);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrapper);
}

ObservedSections::ObservedSections(Build build, bool showSectionTitles, QWidget* parent)
    : QWidget(parent), m_build(std::move(build)), m_showSectionTitles(showSectionTitles),
      m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_autorun = reactive::autorun([this] { show(m_build()); }, {"settings page rows"});
}

void ObservedSections::show(const kit::NewListSections::Sections& sections) {
    if (m_sections) {
        m_sections->hide();
        m_column->removeWidget(m_sections);
        m_sections->deleteLater();
    }
    m_sections = new kit::NewListSections(sections, {}, {}, m_showSectionTitles, this);
    m_sections->setObjectName(QStringLiteral("settings_page_sections"));
    m_column->addWidget(m_sections);
    // The list replaced under the focus gives it back to the same row, so Tab goes on from there.
    setFocusProxy(m_sections);
}

kit::ListItemStyleWrapper* ObservedSections::row(const QString& key) const {
    return m_sections ? m_sections->row(key) : nullptr;
}

kit::PickerView* showSettingsPicker(QWidget* context, SettingsPickerRequest request) {
    kit::PickerView* picker = nullptr;
    auto shared = std::make_shared<SettingsPickerRequest>(std::move(request));
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::PickerView::Source source;
            source.count = static_cast<int>(shared->texts.size());
            source.text = [shared](int index, double slider) {
                return shared->textAt ? shared->textAt(index, slider) : shared->texts[index];
            };
            source.matches = shared->matches;
            source.imagePath = shared->imagePath;
            source.onSelected = [shared](int index) {
                if (shared->onSelected)
                    shared->onSelected(index);
            };
            picker = new kit::PickerView(std::move(source), shared->options);
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker});
            wrapper->setBarrierDismissible(true);
            return wrapper;
        },
        context);
    if (dialog && shared->onClosed)
        QObject::connect(dialog, &QDialog::finished, dialog, [shared] { shared->onClosed(); });
    return picker;
}

} // namespace qv
