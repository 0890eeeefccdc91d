/*
 * Finds the VLC input that an audio filter plays for and reads the playing time, rate and track
 * details from it. attach() climbs from the filter to the object that owns the audio output and
 * keeps a counted reference to an input found there, which the destructor gives back. Until that
 * succeeds the readers answer with neutral values: time 0, rate 1, empty details.
 */
#include "host/vlc/InputWatch.h"

#include <vlc_common.h>
#include <vlc_input.h>
#include <vlc_input_item.h>
#include <vlc_url.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/vlc/TrackText.h"

namespace glimmerdot::vlc {

namespace {

// Takes a string VLC allocated.
std::string take(char* text) {
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// The path to show when the item has no title: the local file's path, or
// the address's path for a stream.
std::string pathOf(input_item_t* item) {
    char* uri = input_item_GetURI(item);
    if (uri == nullptr) {
        return take(input_item_GetName(item));
    }
    // Null means the address names no local file; the steps below then shorten the address itself.
    if (char* path = vlc_uri2path(uri)) {
        std::free(uri);
        return take(path);
    }
    std::string text = uri;
    std::free(uri);
    // Cut before decoding, so that an encoded question mark in a name survives: "/live/a%20b/?x=1"
    // becomes "/live/a%20b/", then "/live/a%20b", then "/live/a b".
    const size_t query = text.find_first_of("?#");
    if (query != std::string::npos) {
        text.erase(query);
    }
    if (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    // vlc_uri_decode writes in place, so it gets a copy and text stays whole for when decoding
    // fails.
    std::vector<char> decoded(text.begin(), text.end());
    decoded.push_back('\0');
    return vlc_uri_decode(decoded.data()) != nullptr ? std::string(decoded.data()) : text;
}

}  // namespace

InputWatch::~InputWatch() {
    if (input_ != nullptr) {
        vlc_object_release(input_);
    }
}

void InputWatch::attach(vlc_object_t* filter) {
    vlc_object_t* output = filter->obj.parent;
    vlc_object_t* owner = output != nullptr ? output->obj.parent : nullptr;
    if (owner == nullptr) {
        return;
    }
    vlc_list_t* children = vlc_list_children(owner);
    if (children == nullptr) {
        return;
    }
    // Stops at the first input; with one already held the loop does not run, so a second call
    // leaks no reference.
    for (int i = 0; i < children->i_count && input_ == nullptr; ++i) {
        vlc_object_t* child = static_cast<vlc_object_t*>(children->p_values[i].p_address);
        if (std::strcmp(child->obj.object_type, "input") == 0) {
            // The list drops its own references when released, so the input needs one of ours.
            input_ = reinterpret_cast<input_thread_t*>(vlc_object_hold(child));
        }
    }
    vlc_list_release(children);
}

int64_t InputWatch::timeUs() const { return input_ != nullptr ? var_GetInteger(input_, "time") : 0; }

float InputWatch::rate() const {
    const float rate = input_ != nullptr ? var_GetFloat(input_, "rate") : 1.0f;
    // Callers get a rate above zero whatever the input reports.
    return rate > 0.0f ? rate : 1.0f;
}

host::TrackDetails InputWatch::track() const {
    if (input_ == nullptr) {
        return {};
    }
    input_item_t* item = input_GetItem(input_);
    ItemText text;
    text.artist = take(input_item_GetArtist(item));
    text.title = take(input_item_GetTitle(item));
    text.nowPlaying = take(input_item_GetNowPlaying(item));
    text.path = pathOf(item);
    text.durationUs = input_item_GetDuration(item);
    // An item without a known duration takes the input's length, also in microseconds.
    if (text.durationUs <= 0) {
        text.durationUs = var_GetInteger(input_, "length");
    }
    return trackDetails(text);
}

}  // namespace glimmerdot::vlc
