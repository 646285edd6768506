#pragma once
// The sheets a dapp's requests are answered on: connecting, signing (one message or all of them), an
// error message, and the word that the user can go back to the dapp. They show their inputs, make no
// calls of their own and close through `close` with the user's answer.

#include "ui/classic/kit/web_image.h"
#include "web3/wallet_connect/bottom_sheet_service.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {
class AppStore;
class WalletConnectKeyService;
} // namespace qv

namespace qv::newui {

class ConfirmSwiper;
class ModernButton;
class WCSheetHeader;

// Ends the sheet with its answer (none for a sheet that gives no answer).
using WCSheetClose = std::function<void(WCSheetAnswer)>;

// A request sheet's frame: the header, a scrolling body and the controls under it, as tall as the content
// needs up to the share of the window that the queue gives a sheet, the controls always in view.
class WCRequestSheetFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeightShare = 0.9;
    // What the queue's panel puts around a sheet, above and below.
    static constexpr int kPanelPadding = 40;

    QScrollArea* scrollArea() const { return m_scroll; }
    WCSheetHeader* header() const { return m_header; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The header's close button answers `reject`.
    WCRequestSheetFrame(const QString& name, WCSheetClose close, QWidget* parent);
    // The sheet's one answer: every control after the first is ignored.
    void answer(WCSheetAnswer value) const { m_answer(value); }
    QVBoxLayout* body() const { return m_body; }
    QVBoxLayout* controls() const { return m_controls; }
    // Fills the header's title, the body and the controls now, and again after a language change, so that
    // an open sheet shows the new texts.
    void setContent(std::function<QString()> title, std::function<void()> fill);
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillContent();

    std::function<QString()> m_title;
    std::function<void()> m_fill;
    WCSheetClose m_answer;
    WCSheetHeader* m_header = nullptr;
    QScrollArea* m_scroll;
    QVBoxLayout* m_body;
    QVBoxLayout* m_controls;
};

class WCConnectionRequestSheet : public WCRequestSheetFrame {
    Q_OBJECT
public:
    // The wallet card shows the app store's current wallet and the address of its first key for the
    // wallet's chain (both empty without a wallet or a key).
    WCConnectionRequestSheet(const wc_sheet::ConnectionRequest& request, WalletConnectKeyService& keyService,
                             AppStore& appStore, WCSheetClose close, kit::WebImageLoaderPtr images = nullptr,
                             QWidget* parent = nullptr);
    ConfirmSwiper* swiper() const { return m_swiper; }

private:
    ConfirmSwiper* m_swiper;
};

class WCSigningRequestSheet : public WCRequestSheetFrame {
    Q_OBJECT
public:
    WCSigningRequestSheet(const wc_sheet::SigningRequest& request, WCSheetClose close,
                          kit::WebImageLoaderPtr images = nullptr, QWidget* parent = nullptr);
    ConfirmSwiper* swiper() const { return m_swiper; }
    // Only for more than one message.
    QAbstractButton* signAllButton() const { return m_signAll; }

private:
    void fill(const wc_sheet::SigningRequest& request, const kit::WebImageLoaderPtr& images);

    ConfirmSwiper* m_swiper;
    QAbstractButton* m_signAll = nullptr;
};

// An error in one message; its close button ends it without an answer.
class BottomSheetMessageDisplayWidget : public QWidget {
    Q_OBJECT
public:
    BottomSheetMessageDisplayWidget(const QString& message, bool isError, WCSheetClose close,
                                    QWidget* parent = nullptr);
    ModernButton* closeButton() const { return m_close; }
    // As tall as the wrapped message needs at the sheet's width. The sheet's panel would otherwise ask for
    // the height at the width of its hint, far narrower than the sheet.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ModernButton* m_close;
};

// After a dapp's request has been answered: success or error, and that the user can go back to the dapp.
class GoBackModalWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 280;
    GoBackModalWidget(bool isSuccess, const QString& title, const std::optional<QString>& message,
                      QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Whether the message is the table's default one, which follows a language change.
    bool m_defaultMessage;
};

} // namespace qv::newui
