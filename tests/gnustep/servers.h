/* The servers of a GNUstep session of scripts/headless/session.sh that a test stops or kills:
   its X server, its pasteboard server and its notification server, found by what they serve, never
   by name (other sessions run theirs beside it). */
#ifndef VANTOREL_TEST_SERVERS_H
#define VANTOREL_TEST_SERVERS_H

#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

/* The process id of the session's server registered under the name given in base64 (GNUstep's
   name server keeps each name in a file under TMP: its port, then its process id); 0 when there
   is none. */
static inline pid_t registered_server(const char *base64_name) {
    char path[PATH_MAX], port[PATH_MAX];
    snprintf(path, sizeof path, "%s/NSMessagePort/names/%s",
             getenv("TMP") != NULL ? getenv("TMP") : "/tmp", base64_name);
    FILE *file = fopen(path, "r");
    long pid = 0;
    if (file == NULL || fscanf(file, "%4095s %ld", port, &pid) != 2)
        pid = 0;
    if (file != NULL)
        fclose(file);
    return (pid_t)pid;
}

/* The pasteboard server, gpbs. */
static inline pid_t pasteboard_server(void) {
    return registered_server(
        "R05Vc3RlcEdTUGFzdGVib2FyZFNlcnZlcg=="); /* GNUstepGSPasteboardServer */
}

/* The distributed notification server, gdnc. */
static inline pid_t notification_server(void) {
    return registered_server("R0ROQ1NlcnZlcg=="); /* GDNCServer */
}

/* The process id of the X server of DISPLAY (":N"), the peer of a connection to its socket; 0
   when there is none. */
static inline pid_t x_server(void) {
    const char *display = getenv("DISPLAY");
    int number;
    if (display == NULL || sscanf(display, ":%d", &number) != 1)
        return 0;
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    /* The abstract socket, which Xvfb listens on beside the file. */
    int length =
        snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    /* struct ucred's layout, which the C library names only for _GNU_SOURCE. */
    struct {
        pid_t pid;
        uid_t uid;
        gid_t gid;
    } peer = {0, 0, 0};
    socklen_t size = sizeof peer;
    if (fd < 0 ||
        connect(fd, (struct sockaddr *)&address,
                (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + (size_t)length)) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        peer.pid = 0;
    if (fd >= 0)
        close(fd);
    return peer.pid;
}

/* The state of the process as /proc shows it ('T' stopped, 'Z' ended and not yet reaped), or
   0 when it is gone. */
static inline char process_state(pid_t pid) {
    char path[64], state = 0;
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *file = fopen(path, "r");
    if (file == NULL)
        return 0;
    if (fscanf(file, "%*d (%*[^)]) %c", &state) != 1)
        state = 0;
    fclose(file);
    return state;
}

#endif
