/* The launcher of the one-run benchmarks: runs each command of a list with
 * posix_spawn and waits for it, round after round, all on one CPU, and
 * prints each command's median and least wall time a run, in nanoseconds.
 * Every round runs each command once, in an order shuffled anew, so that a
 * change in the machine's load falls on every command alike (paired
 * rounds); the first rounds warm the caches and are not counted.
 *
 *   launcher ROUNDS WARMUP CPU LIST
 *
 * LIST holds one command a line, its words separated by tabs; words before
 * a word "--" are NAME=value settings added to the environment for that
 * command. Standard input and output are /dev/null. Output: a line
 * "median least" for each command, in the list's order. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { MaxCommands = 32, MaxWords = 64 };

struct command {
    char* argv[MaxWords + 1];
    char* envp[MaxWords + 256];
    int64_t* times;
};

static int64_t now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static int compare(const void* a, const void* b) {
    int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
    return x < y ? -1 : x > y;
}

static void fail(const char* what) {
    perror(what);
    exit(2);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: launcher ROUNDS WARMUP CPU LIST\n");
        return 2;
    }
    int rounds = atoi(argv[1]), warmup = atoi(argv[2]), cpu = atoi(argv[3]);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) fail("sched_setaffinity");

    static char text[1 << 16];
    FILE* f = fopen(argv[4], "r");
    if (f == NULL) fail(argv[4]);
    size_t size = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[size] = '\0';
    static struct command commands[MaxCommands];
    int count = 0;
    for (char* line = strtok(text, "\n"); line != NULL && count < MaxCommands; line = strtok(NULL, "\n")) {
        struct command* c = &commands[count];
        int words = 0, settings = 0;
        for (char** e = environ; *e != NULL && settings < 255; ++e) c->envp[settings++] = *e;
        int env_part = strstr(line, "\t--\t") != NULL || strncmp(line, "--\t", 3) == 0;
        for (char* w = line; w != NULL && words < MaxWords;) {
            char* tab = strchr(w, '\t');
            if (tab != NULL) *tab = '\0';
            if (env_part && strcmp(w, "--") == 0) env_part = 0;
            else if (env_part) c->envp[settings++] = w;
            else c->argv[words++] = w;
            w = tab != NULL ? tab + 1 : NULL;
        }
        c->argv[words] = NULL;
        c->envp[settings] = NULL;
        c->times = calloc((size_t)rounds, sizeof(int64_t));
        if (words == 0 || c->times == NULL) fail("list");
        ++count;
    }

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    int order[MaxCommands];
    srand(20060429);
    for (int r = -warmup; r < rounds; ++r) {
        for (int k = 0; k < count; ++k) order[k] = k;
        for (int k = count - 1; k > 0; --k) {
            int j = rand() % (k + 1), t = order[k];
            order[k] = order[j];
            order[j] = t;
        }
        for (int k = 0; k < count; ++k) {
            struct command* c = &commands[order[k]];
            pid_t pid;
            int status;
            int64_t start = now_ns();
            if (posix_spawn(&pid, c->argv[0], &files, NULL, c->argv, c->envp) != 0) fail(c->argv[0]);
            if (waitpid(pid, &status, 0) != pid) fail("waitpid");
            int64_t took = now_ns() - start;
            if (!WIFEXITED(status)) {
                fprintf(stderr, "%s: ended by a signal\n", c->argv[0]);
                return 2;
            }
            if (r >= 0) c->times[r] = took;
        }
    }
    for (int k = 0; k < count; ++k) {
        qsort(commands[k].times, (size_t)rounds, sizeof(int64_t), compare);
        printf("%lld %lld\n", (long long)commands[k].times[rounds / 2], (long long)commands[k].times[0]);
    }
    return 0;
}
