// The writer's states: closed (no file) → Open → open without a stream →
// the first WriteFrame makes the stream → streaming → Close → closed.
//
// The settings hold the ten fields of the compressor block in section
// "AVI", one integer each; the writer reads them only while its block's
// size field is not 64, and writes them at every close.
#include "app/animation/avi_writer.h"

#include "app/afx/afx_thread.h"
#include "app/afx/afx_wnd.h"
#include "app/animation/avi_compressor_dialog.h"
#include "editor/session.h"
#include "platform/avi_file.h"
#include "resources/string_table.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char *AVI_SECTION = "AVI";
constexpr int32_t AVI_UNSUPPORTED_MESSAGE = 4223;
constexpr int32_t AVI_CHOOSER_TITLE = 5095;

uint32_t readLe32(const uint8_t *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void writeLe32(uint8_t *at, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *at++ = uint8_t(value >> shift);
}


}  // namespace

COMPVARS COMPVARS::Defaults()
{
    COMPVARS block;
    block.cbSize = int32_t(BYTES);
    block.fccHandler = AVI_HANDLER_FULL_FRAMES;
    block.lQ = AVI_QUALITY_DEFAULT;
    block.cbState = 4;
    return block;
}

COMPVARS COMPVARS::FromBytes(const uint8_t *bytes)
{
    COMPVARS block;
    block.cbSize = int32_t(readLe32(bytes + 0));
    block.dwFlags = readLe32(bytes + 4);
    block.fccType = readLe32(bytes + 12);
    block.fccHandler = readLe32(bytes + 16);
    block.lFrame = int32_t(readLe32(bytes + 36));
    block.lKey = int32_t(readLe32(bytes + 40));
    block.lDataRate = int32_t(readLe32(bytes + 44));
    block.lQ = int32_t(readLe32(bytes + 48));
    block.lKeyCount = int32_t(readLe32(bytes + 52));
    block.cbState = int32_t(readLe32(bytes + 60));
    return block;
}

void COMPVARS::ToBytes(uint8_t *bytes) const
{
    std::memset(bytes, 0, BYTES);
    writeLe32(bytes + 0, uint32_t(cbSize));
    writeLe32(bytes + 4, dwFlags);
    writeLe32(bytes + 12, fccType);
    writeLe32(bytes + 16, fccHandler);
    writeLe32(bytes + 36, uint32_t(lFrame));
    writeLe32(bytes + 40, uint32_t(lKey));
    writeLe32(bytes + 44, uint32_t(lDataRate));
    writeLe32(bytes + 48, uint32_t(lQ));
    writeLe32(bytes + 52, uint32_t(lKeyCount));
    writeLe32(bytes + 60, uint32_t(cbState));
}

CAviWriter::CAviWriter() = default;

CAviWriter::~CAviWriter()
{
    if (m_bOpen)
        Close();
}

CAviWriter &AfxGetAviWriter()
{
    static CAviWriter writer;
    return writer;
}

void CAviWriter::LoadCompressorOptions()
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    const COMPVARS d = COMPVARS::Defaults();
    m_compVars.cbSize = app->GetProfileInt(AVI_SECTION, "cbSize", d.cbSize);
    m_compVars.dwFlags = uint32_t(app->GetProfileInt(AVI_SECTION, "dwFlags", int(d.dwFlags)));
    m_compVars.fccType = uint32_t(app->GetProfileInt(AVI_SECTION, "fccType", int(d.fccType)));
    m_compVars.fccHandler = uint32_t(app->GetProfileInt(AVI_SECTION, "fccHandler", int(d.fccHandler)));
    m_compVars.lFrame = app->GetProfileInt(AVI_SECTION, "lFrame", d.lFrame);
    m_compVars.lKey = app->GetProfileInt(AVI_SECTION, "lKey", d.lKey);
    m_compVars.lDataRate = app->GetProfileInt(AVI_SECTION, "lDataRate", d.lDataRate);
    m_compVars.lQ = app->GetProfileInt(AVI_SECTION, "lQ", d.lQ);
    m_compVars.lKeyCount = app->GetProfileInt(AVI_SECTION, "lKeyCount", d.lKeyCount);
    m_compVars.cbState = app->GetProfileInt(AVI_SECTION, "cbState", d.cbState);
}

void CAviWriter::SaveCompressorOptions() const
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileInt(AVI_SECTION, "cbSize", m_compVars.cbSize);
    app->WriteProfileInt(AVI_SECTION, "dwFlags", int(m_compVars.dwFlags));
    app->WriteProfileInt(AVI_SECTION, "fccType", int(m_compVars.fccType));
    app->WriteProfileInt(AVI_SECTION, "fccHandler", int(m_compVars.fccHandler));
    app->WriteProfileInt(AVI_SECTION, "lFrame", m_compVars.lFrame);
    app->WriteProfileInt(AVI_SECTION, "lKey", m_compVars.lKey);
    app->WriteProfileInt(AVI_SECTION, "lDataRate", m_compVars.lDataRate);
    app->WriteProfileInt(AVI_SECTION, "lQ", m_compVars.lQ);
    app->WriteProfileInt(AVI_SECTION, "lKeyCount", m_compVars.lKeyCount);
    app->WriteProfileInt(AVI_SECTION, "cbState", m_compVars.cbState);
}

