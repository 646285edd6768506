#pragma once
// A collapsible group of a DEX page's order rows: its title with the count, and whether it is open, kept
// per key in the page's storage so that it survives the page rebuilding its list. The rows are made only
// while the group is open, so a closed group holds none.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// The open or closed state of a page's groups by key, for as long as the page lives.
class DexGroupStorage {
public:
    std::optional<bool> expanded(const QString& key) const;
    void setExpanded(const QString& key, bool expanded) { m_expanded[key] = expanded; }

private:
    std::map<QString, bool> m_expanded;
};

template <class Child> class DexGroup {
public:
    DexGroup(std::shared_ptr<DexGroupStorage> storage, QString storageKey, QString title, int count,
             bool initiallyExpanded, std::function<std::vector<Child>()> children)
        : m_storage(std::move(storage)), m_key(std::move(storageKey)), m_title(std::move(title)),
          m_count(count), m_initiallyExpanded(initiallyExpanded), m_children(std::move(children)) {}

    const QString& storageKey() const { return m_key; }
    // "Open orders (3)".
    QString title() const {
        return m_title + QStringLiteral(" (") + QString::number(m_count) + QLatin1Char(')');
    }
    bool expanded() const { return m_storage->expanded(m_key).value_or(m_initiallyExpanded); }
    void setExpanded(bool expanded) { m_storage->setExpanded(m_key, expanded); }
    // The rows, made now; none while closed.
    std::vector<Child> children() const {
        if (!expanded() || !m_children)
            return {};
        return m_children();
    }

private:
    std::shared_ptr<DexGroupStorage> m_storage;
    QString m_key;
    QString m_title;
    int m_count = 0;
    bool m_initiallyExpanded = false;
    std::function<std::vector<Child>()> m_children;
};

} // namespace qv
