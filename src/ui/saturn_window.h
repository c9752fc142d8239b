// The "SEGA Saturn" window: a GUI-thread widget that shows the display object's last picture
// scaled to its size, feeds the keyboard (by physical key) into the display's key state and its
// own window events into the display thread's event queue.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "display/d3d_wnd.h"

class CSaturnWindow : public QWidget, public IFramePresenter {
public:
    explicit CSaturnWindow(CD3DWnd* display);
    ~CSaturnWindow() override;

    // Display thread: keeps a copy of the picture for the GUI thread, which looks for it on its
    // own time (the newest picture wins). Never waits for the GUI thread.
    bool Present(const uint32_t* pixels, int width, int height, int pitch) override;
    void OnFullScreen(bool fullScreen) override;

    // The newest picture the GUI thread has taken (for tests).
    QImage Picture() const { return m_shown; }
    uint64_t PicturesShown() const { return m_nShown; }
    // The display's scan code for a key event: from the physical key where the platform tells
    // it, otherwise from the key's meaning. 0 when the key has none.
    static uint8_t ScanCode(const QKeyEvent& event);

    // Lets the window go (used when the display goes away).
    void AllowClose() { m_bAllowClose = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Poll();
    void TakePicture();
    void Post(DisplayEvent::Type type, bool minimised = false, bool active = true);

    CD3DWnd* m_pDisplay;
    std::mutex m_lock;
    QImage m_pending;
    std::atomic<bool> m_bPosted{false};
    std::atomic<int> m_nFullScreenRequest{-1};  // -1 none, 0 window, 1 full screen
    QImage m_shown;
    uint64_t m_nShown = 0;
    bool m_bAllowClose = false;
};
