#pragma once
// The page on which the wallet talks to an air-gapped signer: the animated QR codes of one or more
// formats (a new frame every 200 ms, the frame counter kept across formats, each frame's image made once
// per format), the format switch, and the scanner for the signer's answer, which goes to the wallet.

#include "core/wallet_base.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/modal_overlay.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;

namespace qv::newui {

class NewPrimaryButton;

// Format key to that format's frames joined by line breaks, in the order shown.
using QrFormats = QList<QPair<QString, QString>>;

// The formats as an opener hands them: a list keeps its order; a key-sorted map (QMap, QVariantMap) gets
// the order its producer made back: the Bitcoin transaction's "Pastelle bcur" before "ColdCard bbqr",
// the outputs' "Outputs (partial)" before "Outputs (all)"; other keys follow in the map's order.
QrFormats qrFormatsFrom(const std::any& arguments);
// Drops the entries with an empty key or text and trims every text; the order stays.
QrFormats cleanQrFormats(const QrFormats& formats);
// "unknown" without formats, "B$" for BBQr frames, else the first line of the first text up to its "/".
QString urQrType(const QrFormats& formats);
// A key's name (up to the first space) and subtitle (after it; the whole key without a space).
QString qrFormatName(const QString& key);
QString qrFormatSubtitle(const QString& key);

struct AnimatedURModel {
    // The wallet current when the page was made.
    std::shared_ptr<WalletBase> wallet;
};

class URQR : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;

    // Null scheduler: the thread's default one.
    URQR(QrFormats formats, WalletType walletType, std::optional<HardwareWalletType> signer,
         reactive::Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~URQR() override;

    const QrFormats& formats() const { return m_formats; }
    // The format position: the index modulo the number of formats.
    int formatPosition() const;
    QString selected() const { return m_selected; }
    // Switches to the format at the position (the selection dialog and the plain switch).
    void selectPosition(int position);
    void next();
    std::uint64_t frameCounter() const { return m_counter; }
    QStringList frames() const;
    // The frame drawn now; empty without frames.
    QString currentFrame() const;
    // The image of the current frame as drawn, and how many images the current format made.
    const QImage* currentImage() const;
    int imagesMade() const { return m_imagesMade; }
    QWidget* codeArea() const { return m_code; }
    QWidget* formatSwitch() const { return m_switch; }

    void showFormatSelectionDialog();
    void showInfoSheet();

    // One tick: the next frame (as the timer does).
    void tick();
    // Paints the current frame's image centred in the box, as the code area draws itself.
    void paintCurrentFrame(QPainter& painter, const QRect& box) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class CodeArea;
    void scheduleTick();
    void rebuildImages();
    void buildSwitch();
    void updateSwitch();
    int codeSide() const;

    QrFormats m_formats;
    WalletType m_walletType;
    reactive::Scheduler* m_scheduler;
    int m_formatIndex = 0;
    QString m_selected;
    std::uint64_t m_counter = 0;
    std::vector<QImage> m_images;
    int m_imagesSide = 0;
    int m_imagesMade = 0;
    QWidget* m_code;
    QWidget* m_switch = nullptr;
    QLabel* m_cardName = nullptr;
    QLabel* m_cardSubtitle = nullptr;
    QWidget* m_cardIcon = nullptr;
    NewPrimaryButton* m_legacy = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The list of formats to choose from; a tap on one closes it and hands over its position.
class QRFormatSelectionDialog : public kit::ModalOverlay {
    Q_OBJECT
public:
    QRFormatSelectionDialog(QWidget* window, const QStringList& keys, int current, std::function<void(int)> onSelect);
    QString titleText() const;
    QWidget* entry(int position) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_card;
    QLabel* m_title;
    std::vector<QWidget*> m_entries;
};

class QRFormatInfoBottomSheet : public QWidget {
    Q_OBJECT
public:
    explicit QRFormatInfoBottomSheet(QWidget* parent = nullptr);
};

// What the page needs from outside; unset, the page reaches the scanner through its navigator, the
// wallets through their proxies, and closes through its navigator.
struct AnimatedURPageHooks {
    std::function<QCoro::Task<std::optional<QString>>(QWidget* page)> scan;
    std::function<void(QWidget* page, bool result)> close;
    reactive::Scheduler* scheduler = nullptr;
};

class AnimatedURPage : public kit::BasePage {
    Q_OBJECT
public:
    using Hooks = AnimatedURPageHooks;

    AnimatedURPage(AnimatedURModel model, QrFormats formats, AnimatedURPageHooks hooks = AnimatedURPageHooks(), QWidget* parent = nullptr);

    const QrFormats& formats() const { return m_formats; }
    QString urQrType() const { return newui::urQrType(m_formats); }
    URQR* urqr() const { return m_urqr; }
    NewPrimaryButton* scanButton() const { return m_scan; }

    QCoro::Task<> continueWithAnswer();

protected:
    QWidget* body() override;

private:
    QCoro::Task<> handleAnswer(QString type);
    void showError(const QString& text);

    AnimatedURModel m_model;
    QrFormats m_formats;
    Hooks m_hooks;
    URQR* m_urqr = nullptr;
    NewPrimaryButton* m_scan = nullptr;
    bool m_busy = false;
};

} // namespace qv::newui
