#pragma once
// The frame of a short carousel of explanations shown in a sheet: a header with a close button, the
// slides (swiped or moved on by the button), a dot per slide and a button that says "Continue" until
// the last. Whatever closes the sheet, the education counts as seen from then on.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVariantAnimation;

namespace qv {
class SettingsStore;
}

namespace qv::newui {

class ModalSheet;
class NewPrimaryButton;

// What a concrete education supplies.
struct EducationContent {
    QString title;
    std::vector<std::function<QWidget*()>> slides;
    std::function<QString(int current, int total)> progressLabel; // current counts from 1
    QString completionLabel;
};

// One slide: the children centred, or spread over its height with gaps of at least 24.
QWidget* educationSlide(const QList<QWidget*>& children, bool spreadOut);

class EducationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageMs = 250;

    EducationPage(EducationContent content, std::shared_ptr<SettingsStore> settingsStore,
                  QWidget* parent = nullptr);

    // Whether the education was seen (the stored "education_dismissed_accounts").
    static bool isDismissed(const SettingsStore& settingsStore);
    // Opens the page in a sheet over the context's window; once the sheet is gone, in whatever way, the
    // education is stored as seen and `onClosed` runs. It does not look at isDismissed itself.
    static ModalSheet* show(QWidget* context, EducationContent content,
                            std::shared_ptr<SettingsStore> settingsStore,
                            std::function<void()> onClosed = {});

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return static_cast<int>(m_slides.size()); }
    bool isCompleted() const { return m_isCompleted; }
    // The page view moved by a swipe or the button.
    void showPage(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void continueStep();
    void complete();
    void pageChanged(int index);
    void placeStrip(qreal offset);

    EducationContent m_content;
    std::shared_ptr<SettingsStore> m_settingsStore;
    QWidget* m_viewport = nullptr;
    QWidget* m_strip = nullptr;
    std::vector<QWidget*> m_slides;
    std::vector<QWidget*> m_dots;
    QWidget* m_dotsRow = nullptr;
    NewPrimaryButton* m_button = nullptr;
    QVariantAnimation* m_animation = nullptr;
    qreal m_offset = 0; // in pages
    int m_currentPage = 0;
    bool m_isCompleted = false;
    int m_dragStartX = -1;
};

} // namespace qv::newui
