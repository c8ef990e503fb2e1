/* The floor of the start-up benchmarks: the least a static C program can do
 * that prints one line, so that a ratio to it shows what a program adds. */
#include <stdio.h>

int main(void) {
    puts("SET YESTERDAY=2006-04-28");
    return 0;
}
