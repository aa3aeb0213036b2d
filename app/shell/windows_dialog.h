// The window records the main frame keeps, one per open picture window,
// and the Windows dialog over them (template 6321): the names sorted by
// byte value; Activate ends with the chosen entry, Save saves the selected
// pictures, Close Window(s) closes the selected windows.
//
// Each list entry carries its record's number, so that two windows listed
// under one name stay apart: Save, Close and Activate act on the record of
// the entry chosen, never on every record of that name.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dlg.h"

#include <memory>
#include <string>
#include <vector>

class CMenu;

class CWindowRecord : public CObject {
public:
    CWindowRecord(CDocument *pDocument, const std::string &name, int number);
    CWindowRecord(const CWindowRecord &) = default;
    CWindowRecord &operator=(const CWindowRecord &) = default;
    ~CWindowRecord() override;
    void Set(CDocument *pDocument, const std::string &name, int number);

    CDocument *m_pDocument = nullptr;
    std::string m_strName;
    int m_nNumber = 0;
};

// The dialog's own copy of the records: closing a window takes its record
// away from the frame while the dialog still lists it.
using WINDOW_RECORDS = std::vector<CWindowRecord>;

class CWindowsDialog : public CDialog {
public:
    static constexpr UINT IDD = 6321;
    static constexpr int IDC_WINDOW_LIST = 20558, IDC_SAVE = 1298, IDC_CLOSE_WINDOWS = 20559, IDC_HELP_BUTTON = 20562;

    // The menu and number are kept for the frame.
    CWindowsDialog(CMenu *pDocuments, int number, const WINDOW_RECORDS &records, CWnd *pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    // The name of the entry chosen by Activate, and its record's number
    // (-1 without one).
    std::string m_strChosen;
    int m_nChosenNumber = -1;
    CMenu *m_pDocuments;
    int m_nNumber;
    CListBox &List() { return m_list; }

    void OnSelchangeList();
    void OnDblclkList();
    void OnSave();
    void OnCloseWindows();
    DECLARE_MESSAGE_MAP()

protected:
    // The Save and Close actions, for tests to replace.
    virtual void SaveDocument(CDocument *pDocument);
    virtual void CloseDocumentWindow(CDocument *pDocument);

private:
    const CWindowRecord *RecordOfEntry(int index) const;
    std::vector<int> SelectedEntries() const;
    void EnableActions(BOOL bActivate, BOOL bOthers);

    WINDOW_RECORDS m_records;
    CListBox m_list;
};
