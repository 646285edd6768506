#pragma once
// "/bump_fee_page": raises the fee of an unconfirmed outgoing Bitcoin payment. The rows show the old
// fee, the recommended rate, the fee picker and the inputs and outputs; "Send" builds the replacement
// and the confirmation sheet broadcasts it.

#include "dashboard/transaction_details_view_model.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QPointer>

#include <memory>

namespace qv {

namespace kit {
class BaseBottomSheet;
class LoadingPrimaryButton;
} // namespace kit
namespace details {
class DetailRowsList;
}

class RBFDetailsPage : public kit::BasePage {
    Q_OBJECT
public:
    RBFDetailsPage(std::shared_ptr<TransactionDetailsViewModel> viewModel,
                   std::shared_ptr<SendViewModel> send, QString rawTransaction, QWidget* parent = nullptr);
    ~RBFDetailsPage() override;

    details::DetailRowsList* list() const { return m_list; }
    kit::LoadingPrimaryButton* sendButton() const { return m_send; }

protected:
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;

private:
    void setEffects();
    void onState(const ExecutionState& state);
    void showFailure(const QString& text);
    void showFeeQuestion(const ExecutionState& state);
    void showLoading();
    void showConfirmSheet();
    void showSent();
    static QCoro::Task<void> commit(QPointer<RBFDetailsPage> page);
    static QCoro::Task<void> dismiss(std::shared_ptr<SendViewModel> send);

    std::shared_ptr<TransactionDetailsViewModel> m_viewModel;
    std::shared_ptr<SendViewModel> m_sendViewModel;
    QString m_rawTransaction;
    details::DetailRowsList* m_list = nullptr;
    kit::LoadingPrimaryButton* m_send = nullptr;
    bool m_effectsInstalled = false;
    QPointer<kit::BaseBottomSheet> m_loadingSheet;
    QPointer<kit::BaseBottomSheet> m_confirmSheet;
    reactive::Disposer m_buttonAutorun;
    reactive::Disposer m_stateReaction;
};

} // namespace qv
