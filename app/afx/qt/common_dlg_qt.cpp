// The common dialogs on Qt: each asks the scripted hook first (answer and
// log), otherwise shows Qt's own dialog.  Printing draws each page with a
// CDC at the printer's resolution and places it on a page of a PDF file.
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/res/dialog_templates.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Pairs the word a script uses for a button with its id. The table is read both ways: word to id
// for an answer, id to word for the log.
struct BOX_ANSWER {
    const char *name;
    int id;
};
constexpr BOX_ANSWER kBoxAnswers[] = {
    {"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
    {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO},
};

// An id outside the table is logged as its digits, so a numeric script answer such as 42 still
// shows up as 42.
std::string answerName(int id)
{
    for (const BOX_ANSWER &a : kBoxAnswers)
        if (a.id == id)
            return a.name;
    return std::to_string(id);
}

// The buttons of a box style, in their order.
std::vector<int> boxButtons(UINT type)
{
    // The list is never empty, which callers rely on when they take its last entry. The order
    // matters too: the default button is picked by position, and the last button is the fallback
    // result.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Newlines shown as \n so that one question stays one line of the log.
std::string oneLine(const std::string &text)
{
    std::string line;
    for (char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

std::string inQuotes(const std::string &text) { return "\"" + oneLine(text) + "\""; }

// Finds the window a Qt dialog should sit on: the given window, else the main window. If that one
// is missing or has no Qt widget yet, the active modal widget is used, which may be null and then
// gives a dialog without a parent. Otherwise the top-level window around the widget is returned.
QWidget *dialogParent(CWnd *parent)
{
    if (parent == nullptr && AfxGetApp() != nullptr)
        parent = AfxGetApp()->m_pMainWnd;
    if (parent == nullptr || parent->Peer() == nullptr)
        return QApplication::activeModalWidget();
    return parent->Peer()->widget->window();
}

std::string appName()
{
    CWinApp *app = AfxGetApp();
    return app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "lensworks";
}

// Ids come from boxButtons, so the default case stands for IDNO. An id newly added there needs its
// own case here, or it would show as No and be confused with it when the click is looked up.
QMessageBox::StandardButton qtButton(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    default: return QMessageBox::No;
    }
}

int showQtBox(const std::string &text, const std::string &caption, UINT nType)
{
    QMessageBox box(dialogParent(nullptr));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::vector<int> buttons = boxButtons(nType);
    for (int id : buttons)
        box.addButton(qtButton(id));
    // The default button sits in the style as a zero-based position from bit 8 up: 0x100 on a
    // Yes/No box gives 1, which is No. A position past the end is held to the last button, so
    // 0x200 on the same box also gives No.
    std::size_t def = (nType & MB_DEFMASK) >> 8;
    box.setDefaultButton(qtButton(buttons[std::min(def, buttons.size() - 1)]));
    // The two script calls bracket the nested event loop that exec runs, so they must stay paired
    // around it.
    AfxScriptModalLoopEntered();
    box.exec();
    AfxScriptModalLoopLeft();
    // Qt reports the clicked button as an object, so each id is turned back into its button and
    // compared until one matches.
    QAbstractButton *clicked = box.clickedButton();
    for (int id : buttons)
        if (clicked != nullptr && box.button(qtButton(id)) == clicked)
            return id;
    // Closed: Cancel when the box has it, else its only or last button.
    for (int id : buttons)
        if (id == IDCANCEL)
            return id;
    return buttons.back();
}

// The library's messages through the stand-in's box: a text of title,
// lines and buttons is shown whole with OK (the application's own dialog
// for it replaces this host).
class AFX_MESSAGE_HOST : public MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override
    {
        // The answer is always 0, as the text is shown with a single OK button and there is no
        // choice to report.
        AfxMessageBox(text != nullptr ? text : "", MB_OK);
        return 0;
    }
    // Null text and caption may be passed on as they are: AfxMessageBoxCaption shows an empty text
    // and the application's name for them.
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override
    {
        return AfxMessageBoxCaption(text, caption, UINT(style));
    }
};

// The one instance, whose address also serves AfxRemoveMessageHost as the sign that this host is
// the one installed.
AFX_MESSAGE_HOST afxMessageHost;

// Returns what follows the last dot, without the dot: /x/a.tar.gz gives gz. A dot before the last
// slash belongs to a folder, so /x.d/file gives an empty string, and so does a name that ends in a
// dot.
std::string pathExtension(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

// "Name|*.a;*.b|Other|*.c||" as Qt's "Name (*.a *.b);;Other (*.c)".
QString qtFilter(const std::string &filter)
{
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Names and patterns are taken in pairs. The closing || leaves empty parts at the end, and an
    // empty name stops the loop; a last name with no pattern after it is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters.join(";;");
}

} // namespace

// ---- message boxes

int AfxMessageBoxCaption(const char *lpszText, const char *lpszCaption, UINT nType)
{
    std::string text = lpszText != nullptr ? lpszText : "";
    std::string caption = lpszCaption != nullptr ? lpszCaption : appName();
    // Without a script the person is asked and nothing is logged; everything below is the scripted
    // path and opens no window.
    if (!AfxScriptActive())
        return showQtBox(text, caption, nType);
    std::vector<int> buttons = boxButtons(nType);
    // A script with no answer ready gets the last button, so a Yes/No box answers No and an
    // OK/Cancel box answers Cancel.
    int result = buttons.back();
    std::string answer;
    if (AfxScriptTakeAnswer("msgbox", &answer)) {
        // The number is read first and a known word then replaces it: 7 stays 7, while retry first
        // reads as 0 and then becomes IDRETRY. Words must match the table exactly, in lower case.
        result = std::atoi(answer.c_str());
        for (const BOX_ANSWER &a : kBoxAnswers)
            if (answer == a.name)
                result = a.id;
    }
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", unsigned(nType));
    AfxScriptLog("msgbox " + std::string(style) + " " + inQuotes(caption) + " " + inQuotes(text) + " -> " +
                 answerName(result));
    return result;
}

int AfxMessageBox(const char *lpszText, UINT nType, UINT) { return AfxMessageBoxCaption(lpszText, nullptr, nType); }

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    // Only the command failure prompt has a built-in text for when the string table holds none;
    // any other absent string is passed on as it is.
    const char *text = loadString(int32_t(nIDPrompt));
    if ((text == nullptr || *text == '\0') && nIDPrompt == AFX_IDP_COMMAND_FAILURE)
        text = "The command could not be carried out.";
    return AfxMessageBoxCaption(text, nullptr, nType);
}

void AfxInstallMessageHost()
{
    // A host that is already installed is left in place, so an application that wants its own can
    // install it before this call.
    if (currentMessageHost() == nullptr)
        installMessageHost(&afxMessageHost);
}

void AfxRemoveMessageHost()
{
    // Takes out only the host from this code, so one installed by someone else in the meantime
    // survives.
    if (currentMessageHost() == &afxMessageHost)
        installMessageHost(nullptr);
}

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFolderDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

// ---- files

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char *lpszDefExt, const char *lpszFileName, DWORD dwFlags,
                         const char *lpszFilter, CWnd *pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_fileName(lpszFileName ? lpszFileName : ""),
      m_filter(lpszFilter ? lpszFilter : "")
{
    // These are only stored here; DoModal reads them when the dialog runs.
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrDefExt = lpszDefExt != nullptr ? lpszDefExt : "";
}

// Fills m_paths from the script or from Qt's dialog and returns IDOK or IDCANCEL. The getters
// below read only m_paths, so it is emptied first and a cancelled run leaves no path from an
// earlier one.
INT_PTR CFileDialog::DoModal()
{
    m_paths.clear();
    // The flag for several files counts only when opening; a save yields one path at most.
    bool multi = m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
    if (AfxScriptActive()) {
        std::string answer;
        // A missing answer, an empty one and the word cancel all count as the person cancelling.
        bool answered = AfxScriptTakeAnswer("file", &answer) && answer != "cancel" && !answer.empty();
        if (answered) {
            // A script names several files with | between them. When only one is allowed,
            // a.txt|b.txt is cut to a.txt.
            for (const QString &path : QString::fromStdString(answer).split('|', Qt::SkipEmptyParts))
                m_paths.push_back(path.toStdString());
            if (!multi && m_paths.size() > 1)
                m_paths.resize(1);
            // A name typed without an extension takes the default one.
            if (!m_bOpenFileDialog && !m_ofn.lpstrDefExt.empty() && pathExtension(m_paths[0]).empty())
                m_paths[0] += "." + m_ofn.lpstrDefExt;
            // A save dialog does not take a name of no file when the file
            // must exist; the person would have had to cancel.
            if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST))
                for (const std::string &path : m_paths)
                    if (!QFileInfo::exists(QString::fromStdString(path)))
                        answered = false;
            // An answer refused above must not leave its paths behind, or the getters would report
            // a file that the dialog did not accept.
            if (!answered)
                m_paths.clear();
        }
        // The list row the person leaves selected, when the answer says.
        if (std::string row; AfxScriptTakeAnswer("filetype", &row) && std::atoi(row.c_str()) > 0)
            m_ofn.nFilterIndex = DWORD(std::atoi(row.c_str()));
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", unsigned(m_ofn.Flags));
        // The log shows the script's answer as it was given, so a default extension added to the
        // path does not appear in it.
        AfxScriptLog(std::string("file ") + (m_bOpenFileDialog ? "open" : "save") + " flags " + flags +
                     " filter " + inQuotes(m_filter) + " name " + inQuotes(m_fileName) + " ext " +
                     inQuotes(m_ofn.lpstrDefExt) + " -> " + (answered ? answer : "cancel"));
        // The filter row is handed back on cancel as well as on OK.
        m_nFilterIndex = m_ofn.nFilterIndex;
        return answered ? IDOK : IDCANCEL;
    }
    QWidget *parent = dialogParent(m_pParentForDialog);
    QString filter = qtFilter(m_filter);
    QStringList filters = filter.split(";;");
    // Filter rows count from 1, so row 2 is entry 1 of the list. The value call gives an empty
    // string for a position outside the list, which covers an index of 0.
    QString selected = filters.value(int(m_ofn.nFilterIndex) - 1);
    QString start = QString::fromStdString(m_ofn.lpstrInitialDir.empty() ? m_fileName
                                                                         : m_ofn.lpstrInitialDir + "/" + m_fileName);
    QString title = QString::fromStdString(m_ofn.lpstrTitle);
    QFileDialog::Options options;
    // Qt asks before overwriting unless told not to, so the option is set when the flag is absent.
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT))
        options |= QFileDialog::DontConfirmOverwrite;
    QStringList chosen;
    if (multi) {
        chosen = QFileDialog::getOpenFileNames(parent, title, start, filter, &selected, options);
    } else if (m_bOpenFileDialog) {
        QString one = QFileDialog::getOpenFileName(parent, title, start, filter, &selected, options);
        if (!one.isEmpty())
            chosen << one;
    } else {
        QString one = QFileDialog::getSaveFileName(parent, title, start, filter, &selected, options);
        if (!one.isEmpty()) {
            if (!m_ofn.lpstrDefExt.empty() && pathExtension(one.toStdString()).empty())
                one += "." + QString::fromStdString(m_ofn.lpstrDefExt);
            chosen << one;
        }
    }
    for (const QString &path : chosen)
        m_paths.push_back(path.toStdString());
    // Turns the filter Qt reports back into a row that counts from 1: the second entry is found at
    // 1 and gives 2. One that is not found gives -1, which is raised to 0 and so ends as row 1.
    m_nFilterIndex = DWORD(std::max<qsizetype>(filters.indexOf(selected), 0) + 1);
    return m_paths.empty() ? IDCANCEL : IDOK;
}

