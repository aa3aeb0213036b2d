/*
 * Gives the option panels their common behaviour: showing and folding the window, passing keys to
 * the picture view, moving controls between pages, naming media and choosing a texture for a
 * painting operation. The texture methods settle on m_pTexture and leave it to ApplyTexture to
 * give the operation a copy. A copy given to an operation that is not recorded stays owned by the
 * panel in m_pGivenTexture, with m_pGivenTo naming its holder, and must be taken from that
 * operation before it is freed. Library errors travel as CUserException once they have been shown.
 */
#include "app/panels/options/tool_options_panel.h"

#include "app/afx/afx_beep.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"
#include "app/docview/docview_host.h"
#include "app/panels/panel_shell.h"
#include "app/panels/textures/texture_dialog.h"
#include "app/panels/textures/texture_libraries.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "paint/graphist_gi_op.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/op_bases/attenuator.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <cstring>

using namespace texture_choice;

namespace {

// The media names' strings, by media index.
constexpr int32_t MEDIA_STRINGS[CToolOptionsPanel::MEDIA_COUNT] = {5060, 5065, 5068, 5070, 5072, 5074, 5076, 5078};

// A library error left pending is shown and the command abandoned.
void checkLibraryError()
{
    if (!errorPending())
        return;
    showPendingDocviewError();
    // OnTextureButton and EnableTexture catch this themselves; InitTexture and SelectTexture let
    // it pass, so their callers must be ready for it.
    throw CUserException();
}

TEXTURE *textureOf(BRED_OP *op)
{
    // An attenuator of another kind, such as a mask, counts as no texture, which is how
    // ApplyTexture leaves it in place when the texture is switched off.
    ATTENUATOR *attenuator = op != nullptr ? op->attenuatorPtr() : nullptr;
    if (attenuator == nullptr || attenuator->viewAttenuatorKind() != ATTENUATOR_KIND_TEXTURE)
        return nullptr;
    return dynamic_cast<TEXTURE *>(attenuator);
}

} // namespace

IMPLEMENT_DYNAMIC(CToolOptionsPanel, CDialog)

BEGIN_MESSAGE_MAP(CToolOptionsPanel, CDialog)
    ON_BN_CLICKED(CToolOptionsPanel::IDC_ROLL_UP, OnRollUp)
    ON_BN_CLICKED(CToolOptionsPanel::IDC_PICTURE_BUTTON, OnPictureButton)
END_MESSAGE_MAP()

CToolOptionsPanel::CToolOptionsPanel(UINT nIDTemplate, CWnd *pParent)
    : CDialog(nIDTemplate, pParent), m_pButtonBitmap(std::make_unique<CBitmap>())
{
}

CToolOptionsPanel::~CToolOptionsPanel()
{
    if (IsWindow())
        DestroyWindow();
    // Member destruction frees m_pGivenTexture right after this, so an operation still holding it
    // must let go first. m_pGivenTo has to be alive here unless ReleaseTextures has already
    // cleared it. If the operation has since got another attenuator, that one is left alone.
    if (m_pGivenTo != nullptr && m_pGivenTexture != nullptr && m_pGivenTo->attenuatorPtr() == m_pGivenTexture.get())
        m_pGivenTo->setTexture(nullptr);
}

void CToolOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    // Not every template has the picture button, so the exchange is skipped where the control is
    // missing.
    if (GetDlgItem(int(IDC_PICTURE_BUTTON)) != nullptr || m_pictureButton.IsWindow())
        DDX_Control(pDX, int(IDC_PICTURE_BUTTON), m_pictureButton);
}

