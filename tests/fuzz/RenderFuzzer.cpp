// Fuzzes the plug-in's entry points the way a host drives them: each input
// is a sequence of calls on a fresh PluginState, so that every fault found
// replays on its own.
//
// Input: one header byte (bit 0 set: no initialise before the first call),
// then operations, each an opcode byte and its operands; bytes missing at
// the end read as zero.
//   0 render     size kind, pitch kind, flags (null audio, null pixels,
//                1 to 64 frames in a row)
//   1 click      raw x and y, stored as the clicked entry does
//   2 panel row  opens the panel if it is closed, then clicks row 0..13 at
//                a fraction of the width: every setting toggles this way
//   3 initialise
//   4 query      receiveQuery with a new query object (or none) whose
//                lookups succeed or fail and whose display string is
//                missing, empty, input bytes, ~100 KB, or full of " / "
//   5 audio      patches bytes of the AudioFrame (extreme time stamps too)
//   6 song       the following frames play the scripted song from frame n
//   7 time       sets the time stamp, or the step added every frame
//   8 block      the host writes bytes into the shared track block
// Pixels rendered per input are capped, so that every input runs fast.
//
// After every frame: the host buffer holds exactly the frame (every pixel
// of width x height written as 0x00RRGGBB, row padding and everything
// after untouched; nothing written when the pitch is below the width or
// the frame has no pixels), the screen has the frame's size, a click is
// handled only by a frame with pixels, the text buffer is terminated, and
// every string the query handed out has been given back.
#include <sys/mman.h>
#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "info/SharedInfoBlock.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tests/info/HostBlock.h"
#include "tests/support/FrameScript.h"

namespace glimmerdot {
namespace {

constexpr uint64_t pixelBudget = uint64_t(1) << 19;  // canvas pixels per input
constexpr uint32_t frameBudget = 512;                // frames per input
constexpr uint32_t sentinel = 0xA5A5A5A5u;           // never a written pixel: its spare byte is set
constexpr size_t guardWords = 16;

// Reads operands from the input; past its end every read is zero.
struct Operands {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
    int32_t i32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= uint32_t(byte()) << (8 * i);
        }
        return int32_t(v);
    }
    std::string bytes(size_t n) {
        std::string s;
        while (n-- > 0 && !done()) {
            s.push_back(char(byte()));
        }
        return s;
    }
};

// A host's query object. Each display string is a fresh heap copy of
// exactly its length, so a read past its end is a fault; every string
// must come back through freeString exactly once.
class FuzzQuery final : public HostQuery {
public:
    bool lengthKnown = false;
    bool positionKnown = false;
    int32_t length = 0;
    int32_t position = 0;
    bool hasDisplay = false;
    std::string display;

    ~FuzzQuery() {
        for (const char* s : out_) {
            delete[] s;
        }
    }

    bool getInt(const char* key, int32_t* value) override {
        if (std::strcmp(key, queryKeyLength) == 0 && lengthKnown) {
            *value = length;
            return true;
        }
        if (std::strcmp(key, queryKeyPosition) == 0 && positionKnown) {
            *value = position;
            return true;
        }
        return false;
    }

    const char* getString(const char* key) override {
        if (std::strcmp(key, queryKeyDisplay) != 0 || !hasDisplay) {
            return nullptr;
        }
        char* copy = new char[display.size() + 1];
        std::memcpy(copy, display.c_str(), display.size() + 1);
        out_.insert(copy);
        return copy;
    }

    void freeString(const char* text) override {
        fuzzCheck(out_.erase(text) == 1, "freeString gets back a string getString handed out");
        delete[] text;
    }

    size_t outstanding() const { return out_.size(); }

private:
    std::set<const char*> out_;
};

// Text without zeros, so that its length is what the host reports.
std::string repeated(std::string pattern, size_t length) {
    if (pattern.empty()) {
        pattern.push_back('a');
    }
    for (char& c : pattern) {
        c = c == 0 ? 'a' : c;
    }
    std::string s;
    s.reserve(length);
    while (s.size() < length) {
        s.push_back(pattern[s.size() % pattern.size()]);
    }
    return s;
}

// The block and event names of this process, set once for every reader,
// so that no run ever touches the player's own block.
const testing::TestNames& processNames() {
    static testing::TestNames names;
    static const bool pointed = [] {
        setReaderNames(names.names());
        return true;
    }();
    (void)pointed;
    return names;
}

class Session {
public:
    Session(const uint8_t* data, size_t size) : in_{data, size} {}

