// How the hosts' --help is laid out, for CLI11: the usage line with each
// form of the command ("Usage: ..." then "  or:  ..."), and the values of
// an option that takes one of a list, shown as CLI11 shows its own sets
// ("TEXT:{h264,hevc}"). Both shapes are what help2man turns into a
// manual page's synopsis and option entries, and what the shell
// completions read. Header-only, so that host/media itself does not
// depend on CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace glimmerdot::host {

class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(std::vector<std::string> forms) : forms_(std::move(forms)) {}

    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (forms_.empty()) {
            return CLI::Formatter::make_usage(app, std::move(name));
        }
        std::string text = get_label("Usage") + ": " + forms_.front() + "\n";
        for (size_t i = 1; i < forms_.size(); ++i) {
            text += "  or:  " + forms_[i] + "\n";
        }
        return text;
    }

private:
    std::vector<std::string> forms_;
};

// Gives `command` a usage line of these forms.
inline void setUsage(CLI::App& command, std::vector<std::string> forms) {
    command.formatter(std::make_shared<UsageFormatter>(std::move(forms)));
}

// "TEXT:{a,b,c}": the type an option shows for these values.
inline std::string choiceType(const std::vector<std::string>& values) {
    std::string text = "TEXT:{";
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ",") + values[i];
    }
    return text + "}";
}

}  // namespace glimmerdot::host
