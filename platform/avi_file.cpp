// The layout, front to back:
//
//   RIFF size "AVI "
//     LIST size "hdrl"
//       "avih" 56: the main header
//       LIST size "strl"
//         "strh" 56: the stream header
//         "strf" 40: the bitmap header
//         "JUNK" or "indx": room for the super index (MAX_FORMS entries)
//       "JUNK" or LIST "odml" { "dmlh" 248 }
//     LIST size "movi"
//       "00db" / "00dc" chunks, each padded to an even size
//       ["ix00" when the movie goes on in another form]
//     "idx1": 16 bytes a frame of the first form
//   [RIFF size "AVIX" { LIST size "movi" { chunks, "ix00" } }] ...
//
// Offsets in "idx1" count from the first movie list's "movi"; the standard
// indexes count from their own list's "movi" to a chunk's data.  Every
// header has a fixed size, so closing rewrites it in place.
#include "platform/avi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t AVI_KEY_FRAME = 0x10;      // index flag
constexpr uint32_t AVI_HAS_INDEX = 0x10;      // main header flag
constexpr uint32_t AVI_MAIN_HEADER_BYTES = 56;
constexpr uint32_t AVI_STREAM_HEADER_BYTES = 56;
constexpr uint32_t AVI_BITMAP_HEADER_BYTES = 40;
constexpr uint32_t AVI_SUPER_INDEX_BYTES = 24 + 16 * AVI_FILE::MAX_FORMS;
constexpr uint32_t AVI_DMLH_BYTES = 248;
constexpr uint32_t AVI_STANDARD_INDEX_HEAD = 24;

void putLe16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putLe32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void putLe64(std::vector<uint8_t> &out, uint64_t value)
{
    putLe32(out, uint32_t(value));
    putLe32(out, uint32_t(value >> 32));
}

void setLe32(uint8_t *at, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *at++ = uint8_t(value >> shift);
}

void putFourCC(std::vector<uint8_t> &out, const char *code) { putLe32(out, aviFourCC(code[0], code[1], code[2], code[3])); }

// A chunk or list header whose size is filled in by `closeSize` once its
// contents follow.
size_t openChunk(std::vector<uint8_t> &out, const char *code, const char *listType = nullptr)
{
    putFourCC(out, code);
    const size_t at = out.size();
    putLe32(out, 0);
    if (listType != nullptr)
        putFourCC(out, listType);
    return at;
}

void closeSize(std::vector<uint8_t> &out, size_t at) { setLe32(out.data() + at, uint32_t(out.size() - at - 4)); }

uint32_t clamp32(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }

}  // namespace

bool aviRateFraction(double framesPerSecond, uint32_t *rate, uint32_t *scale)
{
    constexpr uint32_t MOST_SCALE = 1001;
    if (!(framesPerSecond > 0.0) || !(framesPerSecond * MOST_SCALE < 4294967295.0))
        return false;
    for (uint32_t s = 1; s <= MOST_SCALE; ++s) {
        const double whole = std::nearbyint(framesPerSecond * s);
        if (whole >= 1.0 && std::fabs(whole / s - framesPerSecond) <= framesPerSecond * 4e-8) {
            *rate = uint32_t(whole);
            *scale = s;
            return true;
        }
    }
    const double thousandths = std::nearbyint(framesPerSecond * 1000.0);
    if (thousandths < 1.0)
        return false;
    *rate = uint32_t(thousandths);
    *scale = 1000;
    return true;
}

AVI_FILE::~AVI_FILE()
{
    if (file != nullptr)
        file->closeQuietly();
}

bool AVI_FILE::writeAt(uint64_t at, const void *bytes, size_t size, std::string *message)
{
    file->seek(int64_t(at));
    if (!file->write(bytes, size))
        return failed("The movie file could not be written", message);
    return true;
}

bool AVI_FILE::failed(const char *reason, std::string *message)
{
    if (message != nullptr && message->empty())
        *message = reason;
    return false;
}

void AVI_FILE::setRiffLimit(uint64_t bytes) { riffLimit = std::clamp<uint64_t>(bytes, 4096, DEFAULT_RIFF_LIMIT); }

uint32_t AVI_FILE::chunkId() const { return aviFourCC('0', '0', 'd', encoder->compressed() ? 'c' : 'b'); }

