// Build tool: make_help_menus TEMPLATE KEY_FILE OUTPUT writes the help page of the menus, its
// list made from the command table and the menu keys of the shipped key file.
#include <fstream>
#include <iostream>
#include <sstream>

#include "keys/help_menu_list.hpp"

namespace {

bool read_text(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_help_menus TEMPLATE KEY_FILE OUTPUT\n";
        return 2;
    }
    std::string page_template;
    std::string key_file;
    for (int i : {1, 2}) {
        if (!read_text(argv[i], i == 1 ? page_template : key_file)) {
            std::cerr << "make_help_menus: cannot read " << argv[i] << "\n";
            return 1;
        }
    }
    const ko::keys::MenuPage page = ko::keys::fill_menu_page(page_template, key_file);
    if (page.failed()) {
        std::cerr << "make_help_menus: " << argv[1] << ": " << page.message << "\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << page.html;
    out.close();
    if (!out) {
        std::cerr << "make_help_menus: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
