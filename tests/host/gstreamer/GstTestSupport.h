// What the GStreamer tests share: GStreamer set up to find the plug-in
// library in the build tree, the demo song as a WAV file, and running a
// pipeline into an appsink.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerdot::gstreamer {

// Writes the first `seconds` of the demo song as 44.1 kHz stereo WAV,
// with the artist "Glimmerdot" and the title "Demo" in its INFO list.
void writeDemoWav(const std::string& path, int seconds);

// A directory of this test run's own, created on first use.
const std::string& scratchDirectory();

// One picture from an appsink: BGRx, rows of width pixels.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, the padding byte cleared
};

bool isBlack(const Picture& picture);

// Runs a gst-launch style description with an appsink named "out" to
// the end of the stream and returns every picture; fails the test on an
// error or when the run takes longer than `timeoutSeconds`.
std::vector<Picture> runToPictures(const std::string& description, int timeoutSeconds = 60);

// Pulls the next picture from an appsink, or none at the end (or after
// the timeout).
bool pullPicture(GstElement* appsink, Picture& picture, int timeoutSeconds = 20);

// Waits for EOS or an error on the pipeline's bus; the message type, or
// GST_MESSAGE_UNKNOWN on a timeout. Error texts go to `error`.
GstMessageType waitForEnd(GstElement* pipeline, int timeoutSeconds, std::string* error = nullptr);

}  // namespace glimmerdot::gstreamer