// The first chosen path, or an empty string after a cancel. The name, extension, title and folder
// getters all start from it, so with several files they describe the first.
std::string CFileDialog::GetPathName() const { return m_paths.empty() ? std::string() : m_paths.front(); }

std::string CFileDialog::GetFileName() const
{
    std::string path = GetPathName();
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CFileDialog::GetFileExt() const { return pathExtension(GetPathName()); }

// Drops only the last extension: /x/a.tar.gz has the title a.tar.
std::string CFileDialog::GetFileTitle() const
{
    std::string name = GetFileName();
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The closing slash is kept, so a file name can be appended directly: /x/a.txt gives /x/. A path
// without a slash gives an empty string.
std::string CFileDialog::GetFolderPath() const
{
    std::string path = GetPathName();
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ---- folders

CFolderDialog::CFolderDialog(const char *lpszTitle, const char *lpszStartFolder, CWnd *pParentWnd)
    : CCommonDialog(pParentWnd), m_title(lpszTitle ? lpszTitle : ""), m_folder(lpszStartFolder ? lpszStartFolder : "")
{
}

INT_PTR CFolderDialog::DoModal()
{
    std::string chosen;
    if (AfxScriptActive()) {
        std::string answer;
        if (AfxScriptTakeAnswer("folder", &answer) && answer != "cancel")
            chosen = answer;
        AfxScriptLog("folder " + inQuotes(m_title) + " start " + inQuotes(m_folder) + " -> " +
                     (chosen.empty() ? "cancel" : chosen));
    } else {
        chosen = QFileDialog::getExistingDirectory(dialogParent(m_pParentForDialog), QString::fromStdString(m_title),
                                                   QString::fromStdString(m_folder))
                     .toStdString();
    }
    if (chosen.empty())
        return IDCANCEL;
    // The folder always ends in one slash, whether or not the choice came with it: /x and /x/ both
    // become /x/. After a cancel m_folder keeps its old value, since the return above comes first.
    m_folder = chosen.back() == '/' ? chosen : chosen + "/";
    return IDOK;
}

// ---- colours

CColorDialog::CColorDialog(COLORREF clrInit, DWORD, CWnd *pParentWnd) : CCommonDialog(pParentWnd), m_color(clrInit) {}

INT_PTR CColorDialog::DoModal()
{
    auto asText = [](COLORREF c) {
        // The text fills the buffer exactly: a #, six hex digits and the closing NUL. Red is in
        // the lowest byte of a COLORREF, so 0x0000FF is written as #ff0000.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                      unsigned((c >> 16) & 0xFF));
        return std::string(text);
    };
    std::optional<COLORREF> chosen;
    if (AfxScriptActive()) {
        std::string answer;
        if (AfxScriptTakeAnswer("color", &answer) && answer != "cancel") {
            // QColor reads forms such as #ff0000 as well as names such as red. A text it can't
            // read leaves chosen unset and so counts as a cancel.
            QColor color(QString::fromStdString(answer));
            if (color.isValid())
                chosen = RGB(color.red(), color.green(), color.blue());
        }
        AfxScriptLog("color initial " + asText(m_color) + " -> " + (chosen ? asText(*chosen) : "cancel"));
    } else {
        QColor initial(int(m_color & 0xFF), int((m_color >> 8) & 0xFF), int((m_color >> 16) & 0xFF));
        QColor color = QColorDialog::getColor(initial, dialogParent(m_pParentForDialog));
        if (color.isValid())
            chosen = RGB(color.red(), color.green(), color.blue());
    }
    if (!chosen)
        return IDCANCEL;
    // Reached only with a valid colour, so a cancel keeps the colour the dialog was opened with.
    m_color = *chosen;
    return IDOK;
}

// ---- printing

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd *pParentWnd)
    : CCommonDialog(pParentWnd), m_bPrintSetupOnly(bPrintSetupOnly)
{
    m_pd.Flags = dwFlags;
}

// Printing goes to a PDF file, so the first step asks for its path. A second dialog, built from a
// template, follows only when the flags ask for one, and then its result is the one returned.
INT_PTR CPrintDialog::DoModal()
{
    std::string chosen;
    if (AfxScriptActive()) {
        std::string answer;
        if (AfxScriptTakeAnswer("print", &answer) && answer != "cancel")
            chosen = answer;
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", unsigned(m_pd.Flags));
        AfxScriptLog(std::string("print ") + (m_bPrintSetupOnly ? "setup" : "print") + " flags " + flags +
                     " pages " + std::to_string(m_pd.nMinPage) + "-" + std::to_string(m_pd.nMaxPage) + " -> " +
                     (chosen.empty() ? "cancel" : chosen));
    } else {
        chosen = QFileDialog::getSaveFileName(dialogParent(m_pParentForDialog), QStringLiteral("Print"),
                                              QString::fromStdString(m_path), QStringLiteral("PDF (*.pdf)"))
                     .toStdString();
    }
    if (chosen.empty())
        return IDCANCEL;
    // The path is stored before the second dialog runs, so it stays changed even if that one is
    // cancelled.
    m_path = chosen;
    if ((m_pd.Flags & PD_ENABLEPRINTTEMPLATE) == 0)
        return IDOK;
    // The template and parent must be set before CDialog::DoModal, which runs the dialog from
    // them. A template that can't be found counts as a cancel.
    m_lpDialogTemplate = findDialogTemplate(m_pd.nPrintTemplate);
    m_pParentWnd = m_pParentForDialog;
    return m_lpDialogTemplate != nullptr ? CDialog::DoModal() : INT_PTR(IDCANCEL);
}

int CPrintDialog::GetPrinterDeviceCaps(int nIndex) const
{
    // Landscape swaps the two sides of the sheet. At 300 dots per inch both ways, portrait gives
    // 2480 by 3508 and landscape 3508 by 2480.
    const bool landscape = m_dm.dmOrientation == DMORIENT_LANDSCAPE;
    switch (nIndex) {
    case HORZRES:
    case PHYSICALWIDTH:
        return CPrintJob::PageCaps(m_dm.dmPrintQuality, landscape ? VERTRES : HORZRES);
    case VERTRES:
    case PHYSICALHEIGHT:
        return CPrintJob::PageCaps(m_dm.dmYResolution, landscape ? HORZRES : VERTRES);
    case LOGPIXELSX: return m_dm.dmPrintQuality;
    case LOGPIXELSY: return m_dm.dmYResolution;
    default: return 0;
    }
}

// The state of one print job. A writer that is not null means a document is open, and a dc that is
// not null means a page is open; the methods test these two to refuse calls out of order. Members
// are destroyed in reverse order, so the painter goes before the writer, the writer before the
// file and the dc before the page it draws on.
struct CPrintJob::IMPL {
    std::string path;
    int dpi;
    // The file is opened here rather than by the writer, so that a file
    // that cannot be opened or written is known to the job.
    std::unique_ptr<QFile> file;
    std::unique_ptr<QPdfWriter> writer;
    // Created by the first EndPage and kept for the whole document, so null also means that no
    // page has reached the writer.
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<CDIBSection> page;
    std::unique_ptr<CDC> dc;
    // Counts pages handed to the writer without an error; EndDoc treats 0 as a failed job.
    int pagesDone = 0;
    // Stays set until the next StartDoc, and close returns its opposite, so a failure on any page
    // makes the whole job fail.
    bool failed = false;
    std::string error;
    int width() const { return PageCaps(dpi, HORZRES); }
    int height() const { return PageCaps(dpi, VERTRES); }
    // Keeps the first reason the job failed.
    void fail(const QString &reason)
    {
        if (!failed)
            error = reason.toStdString();
        failed = true;
    }
    // Closes the file; FALSE when what was written did not all reach it.
    bool close();
    // A file that did not come out whole is not left behind as if printed;
    // only a plain file is removed (a device or a link stays).
    void discard() const
    {
        // The separate test for a link is needed because isFile follows links and would accept one
        // that points to a plain file.
        const QFileInfo info(QString::fromStdString(path));
        if (info.isFile() && !info.isSymLink())
            QFile::remove(info.filePath());
    }
};

bool CPrintJob::IMPL::close()
{
    // The order is fixed: the painter ends first, as that still writes through the writer, then
    // the writer goes, and only then is the file flushed and closed. A painter whose begin failed
    // is not active and is just dropped.
    if (painter != nullptr && painter->isActive() && !painter->end())
        fail(QStringLiteral("The page could not be finished"));
    painter.reset();
    writer.reset();
    if (file == nullptr)
        return false;
    // A write that failed earlier stays as the file's error; the flush
    // sends what is still buffered.
    if (file->error() != QFileDevice::NoError || (file->isOpen() && !file->flush()))
        fail(file->errorString());
    if (file->isOpen()) {
        // Closing can fail too, so the error is read once more before the file object goes away.
        file->close();
        if (file->error() != QFileDevice::NoError)
            fail(file->errorString());
    }
    file.reset();
    return !failed;
}

CPrintJob::CPrintJob(const std::string &pdfPath, int dpi) : m_impl(std::make_unique<IMPL>())
{
    m_impl->path = pdfPath;
    // Holds the resolution to 36 to 600, so 1200 becomes 600. This also bounds the page bitmap,
    // whose size grows with the square of it.
    m_impl->dpi = std::clamp(dpi, 36, 600);
}

CPrintJob::~CPrintJob()
{
    // A document still open is finished and kept, not thrown away; a caller that wants it gone
    // must call AbortDoc first.
    if (m_impl->writer != nullptr)
        EndDoc();
}

// Opens the file and prepares the writer. FALSE means that a document is already open or that the
// file could not be opened; in the second case ErrorText has the reason and the job can be started
// again.
BOOL CPrintJob::StartDoc(const char *lpszDocName)
{
    if (m_impl->writer != nullptr)
        return FALSE;
    m_impl->failed = false;
    m_impl->error.clear();
    m_impl->file = std::make_unique<QFile>(QString::fromStdString(m_impl->path));
    // Opening truncates, so an existing file loses its contents here, before any page is drawn.
    if (m_impl->path.empty() || !m_impl->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_impl->fail(m_impl->path.empty() ? QStringLiteral("No file was chosen") : m_impl->file->errorString());
        // The writer is still null at this point, so EndDoc and AbortDoc will do nothing and no
        // file is removed.
        m_impl->file.reset();
        return FALSE;
    }
    m_impl->writer = std::make_unique<QPdfWriter>(m_impl->file.get());
    m_impl->writer->setTitle(QString::fromUtf8(lpszDocName != nullptr ? lpszDocName : ""));
    m_impl->writer->setResolution(m_impl->dpi);
    m_impl->writer->setPageSize(QPageSize(QPageSize::A4));
    // With no margins the writer's drawing area is the full sheet, which matches the bitmap
    // StartPage makes.
    m_impl->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    m_impl->pagesDone = 0;
    return TRUE;
}

// Gives a dc that draws on a bitmap of the whole page. The job owns it, and it is valid only until
// the page or document ends. Null comes back when no document is open, when the last page was not
// ended or after a failure.
CDC *CPrintJob::StartPage()
{
    if (m_impl->writer == nullptr || m_impl->dc != nullptr || m_impl->failed)
        return nullptr;
    m_impl->page = std::make_unique<CDIBSection>(m_impl->width(), m_impl->height());
    m_impl->dc = std::make_unique<CDC>(*m_impl->page);
    // The page must start white, because EndPage copies every pixel of it onto the sheet.
    m_impl->dc->FillSolidRect(CRect{0, 0, m_impl->width(), m_impl->height()}, RGB(255, 255, 255));
    return m_impl->dc.get();
}

BOOL CPrintJob::EndPage()
{
    if (m_impl->dc == nullptr)
        return FALSE;
    // The dc goes before the bitmap it draws on. Moving the page into a local frees it on every
    // return below, so a failed page leaves nothing open.
    m_impl->dc.reset();
    std::unique_ptr<CDIBSection> page = std::move(m_impl->page);
    if (m_impl->failed)
        return FALSE;
    // Beginning the painter opens the first sheet by itself, so newPage is called from the second
    // page on; calling it for the first would leave a blank sheet in front.
    if (m_impl->painter == nullptr) {
        m_impl->painter = std::make_unique<QPainter>();
        if (!m_impl->painter->begin(m_impl->writer.get())) {
            m_impl->fail(QStringLiteral("The file could not be started"));
            return FALSE;
        }
    } else if (!m_impl->writer->newPage()) {
        m_impl->fail(QStringLiteral("No new page could be started"));
        return FALSE;
    }
    // The image uses the page's pixels in place without copying them, so page has to live until
    // drawImage is done. The target rectangle is the writer's own size, which evens out a pixel of
    // rounding between the two.
    QImage image(reinterpret_cast<const uchar *>(page->Bits()), page->Width(), page->Height(), QImage::Format_RGB32);
    m_impl->painter->drawImage(QRect(0, 0, m_impl->writer->width(), m_impl->writer->height()), image);
    // A write that failed already (a full disk) ends the job here.
    if (m_impl->file->error() != QFileDevice::NoError) {
        m_impl->fail(m_impl->file->errorString());
        return FALSE;
    }
    ++m_impl->pagesDone;
    return TRUE;
}

BOOL CPrintJob::EndDoc()
{
    if (m_impl->writer == nullptr)
        return FALSE;
    // A page left open is finished as if EndPage had been called, so its drawing is not lost.
    if (m_impl->dc != nullptr)
        EndPage();
    // If a page failed earlier, fail keeps that first reason and this text is not used.
    if (m_impl->pagesDone == 0)
        m_impl->fail(QStringLiteral("Nothing was printed"));
    const bool written = m_impl->close();
    if (!written)
        m_impl->discard();
    return written;
}

void CPrintJob::AbortDoc()
{
    if (m_impl->writer == nullptr)
        return;
    m_impl->dc.reset();
    m_impl->page.reset();
    // Marking the failure comes before close, which then can't report success. The text appears in
    // ErrorText unless an earlier failure has already set one.
    m_impl->fail(QStringLiteral("The print was stopped"));
    m_impl->close();
    m_impl->discard();
}

// Empty after a job that went well. The reference points into the job, so it must not outlive it,
// and the next StartDoc clears the text.
const std::string &CPrintJob::ErrorText() const { return m_impl->error; }

int CPrintJob::GetDeviceCaps(int nIndex) const { return PageCaps(m_impl->dpi, nIndex); }

// Sizes of an upright A4 sheet, 210 by 297 mm, in dots; 25.4 mm make an inch and 0.5 rounds to the
// nearest. At 300 dots per inch the width is 2480.3 and gives 2480, the height 3507.9 and gives
// 3508. Physical and printable sizes are equal because the writer has no margins.
int CPrintJob::PageCaps(int dpi, int nIndex)
{
    switch (nIndex) {
    case HORZRES:
    case PHYSICALWIDTH: return int(210.0 / 25.4 * dpi + 0.5);
    case VERTRES:
    case PHYSICALHEIGHT: return int(297.0 / 25.4 * dpi + 0.5);
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    default: return 0;
    }
}
