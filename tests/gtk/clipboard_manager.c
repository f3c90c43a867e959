/* A clipboard manager for the tests, speaking the desktop's clipboard-manager protocol on X11:
   it owns the CLIPBOARD_MANAGER selection; when a program that is about to end asks it to save
   the clipboard (SAVE_TARGETS), it reads the clipboard's text from that program, takes the
   clipboard over and serves that text itself from then on. It prints "ready" once it owns its
   selection, and "saved <bytes>" after each save. Texts must fit one X property (no INCR).

   Usage: clipboard_manager   (runs until killed or the display goes) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Display *display;
static Window window;
static Atom clipboard, manager, save_targets, targets, utf8, null_type, incoming;
static unsigned char *saved;
static unsigned long saved_length;

/* Answers a request for the clipboard we hold: the targets, or the text. */
static void serve(XSelectionRequestEvent *request) {
    XSelectionEvent reply = {.type = SelectionNotify,
                             .requestor = request->requestor,
                             .selection = request->selection,
                             .target = request->target,
                             .property = request->property,
                             .time = request->time};
    if (request->target == targets) {
        Atom offered[] = {targets, utf8};
        XChangeProperty(display, request->requestor, request->property, XA_ATOM, 32,
                        PropModeReplace, (unsigned char *)offered, 2);
    } else if (request->target == utf8 && saved != NULL) {
        XChangeProperty(display, request->requestor, request->property, utf8, 8, PropModeReplace,
                        saved, (int)saved_length);
    } else {
        reply.property = None;
    }
    XSendEvent(display, request->requestor, False, 0, (XEvent *)&reply);
}

/* Reads the clipboard's text from its owner into saved; 1 when it came. */
static int fetch_clipboard(Time time) {
    XConvertSelection(display, clipboard, utf8, incoming, window, time);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            serve(&event.xselectionrequest);
            continue;
        }
        if (event.type != SelectionNotify || event.xselection.selection != clipboard)
            continue;
        if (event.xselection.property == None)
            return 0;
        Atom type;
        int format;
        unsigned long count, left;
        unsigned char *data = NULL;
        XGetWindowProperty(display, window, incoming, 0, 1 << 24, True, AnyPropertyType, &type,
                           &format, &count, &left, &data);
        if (type != utf8 || format != 8) {
            XFree(data);
            return 0;
        }
        free(saved);
        saved = malloc(count + 1);
        memcpy(saved, data, count);
        saved[count] = '\0';
        saved_length = count;
        XFree(data);
        return 1;
    }
}

int main(void) {
    display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "clipboard_manager: no display\n");
        return 1;
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    targets = XInternAtom(display, "TARGETS", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    null_type = XInternAtom(display, "NULL", False);
    incoming = XInternAtom(display, "VANTOREL_MANAGER_INCOMING", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    if (XGetSelectionOwner(display, manager) != window) {
        fprintf(stderr, "clipboard_manager: another manager runs\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) {
            free(saved);
            saved = NULL;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent *request = &event.xselectionrequest;
            if (request->selection == manager && request->target == save_targets) {
                int fetched = fetch_clipboard(request->time);
                if (fetched)
                    XSetSelectionOwner(display, clipboard, window, CurrentTime);
                /* Done: an empty property of type NULL, then the notification. No property
                   means "save every target", as GTK asks when every one may be kept. */
                if (request->property != None)
                    XChangeProperty(display, request->requestor, request->property, null_type, 32,
                                    PropModeReplace, NULL, 0);
                XSelectionEvent reply = {.type = SelectionNotify,
                                         .requestor = request->requestor,
                                         .selection = manager,
                                         .target = save_targets,
                                         .property = request->property,
                                         .time = request->time};
                XSendEvent(display, request->requestor, False, 0, (XEvent *)&reply);
                XFlush(display);
                printf("saved %lu\n", fetched ? saved_length : 0ul);
                fflush(stdout);
            } else if (request->selection == clipboard) {
                serve(request);
            } else {
                XSelectionEvent reply = {.type = SelectionNotify,
                                         .requestor = request->requestor,
                                         .selection = request->selection,
                                         .target = request->target,
                                         .property = None,
                                         .time = request->time};
                XSendEvent(display, request->requestor, False, 0, (XEvent *)&reply);
            }
        }
    }
}
