// SPDX-License-Identifier: GPL-3.0-or-later
// The clip's maker: the game started again by clip_capture.cpp, at the
// lowest priority, on a clip's source file. It loads what the game loaded
// in the same order, draws every frame again with the off-screen backend
// (the window's renderer on EGL without a surface), mixes the sounds from
// their decoded samples, and encodes an MP4 file of H.264 and AAC through
// libavcodec and libavformat, written whole beside the clip and renamed
// to it.
//
// Index of this file:
// [SECTION] Encoding
// [SECTION] Drawing and mixing again
// [SECTION] The maker
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#include <SDL2/SDL_hints.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/leftovers.h"
#include "platform/clip_mix.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Encoding
// ---------------------------------------------------------------------------

// Constant quality, not a bit rate: text and the HUD stay sharp however
// much moves. veryfast keeps the encoding a small share of the drawing.
constexpr const char* VIDEO_QUALITY = "18";
constexpr const char* VIDEO_PRESET = "veryfast";
constexpr int64_t AUDIO_BITS_A_SECOND = 160000;

struct Stream {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
};

struct Encoder {
    AVFormatContext* format = nullptr;
    Stream video, audio;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    std::string error;
};

bool failed(Encoder* encoder, const std::string& what, int code) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    encoder->error = what + ": " + reason;
    return false;
}

bool open_stream(Encoder* encoder, Stream* stream, const AVCodec* codec) {
    stream->stream = avformat_new_stream(encoder->format, nullptr);
    stream->frame = av_frame_alloc();
    if (!stream->stream || !stream->frame) return failed(encoder, "out of memory", AVERROR(ENOMEM));
    if (encoder->format->oformat->flags & AVFMT_GLOBALHEADER) stream->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(stream->codec, codec, nullptr);
    if (result < 0) return failed(encoder, std::string("cannot open the encoder ") + codec->name, result);
    result = avcodec_parameters_from_context(stream->stream->codecpar, stream->codec);
    if (result < 0) return failed(encoder, "cannot describe a stream", result);
    stream->stream->time_base = stream->codec->time_base;
    return true;
}

bool add_video(Encoder* encoder, int width, int height, int frames_per_second) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) return failed(encoder, "no H.264 encoder", AVERROR_ENCODER_NOT_FOUND);
    AVCodecContext* context = encoder->video.codec = avcodec_alloc_context3(codec);
    if (!context) return failed(encoder, "out of memory", AVERROR(ENOMEM));
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, frames_per_second};
    context->framerate = AVRational{frames_per_second, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = frames_per_second * 2;
    av_opt_set(context->priv_data, "preset", VIDEO_PRESET, 0);
    av_opt_set(context->priv_data, "crf", VIDEO_QUALITY, 0);
    if (!open_stream(encoder, &encoder->video, codec)) return false;
    AVFrame* frame = encoder->video.frame;
    frame->format = context->pix_fmt;
    frame->width = width;
    frame->height = height;
    const int result = av_frame_get_buffer(frame, 0);
    if (result < 0) return failed(encoder, "out of memory", result);
    encoder->scale = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    return encoder->scale ? true : failed(encoder, "no colour conversion", AVERROR(EINVAL));
}

bool add_audio(Encoder* encoder, int rate) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return failed(encoder, "no AAC encoder", AVERROR_ENCODER_NOT_FOUND);
    AVCodecContext* context = encoder->audio.codec = avcodec_alloc_context3(codec);
    if (!context) return failed(encoder, "out of memory", AVERROR(ENOMEM));
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, 2);
    context->bit_rate = AUDIO_BITS_A_SECOND;
    context->time_base = AVRational{1, rate};
    if (!open_stream(encoder, &encoder->audio, codec)) return false;
    AVFrame* frame = encoder->audio.frame;
    frame->format = context->sample_fmt;
    frame->sample_rate = rate;
    frame->nb_samples = context->frame_size;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    const int result = av_frame_get_buffer(frame, 0);
    return result < 0 ? failed(encoder, "out of memory", result) : true;
}