    void run() {
        // Whatever a previous input left in the block is gone: each input
        // starts as if the host had just started.
        shm_unlink(names_.block.c_str());
        sem_unlink(names_.event.c_str());
        if ((in_.byte() & 1) == 0) {
            initialise(*state_);
        }
        while (!in_.done() && frames_ < frameBudget) {
            step();
        }
    }

private:
    void step() {
        switch (in_.byte() % 9) {
        case 0: renderOp(); break;
        case 1:
            state_->clickX = in_.i32();
            state_->clickY = in_.i32();
            break;
        case 2: panelRowOp(); break;
        case 3: initialise(*state_); break;
        case 4: queryOp(); break;
        case 5: {
            const size_t offset = in_.u16() % sizeof(AudioFrame);
            const std::string patch = in_.bytes(in_.byte());
            const size_t n = patch.size() < sizeof(AudioFrame) - offset ? patch.size() : sizeof(AudioFrame) - offset;
            std::memcpy(reinterpret_cast<uint8_t*>(&audio_) + offset, patch.data(), n);
            scripted_ = false;
            break;
        }
        case 6:
            scripted_ = true;
            songFrame_ = int32_t(in_.u16()) * 4;
            break;
        case 7:
            if (in_.byte() & 1) {
                audio_.timeStamp = in_.i32();
            } else {
                timeStep_ = int16_t(in_.u16());
            }
            break;
        case 8: blockOp(); break;
        }
    }

    void renderOp() {
        const uint8_t sizeKind = in_.byte();
        int32_t w = lastWidth_;
        int32_t h = lastHeight_;
        switch (sizeKind % 4) {
        case 0:  // -1 to 3 pixels a side
            w = int32_t(in_.byte() % 5) - 1;
            h = int32_t(in_.byte() % 5) - 1;
            break;
        case 1:  // up to 4096 a side
            w = int32_t(in_.u16() % 4097);
            h = int32_t(in_.u16() % 4097);
            break;
        case 2:
            w = in_.i32();
            h = in_.i32();
            break;
        default: break;  // the size of the previous call
        }
        const uint8_t pitchKind = in_.byte();
        int32_t pitch = w;
        switch (pitchKind % 4) {
        case 0: pitch = int32_t(int64_t(w) + (pitchKind >> 2) % 8); break;
        case 1: pitch = int32_t(int64_t(w) - 1 - (pitchKind >> 2) % 4); break;
        case 2: pitch = in_.i32(); break;
        default: pitch = int32_t(-int64_t(w)); break;
        }
        // Near the ends of the 32-bit range the steps above wrap around
        // (defined for conversions since C++20); any pitch will do.
        const uint8_t flags = in_.byte();
        const int repeats = 1 + ((flags >> 2) & 63);
        lastWidth_ = w;
        lastHeight_ = h;
        for (int i = 0; i < repeats && frames_ < frameBudget; ++i) {
            render(w, h, pitch, (flags & 1) != 0, (flags & 2) != 0);
        }
    }

    // Clicks in the middle of a row of the current screen; the panel is
    // opened first when it is closed, since that click does nothing else.
    void panelRowOp() {
        const uint64_t row = in_.byte() % 14;
        const uint8_t across = in_.byte();
        int32_t w = state_->screen.width;
        int32_t h = state_->screen.height;
        if (w <= 0 || h <= 0) {
            w = 64;
            h = 48;
        }
        if (!state_->options.optionsVisible) {
            state_->clickX = w / 2;
            state_->clickY = h / 2;
            render(w, h, w, false, false);
        }
        state_->clickX = int32_t(int64_t(across) * w / 255);
        state_->clickY = int32_t(int64_t(row) * h / 12 + h / 24);
        const bool wasOn = state_->options.infoBlock != nullptr;
        if (render(w, h, w, false, false) && !wasOn && state_->options.infoBlock) {
            // Switching Track Info on announces the reader in the block.
            testing::HostBlock host(names_.block);
            fuzzCheck(host.ok() && host.word(0) == 1316, "the reader writes 1316 at offset 0");
        }
    }

    void queryOp() {
        const uint8_t flags = in_.byte();
        const uint8_t kind = in_.byte() % 6;
        if (kind == 5) {
            state_->hostQuery = nullptr;
            return;
        }
        auto query = std::make_unique<FuzzQuery>();
        query->lengthKnown = (flags & 1) != 0;
        query->positionKnown = (flags & 2) != 0;
        query->length = in_.i32();
        query->position = in_.i32();
        query->hasDisplay = kind != 0;
        switch (kind) {
        case 2: query->display = in_.bytes(in_.u16() % 2048); break;
        case 3: {  // up to 128 KB of one pattern, perhaps without a separator
            const std::string pattern = in_.bytes(1 + in_.byte() % 8);
            query->display = repeated(pattern, size_t(in_.u16() % 1024) * 128);
            break;
        }
        case 4: {  // up to 50,000 separators between short pieces
            const std::string piece = repeated(in_.bytes(in_.byte() % 4), in_.byte() % 4);
            const size_t count = in_.u16() % 50000;
            for (size_t i = 0; i < count; ++i) {
                query->display += piece;
                query->display += " / ";
            }
            break;
        }
        default: break;  // no string, or an empty one
        }
        state_->hostQuery = query.get();
        queries_.push_back(std::move(query));
    }

