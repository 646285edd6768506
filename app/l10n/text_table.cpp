#include "l10n/text_table.h"

#include <qvreactive/core.h>
#include <qvreactive/observable.h>

namespace qv::l10n {

namespace {

reactive::Observable<const TextTable*>& currentObservable() {
    static reactive::Observable<const TextTable*> current{reactive::Name{"S.current"}, nullptr};
    return current;
}

QString fromEntry(const TextEntry& entry) {
    // Points at the constant text; no copy, no allocation.
    return QString::fromRawData(reinterpret_cast<const QChar*>(entry.text), entry.size);
}

} // namespace

QString TextTable::textAt(int index) const {
    const TextEntry& own = m_own->texts[index];
    return fromEntry(own.text ? own : m_english->texts[index]);
}

QString TextTable::messageAt(int index, std::initializer_list<const QString*> arguments) const {
    const Template& own = m_own->templates[index];
    const Template& chosen = own.count ? own : m_english->templates[index];
    const QString* const* args = arguments.begin();
    qsizetype size = 0;
    for (int i = 0; i < chosen.count; ++i) {
        const TemplatePiece& piece = chosen.pieces[i];
        size += piece.argument ? args[piece.argument - 1]->size() : piece.size;
    }
    QString out;
    out.reserve(size);
    for (int i = 0; i < chosen.count; ++i) {
        const TemplatePiece& piece = chosen.pieces[i];
        if (piece.argument)
            out.append(*args[piece.argument - 1]);
        else
            out.append(QStringView(piece.text, piece.size));
    }
    return out;
}

void TextTable::setCurrent(const TextTable& table) {
    reactive::runInAction([&] { currentObservable().set(&table); });
}

const TextTable& TextTable::currentTable(const TextTable& fallback) {
    const TextTable* current = currentObservable().get();
    return current ? *current : fallback;
}

} // namespace qv::l10n
