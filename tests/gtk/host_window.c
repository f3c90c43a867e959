/* A stand-in for a program that draws a window of its own, as an SDL or bare Xlib program does,
   and calls a dialog of the GTK module, which it loads as the library does. The window is a bare
   Xlib one: it states no _NET_WM_PID, so only the X server's record of its clients tells whose
   it is.

   Usage: host_window window <title> <x> <y> <width> <height>
              maps the window, gives it the keyboard, prints "window <id>", and keeps it up until
              its standard input ends
          host_window dialog <vantorel-gtk.so> message|open <title> [<x> <y> <width> <height>
                      [<x> <y> <width> <height>]]
              with the geometry, maps a window titled "Program window" as above first and prints
              its id; with a second, maps a second window over it ("Program's other window"),
              prints "also <id>" and gives the first the keyboard again; then prints "ready",
              waits for a line on its standard input, shows the dialog titled <title> and prints
              "answered" once it is closed */
#include "module.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Maps a window and gives it the keyboard once it is shown; its id. */
static Window map_window(Display *display, const char *title, char **geometry) {
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), atoi(geometry[0]),
                                        atoi(geometry[1]), (unsigned)atoi(geometry[2]),
                                        (unsigned)atoi(geometry[3]), 0, 0,
                                        WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, title);
    /* Without a window manager a window lies where it asks to. */
    XSizeHints hints = {.flags = USPosition | USSize};
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return window;
}

static int usage(void) {
    fprintf(stderr,
            "usage: host_window window <title> <x> <y> <width> <height>\n"
            "       host_window dialog <module> message|open <title> [<x> <y> <w> <h> [...]]\n");
    return 2;
}

int main(int argc, char **argv) {
    char line[64];
    if (argc == 7 && strcmp(argv[1], "window") == 0) {
        Display *display = XOpenDisplay(NULL);
        if (display == NULL)
            return 1;
        printf("window 0x%lx\n", map_window(display, argv[2], argv + 3));
        fflush(stdout);
        while (fgets(line, sizeof line, stdin) != NULL) {
        }
        XCloseDisplay(display);
        return 0;
    }
    if ((argc != 5 && argc != 9 && argc != 13) || strcmp(argv[1], "dialog") != 0)
        return usage();
    void *module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    const struct vantorel_gtk_module *(*entry)(void) =
        module != NULL
            ? (const struct vantorel_gtk_module *(*)(void))dlsym(module, VANTOREL_GTK_ENTRY)
            : NULL;
    if (entry == NULL) {
        fprintf(stderr, "host_window: %s\n", dlerror());
        return 1;
    }
    const struct vantorel_gtk_module *gtk = entry();
    Display *display = NULL;
    if (argc >= 9) {
        display = XOpenDisplay(NULL);
        if (display == NULL)
            return 1;
        Window window = map_window(display, "Program window", argv + 5);
        printf("window 0x%lx\n", window);
        if (argc == 13) {
            printf("also 0x%lx\n", map_window(display, "Program's other window", argv + 9));
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
        }
    }
    printf("ready\n");
    fflush(stdout);
    if (fgets(line, sizeof line, stdin) == NULL)
        return 1;
    if (strcmp(argv[3], "message") == 0) {
        gtk->dialogs_message_box(argv[4], "A dialog of the program's own window.", 0);
    } else {
        struct dialog_paths chosen = {0, NULL};
        gtk->dialogs_open_file(argv[4], "", NULL, &chosen);
        for (int i = 0; i < chosen.count; i++)
            free(chosen.paths[i]);
        free(chosen.paths);
    }
    printf("answered\n");
    fflush(stdout);
    if (display != NULL)
        XCloseDisplay(display);
    return 0;
}
