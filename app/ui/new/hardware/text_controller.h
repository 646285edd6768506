#pragma once
// A text shared between a field and its owner: the field writes what is typed, the owner reads it after
// the field has gone, and every change is told to the listeners in order.

#include <QString>

#include <functional>
#include <map>

namespace qv::newui {

class TextController {
public:
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    QString m_text;
    int m_nextId = 0;
    std::map<int, std::function<void()>> m_listeners;
};

} // namespace qv::newui
