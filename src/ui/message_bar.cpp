#include "ui/message_bar.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QSettings>
#include <QStringDecoder>
#include <QTimer>

#include "ui/dialog_units.h"

namespace {
constexpr int kPollMs = 30;  // how often the view looks for new entries
}

QString DisplayText(const std::string& entry) {
    const QByteArrayView bytes(entry.data(), qsizetype(entry.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (!shiftJis.isValid()) return text;  // no such codec here: the UTF-8 reading, marked
    return shiftJis.decode(bytes);
}

CTerminalView::CTerminalView(CMessageStore* store, QWidget* parent)
    : QWidget(parent), m_pStore(store) {
    setObjectName(QStringLiteral("TerminalView"));
    // The 10-point "terminal" face, a fixed-pitch one in its place here.
    QFont terminal(QStringLiteral("terminal"), 10);
    terminal.setStyleHint(QFont::TypeWriter);
    terminal.setFixedPitch(true);
    m_font = ui::InColumns(terminal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Appends on other threads only bump the store's counter; the GUI thread repaints on its own
    // time, so any number of appends between two paints costs one paint.
    m_pPoll = new QTimer(this);
    m_pPoll->setInterval(kPollMs);
    connect(m_pPoll, &QTimer::timeout, this, [this] { PollStore(); });
    m_pPoll->start();
}

void CTerminalView::PollStore() {
    if (m_pStore->Generation() != m_paintedGeneration) update();
}

int CTerminalView::RowHeight() const {
    QFontMetrics metrics(m_font, const_cast<CTerminalView*>(this));
    return metrics.boundingRect(QStringLiteral("aaaaaaaaaa")).height();
}

int CTerminalView::VisibleRows() const {
    const int h = RowHeight();
    return h > 0 ? height() / h : 0;
}

void CTerminalView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(m_font);
    const int h = RowHeight();
    const int rows = h > 0 ? height() / h : 0;  // a font without height draws nothing

    const uint64_t generation = m_pStore->Generation();
    if (m_pStore->Snapshot(m_snapshot)) m_paintedGeneration = generation;
    // A busy store leaves the previous snapshot; the poll asks again.

    const int n = int(m_snapshot.size());
    const int first = n < rows ? 0 : n - rows;
    const int count = n < rows ? n : rows;
    const int ascent = QFontMetrics(m_font, this).ascent();
    for (int i = 0; i < count; ++i) {
        const std::string& entry = m_snapshot[size_t(first + i)];
        // One entry, one row: the text runs off the right edge and is never wrapped.
        painter.drawText(QPoint(0, i * h + ascent), DisplayText(entry));
    }
}

bool WriteMessages(QWidget* parent, CMessageStore& store, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::critical(parent, QStringLiteral("TamarackDbuger"),
                              QStringLiteral("%1 にアクセスできません。\n%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    // Waits for the store to be free; texts logged while the copy is taken are dropped.
    const std::vector<std::string> entries = store.SnapshotWait();
    for (const std::string& entry : entries) {
        if (file.write(entry.data(), qint64(entry.size())) != qint64(entry.size())) {
            QMessageBox::critical(parent, QStringLiteral("TamarackDbuger"),
                                  QStringLiteral("%1 への書き込み中にエラーが発生しました。\n%2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
            return false;
        }
    }
    return true;
}

bool SaveMessagesWithDialog(QWidget* parent, CMessageStore& store) {
    const QString kept = QDir::currentPath();
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveMessagesDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(kept);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        WriteMessages(parent, store, dialog.selectedFiles().constFirst());
    }
    QDir::setCurrent(kept);
    return true;
}

CMessageBar::CMessageBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("MessageBar"));
    setWindowTitle(QStringLiteral("Massages"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_pView = new CTerminalView(&m_entries, this);
    m_pView->setMinimumSize(1, 1);
    setWidget(m_pView);
}

namespace {
QString SizesGroup(const QString& profileName) {
    return QStringLiteral("%1-SCBar-%2").arg(profileName).arg(CMessageBar::kBarId);
}
}  // namespace

void CMessageBar::LoadState(const QString& profileName) {
    QSettings profile;
    profile.beginGroup(SizesGroup(profileName));
    m_docked = QSize(profile.value(QStringLiteral("DockedWidth"), 0).toInt(),
                     profile.value(QStringLiteral("DockedHeight"), 0).toInt());
    if (m_docked.width() <= 0 && m_docked.height() <= 0) return;
    m_bRestoring = true;
    if (QWidget* frame = parentWidget()) frame->installEventFilter(this);
}

void CMessageBar::SaveState(const QString& profileName) {
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    // A size still being restored is kept as loaded: the window never had room for it.
    if (frame != nullptr && !m_bRestoring && isVisible() && !isFloating()) {
        const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
        if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
            m_docked.setHeight(height());
        } else if (area != Qt::NoDockWidgetArea) {
            m_docked.setWidth(width());
        }
    }
    QSettings profile;
    profile.beginGroup(SizesGroup(profileName));
    if (m_docked.width() > 0) profile.setValue(QStringLiteral("DockedWidth"), m_docked.width());
    if (m_docked.height() > 0) profile.setValue(QStringLiteral("DockedHeight"), m_docked.height());
}

int CMessageBar::WantedSize(Qt::Orientation* orientation) {
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (frame == nullptr || isFloating()) return 0;
    switch (frame->dockWidgetArea(this)) {
        case Qt::TopDockWidgetArea:
        case Qt::BottomDockWidgetArea:
            *orientation = Qt::Vertical;
            return m_docked.height();
        case Qt::LeftDockWidgetArea:
        case Qt::RightDockWidgetArea:
            *orientation = Qt::Horizontal;
            return m_docked.width();
        default:
            return 0;
    }
}

bool CMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (m_bRestoring && watched == parentWidget()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_bRestoring = false;  // the user drags a separator: the sizes are the user's now
        } else if (event->type() == QEvent::Resize) {
            Qt::Orientation orientation = Qt::Vertical;
            const int wanted = WantedSize(&orientation);
            // Asked before the frame lays out its new size, so the bar gets its share of it.
            if (wanted > 0) {
                static_cast<QMainWindow*>(parentWidget())
                    ->resizeDocks({this}, {wanted}, orientation);
            }
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CMessageBar::resizeEvent(QResizeEvent* event) {
    QDockWidget::resizeEvent(event);
    if (!m_bRestoring) return;
    Qt::Orientation orientation = Qt::Vertical;
    const int wanted = WantedSize(&orientation);
    const int shown = orientation == Qt::Vertical ? height() : width();
    if (wanted > 0 && shown == wanted) {
        m_bRestoring = false;
        parentWidget()->removeEventFilter(this);
    }
}