BOOL CToolOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    // The window is created on the first call only; later calls move and show the existing one. A
    // null placement leaves it where it is.
    if (!IsWindow() && !Create(m_nIDTemplate, pParent))
        return FALSE;
    if (pPlacement != nullptr)
        MoveWindow(*pPlacement);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CToolOptionsPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The roll-up button is required and its absence ends the panel, while the picture button
    // below is optional.
    if (!m_rollButton.SubclassItem(IDC_ROLL_UP, this))
        return FailInitialisation();
    m_rollButton.SetBitmaps(6037, 6045, 1);
    m_pButtonBitmap->LoadBitmap(6071);
    if (CWnd *picture = GetDlgItem(int(IDC_PICTURE_BUTTON)); picture != nullptr) {
        // The data exchange run by CDialog::OnInitDialog may have attached the button already, and
        // a window must not be subclassed twice by the same object.
        if (!m_pictureButton.IsWindow())
            m_pictureButton.SubclassDlgItem(IDC_PICTURE_BUTTON, this);
        // The button gets only the handle, so the bitmap is kept in m_pButtonBitmap for as long as
        // the panel lives.
        m_pictureButton.SetBitmap(m_pButtonBitmap->GetSafeHandle());
    }
    // Cleared at each opening, so a brush chosen in an earlier showing is not written to the next
    // operation.
    m_brushChosen = 0;
    m_brushDialogAccepted = 0;
    m_bOpen = 1;
    return TRUE;
}

BOOL CToolOptionsPanel::FailInitialisation()
{
    // Half a panel must not stay on the screen nor write half its settings:
    // it ends as Cancel does, dropping what was prepared.
    m_bOpen = 0;
    // The call is virtual, so a derived panel drops its own preparations, such as a saved
    // duplicate, before the window goes.
    ApplyToOperation(FALSE);
    if (IsModal())
        EndDialog(IDCANCEL);
    else
        DestroyWindow();
    // Always FALSE, so that an OnInitDialog can leave with a plain return of this call.
    return FALSE;
}

void CToolOptionsPanel::OnCancel()
{
    // Only closes the window: ApplyToOperation is not called here, so a derived panel with
    // something to drop must see to it itself.
    m_bOpen = 0;
    if (IsModal())
        CDialog::OnCancel();
    else
        DestroyWindow();
}

CRect CToolOptionsPanel::FrameRect() const { return AfxGetPlacement(this); }

void CToolOptionsPanel::OnRollUp()
{
    // SND_SYNC holds the resize back until the sound has finished.
    PlaySound("WHOOSH", nullptr, SND_RESOURCE | SND_SYNC);
    CRect rect = FrameRect();
    // The button has flipped already: state 1 is folded.
    if (m_rollButton.GetState() != 0)
        rect.bottom -= ROLL_HEIGHT;
    else
        rect.bottom += ROLL_HEIGHT;
    // Only the bottom edge moves, and by the same ROLL_HEIGHT both ways, so folding and unfolding
    // bring back the former height.
    MoveWindow(rect);
}

void CToolOptionsPanel::Collapse(BOOL bKeepRollButton)
{
    // Folds without looking at the roll button's state or changing it; a second call would shorten
    // the window again.
    CRect rect = FrameRect();
    rect.bottom -= ROLL_HEIGHT;
    MoveWindow(rect);
    if (!bKeepRollButton && m_rollButton.IsWindow()) {
        CRect client;
        GetClientRect(&client);
        // Puts the button outside the client area, measured after the fold: for a client of 200 by
        // 80 it lands at 205, 85 and is out of sight.
        m_rollButton.MoveWindow(CRect{client.Width() + 5, client.Height() + 5, client.Width() + 15,
                                      client.Height() + 15});
    }
}

BOOL CToolOptionsPanel::PreTranslateKey(UINT key, UINT modifiers)
{
    // Enter and Escape are the picture view's: without a view they reach
    // nothing, not the panel's own OK and Cancel either.
    switch (passKeyToView(key, FALSE)) {
    // Both named results end the matter here; only a key the view has no say in goes on to the
    // dialog's own handling.
    case KEY_HANDLED: return TRUE;
    case KEY_NOT_HANDLED: return FALSE;
    default: return CDialog::PreTranslateKey(key, modifiers);
    }
}

BOOL CToolOptionsPanel::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    // Releases take the same route as presses, so the two halves of a keystroke do not end up in
    // different places.
    switch (passKeyToView(key, FALSE, TRUE)) {
    case KEY_HANDLED: return TRUE;
    case KEY_NOT_HANDLED: return FALSE;
    default: return CDialog::PreTranslateKeyUp(key, modifiers);
    }
}

