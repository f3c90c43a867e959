/* The host process around mac/ on GNUstep: the signal dispositions it set up, which no call of
   the library may change, and the children it forks after using the library, which must get
   their answers at once without disturbing the parent's services. Inside a GNUstep session of
   scripts/headless/session.sh (Xvfb, gpbs, own defaults). The dialogs run their real modal
   loops, each ended from inside as a click would end it.

   Usage: process_test signals | fork
   and, as the children of signals: first-call <group> <host> | server-gone */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

#import <AppKit/AppKit.h>

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "check.h"
#include "servers.h"

/* The safety limit of every wait for a child: far beyond what any answer takes. */
#define CHILD_SECONDS 60

static char self_path[PATH_MAX];

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* --- children ---------------------------------------------------------------------------- */

/* What a child printed and how it ended. */
struct ended {
    char output[8192];
    int status; /* its exit status, 128 + the signal that ended it, or -1 when it did not end
                   within the limit (it is then killed) */
};

/* Reads what fd gives until its end or the deadline into got; 1 when the end came. */
static int read_until(int fd, double deadline, struct ended *got) {
    size_t size = 0;
    for (;;) {
        int left = (int)((deadline - now()) * 1000);
        struct pollfd readable = {fd, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, left) == 0)
            return 0;
        ssize_t n = read(fd, got->output + size, sizeof got->output - 1 - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || size + (size_t)n >= sizeof got->output - 1)
            return 1;
        size += (size_t)n;
        got->output[size] = '\0';
    }
}

/* Waits for the child until the deadline, then kills it; fills got->status. */
static void wait_child(pid_t child, double deadline, struct ended *got) {
    int status;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            got->status = -1;
            return;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    got->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/* How a host had its signals set up before the library came, as a child inherits it. */
enum host {
    host_defaults, /* every signal at its default */
    host_ignores,  /* interrupts, hang-ups, broken pipes and children ignored (as nohup, a
                      background job or a daemon that lets its children go have them) */
    host_handles,  /* handlers of its own, set once it runs (exec keeps none) */
    host_count
};
static const char *const host_names[] = {"defaults", "ignores", "handles"};

/* The signals whose dispositions the hosts set. */
static const int host_signals[] = {SIGINT, SIGTERM, SIGPIPE, SIGCHLD, SIGHUP, SIGQUIT, SIGUSR1};
#define HOST_SIGNALS (sizeof host_signals / sizeof *host_signals)

/* What the host of each kind set signal to before exec. */
static void (*inherited(enum host host, int signal))(int) {
    if (host == host_ignores &&
        (signal == SIGINT || signal == SIGPIPE || signal == SIGCHLD || signal == SIGHUP))
        return SIG_IGN;
    return SIG_DFL;
}

/* Runs this program again as a host of the kind, with the arguments that follow (a null ends
   them), and waits for it within the limit. */
static void run_host(enum host host, struct ended *got, ...) {
    const char *argv[8] = {self_path};
    int argc = 1;
    va_list arguments;
    va_start(arguments, got);
    for (const char *argument; argc < 7 && (argument = va_arg(arguments, const char *));)
        argv[argc++] = argument;
    va_end(arguments);
    got->output[0] = '\0';
    int out[2];
    if (pipe(out) != 0) {
        got->status = -1;
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        for (size_t i = 0; i < HOST_SIGNALS; i++)
            signal(host_signals[i], inherited(host, host_signals[i]));
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, NULL);
        execv(self_path, (char **)argv);
        _exit(127);
    }
    close(out[1]);
    double deadline = now() + CHILD_SECONDS;
    read_until(out[0], deadline, got);
    close(out[0]);
    wait_child(child, deadline, got);
}

/* --- the dialogs' modal loops, ended from inside --------------------------------------------- */

@interface ModalEnd : NSObject
@end

@implementation ModalEnd
/* The button among view and the views within it whose tag is an alert's first button's. */
+ (NSButton *)firstButtonIn:(NSView *)view {
    for (NSView *inner in [view subviews]) {
        if ([inner isKindOfClass:[NSButton class]] && [inner tag] == NSAlertFirstButtonReturn)
            return (NSButton *)inner;
        NSButton *found = [self firstButtonIn:inner];
        if (found != nil)
            return found;
    }
    return nil;
}

