// An instruction counter for qemu-i386, loaded into the emulator (`-plugin`): every guest
// instruction gets a counter of its own per address, which the translated code adds to each time
// it runs. At exit it writes one line per address that ran, "ADDRESS COUNT" in hexadecimal and
// decimal, to the file `out`. Which addresses matter (a DLL's image, say) is for the reader of
// the file to say: where a program maps its code may be known only once it has run.
//
//     qemu-i386 -plugin libqemu_insn_count.so,out=FILE PROGRAM
//
// Debian's qemu ships the plugin loader but no header: the few parts of its C interface (plugin
// API version 1) used here are declared below.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

extern "C" {

using qemu_plugin_id_t = std::uint64_t;
struct qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t,
                                           void (*)(qemu_plugin_id_t, qemu_plugin_tb*));
std::size_t qemu_plugin_tb_n_insns(const qemu_plugin_tb*);
qemu_plugin_insn* qemu_plugin_tb_get_insn(const qemu_plugin_tb*, std::size_t);
std::uint64_t qemu_plugin_insn_vaddr(const qemu_plugin_insn*);
void qemu_plugin_register_vcpu_insn_exec_inline(qemu_plugin_insn*, qemu_plugin_op, void*,
                                                std::uint64_t);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t, void (*)(qemu_plugin_id_t, void*), void*);
void qemu_plugin_outs(const char*);

}  // extern "C"

namespace {

struct counting {
    std::string out;
    std::mutex lock;
    // One counter per address, kept where it is: translated code holds its address.
    std::map<std::uint64_t, std::uint64_t> counts;
};

counting& state() {
    static counting instance;
    return instance;
}

void on_translation(qemu_plugin_id_t, qemu_plugin_tb* block) {
    counting& c = state();
    const std::lock_guard hold(c.lock);
    for (std::size_t i = 0, n = qemu_plugin_tb_n_insns(block); i < n; ++i) {
        qemu_plugin_insn* const insn = qemu_plugin_tb_get_insn(block, i);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64,
                                                   &c.counts[qemu_plugin_insn_vaddr(insn)], 1);
    }
}

void on_exit(qemu_plugin_id_t, void*) {
    counting& c = state();
    std::FILE* const file = std::fopen(c.out.c_str(), "w");
    if (file == nullptr) {
        qemu_plugin_outs("qemu_insn_count: cannot write the counts\n");
        return;
    }
    for (const auto& [address, count] : c.counts) {
        if (count != 0) {
            std::fprintf(file, "%" PRIx64 " %" PRIu64 "\n", address, count);
        }
    }
    std::fclose(file);
}

bool option(const char* argument, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] != '=') {
        return false;
    }
    value = argument + length + 1;
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const int qemu_plugin_version = 1;

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t*, int argc,
                                                               char** argv) {
    counting& c = state();
    for (int i = 0; i < argc; ++i) {
        if (!option(argv[i], "out", c.out)) {
            qemu_plugin_outs("qemu_insn_count: the one option is out=\n");
            return 1;
        }
    }
    if (c.out.empty()) {
        qemu_plugin_outs("qemu_insn_count: out= is needed\n");
        return 1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translation);
    qemu_plugin_register_atexit_cb(id, on_exit, nullptr);
    return 0;
}

}  // extern "C"