void CToolOptionsPanel::SetBrushIndex(int nChosen, uint8_t column, uint8_t shape, uint8_t hardness)
{
    // Only stored here: a derived ApplyToOperation hands the three indices to setBrush, in this
    // order, when m_brushChosen is not 0.
    m_brushChosen = nChosen;
    m_brushIndex[0] = column;
    m_brushIndex[1] = shape;
    m_brushIndex[2] = hardness;
}

void CToolOptionsPanel::SetBrushAlphas(int nWidth, int nHeight, PIX_STORE *pAlphas)
{
    m_brushWidth = nWidth;
    m_brushHeight = nHeight;
    m_brushAlphas = pAlphas;
}

// ---- Pages

void CToolOptionsPanel::ShiftControlForPage(UINT nID, int16_t nPages, BOOL bForward)
{
    CWnd *item = GetDlgItem(int(nID));
    CWnd *tabs = GetDlgItem(int(IDC_PAGE_TABS));
    if (item == nullptr)
        return;
    // A page count of 0 is taken as 1.
    const int distance = PAGE_WIDTH * (nPages == 0 ? 1 : int(nPages));
    // The line between the first page and the pages shifted to its right, measured from the tab
    // control, or from 0 in a panel without one.
    const int line = (tabs != nullptr ? AfxGetPlacement(tabs).left : 0) + PAGE_WIDTH;
    // The present position decides whether to move, so a repeated call does no harm. With the tabs
    // at 10, a control at 30 shifted forward by 2 pages goes to 30 + 2 * PAGE_WIDTH; another
    // forward call finds it past the line and leaves it. The way back needs the same page count to
    // return it to 30.
    const CRect placed = AfxGetPlacement(item);
    int dx = 0;
    if (bForward && placed.left < line)
        dx = distance;
    else if (!bForward && placed.left >= line)
        dx = -distance;
    if (dx != 0)
        item->MoveWindow(CRect{placed.left + dx, placed.top, placed.right + dx, placed.bottom});
}

int CToolOptionsPanel::CurrentToolKind()
{
    TOOL_SWITCHER *switcher = TOOL_SWITCHER::current();
    BRED_OP *op = switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
    // -1 stands for no switcher or no current operation.
    return op != nullptr ? int(op->viewKind()) : -1;
}

// ---- Media

const char *CToolOptionsPanel::MediaName(int nIndex)
{
    // A bad index and a missing string both give an empty text, never null, so callers can pass
    // the result straight to strcmp or a std::string.
    if (nIndex < 0 || nIndex >= MEDIA_COUNT)
        return "";
    const char *text = loadString(MEDIA_STRINGS[nIndex]);
    return text != nullptr ? text : "";
}

void CToolOptionsPanel::SelectMediaByName(CBitmapPickerButton &picker, const char *pszName)
{
    // A null or unknown name falls back to the first medium. The name held by string 5068, for
    // instance, selects index 2.
    int found = 0;
    for (int i = 0; i < MEDIA_COUNT && pszName != nullptr; ++i)
        if (std::strcmp(pszName, MediaName(i)) == 0) {
            found = i;
            break;
        }
    picker.SetSelection(found);
}

void CToolOptionsPanel::ShowMediaName(CBitmapPickerButton &picker, int *pIndex, std::string &text)
{
    const int index = picker.GetSelection();
    // Without a valid selection the text, the field and the caller's index all keep their values.
    if (index < 0 || index >= MEDIA_COUNT)
        return;
    text = MediaName(index);
    SetDlgItemText(int(IDC_MEDIA_NAME), text.c_str());
    // The index is handed out only with a name to go with it; a missing string leaves the caller's
    // index as it was.
    if (!text.empty() && pIndex != nullptr)
        *pIndex = index;
}

