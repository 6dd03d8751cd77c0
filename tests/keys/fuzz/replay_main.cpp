// Runs a fuzz target without libFuzzer: every seed file given on the command line, then a
// fixed number of mutations of them made by a seeded generator, so every run is the same.
// Usage: <target> [-mutations=N] seed-file-or-directory...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The fuzz target's entry point, which libFuzzer would otherwise call; here main calls it once for
// each seed and once for each mutation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Holds a 64-bit state that starts at the same fixed nonzero value on every run, so the whole
// sequence of mutations repeats exactly from one run to the next.
struct Generator {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    // Three shift-and-xor steps on the state; each call returns the new state.
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Returns a value in [0, n) and 0 when n is 0, so callers may pass the size of an empty string
    // without dividing by zero: below(s.size() + 1) on an empty s gives 0.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// Applies 1 to 8 random edits to a copy of seed: overwrite a byte, insert a byte, erase a run,
// insert a token, splice in part of any seed, or duplicate part of itself.
std::string mutate(const std::string& seed, const std::vector<std::string>& seeds, Generator& g) {
    std::string s = seed;
    const int steps = 1 + static_cast<int>(g.below(8));
    static const char* tokens[] = {"KEY_", "=",   ":",     "00",   "FF",  ",",        "^",
                                   "\n",   "\r",  "#",     "|",    "-1",  "KEY_ALT_", "KEY_F1",
                                   "0x",   "ibm", "xterm", "1B5B", "UP=", "BLOCK="};
    for (int i = 0; i < steps; ++i) {
        // The range includes s.size(), so an insert may also append at the end.
        const std::size_t pos = g.below(s.size() + 1);
        switch (g.below(6)) {
        case 0:
            if (!s.empty()) s[g.below(s.size())] = static_cast<char>(g.next());
            break;
        case 1:
            s.insert(pos, 1, static_cast<char>(g.next()));
            break;
        case 2:
            // erase shortens a count that runs past the end to the characters left, so up to 63
            // bytes go from a random start.
            if (!s.empty()) s.erase(g.below(s.size()), g.below(64));
            break;
        case 3:
            s.insert(pos, tokens[g.below(std::size(tokens))]);
            break;
        case 4: {
            // seeds is never empty here, because main adds an empty seed when none was read.
            const std::string& other = seeds[g.below(seeds.size())];
            if (!other.empty()) {
                const std::size_t from = g.below(other.size());
                s.insert(pos, other.substr(from, g.below(256)));
            }
            break;
        }
        default:
            if (!s.empty()) {
                const std::size_t from = g.below(s.size());
                // substr builds its copy before insert runs, so the part of s being inserted is
                // read before s changes.
                s.insert(pos, s.substr(from, g.below(128)));
            }
            break;
        }
        // The cap is applied after every step, so repeated duplication cannot grow an input beyond
        // 64 KiB.
        if (s.size() > 65536) s.resize(65536);
    }
    return s;
}

void add_file(const std::filesystem::path& p, std::vector<std::string>& seeds) {
    std::ifstream in(p, std::ios::binary);
    // Reads the file as raw bytes, so NUL bytes and line ends are kept as they are.
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    long mutations = 3000;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        // The prefix "-mutations=" is 11 characters long. strtol gives 0 for text that is not a
        // number, and then only the seeds run.
        if (std::strncmp(argv[i], "-mutations=", 11) == 0) {
            mutations = std::strtol(argv[i] + 11, nullptr, 10);
            continue;
        }
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) add_file(e.path(), seeds);
        } else {
            add_file(p, seeds);
        }
    }
    // An empty input stands in for missing seeds, so the seed loop runs at least once and
    // below(seeds.size()) always picks an existing seed.
    if (seeds.empty()) seeds.emplace_back();
    for (const std::string& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    Generator g;
    for (long i = 0; i < mutations; ++i) {
        const std::string input = mutate(seeds[g.below(seeds.size())], seeds, g);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), mutations);
    return 0;
}
