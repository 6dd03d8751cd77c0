#include <cstdio>

// Entry point; start-up proper lives in the startup library.
int main() {
    std::puts("ko: Full screen text and hex editor Rel 5.0 (start-up not built yet)");
    return 1;
}
