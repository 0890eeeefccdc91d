// The module's HostQuery: the track's display string and times as the
// module learnt them from the player, for the plug-in's lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Module.h"

namespace glimmerdot::winamp {

// Called only from the thread that calls render, like the plug-in.
class TitleQuery final : public HostQuery {
public:
    bool getInt(const char* key, int32_t* value) override;
    const char* getString(const char* key) override;
    void freeString(const char* text) override;

    void setDisplay(std::string display) { display_ = std::move(display); }
    // A time the player does not tell is unknown: the lookup fails and the
    // plug-in shows -1.00.
    void setLength(std::optional<int32_t> ms) { lengthMs_ = ms; }
    void setPosition(std::optional<int32_t> ms) { positionMs_ = ms; }
    int32_t stringsOut() const { return stringsOut_; }

private:
    std::string display_;
    std::optional<int32_t> lengthMs_;
    std::optional<int32_t> positionMs_;
    int32_t stringsOut_ = 0;
};

}  // namespace glimmerdot::winamp
