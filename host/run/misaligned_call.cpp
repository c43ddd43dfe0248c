#include "host/run/misaligned_call.h"

#include <cstddef>

namespace kx::host {

namespace {

// The compiler keeps the stack aligned at every call it makes, so the misaligned call is
// written by hand. A naked function leaves its label, section and symbol decoration to the
// compiler, which knows them for each platform.
//
// Arguments as the caller pushed them: entry at 8(%ebp), words at 12, count at 16,
// misalignment at 20. The words are copied from the last one down, so that the stack is
// touched from high addresses to low, as a guard page that grows the stack expects. The
// frame pointer restores the stack whatever the callee did with it.
__attribute__((naked, noinline)) std::uint32_t callOnMisalignedStack(
    const void* /*entry*/, const std::uint32_t* /*words*/, std::size_t /*count*/,
    unsigned /*misalignment*/) noexcept {
    __asm__(
        "pushl %ebp\n"
        "movl %esp, %ebp\n"
        "pushl %esi\n"
        "movl 12(%ebp), %esi\n"
        "movl 16(%ebp), %ecx\n"
        "leal 0(,%ecx,4), %eax\n"
        "movl %esp, %edx\n"
        "subl %eax, %edx\n"
        "subl $16, %edx\n"
        "andl $-16, %edx\n"
        "addl 20(%ebp), %edx\n"
        "movl %edx, %esp\n"
        "1:\n"
        "testl %ecx, %ecx\n"
        "jz 2f\n"
        "decl %ecx\n"
        "movl (%esi,%ecx,4), %eax\n"
        "movl %eax, (%esp,%ecx,4)\n"
        "jmp 1b\n"
        "2:\n"
        "movl 8(%ebp), %eax\n"
        "call *%eax\n"
        "leal -4(%ebp), %esp\n"
        "popl %esi\n"
        "popl %ebp\n"
        "ret\n");
}

}  // namespace

std::uint32_t callMisaligned(const void* entry, std::span<const std::uint32_t> words,
                             unsigned misalignment) noexcept {
    // Only whole words: 0, 4, 8 or 12; other values are taken modulo 16, rounded down to a
    // word.
    return callOnMisalignedStack(entry, words.data(), words.size(), misalignment & 12U);
}

}  // namespace kx::host
