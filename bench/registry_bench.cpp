// Reading a large registry file: 40,000 values of 40,000 keys (about 1.2 MB), and the same
// count of values in one key. Both should take time in proportion to the file's size.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry_file.hpp"

namespace {

std::string many_keys(int count) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (int i = 0; i < count; ++i)
        text += "\n[HKEY_CURRENT_USER\\Software\\kowin\\Key" + std::to_string(i) +
                "]\n\"Value\"=dword:00000001\n";
    return text;
}

std::string many_values(int count) {
    std::string text = "[HKEY_CURRENT_USER\\Software\\kowin\\Recent File List]\n";
    for (int i = 0; i < count; ++i)
        text += "\"File" + std::to_string(i) + "\"=\"/home/user/some/file.txt\"\n";
    return text;
}

void BM_RegistryManyKeys(benchmark::State& state) {
    const std::string text = many_keys(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ko::platform::parse_registry(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RegistryManyKeys)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_RegistryManyValues(benchmark::State& state) {
    const std::string text = many_values(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ko::platform::parse_registry(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RegistryManyValues)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