/* Clicks the first button of the alert whose modal loop is up. */
+ (void)end {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSButton *button = [self firstButtonIn:[[NSApp modalWindow] contentView]];
    if (button != nil)
        [button performClick:nil];
    else
        [NSApp stopModal];
    [pool drain];
}
@end

/* Has the next modal loop of this thread end as soon as it runs. */
static void end_next_modal_loop(void) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    [[NSRunLoop currentRunLoop] performSelector:@selector(end)
                                         target:[ModalEnd class]
                                       argument:nil
                                          order:0
                                          modes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
    [pool drain];
}

/* --- signals ------------------------------------------------------------------------------- */

/* The flag the C library adds to every disposition set through it, whatever was asked. */
#define LIBRARY_FLAG 0x04000000

/* Whether two sets hold the same signals. */
static int same_set(const sigset_t *a, const sigset_t *b) {
    for (int number = 1; number < NSIG; number++)
        if (sigismember(a, number) != sigismember(b, number))
            return 0;
    return 1;
}

/* What every signal is set to do, and the calling thread's mask. */
struct dispositions {
    struct sigaction actions[NSIG];
    int read[NSIG]; /* 0 for the C library's own signals, which it does not show */
    sigset_t mask;
};

static void read_dispositions(struct dispositions *read) {
    for (int number = 1; number < NSIG; number++) {
        read->read[number] = sigaction(number, NULL, &read->actions[number]) == 0;
    }
    pthread_sigmask(SIG_SETMASK, NULL, &read->mask);
}

/* Prints each signal whose disposition, or whose place in the mask, differs; answers how many. */
static int print_changes(const char *when, const struct dispositions *before,
                         const struct dispositions *after) {
    int changed = 0;
    for (int number = 1; number < NSIG; number++) {
        const struct sigaction *a = &before->actions[number], *b = &after->actions[number];
        if (before->read[number] != after->read[number]) {
            printf("%s: %s (%d) became %s\n", when, strsignal(number), number,
                   after->read[number] ? "readable" : "unreadable");
            changed++;
        } else if (before->read[number] &&
                   (a->sa_handler != b->sa_handler ||
                    (a->sa_flags | LIBRARY_FLAG) != (b->sa_flags | LIBRARY_FLAG) ||
                    !same_set(&a->sa_mask, &b->sa_mask))) {
            printf("%s: %s (%d) changed from %p to %p\n", when, strsignal(number), number,
                   (void *)a->sa_handler, (void *)b->sa_handler);
            changed++;
        }
        if (sigismember(&before->mask, number) != sigismember(&after->mask, number)) {
            printf("%s: %s (%d) %s the thread's mask\n", when, strsignal(number), number,
                   sigismember(&after->mask, number) ? "added to" : "taken from");
            changed++;
        }
    }
    return changed;
}

static volatile sig_atomic_t handled;

static void count_signal(int number) {
    (void)number;
    handled++;
}

static void count_with_information(int number, siginfo_t *information, void *context) {
    (void)number;
    (void)information;
    (void)context;
    handled++;
}

/* Reaps every child that has ended, as many servers do on SIGCHLD. */
static void reap_children(int number) {
    (void)number;
    int saved = errno;
    while (waitpid(-1, NULL, WNOHANG) > 0)
        ;
    errno = saved;
}

/* The handlers of host_handles: plain ones, one with a mask and flags, and a reaper. */
static void set_own_handlers(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = count_signal;
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGPIPE, &action, NULL);
    sigaddset(&action.sa_mask, SIGINT);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, NULL);
    action.sa_handler = reap_children;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, NULL);
    memset(&action, 0, sizeof action);
    action.sa_sigaction = count_with_information;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGUSR1, &action, NULL);
}

