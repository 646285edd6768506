#pragma once
// The passphrase entry sheet of a hardware wallet: a field whose text lands in the opener's controller
// and a Next button that closes the sheet. The passphrase stays in the controller, also when the sheet is
// closed by its close icon, for the opener to read.

#include "ui/new/hardware/text_controller.h"

#include <QWidget>

#include <memory>

namespace qv::kit {
class BaseTextFormField;
}

namespace qv::newui {

class ModalSheet;
class NewPrimaryButton;

class MoneroHardwareWalletPassphraseInputModal : public QWidget {
    Q_OBJECT
public:
    explicit MoneroHardwareWalletPassphraseInputModal(std::shared_ptr<TextController> controller,
                                                      QWidget* parent = nullptr);
    ~MoneroHardwareWalletPassphraseInputModal() override;

    kit::BaseTextFormField* field() const { return m_field; }

signals:
    // The close icon or Next: the sheet around it goes.
    void closeRequested();

private:
    std::shared_ptr<TextController> m_controller;
    kit::BaseTextFormField* m_field;
    NewPrimaryButton* m_next;
    int m_listener;
};

// Opens the sheet over the context's window, the field focused; null when the context is not shown.
ModalSheet* showPassphraseInputModal(QWidget* context, std::shared_ptr<TextController> controller);

} // namespace qv::newui
