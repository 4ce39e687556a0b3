// Reading a settings file into a table: Velmorant's reader against inih (Debian libinih-dev)
// on the same bytes: its C parser storing into the same table (the fair baseline, doing the
// same observable work), its C++ reader (storing into its own sorted map), and its C parser
// storing nothing (the floor: parsing alone). Two files: a typical velmorant.ini, and a
// synthetic one of about 1 MB.
//
//   ini_load_bench [Google Benchmark flags]   the timings
//   ini_load_bench count READER LOADS         LOADS reads of the 1 MB file, for callgrind
#include <INIReader.h>
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "ini/ini_file_reader.h"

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

void ReadVelmorant(const char* path) {
    ini::IniDocument document;
    if (!ini::IniFileReader(path).readInto(document)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(EXIT_FAILURE);
    }
    benchmark::DoNotOptimize(document);
}

// inih's C parser hands each key to a callback; it stores into the same kind of table.
int StoreInto(void* user, const char* section, const char* name, const char* value) {
    (*static_cast<ini::IniDocument*>(user))[section][name] = value;
    return 1;
}

void ReadInihC(const char* path) {
    ini::IniDocument document;
    ini_parse(path, StoreInto, &document);
    benchmark::DoNotOptimize(document);
}

int StoreNothing(void*, const char* section, const char* name, const char* value) {
    benchmark::DoNotOptimize(section);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(value);
    return 1;
}

void ParseInihC(const char* path) {
    benchmark::DoNotOptimize(ini_parse(path, StoreNothing, nullptr));
}

void ReadInihReader(const char* path) {
    INIReader reader(path);
    benchmark::DoNotOptimize(reader.ParseError());
}

struct Reader {
    const char* name;
    void (*read)(const char* path);
};
constexpr Reader readers[] = {
    {"velmorant", ReadVelmorant},
    {"inih_c_parser", ReadInihC},
    {"inih_cpp_reader", ReadInihReader},
    {"inih_c_parse_only", ParseInihC},
};

void BM_Read(benchmark::State& state, void (*read)(const char* path)) {
    WriteFiles();
    const char* path = PathOf(state);
    for (auto _ : state) {
        read(path);
    }
    SetBytes(state, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "count") == 0) {
        WriteFiles();
        const int loads = std::atoi(argv[3]);
        for (const Reader& reader : readers) {
            if (std::string_view(argv[2]) == reader.name) {
                for (int load = 0; load < loads; ++load) {
                    reader.read(largePath);
                }
                return 0;
            }
        }
        return 2;
    }
    for (const Reader& reader : readers) {
        benchmark::RegisterBenchmark((std::string("ini_load/") + reader.name).c_str(), BM_Read,
                                     reader.read)
            ->Arg(0)
            ->Arg(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
