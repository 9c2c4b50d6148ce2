// Basic types and calling conventions shared by the engine and host interfaces.
#ifndef TESSARY_SDK_PLATFORM_H
#define TESSARY_SDK_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

typedef int qboolean;           // 4 bytes on the wire; never a C++ bool
typedef unsigned char byte;
typedef unsigned int string_t;  // offset from globalvars_t::pStringBase
typedef int32_t int32;
typedef uint32_t uint32;
typedef unsigned int CRC32_t;

// Three consecutive floats: the layout of the engine's vec3_t. It never
// crosses the interface by value; the engine passes float pointers.
struct Vector {
  float x, y, z;
};

#if defined(_WIN32)
// shell/tessary_mm.def alone exports: dllexport would add the decorated
// GiveFnptrsToDll@8 beside the undecorated name the engine looks up.
#define TS_EXPORT extern "C"
#define TS_STDCALL __stdcall
#else
#define TS_EXPORT extern "C" __attribute__((visibility("default")))
#define TS_STDCALL
#endif

// The engine and the host may call in with only 4-byte stack alignment.
#if defined(__i386__)
#define TS_ENTRY __attribute__((force_align_arg_pointer))
#else
#define TS_ENTRY
#endif

#endif
