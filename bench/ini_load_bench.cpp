// Reading a settings file into a table: Velmorant's reader against inih (Debian libinih-dev)
// on the same bytes, both its C parser storing into an equivalent table and its C++ reader.
// Two files: a typical velmorant.ini, and a synthetic one of about 1 MB.
#include <INIReader.h>
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ini/IniFileReader.h"

namespace {

const char* const typicalPath = "bench_typical.ini";
const char* const largePath = "bench_large.ini";

// Many sections and keys, comments, blank lines, long values and CR LF line ends.
std::string SyntheticIni(std::size_t bytes) {
    std::string text;
    for (int section = 0; text.size() < bytes; ++section) {
        text += "; section " + std::to_string(section) + " of the synthetic file\r\n";
        text += "[Section" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 24; ++key) {
            text += "Key" + std::to_string(key) + " = value " + std::to_string(section * key);
            if (key % 5 == 0) {
                text += " with a long tail " + std::string(120, 'x');
            }
            text += "\r\n";
            if (key % 8 == 7) {
                text += "\r\n";
            }
        }
    }
    return text;
}

void WriteFiles() {
    static const bool written = [] {
        std::ofstream(typicalPath, std::ios::binary)
            << "; Velmorant settings.\n[MAIN]\n\n; How hard the camera shakes.\n"
               "ShakeIntensity = 0.05\n\n; The speed above which it shakes.\nRequiredSpeed = 0.5\n";
        std::ofstream(largePath, std::ios::binary) << SyntheticIni(1 << 20);
        return true;
    }();
    static_cast<void>(written);
}

const char* PathOf(benchmark::State& state) {
    return state.range(0) == 0 ? typicalPath : largePath;
}

void SetBytes(benchmark::State& state, const char* path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.tellg()));
}

void BM_Velmorant(benchmark::State& state) {
    WriteFiles();
    const char* path = PathOf(state);
    for (auto _ : state) {
        IniDocument document;
        IniFileReader(path).readInto(document);
        benchmark::DoNotOptimize(document);
    }
    SetBytes(state, path);
}

// inih's C parser hands each key to a callback; it stores into the same kind of table.
int StoreInto(void* user, const char* section, const char* name, const char* value) {
    (*static_cast<IniDocument*>(user))[section][name] = value;
    return 1;
}

void BM_InihC(benchmark::State& state) {
    WriteFiles();
    const char* path = PathOf(state);
    for (auto _ : state) {
        IniDocument document;
        ini_parse(path, StoreInto, &document);
        benchmark::DoNotOptimize(document);
    }
    SetBytes(state, path);
}

void BM_InihReader(benchmark::State& state) {
    WriteFiles();
    const char* path = PathOf(state);
    for (auto _ : state) {
        INIReader reader(path);
        benchmark::DoNotOptimize(reader.ParseError());
    }
    SetBytes(state, path);
}

BENCHMARK(BM_Velmorant)->Name("ini_load/velmorant")->Arg(0)->Arg(1);
BENCHMARK(BM_InihReader)->Name("ini_load/inih_cpp_reader")->Arg(0)->Arg(1);
BENCHMARK(BM_InihC)->Name("ini_load/inih_c_parser")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