bool AVI_FILE::create(const char *path_, std::string *message)
{
    if (isOpen())
        return failed("A movie file is open already", message);
    // A stream's failure sticks: every file gets a fresh one.
    auto fresh = std::make_unique<BINARY_STREAM>();
    if (!fresh->open(path_, STREAM_CREATE))
        return failed("The movie file could not be created", message);
    file = std::move(fresh);
    path = path_;
    encoder.reset();
    chunk.clear();
    largestChunk = 0;
    position = formStart = moviStart = 0;
    formChunks.clear();
    forms.clear();
    firstFormFrames = totalFrames = 0;
    return true;
}

bool AVI_FILE::addVideoStream(uint32_t width_, uint32_t height_, uint32_t rate_, uint32_t scale_,
                              std::unique_ptr<AVI_ENCODER> encoder_, std::string *message)
{
    if (!isOpen() || encoder != nullptr || encoder_ == nullptr)
        return failed("The movie file has no room for this stream", message);
    if (width_ == 0 || height_ == 0 || width_ > MAX_SIDE || height_ > MAX_SIDE ||
        uint64_t(width_) * height_ * 4 > MAX_FRAME_BYTES)
        return failed("A movie cannot hold frames of this size", message);
    if (rate_ == 0 || scale_ == 0)
        return failed("A movie needs a frame rate above 0", message);
    width = width_;
    height = height_;
    rate = rate_;
    scale = scale_;
    encoder = std::move(encoder_);
    const std::vector<uint8_t> head = headerBytes();
    if (!writeAt(0, head.data(), head.size(), message))
        return false;
    position = head.size();
    formStart = 0;
    moviStart = position - 4;
    return true;
}

std::vector<uint8_t> AVI_FILE::headerBytes() const
{
    const bool extended = !forms.empty();
    std::vector<uint8_t> out;
    const size_t riff = openChunk(out, "RIFF", "AVI ");
    const size_t hdrl = openChunk(out, "LIST", "hdrl");

    putFourCC(out, "avih");
    putLe32(out, AVI_MAIN_HEADER_BYTES);
    putLe32(out, rate > 0 ? clamp32((uint64_t(scale) * 1000000 + rate / 2) / rate) : 0);
    putLe32(out, rate > 0 ? clamp32(uint64_t(largestChunk) * rate / scale) : 0);
    putLe32(out, 0);  // padding granularity
    putLe32(out, AVI_HAS_INDEX);
    // With the extension, the main header counts the first form's frames
    // and "dmlh" the whole movie.
    putLe32(out, extended ? firstFormFrames : totalFrames);
    putLe32(out, 0);  // initial frames
    putLe32(out, encoder != nullptr ? 1 : 0);
    putLe32(out, largestChunk);
    putLe32(out, width);
    putLe32(out, height);
    for (int i = 0; i < 4; ++i)
        putLe32(out, 0);

    if (encoder != nullptr) {
        const size_t strl = openChunk(out, "LIST", "strl");
        putFourCC(out, "strh");
        putLe32(out, AVI_STREAM_HEADER_BYTES);
        putFourCC(out, "vids");
        putLe32(out, encoder->handler());
        putLe32(out, 0);  // flags
        putLe16(out, 0);  // priority
        putLe16(out, 0);  // language
        putLe32(out, 0);  // initial frames
        putLe32(out, scale);
        putLe32(out, rate);
        putLe32(out, 0);  // start
        putLe32(out, totalFrames);
        putLe32(out, largestChunk);
        putLe32(out, 0xFFFFFFFFu);  // quality: the default
        putLe32(out, 0);            // sample size: frames vary
        putLe16(out, 0);
        putLe16(out, 0);
        putLe16(out, uint16_t(width));
        putLe16(out, uint16_t(height));

        // The bitmap header: positive height, rows bottom first.
        putFourCC(out, "strf");
        putLe32(out, AVI_BITMAP_HEADER_BYTES);
        putLe32(out, AVI_BITMAP_HEADER_BYTES);
        putLe32(out, width);
        putLe32(out, height);
        putLe16(out, 1);
        putLe16(out, encoder->bitCount());
        putLe32(out, encoder->compression());
        putLe32(out, encoder->imageSize(width, height));
        for (int i = 0; i < 4; ++i)
            putLe32(out, 0);

        const size_t indexStart = out.size();
        putFourCC(out, extended ? "indx" : "JUNK");
        putLe32(out, AVI_SUPER_INDEX_BYTES);
        if (extended) {
            putLe16(out, 4);  // longs an entry
            out.push_back(0);  // sub-type
            out.push_back(0);  // an index of indexes
            putLe32(out, uint32_t(forms.size()));
            putLe32(out, chunkId());
            for (int i = 0; i < 3; ++i)
                putLe32(out, 0);
            for (const FORM_INDEX &form : forms) {
                putLe64(out, form.position);
                putLe32(out, form.size);
                putLe32(out, form.frames);
            }
        }
        out.resize(indexStart + 8 + AVI_SUPER_INDEX_BYTES, 0);
        closeSize(out, strl);

        const size_t odmlStart = out.size();
        if (extended) {
            const size_t odml = openChunk(out, "LIST", "odml");
            putFourCC(out, "dmlh");
            putLe32(out, AVI_DMLH_BYTES);
            putLe32(out, totalFrames);
            out.resize(out.size() + AVI_DMLH_BYTES - 4, 0);
            closeSize(out, odml);
        } else {
            putFourCC(out, "JUNK");
            putLe32(out, 4 + 8 + AVI_DMLH_BYTES);
            out.resize(odmlStart + 12 + 8 + AVI_DMLH_BYTES, 0);
        }
    }
    closeSize(out, hdrl);
    openChunk(out, "LIST", "movi");
    // The form's and the movie list's sizes are the caller's to patch.
    setLe32(out.data() + riff, 0);
    return out;
}

