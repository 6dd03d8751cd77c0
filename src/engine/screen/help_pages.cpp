/*
 * Turns a help topic into a page file name: it drops any "#" anchor, adds ".htm" when there is no
 * extension, and rejects names that could leave the help directory.
 */
#include "engine/screen/help_pages.hpp"

namespace ko::engine {

std::string help_page_name(std::string_view topic, bool hex) {
    std::string name(topic.substr(0, topic.find('#')));
    if (name.empty()) return hex ? "hex.htm" : "index.htm";
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    if (name.find('.') == std::string::npos) name += ".htm";
    return name;
}

} // namespace ko::engine
