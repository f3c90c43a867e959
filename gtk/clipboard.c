/* Plain text on the CLIPBOARD selection, the one that copy and paste use. The text the program
   sets is served by the GTK thread for as long as the program owns the clipboard, and handed to
   a clipboard manager when the program ends, where one runs.

   Another program's text is asked for without a loop of GTK's own: the GTK thread sends the
   request and goes on, and the answer comes back as a callback, however long the other program
   takes. The caller waits for it VANTOREL_GTK_WAIT_MS in all, and then has no text: a program
   that never answers (a stopped one) holds no one for long. */
#include "clipboard.h"
#include "common.h"

#include <gdk/gdkx.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* The text the program has put on the clipboard, while it owns it, and the X window GTK owns the
   clipboard with. Changed on the GTK thread only, under the lock, and read under it anywhere:
   the program's own text is read back without a trip to the GTK thread. */
static pthread_mutex_t own_lock = PTHREAD_MUTEX_INITIALIZER;
static char *owned_text;
static size_t owned_length;
static uint32_t owned_window;

/* Gives a program that asks for the clipboard the text the program set. */
static void serve_text(GtkClipboard *clipboard, GtkSelectionData *selection, guint info,
                       gpointer unused) {
    (void)clipboard;
    (void)info;
    (void)unused;
    if (owned_text != NULL)
        gtk_selection_data_set_text(selection, owned_text, (gint)owned_length);
}

/* The program no longer owns the clipboard: its text is not needed any more. */
static void forget_text(GtkClipboard *clipboard, gpointer unused) {
    (void)clipboard;
    (void)unused;
    pthread_mutex_lock(&own_lock);
    free(owned_text);
    owned_text = NULL;
    owned_window = 0;
    pthread_mutex_unlock(&own_lock);
}

/* Whether the program may use the clipboard now, asked on the GTK thread. X11 serves any
   program. Wayland's belongs to the program with the focused window: the compositor ignores a
   program without one, while GTK believes it holds what it set, which nobody else sees. So on
   Wayland the library's own thread (which has no window of the program's) never uses it, and a
   host's GTK uses it while one of the host's windows has the focus. */
static int reachable(void) {
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return 1;
    if (vantorel_gtk_own_thread())
        return 0;
    GList *windows = gtk_window_list_toplevels();
    int focused = 0;
    for (GList *window = windows; window != NULL && !focused; window = window->next)
        focused = gtk_window_has_toplevel_focus(window->data);
    g_list_free(windows);
    return focused;
}

static GtkClipboard *clipboard(void) {
    return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

/* The X window that GTK owns the clipboard with: its clipboard widget's, which it keeps on the
   display; 0 where it is not known (then the program's own text is read back through the GTK
   thread, which asks the display). */
static uint32_t owner_window(void) {
    GdkDisplay *display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display))
        return 0;
    GtkWidget *widget = g_object_get_data(G_OBJECT(display), "gtk-clipboard-widget");
    GdkWindow *window = GTK_IS_WIDGET(widget) ? gtk_widget_get_window(widget) : NULL;
    return window != NULL ? (uint32_t)gdk_x11_window_get_xid(window) : 0;
}

struct set_request {
    struct vantorel_gtk_request base;
    char *text;
    size_t length;
    int status;
};

static void release_set(struct vantorel_gtk_request *base) {
    struct set_request *request = (struct set_request *)base;
    free(request->text);
    free(request);
}

static void store_at_exit(void);

static void set_text(struct vantorel_gtk_request *base) {
    struct set_request *request = (struct set_request *)base;
    if (!reachable()) {
        vantorel_gtk_finish(base);
        return;
    }
    GtkClipboard *board = clipboard();
    GtkTargetList *list = gtk_target_list_new(NULL, 0);
    gtk_target_list_add_text_targets(list, 0);
    int count;
    GtkTargetEntry *targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    /* Taking the clipboard first releases an earlier text of ours (forget_text). */
    if (gtk_clipboard_set_with_data(board, targets, count, serve_text, forget_text, NULL)) {
        uint32_t window = owner_window();
        pthread_mutex_lock(&own_lock);
        owned_text = request->text;
        owned_length = request->length;
        owned_window = window;
        pthread_mutex_unlock(&own_lock);
        request->text = NULL;
        /* Every text target may be kept by a clipboard manager when the program ends. */
        gtk_clipboard_set_can_store(board, NULL, 0);
        vantorel_gtk_at_exit(store_at_exit);
        request->status = 0;
    }
    gtk_target_table_free(targets, count);
    vantorel_gtk_finish(base);
}

/* Takes the clipboard with text; 0 when the program holds it afterwards, -1 when it could not
   (no display, a display that refused the selection or did not answer in time). */
int vantorel_clipboard_set_text(const char *text) {
    struct set_request *request = calloc(1, sizeof *request);
    if (request == NULL)
        return -1;
    request->base.run = set_text;
    request->base.release = release_set;
    request->status = -1;
    request->length = strlen(text);
    request->text = malloc(request->length + 1);
    int status = -1;
    if (request->text != NULL) {
        memcpy(request->text, text, request->length + 1);
        if (vantorel_gtk_call(&request->base))
            status = request->status;
    } else {
        request->base.references = 1;
    }
    vantorel_gtk_release(&request->base);
    return status;
}