/* The first calls of each group, with the answers each must give in any host. */
static int first_calls(const char *group) {
    if (strcmp(group, "clipboard") == 0) {
        int stored = vantorel_clipboard_set_text("first ✓");
        char *text = vantorel_clipboard_get_text();
        int ok = stored == 0 && same_text(text, "first ✓");
        free(text);
        vantorel_clipboard_clear();
        return ok;
    }
    if (strcmp(group, "screen") == 0) {
        struct screen_size size = {0, 0};
        vantorel_display_get_screen_size(&size);
        return size.width > 0 && size.height > 0;
    }
    if (strcmp(group, "dialogs") == 0) {
        end_next_modal_loop();
        vantorel_dialogs_message_box("First", "The first dialog", 0);
        end_next_modal_loop();
        return vantorel_dialogs_dialog_box("Second", "The second dialog", 0) == 1;
    }
    if (strcmp(group, "settings") == 0) {
        int stored = vantorel_registry_set_value(0, "Software\\Signals", "first", "value ✓");
        char *value = vantorel_registry_get_value(0, "Software\\Signals", "first");
        int ok = stored == 1 && same_text(value, "value ✓");
        free(value);
        vantorel_registry_delete_key(0, "Software\\Signals");
        return ok;
    }
    if (strcmp(group, "browser") == 0)
        return vantorel_browser_launch("https://example.invalid/") == 0;
    if (strcmp(group, "key-state") == 0)
        return vantorel_misc_get_key_state(65) == 0;
    if (strcmp(group, "temp-folder") == 0) {
        char *folder = vantorel_fileutils_get_temp_folder();
        int ok = folder != NULL;
        free(folder);
        return ok;
    }
    if (strcmp(group, "initialize") == 0) {
        vantorel_misc_initialize();
        return 1;
    }
    return 0;
}

static const char *const groups[] = {"clipboard", "screen",    "dialogs",     "settings",
                                     "browser",   "key-state", "temp-folder", "initialize"};
#define GROUPS (sizeof groups / sizeof *groups)

/* The child of check_signals: a host of the kind, which finds its signals as it set them when
   the library has loaded, and again after the group's first calls. Prints what differs. */
static int first_call(const char *group, const char *host_name) {
    enum host host = host_count;
    for (int i = 0; i < host_count; i++)
        if (strcmp(host_names[i], host_name) == 0)
            host = i;
    if (host == host_count)
        return 2;
    int changed = 0;
    /* Loading the library (before main here) changed nothing the host set. */
    for (size_t i = 0; i < HOST_SIGNALS; i++) {
        struct sigaction now;
        sigaction(host_signals[i], NULL, &now);
        if (now.sa_handler != inherited(host, host_signals[i])) {
            printf("at load: %s changed\n", strsignal(host_signals[i]));
            changed++;
        }
    }
    if (host == host_handles)
        set_own_handlers();
    struct dispositions before, after;
    read_dispositions(&before);
    if (!first_calls(group)) {
        printf("the first %s calls answered wrongly\n", group);
        changed++;
    }
    read_dispositions(&after);
    changed += print_changes(group, &before, &after);
    /* And the calls after the first. */
    first_calls(group);
    read_dispositions(&before);
    changed += print_changes("later", &after, &before);
    printf("%s\n", changed == 0 ? "unchanged" : "changed");
    return 0;
}

/* Each group's first calls leave every signal of every kind of host as the host set it: none
   is caught, ignored or given back to its default by the library, no handler of the host's is
   replaced, and the calls end in a host that ignores or reaps its children (GNUstep's
   workspace waits for a child process of its own as the first window is made). */
static void check_signals(void) {
    for (int host = 0; host < host_count; host++)
        for (size_t i = 0; i < GROUPS; i++) {
            struct ended got;
            run_host(host, &got, "first-call", groups[i], host_names[host], NULL);
            size_t length = strlen(got.output);
            int unchanged = length >= 10 && strcmp(got.output + length - 10, "unchanged\n") == 0;
            CHECK(got.status == 0 && unchanged, "%s in a host that %s: status %d, said:\n%s",
                  groups[i], host_names[host], got.status, got.output);
        }
}

/* --- fork ------------------------------------------------------------------------------------ */

/* The screen's size as the X server gives it. */
static struct screen_size x_screen(void) {
    struct screen_size size = {0, 0};
    FILE *pipe =
        popen("xdpyinfo | sed -n 's/^ *dimensions: *\\([0-9]*\\)x\\([0-9]*\\) .*/\\1 \\2/p'", "r");
    if (pipe == NULL || fscanf(pipe, "%d %d", &size.width, &size.height) != 2)
        CHECK(0, "xdpyinfo gave no dimensions");
    if (pipe != NULL)
        pclose(pipe);
    return size;
}