// A frame into the encoder (nullptr: the end), and what it hands back into
// the file.
bool encode(Encoder* encoder, Stream* stream, AVFrame* frame) {
    int result = avcodec_send_frame(stream->codec, frame);
    if (result < 0) return failed(encoder, "cannot encode", result);
    for (;;) {
        result = avcodec_receive_packet(stream->codec, encoder->packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return failed(encoder, "cannot encode", result);
        av_packet_rescale_ts(encoder->packet, stream->codec->time_base, stream->stream->time_base);
        encoder->packet->stream_index = stream->stream->index;
        result = av_interleaved_write_frame(encoder->format, encoder->packet);
        if (result < 0) return failed(encoder, "cannot write", result);
    }
}

bool open_encoder(Encoder* encoder, const std::string& path, int width, int height, int frames_per_second, int rate) {
    int result = avformat_alloc_output_context2(&encoder->format, nullptr, "mp4", path.c_str());
    if (result < 0) return failed(encoder, "no MP4 writer", result);
    encoder->packet = av_packet_alloc();
    if (!encoder->packet) return failed(encoder, "out of memory", AVERROR(ENOMEM));
    if (!add_video(encoder, width, height, frames_per_second) || !add_audio(encoder, rate)) return false;
    result = avio_open(&encoder->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return failed(encoder, path, result);
    // The index first: a page plays the clip before it has all of it.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(encoder->format, &options);
    av_dict_free(&options);
    return result < 0 ? failed(encoder, "cannot write " + path, result) : true;
}

bool encode_picture(Encoder* encoder, const std::vector<uint8_t>& rgba, int width, int64_t number) {
    AVFrame* frame = encoder->video.frame;
    int result = av_frame_make_writable(frame);
    if (result < 0) return failed(encoder, "out of memory", result);
    const uint8_t* rows[1] = {rgba.data()};
    const int row_bytes[1] = {width * 4};
    sws_scale(encoder->scale, rows, row_bytes, 0, frame->height, frame->data, frame->linesize);
    frame->pts = number;
    return encode(encoder, &encoder->video, frame);
}

// The mixed samples from *at up to end (stereo pairs), a frame of the
// encoder's at a time, as its floats, one plane a side.
bool encode_sound(Encoder* encoder, const std::vector<int16_t>& samples, int64_t* at, int64_t end) {
    AVFrame* frame = encoder->audio.frame;
    const int64_t whole = static_cast<int64_t>(samples.size() / 2);
    const int frame_size = encoder->audio.codec->frame_size;
    end = std::min(end, whole);
    while (*at < end && (end - *at >= frame_size || end == whole)) {
        const int result = av_frame_make_writable(frame);
        if (result < 0) return failed(encoder, "out of memory", result);
        const int count = static_cast<int>(std::min<int64_t>(frame_size, whole - *at));
        frame->nb_samples = count;
        for (int side = 0; side < 2; ++side) {
            auto* plane = reinterpret_cast<float*>(frame->data[side]);
            for (int i = 0; i < count; ++i) plane[i] = samples[(*at + i) * 2 + side] / 32768.0f;
        }
        frame->pts = *at;
        *at += count;
        if (!encode(encoder, &encoder->audio, frame)) return false;
    }
    return true;
}

bool close_encoder(Encoder* encoder) {
    if (!encode(encoder, &encoder->video, nullptr) || !encode(encoder, &encoder->audio, nullptr)) return false;
    const int result = av_write_trailer(encoder->format);
    return result < 0 ? failed(encoder, "cannot finish the file", result) : true;
}

void free_encoder(Encoder* encoder) {
    for (Stream* stream : {&encoder->video, &encoder->audio}) {
        avcodec_free_context(&stream->codec);
        av_frame_free(&stream->frame);
    }
    sws_freeContext(encoder->scale);
    av_packet_free(&encoder->packet);
    if (encoder->format) {
        avio_closep(&encoder->format->pb);
        avformat_free_context(encoder->format);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing and mixing again
// ---------------------------------------------------------------------------

// Every load as the game made it, so that the ids in the frames mean the
// same; the sounds' samples kept for the mixing.
bool load_again(const KitBackend& backend, const ClipSource& source, std::vector<ClipSound>* sounds, int* rate,
                std::string* error) {
    for (const ClipLoad& load : source.loads) {
        int id = -1;
        switch (load.kind) {
        case ClipLoad::Mesh: id = backend.load_mesh(load.path.c_str()); break;
        case ClipLoad::Image: id = backend.load_image(load.path.c_str()); break;
        case ClipLoad::Font: id = backend.create_font(load.font); break;
        case ClipLoad::PrivateFont: id = backend.add_private_font(load.path.c_str()); break;
        case ClipLoad::Sound: id = backend.load_sound(load.path.c_str(), load.buffers); break;
        }
        if (id != load.id) {
            *error = load.path + " does not load as it did in the game";
            return false;
        }
        if (load.kind != ClipLoad::Sound || id < 0) continue;
        if (static_cast<int>(sounds->size()) <= id) sounds->resize(id + 1);
        (*sounds)[id].buffers = load.buffers;
        if (!sound_samples(id, &(*sounds)[id].samples, rate))
            std::fprintf(stderr, "brasshold: the clip goes without %s: its samples cannot be read\n",
                         load.path.c_str());
    }
    return true;
}

bool same_point(KitVector a, KitVector b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A new view makes the renderer draw its still picture again: only when
// the game changed it.
bool same_view(const KitView& a, const KitView& b) {
    return same_point(a.camera_position, b.camera_position) && same_point(a.camera_target, b.camera_target) &&
           a.near_clip == b.near_clip && a.far_clip == b.far_clip && a.field_of_view == b.field_of_view &&
           same_point(a.light_position, b.light_position) && a.light_range == b.light_range &&
           a.light_attenuation[0] == b.light_attenuation[0] && a.light_attenuation[1] == b.light_attenuation[1] &&
           a.light_attenuation[2] == b.light_attenuation[2] && a.point_light == b.point_light;
}

bool draw_and_encode(const ClipSource& source, const std::string& path, std::string* error) {
    const KitBackend& backend = *offscreen_backend();
    KitDisplaySettings settings;
    settings.width = source.width;
    settings.height = source.height;
    if (backend.init(settings) != 0) {
        *error = "cannot draw off screen";
        return false;
    }
    std::vector<ClipSound> sounds;
    int rate = 44100;
    bool made = load_again(backend, source, &sounds, &rate, error);
    const std::vector<int16_t> samples =
        clip_mix(sounds, source.plays, static_cast<int>(source.frames.size()), source.frames_per_second, rate);
    Encoder encoder;
    made = made && open_encoder(&encoder, path, source.width, source.height, source.frames_per_second, rate);
    std::vector<uint8_t> rgba;
    int64_t sound_at = 0;
    for (size_t number = 0; made && number < source.frames.size(); ++number) {
        if (number == 0 || !same_view(source.views[number], source.views[number - 1]))
            backend.set_view(source.views[number]);
        backend.present(source.frames[number]);
        int width = 0, height = 0;
        if (!renderer_read_pixels(&rgba, &width, &height) || width != source.width || height != source.height) {
            encoder.error = "the picture cannot be read";
            made = false;
            break;
        }
        const int64_t sound_end = static_cast<int64_t>(number + 1) * rate / source.frames_per_second;
        made = encode_picture(&encoder, rgba, width, static_cast<int64_t>(number)) &&
               encode_sound(&encoder, samples, &sound_at, sound_end);
    }
    made = made && encode_sound(&encoder, samples, &sound_at, static_cast<int64_t>(samples.size() / 2)) &&
           close_encoder(&encoder);
    if (!encoder.error.empty()) *error = encoder.error;
    free_encoder(&encoder);
    backend.shutdown();
    return made;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The maker
// ---------------------------------------------------------------------------

int make_clip(const char* source_path, const char* clip_path, int game_pid) {
    // SDL's audio would turn SIGTERM into a quit event that nothing here
    // reads: the maker ends when told to.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Before any thread starts (llvmpipe's, the encoder's): they take the
    // thread's priority, so the game's own frames go first. Not the idle
    // policy: on a busy machine that starves the maker for minutes, so
    // long that even a kill waits.
    setpriority(PRIO_PROCESS, 0, 19);
    av_log_set_level(AV_LOG_ERROR);
    const std::string clip = clip_path;
    const std::string::size_type slash = clip.rfind('/');
    const std::string partial = clip.substr(0, slash + 1) + "." + clip.substr(slash + 1) + ".part";
    // Held until renamed or removed, so that a game started meanwhile
    // leaves it alone (see core/leftovers.h).
    const int hold = create_held_file(partial, 0666);
    const int held_error = errno;
    std::ostringstream bytes;
    {
        std::ifstream file(source_path, std::ios::binary);
        bytes << file.rdbuf();
    }
    std::remove(source_path);
    if (hold < 0) {
        std::fprintf(stderr, "brasshold: cannot make the clip %s: %s: %s\n", clip_path, partial.c_str(),
                     std::strerror(held_error));
        return 1;
    }
    ClipSource source;
    std::string error = "its source is damaged";
    bool made = clip_source_read(bytes.str(), &source) && draw_and_encode(source, partial, &error);
    if (made && std::rename(partial.c_str(), clip_path) != 0) {
        error = std::strerror(errno);
        made = false;
    }
    if (!made) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "brasshold: cannot make the clip %s: %s\n", clip_path, error.c_str());
        return 1;
    }
    // The game tells the player; a game gone meanwhile cannot.
    if (getppid() != game_pid) std::fprintf(stderr, "brasshold: clip saved: %s\n", clip_path);
    return 0;
}