/* The program's own text, copied, while own_lock is held; null when the program does not own
   the clipboard with window (0: whatever window it owns it with). */
static char *own_text(uint32_t window) {
    if (owned_text == NULL || (window != 0 && window != owned_window))
        return NULL;
    char *copy = malloc(owned_length + 1);
    if (copy != NULL)
        memcpy(copy, owned_text, owned_length + 1);
    return copy;
}

struct read_request {
    struct vantorel_gtk_request base;
    int check_own; /* whether the GTK thread must see to the program's own text */
    int own;       /* the program's own text was found */
    char *text;
};

static void release_read(struct vantorel_gtk_request *base) {
    struct read_request *request = (struct read_request *)base;
    free(request->text);
    free(request);
}

/* Older text types (Latin-1 STRING, COMPOUND_TEXT), converted by GTK. */
static void got_text(GtkClipboard *board, const gchar *text, gpointer data) {
    (void)board;
    struct read_request *request = data;
    request->text = vantorel_heap_utf8(text);
    vantorel_gtk_finish(&request->base);
}

/* Another program's UTF-8 text is taken as it is, its stray bytes repaired here: GTK's own
   conversion would warn on stderr about them. GTK ends the data it got with a NUL. */
static void got_utf8(GtkClipboard *board, GtkSelectionData *selection, gpointer data) {
    struct read_request *request = data;
    const guchar *bytes = gtk_selection_data_get_data(selection);
    if (gtk_selection_data_get_length(selection) >= 0 && bytes != NULL) {
        request->text = vantorel_heap_utf8((const char *)bytes);
        vantorel_gtk_finish(&request->base);
    } else if (vantorel_gtk_abandoned(&request->base)) {
        vantorel_gtk_finish(&request->base);
    } else {
        gtk_clipboard_request_text(board, got_text, request);
    }
}

static void read_text(struct vantorel_gtk_request *base) {
    struct read_request *request = (struct read_request *)base;
    if (!reachable()) {
        vantorel_gtk_finish(base);
        return;
    }
    /* Whether the program still owns the clipboard is asked of the display: another program may
       have taken it a moment ago. */
    if (request->check_own && owned_text != NULL &&
        gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD)) {
        pthread_mutex_lock(&own_lock);
        request->text = own_text(0);
        pthread_mutex_unlock(&own_lock);
        request->own = 1;
        vantorel_gtk_finish(base);
        return;
    }
    gtk_clipboard_request_contents(clipboard(), gdk_atom_intern_static_string("UTF8_STRING"),
                                   got_utf8, request);
}

/* The clipboard's text as a heap string, or null when it holds none or its owner did not give
   it in time. Text another program gave that is not valid UTF-8 has its stray bytes read as
   Latin-1; a NUL in it ends it. */
char *vantorel_clipboard_get_text(void) {
    if (!vantorel_gtk_ready())
        return NULL;
    /* The program's own text comes back exactly as it was set, when the display says that the
       program still owns the clipboard. */
    pthread_mutex_lock(&own_lock);
    int ours = owned_text != NULL;
    pthread_mutex_unlock(&own_lock);
    int check_own = 0;
    if (ours) {
        uint32_t window = 0;
        int answer = vantorel_x_clipboard_owner(&window);
        if (answer == 0)
            return NULL; /* the display did not answer */
        if (answer > 0) {
            pthread_mutex_lock(&own_lock);
            int still = owned_text != NULL && window == owned_window && window != 0;
            char *text = still ? own_text(window) : NULL;
            pthread_mutex_unlock(&own_lock);
            if (still)
                return text;
        } else {
            check_own = 1;
        }
    }
    struct read_request *request = calloc(1, sizeof *request);
    if (request == NULL)
        return NULL;
    request->base.run = read_text;
    request->base.release = release_read;
    request->check_own = check_own;
    char *text = NULL;
    if (vantorel_gtk_call(&request->base)) {
        text = request->text;
        request->text = NULL;
    }
    vantorel_gtk_release(&request->base);
    return text;
}

static void clear(struct vantorel_gtk_request *request) {
    if (!reachable()) {
        vantorel_gtk_finish(request);
        return;
    }
    GtkClipboard *board = clipboard();
    gtk_clipboard_clear(board);
    /* The clipboard may belong to another program: it is emptied all the same. */
    gtk_selection_owner_set_for_display(gdk_display_get_default(), NULL, GDK_SELECTION_CLIPBOARD,
                                        GDK_CURRENT_TIME);
    vantorel_gtk_finish(request);
}

static void release_clear(struct vantorel_gtk_request *request) {
    free(request);
}

/* Empties the clipboard, whichever program holds it. */
void vantorel_clipboard_clear(void) {
    struct vantorel_gtk_request *request = calloc(1, sizeof *request);
    if (request == NULL)
        return;
    request->run = clear;
    request->release = release_clear;
    vantorel_gtk_call(request);
    vantorel_gtk_release(request);
}

static void store_at_exit(void) {
    /* Only the program's own text is stored; GTK asks the clipboard manager to keep it, and does
       nothing when no manager runs. */
    if (owned_text != NULL)
        gtk_clipboard_store(clipboard());
}