/* What the X11 clipboard holds, as xclip reads it; the caller frees it. */
static char *xclip_text(void) {
    FILE *pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r");
    char text[256] = "";
    size_t n = pipe != NULL ? fread(text, 1, sizeof text - 1, pipe) : 0;
    if (pipe != NULL)
        pclose(pipe);
    text[n] = '\0';
    return strdup(text);
}

/* Writes a line to fd. */
static void say(int fd, const char *format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    int n = vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (n > 0 && write(fd, line, (size_t)n) != n)
        _exit(3);
}

/* The forked child: every group's calls, each answer a line on fd. */
static void call_every_group(int fd) {
    char *text = vantorel_clipboard_get_text();
    say(fd, "clipboard get %s\n", shown(text));
    free(text);
    say(fd, "clipboard set %d\n", vantorel_clipboard_set_text("from the child"));
    vantorel_clipboard_clear();
    struct screen_size size = {-1, -1};
    vantorel_display_get_screen_size(&size);
    say(fd, "screen %dx%d\n", size.width, size.height);
    vantorel_dialogs_message_box("From the child", "m", 0);
    say(fd, "question %d\n", vantorel_dialogs_dialog_box("From the child", "m", 0));
    text = vantorel_dialogs_save_file("From the child", "m", "/tmp", NULL);
    say(fd, "save %s\n", shown(text));
    free(text);
    char *untouched[1];
    struct dialog_paths chosen = {0, untouched};
    vantorel_dialogs_open_file("From the child", "m", NULL, &chosen);
    say(fd, "open %d\n", chosen.count);
    text = vantorel_dialogs_folder("From the child", "m");
    say(fd, "folder %s\n", shown(text));
    free(text);
    text = vantorel_registry_get_value(0, "", "forked");
    say(fd, "settings get %s\n", shown(text));
    free(text);
    say(fd, "settings set %d\n", vantorel_registry_set_value(0, "", "from the child", "x"));
    say(fd, "browser %d\n", vantorel_browser_launch("https://example.invalid/"));
    say(fd, "key %d\n", vantorel_misc_get_key_state(65));
    say(fd, "done\n");
}

/* Whether line is among the answers a forked child may give: the empty answers, or one that
   a service of its own gave. */
static int allowed_in_child(const char *line, struct screen_size screen) {
    char real_screen[64];
    snprintf(real_screen, sizeof real_screen, "screen %dx%d", screen.width, screen.height);
    static const char *const allowed[] = {"clipboard get (null)",
                                          "clipboard set -1",
                                          "screen 0x0",
                                          "question 0",
                                          "save (null)",
                                          "open 0",
                                          "folder (null)",
                                          "settings get (null)",
                                          "settings get parent",
                                          "settings set 0",
                                          "settings set 1",
                                          "browser 0",
                                          "key 0",
                                          "done"};
    for (size_t i = 0; i < sizeof allowed / sizeof *allowed; i++)
        if (strcmp(line, allowed[i]) == 0)
            return 1;
    return strcmp(line, real_screen) == 0;
}

static void *fork_and_call(void *got) {
    struct ended *ended = got;
    int out[2];
    if (pipe(out) != 0) {
        ended->status = -1;
        return NULL;
    }
    /* What this process has still to print is not the child's to print too. */
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        call_every_group(out[1]);
        /* Ended as a program ends, its exit handlers run. */
        exit(0);
    }
    close(out[1]);
    double deadline = now() + CHILD_SECONDS;
    ended->output[0] = '\0';
    read_until(out[0], deadline, ended);
    close(out[0]);
    wait_child(child, deadline, ended);
    return NULL;
}

/* The parent's services after a child's calls: all as before. */
static void check_parent(const char *round, struct screen_size screen, const char *owned) {
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, owned), "%s: the parent reads %s", round, shown(text));
    free(text);
    text = xclip_text();
    CHECK(same_text(text, owned), "%s: xclip reads %s", round, shown(text));
    free(text);
    CHECK(vantorel_clipboard_set_text("the parent again ✓") == 0, "%s: not copied", round);
    text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "the parent again ✓"), "%s: read back %s", round, shown(text));
    free(text);
    CHECK(vantorel_clipboard_set_text(owned) == 0, "%s: not copied", round);
    struct screen_size size = {0, 0};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == screen.width && size.height == screen.height, "%s: screen %dx%d", round,
          size.width, size.height);
    end_next_modal_loop();
    CHECK(vantorel_dialogs_dialog_box("Parent", "After the child", 0) == 1,
          "%s: the parent's question did not take its click", round);
    text = vantorel_registry_get_value(0, "", "forked");
    CHECK(same_text(text, "parent"), "%s: the parent's setting reads %s", round, shown(text));
    free(text);
    CHECK(vantorel_registry_set_value(0, "", "forked", "parent") == 1, "%s: not stored", round);
}

