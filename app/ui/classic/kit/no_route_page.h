#pragma once
// The page of a route name that no module defines yet: the routing layer's text in the middle of a kit
// page whose app bar shows the kit's back control wherever the page is pushed, also as the first page of
// a sheet's navigator, where going back closes the sheet. Linking the kit makes it the page that
// makeNoRoutePage gives.

#include "ui/classic/kit/base_page.h"

#include <QString>

#include <optional>

namespace qv::kit {

class NoRoutePage final : public BasePage {
    Q_OBJECT
public:
    explicit NoRoutePage(const std::optional<QString>& name, QWidget* parent = nullptr);

protected:
    QWidget* leading() override;
    QWidget* body() override;
    void onClose() override;
    void showEvent(QShowEvent* event) override;
    void retranslate() override;

private:
    // Whether a back request from here leads anywhere: pushed above another page, or in a navigator that
    // leaves from its last page (a sheet's).
    bool backLeadsSomewhere() const;

    std::optional<QString> m_name;
    QLabel* m_textLabel = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace qv::kit
