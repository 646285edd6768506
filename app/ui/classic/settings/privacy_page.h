#pragma once
// "/privacy_page": the current wallet's privacy switches (fresh receive addresses, saving the
// recipient's address, Lightning), each written through the privacy settings view model at once.

#include <QWidget>

#include <memory>

namespace qv {

class ObservedSections;
class PrivacySettingsViewModel;

class PrivacyPage : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPage(std::shared_ptr<PrivacySettingsViewModel> viewModel, QWidget* parent = nullptr);
    ObservedSections* rows() const { return m_rows; }

private:
    std::shared_ptr<PrivacySettingsViewModel> m_viewModel;
    ObservedSections* m_rows;
};

} // namespace qv
