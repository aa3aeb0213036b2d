// Writing a movie of 300 frames of 1920 x 1080 through our AVI writer and
// through ffmpeg's (libavformat's AVI muxer), in one process, each through
// its C API: the same frames, cycled from 8 made up front (untimed), the
// same work timed on each side: every frame encoded and written, the file
// finished and closed.
//   full:  ours full frames (32-bit rows bottom first), ffmpeg's rawvideo
//          encoder (bgra) into the muxer
//   mjpeg: ours Motion JPEG through libjpeg-turbo (rows converted to RGB,
//          4:2:0, quality 75), ffmpeg's mjpeg encoder after swscale's
//          BGRA to yuvj420p at a fixed quantiser (default 2, its finest;
//          with its optimal Huffman tables its files are still smaller
//          than ours at quality 75), one thread each
// Both files pass 1 GiB in the full case and use the OpenDML forms.  Rounds
// interleave the sides; the figures are the medians of the per-round
// ratios ours / ffmpeg (below 1: we are faster), with each side's file
// size.
// Usage: compare_avi_ffmpeg [rounds] [folder/] [full|mjpeg|both] [quantiser]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "bench/compare/compare_timing.h"
#include "platform/avi_encoder.h"
#include "platform/avi_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int AVI_BENCH_W = 1920;
constexpr int AVI_BENCH_H = 1080;
constexpr int AVI_BENCH_FRAMES = 300;
constexpr int AVI_BENCH_DISTINCT = 8;

// Smooth gradients that move from frame to frame, as rendered animation
// frames look: blue, green, red, unused.
std::vector<std::vector<uint8_t>> makeFrames()
{
    std::vector<std::vector<uint8_t>> frames(AVI_BENCH_DISTINCT);
    for (int k = 0; k < AVI_BENCH_DISTINCT; ++k) {
        frames[size_t(k)].resize(size_t(AVI_BENCH_W) * AVI_BENCH_H * 4);
        for (int y = 0; y < AVI_BENCH_H; ++y)
            for (int x = 0; x < AVI_BENCH_W; ++x) {
                uint8_t *p = frames[size_t(k)].data() + (size_t(y) * AVI_BENCH_W + size_t(x)) * 4;
                p[0] = uint8_t((x + k * 16) / 8);
                p[1] = uint8_t((y + k * 8) / 5);
                p[2] = uint8_t((x + y) / 12 + k * 4);
                p[3] = 0;
            }
    }
    return frames;
}

bool writeOurs(const std::string &path, uint32_t handler, const std::vector<std::vector<uint8_t>> &frames)
{
    AVI_FILE avi;
    std::string message;
    if (!avi.create(path.c_str(), &message) ||
        !avi.addVideoStream(AVI_BENCH_W, AVI_BENCH_H, 25, 1, makeAviEncoder(handler, AVI_QUALITY_DEFAULT), &message))
        return false;
    for (int i = 0; i < AVI_BENCH_FRAMES; ++i)
        if (!avi.writeFrame(frames[size_t(i % AVI_BENCH_DISTINCT)].data(), &message))
            return false;
    return avi.close(&message);
}

int ffmpegQuantiser = 2;

bool writeFfmpeg(const std::string &path, bool mjpeg, const std::vector<std::vector<uint8_t>> &frames)
{
    AVFormatContext *format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return false;
    const AVCodec *codec = avcodec_find_encoder(mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_RAWVIDEO);
    AVStream *stream = avformat_new_stream(format, nullptr);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->width = AVI_BENCH_W;
    context->height = AVI_BENCH_H;
    context->time_base = AVRational{1, 25};
    context->framerate = AVRational{25, 1};
    context->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_BGRA;
    context->thread_count = 1;
    if (mjpeg) {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * ffmpegQuantiser;
    }
    bool ok = avcodec_open2(context, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    stream->time_base = context->time_base;
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(format, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    frame->format = context->pix_fmt;
    frame->width = AVI_BENCH_W;
    frame->height = AVI_BENCH_H;
    ok = ok && av_frame_get_buffer(frame, 32) >= 0;
    SwsContext *scale = mjpeg ? sws_getContext(AVI_BENCH_W, AVI_BENCH_H, AV_PIX_FMT_BGRA, AVI_BENCH_W, AVI_BENCH_H,
                                               AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr, nullptr)
                              : nullptr;
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) >= 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                ok = false;
        }
    };
    for (int i = 0; ok && i < AVI_BENCH_FRAMES; ++i) {
        const uint8_t *source = frames[size_t(i % AVI_BENCH_DISTINCT)].data();
        ok = av_frame_make_writable(frame) >= 0;
        if (mjpeg) {
            const uint8_t *planes[1] = {source};
            const int strides[1] = {AVI_BENCH_W * 4};
            sws_scale(scale, planes, strides, 0, AVI_BENCH_H, frame->data, frame->linesize);
        } else {
            av_image_copy_plane(frame->data[0], frame->linesize[0], source, AVI_BENCH_W * 4, AVI_BENCH_W * 4,
                                AVI_BENCH_H);
        }
        frame->pts = i;
        frame->quality = context->global_quality;
        ok = ok && avcodec_send_frame(context, frame) >= 0;
        drain();
    }
    avcodec_send_frame(context, nullptr);
    drain();
    ok = ok && av_write_trailer(format) >= 0;
    av_packet_free(&packet);
    sws_freeContext(scale);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string() + "/";
    const std::string ours = folder + "lw_avi_bench_ours.avi", theirs = folder + "lw_avi_bench_ffmpeg.avi";
    const std::string which = argc > 3 ? argv[3] : "both";
    if (argc > 4)
        ffmpegQuantiser = std::max(1, std::atoi(argv[4]));
    av_log_set_level(AV_LOG_ERROR);
    const auto frames = makeFrames();
    std::printf("%d frames of %d x %d, %d rounds\n", AVI_BENCH_FRAMES, AVI_BENCH_W, AVI_BENCH_H, rounds);
    for (const bool mjpeg : {false, true}) {
        if (which != "both" && which != (mjpeg ? "mjpeg" : "full"))
            continue;
        bool ok = true;
        const PEER_ROUNDS r = interleavedRounds(
            rounds, [&] { ok = writeOurs(ours, mjpeg ? AVI_HANDLER_MJPEG : AVI_HANDLER_FULL_FRAMES, frames) && ok; },
            [] {}, [&] { ok = writeFfmpeg(theirs, mjpeg, frames) && ok; });
        std::error_code ignored;
        std::printf("%-6s ours %.3f s (%.1f MB)  ffmpeg %.3f s (%.1f MB)  ratio %.3f%s\n", mjpeg ? "mjpeg" : "full",
                    r.ours, double(std::filesystem::file_size(ours, ignored)) / 1e6, r.peer,
                    double(std::filesystem::file_size(theirs, ignored)) / 1e6, r.ratio, ok ? "" : "  (A WRITE FAILED)");
        std::filesystem::remove(ours, ignored);
        std::filesystem::remove(theirs, ignored);
    }
    return 0;
}
