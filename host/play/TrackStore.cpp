// The decoded track's window, block by block.
#include "host/play/TrackStore.h"

#include <algorithm>
#include <cstring>

namespace glimmerdot::host {

// Holds a moving window of a track in equal blocks, addressed by frame numbers counted from the
// track's start. Appending extends the window at frames_, releasing drops whole blocks at the
// front, and restarting moves it elsewhere; copying fills whatever lies outside with silence. Each
// method takes the one mutex, so a caller that makes two calls may see the store change between
// them.
void TrackStore::append(const int16_t* interleaved, int64_t frames) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        const int64_t block = frames_ / blockFrames - firstBlock_;
        const int64_t used = frames_ % blockFrames;
        while (int64_t(blocks_.size()) <= block) {
            blocks_.push_back(std::make_unique<int16_t[]>(size_t(blockFrames) * 2));
        }
        // A run is split at the block's end: with frames_ at 65530, ten frames go in as 6 in this
        // block and 4 in the next.
        const int64_t take = std::min(frames, blockFrames - used);
        std::memcpy(blocks_[size_t(block)].get() + used * 2, interleaved, size_t(take) * 2 * sizeof(int16_t));
        interleaved += take * 2;
        frames -= take;
        frames_ += take;
    }
}

void TrackStore::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
}

void TrackStore::releaseBefore(int64_t frame) {
    std::lock_guard lock(mutex_);
    // The block being appended to stays.
    while (blocks_.size() > 1 && (firstBlock_ + 1) * blockFrames <= std::min(frame, frames_)) {
        blocks_.pop_front();
        ++firstBlock_;
    }
    // After a restart in mid-block first_ lies past its block's start, so it must not be moved
    // back to frames that were not decoded.
    first_ = std::max(first_, firstBlock_ * blockFrames);
}

void TrackStore::restartAt(int64_t frame) {
    std::lock_guard lock(mutex_);
    frame = std::max<int64_t>(frame, 0);
    blocks_.clear();
    // Frame 100000 lies in block 1, so the next append writes at offset 34464 of that block;
    // first_ keeps the unused part before it out of reach.
    firstBlock_ = frame / blockFrames;
    first_ = frame;
    frames_ = frame;
    finished_ = false;
}

int64_t TrackStore::copy(int64_t from, int16_t* out, int64_t count) const {
    if (count <= 0) {
        return 0;
    }
    // Held through the copying, so that no block is released while it is read.
    std::lock_guard lock(mutex_);
    // Silence outside the window; the inside is [first, last).
    const int64_t first = std::clamp<int64_t>(from, first_, std::max(first_, frames_));
    const int64_t last = std::clamp<int64_t>(from + count, first, std::max(first_, frames_));
    // From -10, count 30, with frames 0 to 14 held: 10 silent frames, 15 copied, 5 silent. A range
    // wholly past the end has none before and is filled by the last memset.
    const int64_t before = std::clamp<int64_t>(first - from, 0, count);
    std::memset(out, 0, size_t(before) * 2 * sizeof(int16_t));
    int16_t* cursor = out + before * 2;
    for (int64_t frame = first; frame < last;) {
        const int64_t offset = frame % blockFrames;
        const int64_t take = std::min(last - frame, blockFrames - offset);
        std::memcpy(cursor, blocks_[size_t(frame / blockFrames - firstBlock_)].get() + offset * 2,
                    size_t(take) * 2 * sizeof(int16_t));
        cursor += take * 2;
        frame += take;
    }
    const int64_t inside = last - first;
    std::memset(cursor, 0, size_t(count - before - inside) * 2 * sizeof(int16_t));
    return inside;
}

int64_t TrackStore::first() const {
    std::lock_guard lock(mutex_);
    return first_;
}

int64_t TrackStore::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

bool TrackStore::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

int64_t TrackStore::heldFrames() const {
    std::lock_guard lock(mutex_);
    return int64_t(blocks_.size()) * blockFrames;
}

}  // namespace glimmerdot::host
