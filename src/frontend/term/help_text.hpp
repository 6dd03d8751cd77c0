#pragma once
// Help pages for the terminal: the HTML of a page as lines of text of a given width, with its
// links numbered in the text ("[1]see also") and listed.

#include <string>
#include <string_view>
#include <vector>

#include "engine/screen/help_pages.hpp"

namespace ko::term {

using engine::help_page_name;

struct HelpLink {
    std::string target; // the page named by href, without "#anchor"
    int line = 0;       // 0-based line of the text where the link stands
};

struct HelpText {
    std::string title;
    std::vector<std::string> lines;
    std::vector<HelpLink> links;
};

// The text of `html` wrapped at `width` columns. Tags are dropped except for those that end
// lines (p, br, h1 … h6, li, tr, div, pre) and links; entities &lt; &gt; &amp; &quot; &nbsp;
// are decoded; inside <pre> the lines are kept as written.
HelpText help_text(std::string_view html, int width);

} // namespace ko::term
