// AVI_FILE: a movie file of one video stream, written front to back as a
// RIFF "AVI " form: the header list (main header, the stream's header and
// its 40-byte bitmap header), the movie list of frame chunks, and the index
// with every frame a key frame.  Sizes and counts are patched in when the
// file is closed; until then the file is not a movie a player reads.
//
// A movie whose form would pass the RIFF limit (1 GiB) goes on in further
// "AVIX" forms (the OpenDML extension): every form's movie list ends with a
// standard index of its frames ("ix00"), the stream's super index ("indx")
// names them, the "odml" list holds the total of frames, and the first
// form keeps its old-style index for players that know no other.  Room for
// the super index and the "odml" list is kept from the start as "JUNK", so
// a file that stays under the limit is a plain AVI.
//
// Every write goes through BINARY_STREAM: a write that fails leaves the
// stream failed, every later step fails too, and close answers false.
#pragma once

#include "platform/avi_encoder.h"
#include "platform/binary_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A frame rate as the fraction rate / scale a stream header holds: the
// smallest scale (up to 1001) that gives the rate to within 4e-8 of
// it (12.5 → 25/2, 0.5 → 1/2, 29.97 → 2997/100), else thousandths.  False
// for a rate that is not a number above 0 or does not fit.
bool aviRateFraction(double framesPerSecond, uint32_t *rate, uint32_t *scale);

class AVI_FILE {
public:
    // The size a RIFF form is kept under, unless a test lowers it.
    static constexpr uint64_t DEFAULT_RIFF_LIMIT = uint64_t(1) << 30;
    // The largest chunk a frame may take (a larger one could not share a
    // form with its index).
    static constexpr uint64_t MAX_FRAME_BYTES = uint64_t(1) << 30;
    // The most forms a file can have (entries of the super index).
    static constexpr uint32_t MAX_FORMS = 256;
    // The largest width or height: the stream header's frame rectangle
    // holds 16-bit numbers.
    static constexpr uint32_t MAX_SIDE = 32767;

    AVI_FILE() = default;
    // A file still open is closed as it stands, unfinished.
    ~AVI_FILE();
    AVI_FILE(const AVI_FILE &) = delete;
    AVI_FILE &operator=(const AVI_FILE &) = delete;

    // Creates (or empties) the file.  False with a reason when it cannot
    // be created or a file is open already.
    bool create(const char *path, std::string *message);
    bool isOpen() const { return file != nullptr && file->isOpen(); }

    // The video stream, once, before the first frame: the frame size, the
    // rate as rate / scale frames a second (both above 0) and the encoder.
    // A size of 0, above MAX_SIDE or of more than MAX_FRAME_BYTES a frame
    // is refused.
    bool addVideoStream(uint32_t width, uint32_t height, uint32_t rate, uint32_t scale,
                        std::unique_ptr<AVI_ENCODER> encoder, std::string *message);
    bool hasStream() const { return encoder != nullptr; }

    // Encodes and writes one frame (width × height × 4 bytes, rows bottom
    // first, blue, green, red, unused), a key frame.
    bool writeFrame(const uint8_t *frame, std::string *message);
    // Writes the last frame's chunk once more (the still pause of a movie).
    bool repeatFrame(std::string *message);
    // Whether `count` more repeats of the last frame fit the file: in the
    // room left in the current form and the forms it may still begin, and
    // under the 32-bit frame count.  False without a frame to repeat.
    bool roomForRepeats(uint64_t count) const;

    // Finishes the file: the index, the sizes and counts, then closes it.
    // False when anything written since create failed (the file is closed
    // all the same).  A file with no stream becomes a movie of no frames.
    bool close(std::string *message);

    // Frames written so far (repeats included).
    uint32_t frameCount() const { return totalFrames; }
    // The RIFF forms begun so far.
    uint32_t formCount() const { return uint32_t(forms.size()) + (isOpen() && hasStream() ? 1 : 0); }

    // Test hook: the size each form is kept under (at least 4096 bytes; at
    // most DEFAULT_RIFF_LIMIT).
    void setRiffLimit(uint64_t bytes);

private:
    struct CHUNK_PLACE {
        uint64_t position;  // of the chunk's header
        uint32_t size;      // of its data
    };
    struct FORM_INDEX {
        uint64_t position;  // of the "ix00" chunk's header
        uint32_t size;      // of the whole chunk
        uint32_t frames;
    };

    bool writeChunk(std::string *message);
    bool startNextForm(std::string *message);
    bool endForm(bool withStandardIndex, std::string *message);
    bool writeStandardIndex(std::string *message);
    bool writeOldIndex(std::string *message);
    bool writeHeaders(std::string *message);
    bool writeAt(uint64_t at, const void *bytes, size_t size, std::string *message);
    std::vector<uint8_t> headerBytes() const;
    bool failed(const char *reason, std::string *message);
    uint32_t chunkId() const;

    std::unique_ptr<BINARY_STREAM> file;
    std::string path;
    std::unique_ptr<AVI_ENCODER> encoder;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rate = 0;
    uint32_t scale = 0;
    uint64_t riffLimit = DEFAULT_RIFF_LIMIT;

    // The chunk of the last frame: 8 bytes of header, the data, a pad byte
    // when the data's size is odd.
    std::vector<uint8_t> chunk;
    uint32_t chunkData = 0;
    uint32_t largestChunk = 0;

    uint64_t position = 0;      // where the next byte goes
    uint64_t formStart = 0;     // of the current form's "RIFF"
    uint64_t moviStart = 0;     // of the current movie list's "movi"
    std::vector<CHUNK_PLACE> formChunks;  // frames of the current form
    std::vector<FORM_INDEX> forms;        // the finished forms' indexes
    uint32_t firstFormFrames = 0;
    uint32_t totalFrames = 0;
};
