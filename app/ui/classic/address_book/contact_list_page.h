#pragma once
// The address book: the user's own wallets and the saved contacts on two tabs. Managing (no currency):
// contacts are added, edited, removed, reordered and sorted, and a row offers its address to copy.
// Picking (a send page's currency, not editable): only entries that suit the currency, and a row closes
// the page with that entry.

#include "auth/auth_service.h"
#include "l10n/texts.h"
#include "send/contacts/contact_list_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QPointer>

#include <memory>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QWidget;

namespace qv {

namespace kit {
class FilteredList;
}

class ContactListPage : public kit::BasePage {
    Q_OBJECT
public:
    ContactListPage(std::shared_ptr<ContactListViewModel> viewModel, std::shared_ptr<AuthService> authService,
                    bool editable = true, QWidget* parent = nullptr);
    ~ContactListPage() override;

    ContactListViewModel& viewModel() { return *m_viewModel; }
    bool isManaging() const { return !m_viewModel->selectedCurrency(); }
    QTabBar* tabBar() const { return m_tabs; }
    // Shown only on the contacts tab while managing.
    QPushButton* filterButton() const { return m_filter; }
    // Loads the own wallets again, so that the first tab shows the wallets of now.
    void onPageOpen();

protected:
    QString title() const override { return S::current().address_book(); }
    QWidget* trailing() override;
    QWidget* body() override;
    void retranslate() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildWallets();
    void rebuildContacts();
    QWidget* entryRow(const ContactBase& entry, const QString& iconPath, QWidget* parent,
                      std::function<void()> onTap);
    QWidget* contactRow(const std::shared_ptr<ContactRecord>& record, QWidget* parent);
    void tapEntry(std::shared_ptr<const ContactBase> entry);
    void addContact();
    void removeContact(std::shared_ptr<ContactRecord> record);
    void openSortPopUp();
    void placeFilter();

    std::shared_ptr<ContactListViewModel> m_viewModel;
    std::shared_ptr<AuthService> m_authService;
    bool m_editable;
    bool m_shownOnce = false;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_walletList = nullptr;
    QVBoxLayout* m_walletLayout = nullptr;
    QWidget* m_contactList = nullptr;
    QVBoxLayout* m_contactLayout = nullptr;
    QWidget* m_filterBox = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_filter = nullptr;
    reactive::Disposer m_walletsAutorun;
    reactive::Disposer m_contactsAutorun;
};

} // namespace qv
