#include "ui/classic/new_wallet/seed_language.h"

#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/ui_utils.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

const QList<SeedLanguagePickerOption>& seedLanguages() {
    static const QList<SeedLanguagePickerOption> table = [] {
        const MoneroSeedType* legacy = &MoneroSeedType::legacy();
        const MoneroSeedType* poly = &MoneroSeedType::polyseed();
        const MoneroSeedType* bip39 = &MoneroSeedType::bip39();
        const auto flag = [](const char* code) {
            return QStringLiteral("assets/images/flags/%1.png").arg(QLatin1String(code));
        };
        return QList<SeedLanguagePickerOption>{
            {QStringLiteral("English"), QStringLiteral("English"), flag("usa"), {legacy, poly, bip39}},
            {QStringLiteral("Chinese (Simplified)"), QStringLiteral("Chinese"), flag("chn"), {legacy, poly}},
            {QStringLiteral("Chinese (Traditional)"),
             QStringLiteral("Chinese (Traditional)"),
             flag("chn"),
             {poly}},
            {QStringLiteral("Dutch"), QStringLiteral("Dutch"), flag("nld"), {legacy}},
            {QStringLiteral("German"), QStringLiteral("German"), flag("deu"), {legacy}},
            {QStringLiteral("Japanese"), QStringLiteral("Japanese"), flag("jpn"), {legacy, poly}},
            {QStringLiteral("Korean"), QStringLiteral("Korean"), flag("kor"), {poly}},
            {QStringLiteral("Portuguese"), QStringLiteral("Portuguese"), flag("prt"), {legacy, poly}},
            {QStringLiteral("Russian"), QStringLiteral("Russian"), flag("rus"), {legacy}},
            {QStringLiteral("Czech"), QStringLiteral("Czech"), flag("czk"), {poly}},
            {QStringLiteral("Spanish"), QStringLiteral("Spanish"), flag("esp"), {legacy, poly}},
            {QStringLiteral("French"), QStringLiteral("French"), flag("fra"), {legacy, poly}},
            {QStringLiteral("Italian"), QStringLiteral("Italian"), flag("ita"), {legacy, poly}},
        };
    }();
    return table;
}

QList<SeedLanguagePickerOption> seedLanguagesFor(const MoneroSeedType* seedType) {
    QList<SeedLanguagePickerOption> out;
    for (const SeedLanguagePickerOption& option : seedLanguages()) {
        if (option.supportedSeedTypes.contains(seedType))
            out.append(option);
    }
    return out;
}

SeedLanguagePicker::SeedLanguagePicker(std::optional<QString> selected, const MoneroSeedType* seedType,
                                       std::function<void(const QString&)> onItemSelected, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("seed_language_picker"));
    const QList<SeedLanguagePickerOption> rows = seedLanguagesFor(seedType);
    QStringList images;
    for (const SeedLanguagePickerOption& row : rows) {
        m_items << row.name;
        images << row.image;
    }
    kit::PickerView::Source source;
    source.count = static_cast<int>(m_items.size());
    source.text = [items = m_items](int index, double) { return items[index]; };
    source.matches = [items = m_items](int index, const QString& search) {
        return items[index].toLower().contains(search);
    };
    source.imagePath = [images](int index) { return images[index]; };
    source.onSelected = [items = m_items, onItemSelected = std::move(onItemSelected)](int index) {
        if (onItemSelected)
            onItemSelected(items[index]);
    };
    kit::PickerOptions options;
    options.selectedAtIndex = selected ? static_cast<int>(m_items.indexOf(*selected)) : -1;
    options.isGridView = true;
    options.title = QStringLiteral("Choose recovery phrase language");
    options.hintText = QStringLiteral("Choose recovery phrase language");
    m_picker = new kit::PickerView(std::move(source), options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picker);
}

QDialog* SeedLanguagePicker::show(QWidget* context, std::optional<QString> selected,
                                  const MoneroSeedType* seedType,
                                  std::function<void(const QString&)> onItemSelected) {
    return kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* picker = new SeedLanguagePicker(selected, seedType, onItemSelected);
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker}, true);
            QObject::connect(picker->picker(), &kit::PickerView::closeRequested, wrapper, &QDialog::accept);
            return wrapper;
        },
        context);
}

SeedLanguageSelector::SeedLanguageSelector(const QString& initialSelected, const MoneroSeedType* seedType,
                                           const QString& key, int borderRadius, QWidget* parent)
    : SelectButton([this] { openPicker(); }, labelFor(initialSelected),
                   SelectButtonOptions{.borderRadius = borderRadius, .key = key}, parent),
      m_selected(initialSelected), m_seedType(seedType) {}

QString SeedLanguageSelector::labelFor(const QString& name) {
    QString localized = name;
    for (const SeedLanguagePickerOption& row : seedLanguages()) {
        if (row.name == name)
            localized = row.nameLocalized;
    }
    return localized + QStringLiteral(" (Recovery phrase language)");
}

void SeedLanguageSelector::setSelected(const QString& name) {
    m_selected = name;
    setShownText(labelFor(name));
}

void SeedLanguageSelector::openPicker() {
    const QPointer<SeedLanguageSelector> self(this);
    SeedLanguagePicker::show(this, m_selected, m_seedType, [self](const QString& name) {
        if (self)
            self->setSelected(name);
    });
}

} // namespace qv
