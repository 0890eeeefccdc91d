// The track title from the text of the player's main window.
//
// The player shows "N. Artist - Title - Winamp" there while a track is
// loaded (with " [Paused]" or " [Stopped]" after it as the case may be).
// trackFromWindowText takes the number and the player's name off and
// gives the plug-in "Artist / Title", the two lines it shows (split at
// the first " - "; a title without one is one line), each shortened as
// the other hosts shorten them (host::shortenedLine). A window text of
// another form (another player, or no track) gives nothing, and the
// module leaves the plug-in on the shared track block then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerdot::winamp {

// The text as UTF-16 code units (as the window gives it), in printable
// ASCII: Latin-1 letters lose their accents, tabs become blanks, every
// other character outside ASCII becomes '?'.
std::string asciiText(const std::vector<uint16_t>& utf16);

// The display string for the plug-in, or nothing when the text is not a
// player's title of a track.
std::optional<std::string> trackFromWindowText(const std::string& text);

}  // namespace glimmerdot::winamp