bool AVI_FILE::writeFrame(const uint8_t *frame, std::string *message)
{
    if (!isOpen() || encoder == nullptr || frame == nullptr)
        return failed("The movie has no stream to write to", message);
    chunk.assign(8, 0);
    std::string reason;
    if (!encoder->encode(frame, width, height, &chunk, &reason)) {
        chunk.clear();
        return failed(reason.empty() ? "The frame could not be encoded" : reason.c_str(), message);
    }
    const uint64_t data = chunk.size() - 8;
    if (data > MAX_FRAME_BYTES) {
        chunk.clear();
        return failed("The frame is too large for a movie", message);
    }
    setLe32(chunk.data(), chunkId());
    setLe32(chunk.data() + 4, uint32_t(data));
    chunkData = uint32_t(data);
    if (data % 2 != 0)
        chunk.push_back(0);
    return writeChunk(message);
}

bool AVI_FILE::repeatFrame(std::string *message)
{
    if (!isOpen() || chunk.empty())
        return failed("The movie has no frame to repeat", message);
    return writeChunk(message);
}

// The same room writeChunk finds chunk by chunk: a chunk costs its bytes
// and its standard index entry (and its old-style one in the first form);
// a form also holds its index's head.
bool AVI_FILE::roomForRepeats(uint64_t count) const
{
    if (!isOpen() || chunk.empty() || formChunks.empty())
        return false;
    if (count > uint64_t(UINT32_MAX) - totalFrames)
        return false;
    const bool first = forms.empty();
    const uint64_t cost = chunk.size() + 8 + (first ? 16 : 0);
    const uint64_t held = formChunks.size();
    const uint64_t used = (position - formStart) + 8 + AVI_STANDARD_INDEX_HEAD + 8 * held + (first ? 8 + 16 * held : 0);
    uint64_t room = used < riffLimit ? (riffLimit - used) / cost : 0;
    if (room >= count)
        return true;
    // A further form begins with its own and its movie list's headers; its
    // first chunk goes in whatever its size.
    const uint64_t fresh = 24 + 8 + AVI_STANDARD_INDEX_HEAD;
    const uint64_t perForm = std::max<uint64_t>(1, riffLimit > fresh ? (riffLimit - fresh) / (chunk.size() + 8) : 0);
    const uint64_t formsLeft = MAX_FORMS - 1 - forms.size();
    return count - room <= formsLeft * perForm;
}