/* A child forked after the parent used every group, from its main thread and from another,
   gets each answer at once (the empty one, or one of a service of its own), and the parent's
   services are as they were. */
static void check_fork(void) {
    const char *owned = "the parent's ✓";
    CHECK(vantorel_browser_launch("https://example.invalid/") == 0, "a URL was opened");
    CHECK(vantorel_clipboard_set_text(owned) == 0, "not copied");
    CHECK(vantorel_registry_set_value(0, "", "forked", "parent") == 1, "not stored");
    struct screen_size screen = x_screen(), size = {0, 0};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == screen.width && size.height == screen.height, "screen %dx%d", size.width,
          size.height);
    end_next_modal_loop();
    vantorel_dialogs_message_box("Parent", "Before the child", 0);
    for (int round = 0; round < 2; round++) {
        const char *name = round == 0 ? "forked on the main thread" : "forked on another";
        struct ended got;
        pthread_t thread;
        if (round == 0)
            fork_and_call(&got);
        else if (pthread_create(&thread, NULL, fork_and_call, &got) == 0)
            pthread_join(thread, NULL);
        CHECK(got.status == 0, "%s: the child ended with %d", name, got.status);
        int lines = 0, done = 0;
        for (char *line = strtok(got.output, "\n"); line != NULL; line = strtok(NULL, "\n")) {
            lines++;
            printf("%s: %s\n", name, line);
            done |= strcmp(line, "done") == 0;
            CHECK(allowed_in_child(line, screen), "%s: the child answered %s", name, line);
        }
        CHECK(done, "%s: the child answered %d calls only", name, lines);
        check_parent(name, screen, owned);
    }
}

/* The child of check_server_gone, a host that left SIGPIPE at its default: its pasteboard
   server is killed between two copies. */
static int copy_past_the_server(void) {
    printf("before: %d\n", vantorel_clipboard_set_text("before ✓"));
    pid_t server = pasteboard_server();
    if (server <= 0 || kill(server, SIGKILL) != 0) {
        printf("no pasteboard server to kill\n");
        return 1;
    }
    double deadline = now() + CHILD_SECONDS;
    while (process_state(server) != 0 && process_state(server) != 'Z' && now() < deadline) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    printf("after: %d\n", vantorel_clipboard_set_text("after ✓"));
    char *text = vantorel_clipboard_get_text();
    printf("read: %s\n", shown(text));
    free(text);
    printf("alive\n");
    return 0;
}

/* A host that leaves SIGPIPE at its default (which ends the process) goes on when its
   pasteboard server has gone: GNUstep's write to the server's closed connection fails. */
static void check_server_gone(void) {
    struct ended got;
    run_host(host_defaults, &got, "server-gone", NULL);
    size_t length = strlen(got.output);
    CHECK(got.status == 0 && length >= 6 && strcmp(got.output + length - 6, "alive\n") == 0,
          "the host ended with %d, having said:\n%s", got.status, got.output);
}

int main(int argc, char **argv) {
    ssize_t n = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
    if (n <= 0)
        return 2;
    self_path[n] = '\0';
    /* A child's lines reach its parent even when it is ended by a signal. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (argc == 4 && strcmp(argv[1], "first-call") == 0)
        return first_call(argv[2], argv[3]);
    if (argc == 2 && strcmp(argv[1], "server-gone") == 0)
        return copy_past_the_server();
    if (argc == 2 && strcmp(argv[1], "signals") == 0) {
        check_signals();
        check_server_gone();
        return report("signals");
    }
    if (argc == 2 && strcmp(argv[1], "fork") == 0) {
        check_fork();
        return report("fork");
    }
    fprintf(stderr, "usage: %s signals | fork\n", argv[0]);
    return 2;
}
