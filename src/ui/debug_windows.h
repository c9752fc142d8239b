// The debugger's own MDI windows: the frame objects that outlive their windows, the form views
// inside them (SH-2 registers, memory, MC68000, SCU DSP, CD block), the breakpoint editor and
// the manager that shows and closes them. The views reach the machine only through CSaturn's
// control methods and the chips' snapshots; the emulation thread's refreshes arrive as texts.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host/breakpoints.h"
#include "host/variant.h"
#include "machine/debug_text.h"

class CCdBlock;
class CSaturn;
class QCheckBox;
class QComboBox;
class QIcon;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QWidget;

// The icon of the program's MDI windows: a blank one, in place of the toolkit's logo.
QIcon BlankWindowIcon();

// A form view. The object lives as long as its frame; CreateView builds a fresh form each time
// the frame gets a window.
class CDebugView {
public:
    virtual ~CDebugView() = default;
    // Builds the form (null when it cannot be made).
    virtual QWidget* CreateView() = 0;
    // The framework's initial update, after the window is made.
    virtual void OnInitialUpdate() {}
    QWidget* Form() const { return m_pForm.data(); }

protected:
    QPointer<QWidget> m_pForm;
};

// The SH-2 register window's form: 23 register fields, "Enable" and the run buttons.
class CSh2View : public CDebugView {
public:
    explicit CSh2View(Variant variant) : m_variant(variant) {}
    QWidget* CreateView() override;

    // Writes the 23 texts of a refresh (R0 to R15, GBR, VBR, MACH, MACL, PC, PR, SR).
    void ShowFields(const std::array<std::string, debug_text::kSh2FieldCount>& fields);
    // Whether "Enable" is ticked (readable on any thread).
    bool Enabled() const { return m_bEnabled.load(std::memory_order_acquire); }

    void OnPause();
    void OnStepIn();
    void OnGo();
    void OnEditBreakPoint();

    CSaturn* m_pSaturn = nullptr;  // the machine the buttons act on (master window only)

private:
    const Variant m_variant;
    std::array<QPointer<QLineEdit>, debug_text::kSh2FieldCount> m_fields;
    std::atomic<bool> m_bEnabled{false};
};

// The memory window's form: region list, start address, "Update", the dump and the spin.
class CMemoryView : public CDebugView {
public:
    explicit CMemoryView(Variant variant) : m_variant(variant) {}
    QWidget* CreateView() override;
    void OnInitialUpdate() override;

    void OnSelchangeRegion();
    void OnUpdateClicked();
    // The spin's proposed change: -1 (upper arrow) or +1 (lower arrow).
    void OnDeltaposSpin(int proposed);
    void DumpMemory(uint32_t start);
    // Takes a dump the emulation thread has finished (GUI thread, from the mailbox poll).
    void Poll();

private:
    // Places the dump and the spin in a form of that size, the dump's font fitted to its room.
    void LayOutDump(QSize form);

    const Variant m_variant;
    QPointer<QComboBox> m_comboRegion;
    QPointer<QLineEdit> m_address;
    QPointer<QPlainTextEdit> m_dump;
    QPointer<QWidget> m_spin;
    CSaturn* m_pAsked = nullptr;  // the machine a dump was asked of
};

// The MC68000 window: a fixed, empty form.
class CMc68kView : public CDebugView {
public:
    QWidget* CreateView() override;
};

// The SCU DSP window: the four data RAMs and the registers, as of the last pause.
class CScuDspView : public CDebugView {
public:
    QWidget* CreateView() override;
    // The refresh's texts, handed over by the GUI thread.
    void UpdateDsp(const debug_text::ScuDspTexts& texts);

private:
    enum { kACH, kACL, kALU, kMULTIPLIER, kPH, kPL, kRX, kRY, kInstruction, kRA0, kWA0, kCount };
    std::array<QString, kCount> m_strings;  // kept with the view, shown again on a new window
    std::array<QPointer<QLineEdit>, kCount> m_edits;
    std::array<QPointer<QListWidget>, 4> m_lists;  // MD0 to MD3
};

// The CD block window: "Get" shows the six registers, "Set" stores HIRQ.
class CCdBlockView : public CDebugView {
public:
    QWidget* CreateView() override;
    void OnGet();
    void OnSet();

    CCdBlock* m_pCdBlock = nullptr;  // the powered-on machine's CD block

private:
    std::array<QPointer<QLineEdit>, 6> m_fields;  // REG, Mask, CR1 to CR4
};

// An MDI child frame whose object outlives its window.
class CDebugChildFrame {
public:
    explicit CDebugChildFrame(Variant variant) : m_variant(variant) {}
    virtual ~CDebugChildFrame();
    CDebugChildFrame(const CDebugChildFrame&) = delete;
    CDebugChildFrame& operator=(const CDebugChildFrame&) = delete;

    // Makes the window, hidden, in the area: placement, caption and view. False when the view
    // cannot be made (no window then).
    bool Create(QMdiArea* area);
    // Destroys the window; the object stays.
    void Close();
    QMdiSubWindow* Window() const { return m_pWindow; }
    virtual CDebugView& View() = 0;
    // Whether the window has been shown and not closed since (readable on any thread).
    bool Shown() const { return m_bShown.load(std::memory_order_acquire); }
    void SetShown(bool shown) { m_bShown.store(shown, std::memory_order_release); }
    // Whether the window takes the framework's default position (the area's cascade).
    virtual bool DefaultPosition() const { return false; }

protected:
    // Position and size in the MDI area (the default keeps the area's own size).
    virtual void Place(QMdiSubWindow* window) const { (void)window; }
    virtual const char* WindowName() const = 0;
    // The caption the frame sets (null keeps the one the window was created with).
    virtual QString Caption() const { return {}; }
    // The earlier program's SH-2, memory and MC68000 windows carry a caption only.
    virtual bool CaptionOnly() const { return false; }
    // Whether the frame, when it gets the keyboard focus, hands it on to its view.
    virtual bool FocusesView() const { return false; }
    const Variant m_variant;

private:
    void Forget();

