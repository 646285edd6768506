#pragma once
// The texts a page takes from the text table, kept so that the page sets them again after a language
// change (from its `retranslate()`).

#include <functional>
#include <utility>
#include <vector>

namespace qv {

class PageTexts {
public:
    // Sets the text now and after every change.
    void add(std::function<void()> apply) {
        apply();
        m_apply.push_back(std::move(apply));
    }
    void apply() const {
        for (const auto& one : m_apply)
            one();
    }

private:
    std::vector<std::function<void()>> m_apply;
};

} // namespace qv
