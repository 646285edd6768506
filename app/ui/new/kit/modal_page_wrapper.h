#pragma once
// The frame of a sheet page: the content scrolls under a floating top bar that fades it out, with an
// optional header card above the content and an optional button pinned to the bottom.

#include <QWidget>

class QScrollArea;

namespace qv::kit {
class LoadingPrimaryButton;
}

namespace qv::newui {

class ModalHeader;
class ModalTopBar;

class ModalPageWrapper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopRoom = 72;
    static constexpr int kBottomRoom = 72;
    static constexpr int kFadeHeight = 84;

    // The wrapper takes over every part it is given.
    ModalPageWrapper(QWidget* body, ModalTopBar* topBar, ModalHeader* header = nullptr,
                     kit::LoadingPrimaryButton* bottomButton = nullptr, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    ModalTopBar* topBar() const { return m_topBar; }
    ModalHeader* header() const { return m_header; }
    kit::LoadingPrimaryButton* bottomButton() const { return m_bottomButton; }
    QWidget* body() const { return m_body; }
    QWidget* fadeBand() const { return m_fade; }

    // The content's own height: what a sheet of natural height gives the page.
    QSize sizeHint() const override;

protected:
    // Inside a sheet the page takes over the sheet's drag through its scroll area.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* m_body;
    ModalTopBar* m_topBar;
    ModalHeader* m_header;
    kit::LoadingPrimaryButton* m_bottomButton;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_fade;
};

} // namespace qv::newui
