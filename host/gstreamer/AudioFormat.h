// The audio the element takes, in the terms of the shared converter
// (host::StereoConverter): GStreamer's sample format, rate and channel
// positions as FFmpeg's sample format and channel mask, with the order
// that puts GStreamer's interleaving into FFmpeg's.
#pragma once

#include <gst/audio/audio.h>

#include "host/media/StereoConverter.h"

namespace glimmerdot::gstreamer {

// The formats on the element's sink pad: those the converter reads as
// they are. audioconvert before the element turns 24-bit and 8-bit
// samples into 32-bit and 16-bit ones without loss (it dithers only when
// it drops bits), so every PCM input reaches the converter whole.
#define GLIMMERDOT_GST_SAMPLE_FORMATS \
    "{ " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(S32) ", " GST_AUDIO_NE(F32) ", " GST_AUDIO_NE(F64) " }"

// False for a format the element does not take or positions FFmpeg has
// no names for (which then go as FFmpeg's usual layout of the count).
bool converterFormat(const GstAudioInfo& info, host::SampleFormat& format);

}  // namespace glimmerdot::gstreamer