const COMPVARS &CAviWriter::GetCompressorOptions()
{
    if (m_compVars.cbSize != int32_t(COMPVARS::BYTES))
        LoadCompressorOptions();
    return m_compVars;
}

BOOL CAviWriter::Open(const char *path, const uint8_t *compVars, int32_t width, int32_t height, float frameRate,
                      float pause)
{
    // What no movie can be made of is refused before a file exists.
    uint32_t rate = 0, scale = 0;
    if (m_bOpen || path == nullptr || width < 4 || height < 4 || width - width % 4 > int32_t(AVI_FILE::MAX_SIDE) ||
        height - height % 4 > int32_t(AVI_FILE::MAX_SIDE) ||
        int64_t(width - width % 4) * (height - height % 4) * 4 > int64_t(AVI_FILE::MAX_FRAME_BYTES) ||
        !aviRateFraction(double(frameRate), &rate, &scale))
        return FALSE;
    auto file = std::make_unique<AVI_FILE>();
    if (m_riffLimit != 0)
        file->setRiffLimit(m_riffLimit);
    std::string message;
    if (!file->create(path, &message))
        return FALSE;
    m_file = std::move(file);
    m_frameRate = frameRate;
    m_pause = pause;
    m_bOpen = 1;
    m_frameIndex = 0;
    if (m_compVars.cbSize != int32_t(COMPVARS::BYTES))
        LoadCompressorOptions();
    // A block passed back by the add-in wins over the settings.
    if (compVars != nullptr && readLe32(compVars) == COMPVARS::BYTES)
        m_compVars = COMPVARS::FromBytes(compVars);
    m_width = width - width % 4;
    m_height = height - height % 4;
    m_rowSkip = width % 4;
    m_sourceHeight = height;
    return TRUE;
}

// The stream over the block's encoder; while the program has no encoder
// of the block's code, message 4223 and the chooser, until one is chosen.
BOOL CAviWriter::MakeStream()
{
    uint32_t rate = 0, scale = 0;
    aviRateFraction(double(m_frameRate), &rate, &scale);
    for (;;) {
        std::unique_ptr<AVI_ENCODER> encoder = makeAviEncoder(m_compVars.fccHandler, m_compVars.lQ);
        std::string message;
        if (encoder != nullptr)
            return m_file->addVideoStream(uint32_t(m_width), uint32_t(m_height), rate, scale, std::move(encoder),
                                          &message)
                       ? TRUE
                       : FALSE;
        if (SESSION *session = SESSION::current())
            session->showMessage(AVI_UNSUPPORTED_MESSAGE, 0, 0);
        CWnd *owner = m_pChooserOwner;
        if (owner == nullptr && AfxGetApp() != nullptr)
            owner = AfxGetApp()->m_pMainWnd;
        if (!AviChooseCompressor(owner, &m_compVars, loadString(AVI_CHOOSER_TITLE)))
            return FALSE;
    }
}

BOOL CAviWriter::WriteFrame(const uint8_t *pixels)
{
    if (!m_bOpen)
        return TRUE;
    if (pixels == nullptr)
        return FALSE;
    if (!m_file->hasStream() && !MakeStream())
        return FALSE;
    const size_t rowBytes = size_t(m_width) * 4;
    if (m_frameBuffer.empty())
        m_frameBuffer.resize(rowBytes * size_t(m_height));
    // Source row 0 becomes the last row of the buffer; the row skip's
    // pixels at the end of every source row are passed over.
    const size_t sourceRowBytes = size_t(m_width + m_rowSkip) * 4;
    for (int32_t y = 0; y < m_height; ++y)
        std::memcpy(m_frameBuffer.data() + size_t(m_height - 1 - y) * rowBytes, pixels + size_t(y) * sourceRowBytes,
                    rowBytes);
    std::string message;
    const bool written = m_file->writeFrame(m_frameBuffer.data(), &message);
    ++m_frameIndex;
    return written ? TRUE : FALSE;
}

BOOL CAviWriter::Close()
{
    if (!m_bOpen)
        return TRUE;
    BOOL result = TRUE;
    std::string message;
    if (m_pause > 0.0f && m_file->hasStream() && m_file->frameCount() > 0) {
        // Rounded as the frame count of a pause always was: rate × pause
        // + 0.51 in single precision, truncated (12 × 0.2 gives 2).
        const float frames = m_frameRate * m_pause + 0.51f;
        const int64_t n = frames < 2147483647.0f ? int64_t(frames) : int64_t(2147483647);
        // A pause the file cannot hold is refused before its first frame
        // rather than written until the file is full.
        if (!m_file->roomForRepeats(uint64_t(n)))
            result = FALSE;
        for (int64_t i = 0; result && i < n; ++i, ++m_frameIndex)
            if (!m_file->repeatFrame(&message)) {
                result = FALSE;
                break;
            }
    }
    // A file whose index or sizes could not be written is no movie.
    if (!m_file->close(&message))
        result = FALSE;
    m_file.reset();
    SaveCompressorOptions();
    m_bOpen = 0;
    m_frameIndex = 0;
    m_frameBuffer.clear();
    m_frameBuffer.shrink_to_fit();
    return result;
}