void CToolOptionsPanel::SelectMedia(CBitmapPickerButton &picker, const char *pszMediumName, int *pIndex,
                                    std::string &text)
{
    SelectMediaByName(picker, pszMediumName);
    // The name is read back from the picker, so after an unknown name the field shows the medium
    // really selected, not the one asked for.
    ShowMediaName(picker, pIndex, text);
}

// ---- Textures

void CToolOptionsPanel::ShowTexture(TEXTURE *pTexture)
{
    // With nothing to show the preview keeps its present picture; clearing it is left to the
    // callers.
    if (m_pTexturePreview == nullptr || pTexture == nullptr || pTexture->viewImage() == nullptr)
        return;
    // The first texture attaches the preview to its control; later ones only exchange the picture.
    if (!m_pTexturePreview->IsWindow())
        m_pTexturePreview->SubclassItem(this, IDC_TEXTURE_PREVIEW, pTexture->viewImage(), FALSE, TRUE, nullptr);
    else
        m_pTexturePreview->SetPixStore(pTexture->viewImage(), FALSE, TRUE, nullptr);
    m_pTexturePreview->CenterImage();
    m_pTexturePreview->UpdatePixels();
}

void CToolOptionsPanel::ForgetTexture(const TEXTURE *pGone)
{
    // Clears every pointer to the texture that this class can reach, the shared current texture
    // included, and deletes nothing. It must run before the texture may be deleted.
    if (pGone == nullptr)
        return;
    if (m_pTexture == pGone)
        m_pTexture = nullptr;
    if (m_pTextureCopy == pGone)
        m_pTextureCopy = nullptr;
    if (viewCurrentTexture() == pGone)
        setCurrentTexture(nullptr);
}

void CToolOptionsPanel::InitTexture(int nSwitch, BRED_OP *pOp)
{
    if (m_pTextureDialog != nullptr)
        m_pTextureDialog->SetOperation(pOp);
    m_pTexture = nullptr;
    m_pTextureLib = viewCurrentTextureLib();
    // A library acquired just now has its first texture made current; one that was acquired before
    // keeps the present choice.
    if (m_pTextureLib != nullptr && !m_pTextureLib->isAcquired()) {
        acquireLibrary(m_pTextureLib);
        const std::vector<TEXTURE *> textures = texturesOf(m_pTextureLib);
        if (!textures.empty())
            setCurrentTexture(textures.front());
    }
    int textureSwitch = nSwitch;
    if (m_bEditingTexture) {
        auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(pOp);
        // While a recorded operation is edited, the switch comes from the operation and nSwitch is
        // ignored.
        textureSwitch = painting != nullptr && painting->viewTextureFlag() ? 1 : 0;
        m_pTexture = textureOf(pOp);
        // Frees the copy of an earlier call. The new one keeps the opening texture at hand, so
        // that OnTextureButton can show it again after a cancelled dialog.
        delete m_pTextureCopy;
        m_pTextureCopy = nullptr;
        if (m_pTexture != nullptr)
            m_pTextureCopy = duplicateTexture(m_pTexture, TextureManager(pOp));
    } else {
        m_pTextureCopy = nullptr;
        m_pTexture = viewCurrentTexture();
    }
    if (m_pTexture != nullptr) {
        m_textureName = textureName(m_pTexture);
        ShowTexture(m_pTexture);
    }
    // In editing mode the panel only shows what the operation has; otherwise the current texture
    // is given to it at once.
    if (!m_bEditingTexture)
        ApplyTexture(textureSwitch, pOp);
    if (CWnd *button = GetDlgItem(int(IDC_TEXTURE_BUTTON)); button != nullptr)
        button->EnableWindow(textureSwitch != 0);
    // The tick needs both the switch and a texture, while the button above needs only the switch,
    // so a texture can still be chosen when there is none.
    CheckDlgButton(int(IDC_TEXTURE_CHECK), textureSwitch != 0 && m_pTexture != nullptr ? 1 : 0);
}