bool AVI_FILE::writeChunk(std::string *message)
{
    const uint32_t data = chunkData;
    // What the form would hold with this chunk and its indexes.
    const uint64_t frames = formChunks.size() + 1;
    const uint64_t indexes = (8 + AVI_STANDARD_INDEX_HEAD + 8 * frames) + (forms.empty() ? 8 + 16 * frames : 0);
    if (!formChunks.empty() && position + chunk.size() + indexes - formStart > riffLimit && !startNextForm(message))
        return false;
    if (!writeAt(position, chunk.data(), chunk.size(), message))
        return false;
    formChunks.push_back({position, data});
    position += chunk.size();
    largestChunk = std::max(largestChunk, data);
    ++totalFrames;
    return true;
}

bool AVI_FILE::writeStandardIndex(std::string *message)
{
    std::vector<uint8_t> out;
    const size_t ix = openChunk(out, "ix00");
    putLe16(out, 2);   // longs an entry
    out.push_back(0);  // sub-type
    out.push_back(1);  // an index of chunks
    putLe32(out, uint32_t(formChunks.size()));
    putLe32(out, chunkId());
    putLe64(out, moviStart);
    putLe32(out, 0);
    for (const CHUNK_PLACE &place : formChunks) {
        // To the chunk's data; bit 31 clear: a key frame.
        putLe32(out, uint32_t(place.position + 8 - moviStart));
        putLe32(out, place.size);
    }
    closeSize(out, ix);
    if (!writeAt(position, out.data(), out.size(), message))
        return false;
    forms.push_back({position, uint32_t(out.size()), uint32_t(formChunks.size())});
    position += out.size();
    return true;
}

bool AVI_FILE::writeOldIndex(std::string *message)
{
    std::vector<uint8_t> out;
    out.reserve(8 + 16 * formChunks.size());
    const size_t idx = openChunk(out, "idx1");
    for (const CHUNK_PLACE &place : formChunks) {
        putLe32(out, chunkId());
        putLe32(out, AVI_KEY_FRAME);
        putLe32(out, uint32_t(place.position - moviStart));
        putLe32(out, place.size);
    }
    closeSize(out, idx);
    if (!writeAt(position, out.data(), out.size(), message))
        return false;
    position += out.size();
    return true;
}

// Closes the current movie list and form; the first form keeps the
// old-style index after its movie list.
bool AVI_FILE::endForm(bool withStandardIndex, std::string *message)
{
    if (withStandardIndex && !writeStandardIndex(message))
        return false;
    uint8_t size[4];
    setLe32(size, uint32_t(position - moviStart));
    if (!writeAt(moviStart - 4, size, 4, message))
        return false;
    if (formStart == 0) {
        firstFormFrames = uint32_t(formChunks.size());
        if (!writeOldIndex(message))
            return false;
    }
    setLe32(size, uint32_t(position - formStart - 8));
    if (!writeAt(formStart + 4, size, 4, message))
        return false;
    return true;
}

bool AVI_FILE::startNextForm(std::string *message)
{
    if (forms.size() + 1 >= MAX_FORMS)
        return failed("The movie is too long for one file", message);
    if (!endForm(true, message))
        return false;
    std::vector<uint8_t> out;
    openChunk(out, "RIFF", "AVIX");
    openChunk(out, "LIST", "movi");
    if (!writeAt(position, out.data(), out.size(), message))
        return false;
    formStart = position;
    moviStart = position + out.size() - 4;
    position += out.size();
    formChunks.clear();
    return true;
}

bool AVI_FILE::writeHeaders(std::string *message)
{
    // All but the form's and the movie list's headers, whose sizes are
    // in place already.
    const std::vector<uint8_t> head = headerBytes();
    return writeAt(8, head.data() + 8, head.size() - 20, message);
}

bool AVI_FILE::close(std::string *message)
{
    if (!isOpen())
        return failed("No movie file is open", message);
    bool ok = true;
    if (encoder == nullptr) {
        // No stream: the headers, an empty movie list and an empty index.
        const std::vector<uint8_t> head = headerBytes();
        ok = writeAt(0, head.data(), head.size(), message);
        position = head.size();
        formStart = 0;
        moviStart = position - 4;
    }
    // The extension's last form gets its standard index as every form
    // before it did; a plain movie has none.
    ok = ok && endForm(!forms.empty(), message) && writeHeaders(message);
    if (!file->close())
        ok = false;
    file.reset();
    encoder.reset();
    chunk.clear();
    return ok || failed("The movie file could not be written", message);
}
