#pragma once

#include <cstdint>

// Calling conventions of the 32-bit x86 host's routines. On x86_64 every convention is the
// platform's one native convention, so the names expand to nothing there.
#if defined(__i386__)
#define VELMORANT_CDECL __attribute__((cdecl))
#define VELMORANT_THISCALL __attribute__((thiscall))
#else
#define VELMORANT_CDECL
#define VELMORANT_THISCALL
#endif

// For the library's own routines that a pass of the host calls through a pointer: the first two
// arguments in registers (EAX and EDX on 32-bit x86, as x86_64 passes them anyway), so that a
// caller with nothing on its stack can jump to such a routine instead of calling it.
#if defined(__i386__)
#define VELMORANT_REGISTER_ARGUMENTS __attribute__((regparm(2)))
#else
#define VELMORANT_REGISTER_ARGUMENTS
#endif

namespace platform {

// How a routine's floating-point result arrives: on 32-bit x86 in the x87 register, read at its
// full width so that nothing is rounded before the caller rounds it; on x86_64 as a float.
#if defined(__i386__)
using float_result = long double;
#else
using float_result = float;
#endif

// Rounds a routine's floating-point result once to a float, as IEEE arithmetic does: a value
// from FLT_MAX plus half its last place on gives an infinity of its sign, a NaN stays a NaN. On
// 32-bit x86 the x87 store to a float does exactly that in one instruction, where a C++
// conversion of an out-of-range long double is undefined and needs a range check first.
inline float round_to_float(float_result value) {
#if defined(__i386__)
    float rounded;
    asm("fstps %0" : "=m"(rounded) : "t"(value) : "st");
    return rounded;
#else
    return value;
#endif
}

// Calls the routine at `address` as a member function of `object`'s class with no further
// arguments: on 32-bit x86 the object pointer travels in ECX (thiscall).
template <typename R, typename Object>
R call_member(std::uintptr_t address, Object* object) {
#pragma GCC diagnostic push
// GCC warns that thiscall belongs on member functions, yet honours it on this pointer type.
#pragma GCC diagnostic ignored "-Wattributes"
    using Routine = R(VELMORANT_THISCALL*)(Object*);
#pragma GCC diagnostic pop
    return reinterpret_cast<Routine>(address)(object);
}

}  // namespace platform
