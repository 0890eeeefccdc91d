// The track's details from tags and upstream queries.
#include "host/gstreamer/StreamTrack.h"

#include "host/media/FrameGrid.h"

namespace glimmerdot::gstreamer {

namespace {

// Leaves `into` as it was when the tag is absent. The list hands out a copy of the string, which
// has to be freed here.
bool takeString(const GstTagList* tags, const char* tag, std::string& into) {
    gchar* text = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &text)) {
        return false;
    }
    into = text;
    g_free(text);
    return true;
}

}  // namespace

void StreamTrack::readTags(const GstTagList* tags) {
    // The call stands left of the || so that it runs even when changed_ is already set; the other
    // way round, short-circuiting would skip the tag.
    changed_ = takeString(tags, GST_TAG_ARTIST, artist_) || changed_;
    changed_ = takeString(tags, GST_TAG_TITLE, title_) || changed_;
    guint64 duration = 0;
    if (gst_tag_list_get_uint64(tags, GST_TAG_DURATION, &duration) && GST_CLOCK_TIME_IS_VALID(duration)) {
        tagDurationNs_ = int64_t(duration);
        changed_ = true;
    }
}

void StreamTrack::askUpstream(GstPad* sinkPad) {
    if (!askedUri_) {
        // Set before the query, so a source that gives no URI is not asked again.
        askedUri_ = true;
        GstQuery* query = gst_query_new_uri();
        gchar* uri = nullptr;
        if (gst_pad_peer_query(sinkPad, query)) {
            gst_query_parse_uri(query, &uri);
        }
        if (uri != nullptr) {
            if (GstUri* parsed = gst_uri_from_string(uri)) {
                if (gchar* path = gst_uri_get_path(parsed)) {
                    path_ = path;
                    changed_ = true;
                    g_free(path);
                }
                gst_uri_unref(parsed);
            }
            g_free(uri);
        }
        gst_query_unref(query);
    }
    // The wait starts at 0, so the first call asks; after a query without an answer the next 30
    // calls only count down.
    if (durationNs_ < 0 && durationWait_-- <= 0) {
        durationWait_ = durationRetryFrames;
        gint64 duration = -1;
        if (gst_pad_peer_query_duration(sinkPad, GST_FORMAT_TIME, &duration) && duration >= 0) {
            durationNs_ = duration;
            changed_ = true;
        }
    }
}

bool StreamTrack::takeDetails(host::TrackDetails& details) {
    // changed_ starts out true, so the first call fills the details even if no tag has come.
    if (!changed_) {
        return false;
    }
    changed_ = false;
    details.displayString = host::displayStringFor(artist_, title_, path_);
    // Upstream's duration wins over the tag's; with both still -1 the length becomes 0.
    const int64_t duration = durationNs_ >= 0 ? durationNs_ : tagDurationNs_;
    details.lengthMs = duration >= 0 ? host::wholeMilliseconds(uint64_t(duration)) : 0;
    return true;
}

}  // namespace glimmerdot::gstreamer
