#pragma once

// Every function that crosses the host boundary is a plain function whose caller removes
// the arguments. On i386 Linux that is the default convention; 32-bit Windows must spell it.
#if defined(_WIN32) && !defined(_WIN64)
#define KX_CDECL __cdecl
// The module-definition file that the build writes names the exports and their ordinals,
// and exports a function under another name where the list says so.
#define KX_EXPORT
#define KX_ELF_SYMBOL(name)
#define KX_ELF_OWN_NAME(function, label) static_assert(true)
#else
#define KX_CDECL
#define KX_EXPORT __attribute__((visibility("default")))
// ELF exports a function under its own symbol name: one whose export name C++ keeps for
// itself (`main`) carries that name as its assembler label.
#define KX_ELF_SYMBOL(name) __asm__(name)
// Such a function also keeps its own name, hidden, beside its label, so that the link can
// check an export list's `name=function` against it (a misspelt `function` fails there, as
// it does on Windows).
#define KX_ELF_OWN_NAME(function, label) \
    __asm__(".globl " #function "\n\t.hidden " #function "\n\t.set " #function ", " label)
#endif

// Marks a function that the host calls (an export, an entry in a record, a function handed to
// the host): a 32-bit host keeps only 4-byte stack alignment at its calls, so such a function
// realigns the stack to 16 bytes once, and the code it calls relies on that. Entries called
// at every block realign only when the stack needs it (kx::AlignedEntry, aligned_entry.h).
#define KX_ENTRY __attribute__((force_align_arg_pointer))

// Marks a function of a framework that is linked into each plug-in and never exported: a
// 32-bit position-independent call to it from another file then goes straight to it, with
// no table address to set up for a call through the symbol table. Windows has no such table.
#if defined(_WIN32)
#define KX_INTERNAL
#else
#define KX_INTERNAL __attribute__((visibility("hidden")))
#endif

// The records at the boundary hold 32-bit addresses: the plug-ins are 32-bit x86 libraries.
static_assert(sizeof(void*) == 4, "the host boundary is 32-bit: build with -m32");
