/* The floor of the one-run benchmarks: a static program with no C library,
 * which writes the line of floor.c with one system call and ends with
 * another. What it costs is the kernel's exec, its page faults and the
 * launcher's wait: what any program pays. x86-64 Linux. */
static const char line[] = "SET YESTERDAY=2006-04-28\n";

void _start(void) {
    long ret;
    __asm__ volatile("syscall" : "=a"(ret) : "a"(1L), "D"(1L), "S"(line), "d"(sizeof line - 1) : "rcx", "r11", "memory");
    __asm__ volatile("syscall" : : "a"(60L), "D"(0L) : "rcx", "r11", "memory");
    __builtin_unreachable();
}
