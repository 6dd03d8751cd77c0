// Build tool: make_man_page TEMPLATE OUTPUT VERSION writes the manual page.
#include <fstream>
#include <iostream>
#include <sstream>

#include "startup/man_page.hpp"

// Reads the template as raw bytes, fills it with fill_man_page using the version from the third
// argument, and writes the result; the exit status is 2 for a wrong argument count, 1 for a read
// or write failure.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_man_page TEMPLATE OUTPUT VERSION\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_man_page: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << ko::startup::fill_man_page(text.str(), argv[3]);
    // Closing before the check flushes the stream, so a failed last write also counts as an error.
    out.close();
    if (!out) {
        std::cerr << "make_man_page: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
