// CShellKeyframes: the main frame's side of a picture's animation.  The
// keyframes of an animation are the picture's named snapshot versions, each
// with its number of in-between frames; the Keyframes window
// (CEffectKeyframeDialog) shows them as a strip of rows and asks the main
// frame (messages 1141-1160, handed here by ShellKeyframeMessage) to add,
// review, count, preview and export them.  This object performs those
// requests on the keyframe editor's picture, generates the in-between
// frames (GenerateFrames, each frame reaching CollectFrame through the
// session), keeps them as thumbnails for the Keyframes window, in the
// rendered or the preview frames list, or hands them to the frame sender
// (the automation object's, while it previews or renders for the
// presentation program), and runs the animation export.
//
// It is also the keyframe editor's KEYFRAME_PICTURE_STATE: whether the
// picture shows its working version.
//
// Every library call is followed by the error check; a handler that met an
// error shows it through the application's error box and closes what it
// opened.  The operations offered to the automation object leave an error
// pending for their caller.
#pragma once

#include "app/afx/afx_wnd.h"
#include "app/animation/effect_keyframe_dialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BRED;
class CAnimFileDialog;
class CPixStoreBitmap;
class PERS_LINKED_LIST;
class PICTURE;
class PIX_STORE;
struct ANIM_EXPORT_PARAMS;

// The messages of the Keyframes window and of the export to the main frame.
enum : UINT {
    WM_KEYFRAME_RANGE_OPERATION = 1141,
    WM_KEYFRAME_ADD = 1142,
    WM_KEYFRAME_SAVE_LIBRARY_ENTRY = 1147,
    WM_KEYFRAME_LEAVE_REVIEW = 1150,
    WM_ANIM_EXPORT_SINGLE_FILE = 1157,
    WM_ANIM_EXPORT_SEQUENCE_ON_THE_FLY = 1158,
    WM_ANIM_EXPORT_SEQUENCE = 1159,
    WM_ANIM_EXPORT_KEYFRAMES = 1160,
};

// Receives every generated frame while it is set: the automation object
// streams them to its client.  The store is the picture's and is valid only
// during the call; an error the sender leaves pending ends the generation.
class FRAME_SENDER {
public:
    virtual ~FRAME_SENDER() = default;
    virtual void SendFrame(PIX_STORE *frame) = 0;
};

class CShellKeyframes : public KEYFRAME_PICTURE_STATE {
public:
    // Made with the main frame's panels, with the Keyframes window (hidden);
    // installs itself as the keyframe editor's picture state, as the one
    // current() answers, and the window as the session's KEYFRAMES
    // receiver (a picture change reloads the rows).
    explicit CShellKeyframes(CWnd *pMainFrame);
    ~CShellKeyframes() override;
    CShellKeyframes(const CShellKeyframes &) = delete;
    CShellKeyframes &operator=(const CShellKeyframes &) = delete;

    // The one in force, or null.
    static CShellKeyframes *current();

    // ---- The Keyframes window.
    // The window the rows live in: the one set, else one made (hidden)
    // under the main frame the first time it is asked for.
    CEffectKeyframeDialog *KeyframesWindow();
    // Another owner's window (null: none; the next call makes one).
    void SetKeyframesWindow(CEffectKeyframeDialog *window);

    // ---- The keyframe editor and its picture.
    BRED *KeyframeEditor() const { return m_pKeyframeEditor; }
    void SetKeyframeEditor(BRED *editor) { m_pKeyframeEditor = editor; }
    // The keyframe editor's picture, or null.
    PICTURE *KeyframePicture() const;
    // Refills the Keyframes window from the session's current editor
    // (without force nothing when it is the keyframe editor already).
    void ReloadKeyframes(BOOL bForce);
    // The in-between counts of the first n rows, to the window and the
    // picture.
    void SetInbetweenCounts(const int32_t *counts, int32_t n);
    // With a keyframe editor: 1 plus, over the selected rows first to last
    // (last excluded), each row's count plus 1.  0 without an editor.
    int32_t SelectedFrameTotal();

    // ---- Frames.
    // Generates every frame of the animation: each keyframe and the
    // in-between frames after it, then the last keyframe.  Nothing without
    // a keyframe editor or while the picture shows a keyframe.  The frames
    // go to CollectFrame; an error stays pending, every frame freed.  A
    // run stopped (its progress display answered stop, or message 1156
    // came in between two frames) ends before its next frame with the
    // silent abort pending.
    void GenerateFrames(BOOL bPreview, BOOL bUsePreviewList);
    // One generated frame: copied into the list being built (and sent to
    // the frame sender first), else only sent, else made a thumbnail.
    void CollectFrame(PIX_STORE *store);
    // Deletes the thumbnails and both frame lists with their stores.
    void FreeFrames();
    // The session is about to end: the frames go, the receiver leaves it.
    void LeaveSession();
    // The preview or the rendered frames list, generated on first use (a
    // list of PIX_STORE, owned here until FreeFrames); null when nothing
    // could be generated (an error may be pending).
    PERS_LINKED_LIST *FramesList(BOOL bPreview);
    const std::vector<CPixStoreBitmap *> &Thumbnails() const { return m_thumbnails; }

