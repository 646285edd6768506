#include "ui/new/hardware/text_controller.h"

namespace qv::newui {

void TextController::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    // A listener may remove itself while it is told.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener();
}

int TextController::addListener(std::function<void()> listener) {
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void TextController::removeListener(int id) { m_listeners.erase(id); }

} // namespace qv::newui
