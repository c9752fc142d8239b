// The "Opstions" sheet: four tabs over a settings record of its own, read from the settings file
// when the sheet is built. Pages make their controls the first time their tab is shown.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "host/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QPushButton;
class CTamarackPSheet;

// A tab of the sheet. Controls exist only after the first showing (OnInitDialog).
class CPropertyPageBase : public QWidget {
public:
    explicit CPropertyPageBase(QString title) : m_title(std::move(title)) {}
    const QString& Title() const { return m_title; }
    bool HasWindow() const { return m_bCreated; }
    // Makes the controls and runs the page's initialisation, once per sheet.
    void EnsureCreated(CTamarackPSheet* sheet);
    // OK: stores the controls into the sheet's record; never called on a page without controls.
    virtual void OnOK(CSettings& record) { (void)record; }

protected:
    virtual void CreateControls() {}
    virtual void OnInitDialog() {}
    CTamarackPSheet* m_pSheet = nullptr;

private:
    QString m_title;
    bool m_bCreated = false;
};

class CMsgPage : public CPropertyPageBase {
public:
    CMsgPage() : CPropertyPageBase(QStringLiteral("Messages")) {}
    void SetSettings(const CSettings& s);
    void OnOK(CSettings& record) override;

    int m_bInstMC68K = 0;
    int m_bMsgScsp = 0;
    int m_bMsgScu = 0;
    int m_bInstSh2Pri = 0;
    int m_bInstSh2Slv = 0;
    int m_bMsgSmpc = 0;
    int m_bMsgVdp1 = 0;
    int m_bMsgVdp2 = 0;

protected:
    void CreateControls() override;

private:
    QCheckBox* m_pBoxes[8] = {};
};

class CPageSmpc : public CPropertyPageBase {
public:
    CPageSmpc();
    void SetSettings(const CSettings& s);
    void OnOK(CSettings& record) override;

    QComboBox* m_cbArea = nullptr;
    int m_bSetTime = 0;
    QStringList m_areaNames;
    QString m_strArea;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    QCheckBox* m_pSetTime = nullptr;
};

class CPageScu : public CPropertyPageBase {
public:
    CPageScu() : CPropertyPageBase(QStringLiteral("SCU")) {}
};

class CVideoOption : public CPropertyPageBase {
public:
    CVideoOption() : CPropertyPageBase(QStringLiteral("Video")) {}
    void SetSettings(const CSettings& s);
    void OnOK(CSettings& record) override;
    void OnDisplayScreen();

    int m_bNBG0 = 0;
    int m_bNBG1 = 0;
    int m_bNBG2 = 0;
    int m_bNBG3 = 0;
    int m_bVideoOn = 0;
    int m_bVDP1 = 0;

protected:
    void CreateControls() override;

private:
    QCheckBox* m_pBoxes[6] = {};  // NBG0..NBG3, Display Screen, sprite On
};

class CTamarackPSheet : public QDialog {
public:
    CTamarackPSheet(const QString& caption, QWidget* parent, int firstPage);
    ~CTamarackPSheet() override;
    void AddPages();

    std::unique_ptr<CSettings> m_pSettings;
    CMsgPage* m_pMsgPage;
    CPageSmpc* m_pPageSmpc;
    CPageScu* m_pPageScu;
    CVideoOption* m_pVideoOption;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void ShowPage(int index);

    QTabWidget* m_pTabs;
    int m_nFirstPage;
};