    // Told when the animation was saved as a library entry (kind 1, flag
    // 1, the path): the automation object's event.
    void SetLibraryEntrySavedHook(std::function<void(int32_t, int32_t, const std::string &)> hook)
    {
        m_onLibraryEntrySaved = std::move(hook);
    }

    void SetFrameSender(FRAME_SENDER *sender) { m_pFrameSender = sender; }
    FRAME_SENDER *FrameSender() const { return m_pFrameSender; }

    // ---- KEYFRAME_PICTURE_STATE.
    BOOL IsAtWorkingVersion() override;
    void HideActiveChildFrame() override;

    // ---- The main frame's messages 1140-1160; FALSE for any other.
    BOOL HandleFrameMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

    // The handlers, for the messages and for tests.
    void OnRangeOperation();
    void OnAddKeyframe();
    void OnReviewKeyframe();
    void OnGoBack(BOOL bKeep);
    void OnSaveLibraryEntry();
    void OnSetInbetween(int row, int32_t count);
    void OnLeaveReview();
    // FALSE when the preview failed (its error shown and cleared).
    BOOL OnPreview(int width, int height);
    // The export: the picture's width and height come back through size
    // (may be null).
    void OnExport(CSize *size);
    void ExportSingleFile(ANIM_EXPORT_PARAMS *params);
    void ExportSequenceOnTheFly(ANIM_EXPORT_PARAMS *params);
    void ExportSequence(ANIM_EXPORT_PARAMS *params);
    void ExportKeyframes(ANIM_EXPORT_PARAMS *params);

    // Whether a frames list is held (until FreeFrames).
    BOOL HasFrameLists() const { return m_pRenderedFrames != nullptr || m_pPreviewFrames != nullptr; }
    // The export's compressor chooser (the program's own) as the movie
    // writer's, or none.
    static void InstallAviChooser(BOOL bInstall);

    // The export dialog's last extension and filter index, shared by every
    // export of the process.
    static std::string s_lastExtension;
    static DWORD s_lastFilterIndex;

    // The name of frame `number` of a sequence with extension `extension`
    // (".jpg" exactly: the plain decimal number; any other: five digits
    // with leading zeros, more when the number needs them).
    static std::string SequenceFrameName(const std::string &base, int32_t number, const std::string &extension);

    // Writes the web page of an exported sequence (base B, extension E,
    // `count` frames numbered from `first` on) when the options ask for it.
    void WriteWebPage(const ANIM_EXPORT_PARAMS *params, const std::string &base, const std::string &extension,
                      int32_t first, int32_t count);

private:
    // The reviewed keyframe's row brought up to date with the picture.
    void ShowReviewedInRow(PICTURE *picture);
    struct ROW {
        std::string name;
        int32_t count = 0;
    };
    std::vector<ROW> Rows();
    void AddFrameToList(PIX_STORE *store);
    BOOL RunStopped() const;
    void AddThumbnail(PIX_STORE *store);
    void DeleteFrameList(PERS_LINKED_LIST **list);
    BOOL ShowError();
    BOOL WriteSequenceFrame(ANIM_EXPORT_PARAMS *params, PIX_STORE *frame, const std::string &path);
    void ReturnToWorkingVersion(PICTURE *picture);
    static void StoreVersion(PICTURE *picture);

    class SESSION_RECEIVER;
    CWnd *m_pMainFrame;
    std::unique_ptr<SESSION_RECEIVER> m_receiver;
    CEffectKeyframeDialog *m_pWindow = nullptr;
    std::unique_ptr<CEffectKeyframeDialog> m_ownWindow;
    BRED *m_pKeyframeEditor = nullptr;
    PERS_LINKED_LIST *m_pRenderedFrames = nullptr;
    PERS_LINKED_LIST *m_pPreviewFrames = nullptr;
    // The list CollectFrame appends to while one is being built.
    PERS_LINKED_LIST *m_pCollecting = nullptr;
    std::vector<CPixStoreBitmap *> m_thumbnails;
    FRAME_SENDER *m_pFrameSender = nullptr;
    BOOL m_bGenerating = FALSE;
    // Message 1156 arrived while frames were being generated.
    BOOL m_bStopRequested = FALSE;
    // The name of the keyframe reviewed (empty at the working version).
    std::string m_reviewed;
    // The document frame's title before a review named the keyframe.
    std::string m_workingTitle;
    BOOL m_frameWasShown = FALSE;
    std::function<void(int32_t, int32_t, const std::string &)> m_onLibraryEntrySaved;
};

// What the main frame calls for a message its own map does not take.
BOOL ShellKeyframeMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