    QMdiSubWindow* m_pWindow = nullptr;
    QMetaObject::Connection m_destroyed;
    std::atomic<bool> m_bShown{false};
};

// An SH-2 register window. The earlier program's second one ("SH2 - 2") sits below the first
// and is placed and named before it is shown: a sub-window moved in the same turn as its show is
// later repainted by the toolkit as if nothing covered it, over the windows above it.
class CChildFrame : public CDebugChildFrame {
public:
    explicit CChildFrame(Variant v, bool second = false)
        : CDebugChildFrame(v), m_view(v), m_bSecond(second && v == Variant::V03) {}
    CSh2View& View() override { return m_view; }

protected:
    const char* WindowName() const override { return "CChildFrame"; }
    void Place(QMdiSubWindow* window) const override;
    QString Caption() const override {
        return m_bSecond ? QStringLiteral("SH2 - 2") : QStringLiteral("SH2 - 1");
    }
    bool CaptionOnly() const override { return m_variant == Variant::V03; }
    bool FocusesView() const override { return true; }

private:
    CSh2View m_view;
    const bool m_bSecond;
};

class CMemoryFrame : public CDebugChildFrame {
public:
    explicit CMemoryFrame(Variant v) : CDebugChildFrame(v), m_view(v) {}
    CMemoryView& View() override { return m_view; }

protected:
    const char* WindowName() const override { return "CMemoryFrame"; }
    void Place(QMdiSubWindow* window) const override;
    QString Caption() const override { return QStringLiteral("Memory"); }
    bool CaptionOnly() const override { return m_variant == Variant::V03; }

private:
    CMemoryView m_view;
};

class CMc68kFrame : public CDebugChildFrame {
public:
    using CDebugChildFrame::CDebugChildFrame;
    CMc68kView& View() override { return m_view; }

protected:
    const char* WindowName() const override { return "CMc68kFrame"; }
    void Place(QMdiSubWindow* window) const override;
    bool CaptionOnly() const override { return m_variant == Variant::V03; }

private:
    CMc68kView m_view;
};

class CScuDspFrame : public CDebugChildFrame {
public:
    using CDebugChildFrame::CDebugChildFrame;
    CScuDspView& View() override { return m_view; }

protected:
    const char* WindowName() const override { return "CScuDspFrame"; }
    bool DefaultPosition() const override { return true; }
    QString Caption() const override { return QStringLiteral("SCU Dsp"); }

private:
    CScuDspView m_view;
};

class CCdBlockFrame : public CDebugChildFrame {
public:
    using CDebugChildFrame::CDebugChildFrame;
    CCdBlockView& View() override { return m_view; }

protected:
    const char* WindowName() const override { return "CCdBlockFrame"; }
    bool DefaultPosition() const override { return true; }
    void Place(QMdiSubWindow* window) const override;

private:
    CCdBlockView m_view;
};

// The modal "BreakPoint Editor" on a working copy of a breakpoint list.
class CBreakPointDlg : public QDialog {
public:
    explicit CBreakPointDlg(QWidget* parent = nullptr);
    CBreakPointList GetBreakPoints() const { return m_breakPoints; }
    // Shows the working list and runs the dialog; QDialog::Accepted after OK.
    int DoModal();

    void OnAdd();
    void OnDel();
    void RefreshList();

    CBreakPointList m_breakPoints;  // the working list, filled by the caller
    QString m_strAddress;           // the address text last taken from the edit

private:
    QLineEdit* m_edit = nullptr;
    QListWidget* m_listBox = nullptr;
};

// The keeper of the debug windows. The full program has six frames shown and closed from the
// View menu; the earlier one opens its four (and the message window) once at start-up.
class CDebugWndManager {
public:
    enum { kSh2Master, kSh2Slave, kMemory, kMc68k, kScuDsp, kCdBlock, kFrameCount };

    explicit CDebugWndManager(Variant variant);
    virtual ~CDebugWndManager();

    // Opens the start-up windows: the master SH-2 window (full program), or all of them
    // (earlier program, which makes its message window between the memory and MC68000 ones).
    int Init(QMdiArea* area, const std::function<void()>& makeMessageWindow = {});
    void Show(CDebugChildFrame* frame);
    void Close(CDebugChildFrame* frame);
    bool IsVisible(const CDebugChildFrame* frame) const;
    CSh2View* GetSh2MasterView() const;
    // The frame table (null for the frames the earlier program lacks).
    CDebugChildFrame* Frame(int index) const;
    CScuDspView* ScuDspView() const;
    CCdBlockView* CdBlockView() const;
    CMemoryView* MemoryView() const;

private:
    // The framework's default position for a window just made in the area.
    QPoint CascadePosition(const QMdiSubWindow* window);

    const Variant m_variant;
    QMdiArea* m_pArea = nullptr;
    int m_nCascade = 0;  // windows made in the area since the cascade last began at the top left
    std::unique_ptr<CDebugChildFrame> m_pFrames[kFrameCount];
};