    void blockOp() {
        const size_t offset = in_.u16() % testing::hostBlockSize;
        const std::string bytes = in_.bytes(in_.byte());
        testing::HostBlock host(names_.block);
        if (host.ok()) {
            const size_t n = bytes.size() < testing::hostBlockSize - offset ? bytes.size()
                                                                            : testing::hostBlockSize - offset;
            std::memcpy(host.bytes() + offset, bytes.data(), n);
        }
    }

    // One render call as a host makes it; false when it had no pixels.
    bool render(int32_t w, int32_t h, int32_t pitch, bool nullAudio, bool nullPixels) {
        const bool fits = w > 0 && h > 0 && uint64_t(w) * uint64_t(h) <= maxCanvasPixels;
        if (fits && uint64_t(w) * uint64_t(h) > pixelBudget - pixelsUsed_) {
            h = 0;  // over the budget: the same call without pixels
        }
        const bool hasPixels = w > 0 && h > 0 && uint64_t(w) * uint64_t(h) <= maxCanvasPixels;
        const bool written = hasPixels && pitch >= w && !nullPixels;
        if (written && uint64_t(h) * uint64_t(pitch) > 4 * pixelBudget) {
            pitch = w + pitch % 16;  // a host would give all those rows; keep the buffer small
        }
        const size_t words = written ? size_t(h) * size_t(pitch) + guardWords : guardWords;
        buffer_.assign(words, sentinel);

        if (scripted_) {
            scriptAudio(songFrame_, audio_);
            songFrame_ = int32_t(uint32_t(songFrame_) + 1u);
        } else {
            audio_.timeStamp = int32_t(uint32_t(audio_.timeStamp) + uint32_t(int32_t(timeStep_)));
        }
        const int32_t clickX = state_->clickX;
        const int32_t clickY = state_->clickY;
        renderFrame(*state_, nullPixels ? nullptr : buffer_.data(), w, h, pitch, nullAudio ? nullptr : &audio_);
        ++frames_;
        if (hasPixels) {
            pixelsUsed_ += uint64_t(w) * uint64_t(h);
        }
        checkFrame(w, h, pitch, hasPixels, written, clickX, clickY);
        return hasPixels;
    }

    void checkFrame(int32_t w, int32_t h, int32_t pitch, bool hasPixels, bool written, int32_t clickX,
                    int32_t clickY) const {
        if (hasPixels) {
            fuzzCheck(state_->screen.width == w && state_->screen.height == h, "the screen takes the frame's size");
        }
        // A click is pending while its y is not negative; only a frame
        // with pixels hands it to the panel and clears both values.
        if (hasPixels && clickY >= 0) {
            fuzzCheck(state_->clickX == -1 && state_->clickY == -1, "a frame with pixels handles the click");
        } else {
            fuzzCheck(state_->clickX == clickX && state_->clickY == clickY, "no click is handled, none is lost");
        }
        size_t end = 0;
        if (written) {
            for (int32_t y = 0; y < h; ++y) {
                const uint32_t* row = buffer_.data() + size_t(y) * size_t(pitch);
                for (int32_t x = 0; x < w; ++x) {
                    fuzzCheck((row[x] >> 24) == 0, "every pixel of the frame is written as 0x00RRGGBB");
                }
                for (int32_t x = w; x < pitch; ++x) {
                    fuzzCheck(row[x] == sentinel, "the row padding is left alone");
                }
            }
            end = size_t(h) * size_t(pitch);
        }
        for (size_t i = end; i < buffer_.size(); ++i) {
            fuzzCheck(buffer_[i] == sentinel, "nothing is written outside the frame");
        }
        fuzzCheck(std::memchr(state_->textBuffer, 0, textBufferSize) != nullptr, "the text buffer is terminated");
        fuzzCheck(state_->options.zoomSpeed >= 0.0 && state_->options.zoomSpeed <= 1.0, "the zoom speed stays in [0, 1]");
        for (const auto& q : queries_) {
            fuzzCheck(q->outstanding() == 0, "every display string is given back in the frame");
        }
    }

    Operands in_;
    const testing::TestNames& names_ = processNames();
    // The query objects outlive the state that points at them.
    std::vector<std::unique_ptr<FuzzQuery>> queries_;
    std::unique_ptr<PluginState> state_ = std::make_unique<PluginState>();
    AudioFrame audio_;
    std::vector<uint32_t> buffer_;
    bool scripted_ = false;
    int32_t songFrame_ = 0;
    int16_t timeStep_ = 33;
    int32_t lastWidth_ = 320;
    int32_t lastHeight_ = 240;
    uint64_t pixelsUsed_ = 0;
    uint32_t frames_ = 0;
};

}  // namespace
}  // namespace glimmerdot

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    glimmerdot::Session(data, size).run();
    return 0;
}
