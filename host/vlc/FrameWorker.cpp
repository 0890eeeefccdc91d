// The worker's loop. Clicks come from VLC's video output thread and the
// jobs from its decoder thread; both only touch what the lock guards.
#include "host/vlc/FrameWorker.h"

#include <vlc_common.h>
#include <vlc_picture.h>
#include <vlc_vout.h>

#include <algorithm>

namespace glimmerdot::vlc {

namespace {

// About four seconds of frames at 30 fps: more than VLC's audio runs ahead
// of what plays.
constexpr size_t maxJobs = 128;
// How often the worker asks for the track's details again, in frames: a
// radio station's "now playing" changes at any time.
constexpr int64_t trackEveryFrames = 15;
// A frame counts as late once its audio played this long ago.
constexpr int64_t lateUs = 100000;
// The longest the worker waits at the stream's end for VLC to show the
// last picture: about as far as VLC's audio runs ahead of what plays.
constexpr int64_t lastPictureWaitUs = 2000000;
constexpr int64_t lastPictureLateUs = 250000;

uint64_t nowMs() { return uint64_t(mdate() / 1000); }

}  // namespace

FrameWorker::FrameWorker(host::ModuleLease& lease, vout_thread_t* vout, const WorkerSettings& settings,
                         std::function<host::TrackDetails()> trackNow)
    : lease_(lease), vout_(vout), settings_(settings), trackNow_(std::move(trackNow)), host_(lease) {
    host_.want(settings_.panel);
    host_.wantThreads(settings_.pictureThreads);
    thread_ = std::thread([this] { run(); });
}

FrameWorker::~FrameWorker() { finish(false); }

void FrameWorker::finish(bool atEnd) {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // VLC drops the pictures still queued when the visualization's video
    // output goes; at the stream's end they are its last pictures.
    // A while past its date: VLC's video output shows a picture at its
    // date, or later on a busy machine.
    const int64_t until = std::min<int64_t>(lastDateUs_ + lastPictureLateUs, mdate() + lastPictureWaitUs);
    if (atEnd && lastDateUs_ > 0 && until > mdate()) {
        mwait(until);
    }
}

bool FrameWorker::queue(const FrameJob& job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (jobs_.size() >= maxJobs) {
            ++stats_.dropped;
            return false;
        }
        jobs_.push_back(job);
    }
    wake_.notify_one();
    return true;
}

void FrameWorker::forget() {
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.clear();
}

void FrameWorker::press(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= settings_.width || y >= settings_.height) {
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // VLC reports presses one by one; a press soon after the last one is
    // the second of a double click (VLC's fullscreen toggle).
    const uint64_t now = nowMs();
    pressCount_ = lastPressMs_ != 0 && now - lastPressMs_ <= host::doubleClickMs ? pressCount_ + 1 : 1;
    lastPressMs_ = now;
    host::press(gate_, x, y, pressCount_, now);
}

FrameWorker::Stats FrameWorker::stats() const {
    std::lock_guard<std::mutex> hold(lock_);
    return stats_;
}

void FrameWorker::run() {
    for (;;) {
        FrameJob job;
        bool click = false;
        int32_t x = 0;
        int32_t y = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = jobs_.front();
            jobs_.pop_front();
            click = host::takeDueClick(gate_, nowMs(), x, y);
        }
        if (framesSinceTrack_++ % trackEveryFrames == 0) {
            host_.setTrack(trackNow_());
        }
        if (click) {
            host_.click(x, y);
        }
        // A frame whose audio has played already is not worth drawing
        // while VLC drops late pictures anyway.
        if (settings_.dropLate && job.dateUs + lateUs < mdate()) {
            std::lock_guard<std::mutex> hold(lock_);
            ++stats_.dropped;
            continue;
        }
        draw(job);
    }
}

void FrameWorker::draw(const FrameJob& job) {
    picture_t* picture = vout_GetPicture(vout_);
    if (picture == nullptr) {
        std::lock_guard<std::mutex> hold(lock_);
        ++stats_.dropped;
        return;
    }
    const int64_t began = mdate();
    host::FrameCall call;
    call.window = job.window.samples.data();
    call.timeStamp = job.timeStamp;
    call.positionMs = job.positionMs;
    call.fps = settings_.fps;
    // The pictures have the size asked for; should VLC hand out smaller
    // ones, the plug-in draws at theirs.
    plane_t& plane = picture->p[0];
    auto* pixels = reinterpret_cast<uint32_t*>(plane.p_pixels);
    const int32_t width = std::min(settings_.width, int32_t(plane.i_visible_pitch / 4));
    const int32_t height = std::min(settings_.height, int32_t(plane.i_visible_lines));
    host_.render(call, pixels, width, height, plane.i_pitch / 4);
    const int64_t rendered = mdate();
    picture->date = job.dateUs;
    // Whole frames: VLC would deinterlace pictures that do not say so.
    picture->b_progressive = true;
    vout_PutPicture(vout_, picture);
    const int64_t handedOver = mdate();
    std::lock_guard<std::mutex> hold(lock_);
    // The first frame also brings the settings in (the pre-roll): it is
    // counted apart.
    if (stats_.drawn++ == 0) {
        stats_.firstUs = handedOver - began;
    } else {
        stats_.renderUs += rendered - began;
        stats_.handOverUs += handedOver - rendered;
    }
    lastDateUs_ = job.dateUs;
}

}  // namespace glimmerdot::vlc
