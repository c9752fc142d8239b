/*
 * Passes pictures and window events between the display thread and the GUI thread for the Saturn
 * window. The display thread calls Present and OnFullScreen, which only fill mailboxes: m_pending
 * under m_lock with the m_bPosted flag, and the atomic full-screen request. An 8 ms timer on the
 * GUI thread runs Poll, which applies the request and copies the newest picture into m_shown for
 * paintEvent. In the other direction, key events become scan codes fed to the display's key state,
 * and mouse, size and activation changes are posted to the display as DisplayEvent records.
 */
#include "ui/saturn_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kPollMs = 8;  // the display thread never posts: the window looks for new pictures

// X11 key codes are the kernel's input codes plus 8; those below 0x59 equal the PC scan codes
// of set 1, the arrows need the extended codes.
uint8_t FromInputCode(quint32 code) {
    // The cases are kernel codes after the 8 is taken off, so an xcb native code of 111 becomes
    // 103 and maps to KEY_UP. An unlisted code of 0x59 or more gives 0, with no fallback to the
    // key's meaning.
    switch (code) {
        case 103: return KEY_UP;
        case 105: return KEY_LEFT;
        case 106: return KEY_RIGHT;
        case 108: return KEY_DOWN;
        default: return code < 0x59 ? uint8_t(code) : 0;
    }
}

// Only the arrows, Return and the letters Z, X, C, A, S, D, E and Q map; every other key gives 0
// and is dropped by the key handlers.
uint8_t FromKey(int key) {
    switch (key) {
        case Qt::Key_Up: return KEY_UP;
        case Qt::Key_Down: return KEY_DOWN;
        case Qt::Key_Left: return KEY_LEFT;
        case Qt::Key_Right: return KEY_RIGHT;
        case Qt::Key_Return: return KEY_RETURN;
        case Qt::Key_Z: return KEY_Z;
        case Qt::Key_X: return KEY_X;
        case Qt::Key_C: return KEY_C;
        case Qt::Key_A: return KEY_A;
        case Qt::Key_S: return KEY_S;
        case Qt::Key_D: return KEY_D;
        case Qt::Key_E: return KEY_E;
        case Qt::Key_Q: return KEY_Q;
        default: return 0;
    }
}

}  // namespace

// The title hint is given with a minimise hint but no close hint, so the frame shows no close box.
// The poll timer is a child of the window and goes with it.
CSaturnWindow::CSaturnWindow(CD3DWnd* display)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowMinimizeButtonHint),
      m_pDisplay(display) {
    setObjectName(QStringLiteral("SegaSaturnWindow"));
    setWindowTitle(QString::fromStdString(display->Title()));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(640, 480);
    // From here on the display thread may call Present; its picture waits until the first Poll.
    display->SetPresenter(this);
    auto* poll = new QTimer(this);
    poll->setInterval(kPollMs);
    connect(poll, &QTimer::timeout, this, [this] { Poll(); });
    poll->start();
}

CSaturnWindow::~CSaturnWindow() = default;

bool CSaturnWindow::Present(const uint32_t* pixels, int width, int height, int pitch) {
    // pitch counts pixels, not bytes, and must cover a whole row. A rejected picture leaves the
    // last one in place.
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pending.width() != width || m_pending.height() != height) {
            // The image is rebuilt only on a size change, so frames of the same size reuse the
            // buffer.
            m_pending = QImage(width, height, QImage::Format_RGB32);
        }
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + size_t(y) * size_t(pitch);
            auto* out = reinterpret_cast<uint32_t*>(m_pending.scanLine(y));
            // Alpha is forced opaque whatever the top byte holds: a source pixel 0x00123456 is
            // stored as 0xFF123456.
            for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | row[x];
        }
    }
    // Raised after the lock is released; the release pairs with the acquire exchange in
    // TakePicture.
    m_bPosted.store(true, std::memory_order_release);
    return true;
}

void CSaturnWindow::OnFullScreen(bool fullScreen) {
    m_nFullScreenRequest.store(fullScreen ? 1 : 0, std::memory_order_release);
}

// The GUI thread's look into the mailboxes the display thread fills.
void CSaturnWindow::Poll() {
    // The exchange resets to -1, so each request is applied once. If two requests arrive between
    // polls, only the last is applied.
    const int request = m_nFullScreenRequest.exchange(-1, std::memory_order_acq_rel);
    if (request == 1) showFullScreen();
    if (request == 0) showNormal();
    TakePicture();
}

void CSaturnWindow::TakePicture() {
    // The flag is cleared before copying. A picture posted during the copy sets it again and is
    // taken on the next poll rather than lost.
    if (!m_bPosted.exchange(false, std::memory_order_acq_rel)) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A deep copy, so the display thread can overwrite m_pending as soon as the lock drops.
        m_shown = m_pending.copy();
    }
    ++m_nShown;
    update();
}

void CSaturnWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Stretched over the whole window, nearest pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), m_shown);
}

uint8_t CSaturnWindow::ScanCode(const QKeyEvent& event) {
    const quint32 native = event.nativeScanCode();
    // The native >= 8 test keeps native - 8 from wrapping. Other platforms use the key's meaning.
    if (native >= 8 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        return FromInputCode(native - 8);
    }
    return FromKey(event.key());
}

void CSaturnWindow::keyPressEvent(QKeyEvent* event) {
    if (const uint8_t code = ScanCode(*event)) m_pDisplay->KeyEvent(code, true);
    event->accept();
}

void CSaturnWindow::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat releases are dropped so a held key is not seen as released; repeated presses
    // still reach KeyEvent.
    if (event->isAutoRepeat()) return;
    if (const uint8_t code = ScanCode(*event)) m_pDisplay->KeyEvent(code, false);
    event->accept();
}

void CSaturnWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Post(DisplayEvent::LButtonDown);
}

void CSaturnWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Always posted as not minimised; changeEvent reports the minimised state itself.
    if (!isMinimized()) Post(DisplayEvent::Size, false);
}

void CSaturnWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Post(DisplayEvent::Size, isMinimized());
}

bool CSaturnWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const bool active = event->type() == QEvent::WindowActivate;
        m_pDisplay->KeyState().SetForeground(active);
        // On losing focus every key is released, so none stays held while the window cannot see
        // its release.
        if (!active) m_pDisplay->KeyState().ReleaseAll();
        Post(DisplayEvent::Activate, false, active);
    }
    return QWidget::event(event);
}

void CSaturnWindow::closeEvent(QCloseEvent* event) {
    // The window has no close box: it goes with the display at Power Off.
    if (m_bAllowClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

void CSaturnWindow::Post(DisplayEvent::Type type, bool minimised, bool active) {
    DisplayEvent e;
    e.type = type;
    e.minimised = minimised;
    e.active = active;
    m_pDisplay->PostEvent(e);
}
