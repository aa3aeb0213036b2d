// CAviWriter: the one writer of AVI movies of the program's run.  The
// automation object's export opens it for a path, the frame sink hands it
// every rendered frame, and Close appends the still pause and finishes the
// file.  Frames go to the library's own AVI writer (platform/avi_file.h)
// through the encoder the compressor block names; the block (the
// compressor chosen last) lives as long as the writer and is kept in the
// "AVI" section of the settings at every close.
//
// Each frame is cut to the output size (width and height rounded down to
// multiples of 4, the top-left part kept) and held bottom-up, 4 bytes a
// pixel, so that the pause at the end repeats the last frame.
#pragma once

#include "app/afx/afx_core.h"
#include "app/animation/avi_compressor_block.h"

#include <cstdint>
#include <memory>
#include <vector>

class AVI_FILE;
class CWnd;

class CAviWriter : public CObject {
public:
    CAviWriter();
    ~CAviWriter() override;
    CAviWriter(const CAviWriter &) = delete;
    CAviWriter &operator=(const CAviWriter &) = delete;

    // Creates the file for frames of width × height source pixels at the
    // rate (frames a second), with `pause` seconds of still picture at the
    // end.  A caller's block (64 bytes, or null) whose first field is 64
    // replaces the writer's own.  FALSE, nothing created, for a picture under
    // 4 pixels wide or high, larger than a movie holds, a rate that is not a
    // number above 0, a writer open already or a file that cannot be made.
    BOOL Open(const char *path, const uint8_t *compVars, int32_t width, int32_t height, float frameRate,
              float pause);
    // Writes one frame: top-down rows of the source width, 4 bytes a pixel
    // (blue, green, red, unused).  TRUE when written or the writer is not
    // open.  The first frame makes the stream; a compressor the program
    // lacks shows message 4223 and the chooser until one is taken (FALSE
    // when the chooser is cancelled).
    BOOL WriteFrame(const uint8_t *pixels);
    // Appends the pause frames, finishes and closes the file and keeps the
    // compressor choice.  FALSE when a pause frame or the file's finishing
    // failed, or when the pause is longer than the file can hold (then none
    // of it is written); the file is closed either way.  Closing a closed writer does
    // nothing and answers TRUE.
    BOOL Close();

    // The writer's block, loaded from the settings first while its first
    // field is not 64.
    const COMPVARS &GetCompressorOptions();
    void LoadCompressorOptions();
    void SaveCompressorOptions() const;

    BOOL IsOpen() const { return m_bOpen; }
    int32_t GetFrameIndex() const { return m_frameIndex; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The window that owns the chooser (the main window when null).
    void SetChooserOwner(CWnd *owner) { m_pChooserOwner = owner; }

    // Test hook: the RIFF limit of the files this writer makes.
    void SetRiffLimit(uint64_t bytes) { m_riffLimit = bytes; }

private:
    BOOL MakeStream();

    int m_bOpen = 0;
    int32_t m_frameIndex = 0;
    float m_frameRate = 0.0f;
    float m_pause = 0.0f;
    std::unique_ptr<AVI_FILE> m_file;
    std::vector<uint8_t> m_frameBuffer;
    COMPVARS m_compVars;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowSkip = 0;
    int32_t m_sourceHeight = 0;
    uint64_t m_riffLimit = 0;
    CWnd *m_pChooserOwner = nullptr;
};

// The program's writer, made on first use and kept until exit.
CAviWriter &AfxGetAviWriter();