OP_RASTER_MGR *CToolOptionsPanel::TextureManager(BRED_OP *pOp)
{
    auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(pOp);
    // The operation's own raster manager comes first, then that of the session's current picture;
    // null when neither is there.
    if (painting != nullptr && painting->viewOpRasterMgr() != nullptr)
        return painting->viewOpRasterMgr();
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    OP_RASTER_MGR *manager = nullptr;
    if (picture != nullptr)
        picture->viewOpRasterMgr(&manager);
    return manager;
}

void CToolOptionsPanel::ApplyTexture(int nSwitch, BRED_OP *pOp)
{
    // Brings the operation into line with nSwitch and m_pTexture. Switched off, or with no texture
    // to be had, it loses its texture; if it already holds m_pTexture nothing happens; otherwise
    // it gets a fresh copy. Operations of other kinds are passed over.
    auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(pOp);
    if (painting == nullptr)
        return;
    TEXTURE *held = textureOf(pOp);
    if (nSwitch == 0) {
        // The operation lets its texture go (deleting it when it is its
        // own); nothing else may go on pointing at it.  A mask stays.
        if (held != nullptr)
            DropOperationTexture(painting, held);
        painting->setTextureFlag(FALSE);
        checkLibraryError();
        return;
    }
    // Nothing chosen in the panel means the shared current texture, which then becomes the panel's
    // choice too.
    if (m_pTexture == nullptr)
        m_pTexture = viewCurrentTexture();
    if (m_pTexture == nullptr) {
        if (held != nullptr)
            DropOperationTexture(painting, held);
        checkLibraryError();
        return;
    }
    // In editing mode m_pTexture starts as the operation's own texture, so an unchanged choice
    // must not be copied over itself.
    if (held == m_pTexture)
        return;
    // Copied before the old texture is dropped, so that a failed copy leaves the operation as it
    // was.
    TEXTURE *copy = duplicateTexture(m_pTexture, TextureManager(pOp));
    if (copy == nullptr) {
        checkLibraryError();
        return;
    }
    if (held != nullptr)
        DropOperationTexture(painting, held);
    painting->setAttenuator(copy);
    // A live operation's texture stays its giver's: the panel keeps it.
    if (!painting->isRecorded()) {
        // Remembering both the copy and its holder lets DropOperationTexture, ReleaseTextures and
        // the destructor take it back later.
        m_pGivenTexture.reset(copy);
        m_pGivenTo = painting;
    }
    checkLibraryError();
}

void CToolOptionsPanel::DropOperationTexture(GRAPHIST_GI_OP *pPainting, TEXTURE *pHeld)
{
    // Must come before setTexture, which may delete the texture.
    ForgetTexture(pHeld);
    // Deletes it when the operation owns it; else it is the panel's.
    pPainting->setTexture(nullptr);
    // Only the address is compared, as pHeld may be gone by now. A match means the texture was the
    // panel's, and it is freed only now that the operation no longer holds it.
    if (m_pGivenTexture.get() == pHeld) {
        m_pGivenTexture.reset();
        m_pGivenTo = nullptr;
    }
}

void CToolOptionsPanel::SelectTexture(const char *pszName, TEXTURE_LIBRARY *pLibrary, int nSwitch, BRED_OP *pOp)
{
    if (pLibrary != nullptr && !pLibrary->isAcquired())
        acquireLibrary(pLibrary);
    TEXTURE *found = pszName != nullptr && pLibrary != nullptr ? findTexture(pLibrary, pszName) : nullptr;
    // May be null when nothing was found; with the switch on, ApplyTexture then falls back to the
    // current texture.
    m_pTexture = found;
    ApplyTexture(nSwitch, pOp);
    if (found != nullptr) {
        ShowTexture(found);
        m_textureName = textureName(found);
    } else if (pszName == nullptr) {
        // No name at all empties the preview, while a name the library lacks shows the current
        // texture instead.
        if (m_pTexturePreview != nullptr && m_pTexturePreview->IsWindow())
            m_pTexturePreview->Clear(COLORREF(-1));
    } else {
        m_pTexture = viewCurrentTexture();
        if (m_pTexture != nullptr) {
            ShowTexture(m_pTexture);
            m_textureName = textureName(m_pTexture);
        }
    }
    // Stored last: an error thrown by ApplyTexture leaves the former library in place.
    m_pTextureLib = pLibrary;
}

