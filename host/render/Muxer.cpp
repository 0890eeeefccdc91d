// The muxer of a render.
#include "host/render/Muxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "host/media/Decoder.h"

namespace glimmerdot::host {

namespace {

// Wraps one FFmpeg output context from set-up to closing. The order of calls is fixed: construct,
// add the streams, start() for the header, write() for packets, finish() for the trailer.
// encodeAndWrite links an encoder to it, draining packets into write(), where a lock lets several
// threads share the context. FFmpeg polls the callback here during blocking I/O and gives up once
// the flag is true; a null flag never interrupts. Failures become HostErrors carrying the target's
// name.
int interruptCallback(void* flag) {
    return flag != nullptr && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// AVERROR_EXIT is what FFmpeg returns when the interrupt callback has stopped an operation.
std::string writeReason(int error) {
    if (error == AVERROR(EPIPE)) {
        return "the reading end of the pipe was closed";
    }
    if (error == AVERROR_EXIT) {
        return "interrupted";
    }
    return ffmpegReason(error);
}

}  // namespace

const char* muxerName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Mp4: return "mp4";
    case OutputKind::Mov: return "mov";
    case OutputKind::Mkv: return "matroska";
    case OutputKind::Webm: return "webm";
    case OutputKind::PngSequence: return "image2";
    case OutputKind::Y4mStream:
    case OutputKind::Y4mFile: return "yuv4mpegpipe";
    }
    return "";
}

void throwWriteError(const std::string& target, const std::string& what, int error) {
    throw HostError(target, what + ": " + writeReason(error));
}

Muxer::Muxer(OutputKind kind, const std::string& path, const std::string& target,
             const std::atomic<bool>* interrupted)
    : kind_(kind), path_(path), target_(target) {
    // The format is named outright because the path can't tell it: a temporary file's name ends in
    // six random characters, not in .mp4 or .mkv.
    const int error = avformat_alloc_output_context2(&context_, nullptr, muxerName(kind), path.c_str());
    if (error < 0 || context_ == nullptr) {
        throwWriteError(target_, "cannot set up the output", error);
    }
    // Set on the context for files a muxer opens by itself; start() passes the same callback to
    // avio_open2 for the others.
    context_->interrupt_callback.callback = interruptCallback;
    context_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(interrupted);
}

// After finish() the I/O handle is already null and closing it again does nothing. In an abandoned
// render it is closed here, without a trailer. Freeing the context frees its streams too.
Muxer::~Muxer() {
    if (context_ != nullptr) {
        if (!(context_->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&context_->pb);
        }
        avformat_free_context(context_);
    }
}

// The stream belongs to the context, so callers must not free it. Streams have to be added before
// start(), which writes the header from them.
AVStream* Muxer::addStream() {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (stream == nullptr) {
        throw HostError(target_, "out of memory for the streams");
    }
    return stream;
}

bool Muxer::globalHeader() const { return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

void Muxer::start(const TrackTags& tags) {
    // image2 has AVFMT_NOFILE set: it opens a file per picture, so there is no single handle to
    // open or close.
    if (!(context_->oformat->flags & AVFMT_NOFILE)) {
        const int error =
            avio_open2(&context_->pb, path_.c_str(), AVIO_FLAG_WRITE, &context_->interrupt_callback, nullptr);
        if (error < 0) {
            throwWriteError(target_, "cannot be written", error);
        }
    }
    if (kind_ != OutputKind::PngSequence && !isY4m(kind_)) {
        const std::pair<const char*, const std::string*> fields[] = {
            {"title", &tags.title}, {"artist", &tags.artist}, {"album", &tags.album},
            {"date", &tags.date},   {"track", &tags.track},
        };
        for (const auto& [key, value] : fields) {
            if (!value->empty()) {
                av_dict_set(&context_->metadata, key, value->c_str(), 0);
            }
        }
    }
    AVDictionary* options = nullptr;
    if (kind_ == OutputKind::Mp4 || kind_ == OutputKind::Mov) {
        // Makes the trailer step move the index to the front of the file, so that playback can
        // begin before the whole file has arrived.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    // The muxer may replace a stream's time base here, so stream->time_base is only final after
    // this call.
    const int error = avformat_write_header(context_, &options);
    av_dict_free(&options);
    if (error < 0) {
        throwWriteError(target_, "cannot write the header", error);
    }
}

void Muxer::write(AVPacket* packet) {
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes over the packet's data and leaves the packet blank, ready for the caller to reuse.
        // Packets may be held back to interleave the streams by time.
        error = av_interleaved_write_frame(context_, packet);
    }
    if (error < 0) {
        throwWriteError(target_, "cannot be written", error);
    }
}

void encodeAndWrite(Muxer& muxer, AVCodecContext* codec, AVStream* stream, AVPacket* packet, AVFrame* frame,
                    const char* what) {
    // The loop below empties the encoder after each frame, so the next send finds room.
    // AVERROR_EOF means the encoder was already flushed and is no failure.
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0 && sent != AVERROR_EOF) {
        throwWriteError(muxer.target(), what, sent);
    }
    while (true) {
        const int received = avcodec_receive_packet(codec, packet);
        // One frame can yield no packet or several. EAGAIN means that the encoder wants more
        // input, EOF that a flush is complete.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        if (received < 0) {
            throwWriteError(muxer.target(), what, received);
        }
        // With a codec time base of 1/30 and a stream time base of 1/15360, for example, time 3
        // becomes 1536; both are 0.1 seconds.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        muxer.write(packet);
    }
}

void Muxer::finish() {
    // Writes out the packets still held for interleaving, without taking the lock, so the encoders
    // must be drained and no thread may still be writing.
    const int error = av_write_trailer(context_);
    if (error < 0) {
        throwWriteError(target_, "cannot finish the file", error);
    }
    if (!(context_->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes the last buffered bytes, so an error such as a full disk may only show
        // up here.
        const int closed = avio_closep(&context_->pb);
        if (closed < 0) {
            throwWriteError(target_, "cannot be written", closed);
        }
    }
}

}  // namespace glimmerdot::host