void CToolOptionsPanel::OnTextureButton(int nSwitch, BRED_OP *pOp)
{
    if (m_pTextureDialog == nullptr)
        return;
    // Errors end here quietly because checkLibraryError has already shown them before throwing.
    try {
        if (m_bEditingTexture && !m_pTextureDialog->SelectInitialTexture())
            return;
        if (m_pTextureDialog->DoModal() == IDOK) {
            TEXTURE_LIBRARY *library = m_pTextureDialog->GetLibrary();
            TEXTURE *texture = m_pTextureDialog->GetTexture();
            if (library != m_pTextureLib) {
                // The library being left is released only if it is acquired and is not the shared
                // current one, which others still use.
                if (m_pTextureLib != nullptr && m_pTextureLib->isAcquired() &&
                    m_pTextureLib != viewCurrentTextureLib())
                    releaseLibrary(m_pTextureLib);
                m_pTextureLib = library;
                m_pTexture = texture;
            } else if (texture != m_pTexture) {
                m_pTexture = texture;
            }
            if (m_pTexture != nullptr) {
                m_textureName = textureName(m_pTexture);
                ShowTexture(m_pTexture);
            }
            // Only OK reaches the operation; after Cancel the code below merely restores the
            // preview.
            ApplyTexture(nSwitch, pOp);
            return;
        }
        // Cancel looks for the former picture in turn: the copy made on opening if its name still
        // fits, then the texture of that name in the library, and failing both an empty preview.
        if (m_bEditingTexture && m_pTextureCopy != nullptr && textureName(m_pTextureCopy) == m_textureName) {
            ShowTexture(m_pTextureCopy);
            return;
        }
        if (!m_textureName.empty() && m_pTextureLib != nullptr)
            if (TEXTURE *named = findTexture(m_pTextureLib, m_textureName); named != nullptr) {
                m_pTexture = named;
                ShowTexture(named);
                return;
            }
        if (m_pTexturePreview != nullptr && m_pTexturePreview->IsWindow())
            m_pTexturePreview->Clear(COLORREF(-1));
    } catch (const CUserException &) {
    }
}

void CToolOptionsPanel::EnableTexture(int nSwitch, BRED_OP *pOp)
{
    try {
        if (nSwitch == 0) {
            // Switching off forgets the choice, so switching on again starts from the shared
            // current texture, not from the one chosen before.
            m_pTexture = nullptr;
            m_textureName.clear();
        }
        ApplyTexture(nSwitch, pOp);
        if (CWnd *button = GetDlgItem(int(IDC_TEXTURE_BUTTON)); button != nullptr)
            button->EnableWindow(nSwitch != 0);
        // Tested after ApplyTexture, which may have just filled m_pTexture from the current
        // texture.
        if (nSwitch != 0 && m_pTexture != nullptr)
            ShowTexture(m_pTexture);
    } catch (const CUserException &) {
    }
}

void CToolOptionsPanel::ReleaseTextures()
{
    if (m_bEditingTexture) {
        delete m_pTextureCopy;
        m_pTextureCopy = nullptr;
    }
    // The copy a live operation holds goes back from it before it goes.
    if (m_pGivenTo != nullptr && m_pGivenTexture != nullptr && m_pGivenTo->attenuatorPtr() == m_pGivenTexture.get())
        m_pGivenTo->setTexture(nullptr);
    // Clearing both members leaves the destructor nothing to take back, so the operation may be
    // gone by then.
    m_pGivenTexture.reset();
    m_pGivenTo = nullptr;
    TEXTURE_LIBRARY *library = m_pTextureDialog != nullptr ? m_pTextureDialog->GetLibrary() : nullptr;
    try {
        // The dialog may have ended on a library of its own choosing; that one is released, but
        // the shared current library stays acquired.
        if (library != nullptr && library->isAcquired() && library != viewCurrentTextureLib())
            releaseLibrary(library);
    } catch (const CUserException &) {
    }
}
