/* The five modal dialogs: a GtkMessageDialog for the message box and the OK/Cancel question,
   and a GtkFileChooserNative for saving, opening and choosing a folder (the desktop's portal
   where GTK uses one, GTK's own chooser elsewhere). Each call builds its own dialog on the GTK
   thread, runs it modally there while the caller waits, and keeps nothing afterwards. Without a
   display no dialog can be shown: the call gives its empty answer.

   On X11 a dialog belongs to the program's own window when it has one shown (common.h's
   vantorel_x_host_window): it is transient for that window, so that the desktop keeps it above
   the window, and it comes up centred over it. */
#include "dialogs.h"
#include "common.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <stdlib.h>
#include <string.h>

/* How many dialogs run their modal loop on the GTK thread now, nested in one another: changed
   there, read from any thread, which only the GTK thread's own answer depends on. */
static int loops_up;

#define LOOP_BEGINS() __atomic_add_fetch(&loops_up, 1, __ATOMIC_RELAXED)
#define LOOP_ENDS() __atomic_sub_fetch(&loops_up, 1, __ATOMIC_RELAXED)

int vantorel_dialogs_loop_runs_here(void) {
    return __atomic_load_n(&loops_up, __ATOMIC_RELAXED) != 0 && vantorel_gtk_on_thread();
}

struct alert {
    const char *title;
    const char *message;
    int question;
    int warning;
    int confirmed;
};

/* The lines of a heading shown; the window title keeps more of it. */
#define HEADING_LINES 3
/* A one-line text as kept, a window title's start (include/dialogs.h; no title bar shows more,
   and an X server refuses a title of many megabytes, which ends the program) or a filter's
   name's, as a copy to g_free. */
static char *one_line(const char *text) {
    return g_strndup(text, vantorel_dialog_title_kept(text));
}

/* What of text a label lays out: at most the given lines, a paragraph counting as the lines it
   wraps into at the label's widest (width characters to the line), cut where they are full and
   ended by "…" (a heap copy, or null when the whole text fits). GTK lays a label's text out many
   times over, each time at a cost that grows faster than the text, so that a megabyte took 40 s
   to show: what is cut no screen could have shown. *longest is set to the longest
   paragraph's length kept, in characters. */
static char *cut_to_lines(const char *text, int lines, int width, int *longest) {
    int line = 1, column = 0, paragraph = 0;
    *longest = 0;
    for (const char *c = text; *c != '\0'; c = g_utf8_next_char(c)) {
        if (*c == '\n') {
            line++;
            column = 0;
            paragraph = 0;
        } else if (column == width) {
            line++;
            column = 1;
            paragraph++;
        } else {
            column++;
            paragraph++;
        }
        if (line > lines)
            return g_strdup_printf("%.*s…", (int)(c - text), text);
        if (paragraph > *longest)
            *longest = paragraph;
    }
    return NULL;
}

/* Sets the dialog's text property, shown in label, to text cut to the lines given
   (cut_to_lines). A paragraph wider than the label sets the label's width: GTK would otherwise
   measure it at no width at all, which breaks such a paragraph after each character, at a cost
   that grows with its square. */
static void show_text(GtkMessageDialog *dialog, const char *property, GtkLabel *label,
                      const char *text, int lines) {
    int width = gtk_label_get_max_width_chars(label), longest = 0;
    if (width < 1)
        width = 60;
    char *cut = cut_to_lines(text, lines, width, &longest);
    g_object_set(dialog, property, cut != NULL ? cut : text, NULL);
    g_free(cut);
    if (longest > width)
        gtk_label_set_width_chars(label, width);
}

/* Keeps a message dialog within the screen whatever its texts: each label wraps, inside a word
   where a word is wider than the label, and the heading and text scroll together once they are
   taller than half the screen's work area, so that the buttons below stay in reach; what is laid
   out is at most what the work area's height holds. Short texts look as they would without it. */
static void fit_to_screen(GtkMessageDialog *dialog, const char *heading, const char *text) {
    GdkDisplay *display = gtk_widget_get_display(GTK_WIDGET(dialog));
    GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
    if (monitor == NULL)
        monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle work = {0, 0, 640, 480};
    if (monitor != NULL)
        gdk_monitor_get_workarea(monitor, &work);

    GtkWidget *area = gtk_message_dialog_get_message_area(dialog);
    GList *labels = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList *label = labels; label != NULL; label = label->next)
        if (GTK_IS_LABEL(label->data))
            gtk_label_set_line_wrap_mode(label->data, PANGO_WRAP_WORD_CHAR);
    /* The heading (the first label) is cut after a few lines; the text (the second) after what
       the work area holds, in lines of its font. */
    if (labels != NULL && GTK_IS_LABEL(labels->data)) {
        gtk_label_set_ellipsize(labels->data, PANGO_ELLIPSIZE_END);
        gtk_label_set_lines(labels->data, HEADING_LINES);
        show_text(dialog, "text", labels->data, heading, HEADING_LINES + 1);
    }
    if (labels != NULL && labels->next != NULL && GTK_IS_LABEL(labels->next->data)) {
        PangoFontMetrics *metrics =
            pango_context_get_metrics(gtk_widget_get_pango_context(labels->next->data), NULL, NULL);
        int line = pango_font_metrics_get_height(metrics) / PANGO_SCALE;
        pango_font_metrics_unref(metrics);
        show_text(dialog, "secondary-text", labels->next->data, text,
                  work.height / MAX(line, 1) + 1);
    }
    g_list_free(labels);

    GtkWidget *parent = gtk_widget_get_parent(area);
    GtkWidget *scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), work.height / 2);
    g_object_ref(area);
    gtk_container_remove(GTK_CONTAINER(parent), area);
    gtk_container_add(GTK_CONTAINER(scrolled), area);
    g_object_unref(area);
    gtk_box_pack_start(GTK_BOX(parent), scrolled, TRUE, TRUE, 0);
    gtk_widget_show(scrolled);
}

/* The key of the window a dialog of the library's belongs to, in the dialog's data. */
#define PARENT "vantorel-parent"

/* The library's own windows, which no dialog belongs to: every window of GTK's when GTK runs on
   the library's thread; with the host's GTK, whose windows are the host's, its dialogs and the
   portal's stand-in parent (which belongs to a window, as they do). */
static int library_window(uint32_t id) {
    GdkWindow *window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), id);
    if (window == NULL)
        return 0;
    if (vantorel_gtk_own_thread())
        return 1;
    gpointer widget = NULL;
    gdk_window_get_user_data(window, &widget);
    return widget != NULL && (GTK_IS_DIALOG(widget) || g_object_get_data(widget, PARENT) != NULL);
}

/* The program's window a dialog made now belongs to, or null (none shown, or not X11). */
static struct vantorel_x_window *find_parent(void) {
    struct vantorel_x_window found;
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()) ||
        !vantorel_x_host_window(library_window, &found))
        return NULL;
    return g_memdup2(&found, sizeof found);
}

/* Once the dialog has its X window, before it is shown: transient for the parent. GTK sets a
   transient parent only for a GtkWindow of its own; the program's window is another client's
   as far as GTK's connection goes, so the hint is set on that connection, ahead of the map. */
static void make_transient(GtkWidget *dialog, gpointer data) {
    const struct vantorel_x_window *parent = data;
    GdkWindow *window = gtk_widget_get_window(dialog);
    XSetTransientForHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), parent->id);
}

/* At the dialog's first size, before it is shown: centred over the parent, kept within the work
   area of the parent's monitor. GTK centres a dialog on its parent only for a GtkWindow parent. */
static void centre_over_parent(GtkWidget *dialog, GdkRectangle *size, gpointer data) {
    const struct vantorel_x_window *parent = data;
    g_signal_handlers_disconnect_by_func(dialog, centre_over_parent, data);
    int x = parent->x + (parent->width - size->width) / 2;
    int y = parent->y + (parent->height - size->height) / 2;
    GdkMonitor *monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(dialog),
                                                           parent->x + parent->width / 2,
                                                           parent->y + parent->height / 2);
    if (monitor != NULL) {
        GdkRectangle work;
        gdk_monitor_get_workarea(monitor, &work);
        x = MAX(work.x, MIN(x, work.x + work.width - size->width));
        y = MAX(work.y, MIN(y, work.y + work.height - size->height));
    }
    /* GTK's record, which its first placing of the window applies; the X window too when it
       has been placed already (it is not yet mapped). */
    gtk_window_move(GTK_WINDOW(dialog), x, y);
    if (gtk_widget_get_window(dialog) != NULL)
        gdk_window_move(gtk_widget_get_window(dialog), x, y);
}

/* Makes dialog, not yet shown, belong to parent (when there is one), which it frees with it. */
static void belong_to(GtkWidget *dialog, struct vantorel_x_window *parent) {
    if (parent == NULL)
        return;
    g_object_set_data_full(G_OBJECT(dialog), PARENT, parent, g_free);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_NONE);
    g_signal_connect_after(dialog, "realize", G_CALLBACK(make_transient), parent);
    g_signal_connect_after(dialog, "size-allocate", G_CALLBACK(centre_over_parent), parent);
}

/* A message dialog shows title as its heading (and window title) and message under it, both as
   plain text; the message box has "OK", the question "Cancel" and "OK", with OK the default. A
   warning is of the warning kind, as Windows shows it; else the box is information, the question
   a question. */
static void run_alert(void *data) {
    struct alert *alert = data;
    GtkMessageType type = alert->warning    ? GTK_MESSAGE_WARNING
                          : alert->question ? GTK_MESSAGE_QUESTION
                                            : GTK_MESSAGE_INFO;
    GtkWidget *dialog =
        gtk_message_dialog_new(NULL, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, NULL);
    fit_to_screen(GTK_MESSAGE_DIALOG(dialog), alert->title, alert->message);
    char *title = one_line(alert->title);
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    g_free(title);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    belong_to(dialog, find_parent());
    if (alert->question)
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    LOOP_BEGINS();
    alert->confirmed = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    LOOP_ENDS();
    gtk_widget_destroy(dialog);
}

void vantorel_dialogs_message_box(const char *title, const char *message, int flag) {
    struct alert alert = {title, message, 0, flag, 0};
    vantorel_gtk_run(run_alert, &alert);
}

/* 1 when the user chose "OK"; "Cancel", Escape or closing the window give 0. */
int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag) {
    struct alert alert = {title, message, 1, flag, 0};
    vantorel_gtk_run(run_alert, &alert);
    return alert.confirmed;
}

/* The <ext> of a pattern "*.<ext>" (include/dialogs.h), or null for a pattern of another form. */
static const char *pattern_extension(const char *pattern) {
    if (pattern[0] != '*' || pattern[1] != '.' || pattern[2] == '\0')
        return NULL;
    return strpbrk(pattern + 2, ".*?[]\\/;") == NULL ? pattern + 2 : NULL;
}

/* Adds pattern to filter as include/dialogs.h defines it: GTK globs match every file for "*"
   only, and match case as written, so "*.*" becomes "*" and "*.<ext>" a glob that takes each
   letter of <ext> in either case ("*.[pP][nN][gG]"). Any other pattern is GTK's own glob. */
static void add_pattern(GtkFileFilter *filter, const char *pattern) {
    const char *extension = pattern_extension(pattern);
    if (strcmp(pattern, "*.*") == 0) {
        gtk_file_filter_add_pattern(filter, "*");
    } else if (extension != NULL) {
        GString *glob = g_string_new("*.");
        for (const char *c = extension; *c != '\0'; c = g_utf8_next_char(c)) {
            gunichar lower = g_unichar_tolower(g_utf8_get_char(c));
            gunichar upper = g_unichar_toupper(lower);
            if (lower == upper) {
                g_string_append_unichar(glob, lower);
            } else {
                g_string_append_c(glob, '[');
                g_string_append_unichar(glob, lower);
                g_string_append_unichar(glob, upper);
                g_string_append_c(glob, ']');
            }
        }
        gtk_file_filter_add_pattern(filter, glob->str);
        g_string_free(glob, TRUE);
    } else {
        gtk_file_filter_add_pattern(filter, pattern);
    }
}

/* What a chooser is given at most: GTK's own chooser takes a time that grows with the square of
   its filters, and each filter with the square of its patterns, so that ten thousand took 40 s;
   a list longer than this cannot be read anyway. */
#define MOST_FILTERS 256
#define MOST_PATTERNS 4096

/* Adds one GTK filter per filter record entry, named by its description, made of the entry's
   patterns, up to MOST_FILTERS filters of MOST_PATTERNS patterns in all: those after are left
   out. An entry without any pattern is left out. GTK shows the first filter first; the user may
   pick another. */
static void add_filters(GtkFileChooser *chooser, const struct dialog_filters *filters) {
    if (filters == NULL)
        return;
    int added = 0, patterns_left = MOST_PATTERNS;
    for (int i = 0; i < filters->count && added < MOST_FILTERS && patterns_left > 0; i++) {
        GtkFileFilter *filter = gtk_file_filter_new();
        int patterns = 0;
        gchar **parts = g_strsplit(filters->extensions[i], ";", -1);
        for (gchar **part = parts; *part != NULL && patterns < patterns_left; part++) {
            g_strstrip(*part);
            if (**part != '\0') {
                add_pattern(filter, *part);
                patterns++;
            }
        }
        g_strfreev(parts);
        patterns_left -= patterns;
        char *name = one_line(filters->descriptions[i]);
        gtk_file_filter_set_name(filter, name);
        g_free(name);
        g_object_ref_sink(filter);
        if (patterns > 0) {
            gtk_file_chooser_add_filter(chooser, filter);
            added++;
        }
        g_object_unref(filter);
    }
}

/* Starts a save chooser where include/dialogs.h says for path: a folder, a file's folder with
   its name suggested, or the nearest folder above that exists (a relative path is taken from
   the current folder). GTK given a file as the folder
   shows no folder at all and never enables Save; given a folder that does not exist it goes
   where it will. */
static void set_start(GtkFileChooser *chooser, const char *path) {
    gchar *here = g_get_current_dir();
    gchar *folder = g_path_is_absolute(path) ? g_strdup(path) : g_build_filename(here, path, NULL);
    g_free(here);
    if (g_file_test(path, G_FILE_TEST_EXISTS) && !g_file_test(path, G_FILE_TEST_IS_DIR)) {
        gchar *name = g_path_get_basename(path);
        if (g_utf8_validate(name, -1, NULL))
            gtk_file_chooser_set_current_name(chooser, name);
        g_free(name);
    }
    while (folder != NULL && !g_file_test(folder, G_FILE_TEST_IS_DIR)) {
        gchar *parent = g_path_get_dirname(folder);
        if (strcmp(parent, folder) == 0) {
            g_free(parent);
            parent = NULL;
        }
        g_free(folder);
        folder = parent;
    }
    if (folder != NULL)
        gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);
}

/* A path the host can be given: the file system's bytes when they are UTF-8. A name that is not
   (a file named in another encoding) is no path the host could use to reach the file: null. */
static char *host_path(const char *path) {
    return path != NULL && g_utf8_validate(path, -1, NULL) ? vantorel_heap_copy(path) : NULL;
}

struct chooser {
    GtkFileChooserAction action;
    const char *title;
    const char *initial_folder;
    const struct dialog_filters *filters;
    char *path;                  /* save and folder: the answer */
    struct dialog_paths *chosen; /* open: the answer */
};

/* Fills chosen from the chooser's files, in its order; entry i is null for an item without a
   UTF-8 path. The array is handed over before it is filled. */
static void copy_chosen(GtkFileChooser *chooser, struct dialog_paths *chosen) {
    GSList *names = gtk_file_chooser_get_filenames(chooser);
    guint count = g_slist_length(names);
    char **paths = count > 0 ? calloc(count, sizeof *paths) : NULL;
    if (paths != NULL) {
        chosen->paths = paths;
        chosen->count = (int)count;
        int i = 0;
        for (GSList *name = names; name != NULL; name = name->next)
            paths[i++] = host_path(name->data);
    }
    g_slist_free_full(names, g_free);
}

/* GtkFileChooserNative makes its GTK chooser when it is made, and gives no way to it: it is the
   one GtkFileChooserDialog among the top-level windows that were not there before. */
static GtkWidget *new_chooser_dialog(GList *before) {
    GList *now = gtk_window_list_toplevels();
    GtkWidget *found = NULL;
    for (GList *window = now; window != NULL; window = window->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(window->data) && g_list_find(before, window->data) == NULL)
            found = window->data;
    g_list_free(now);
    return found;
}

/* Whether GTK shows its choosers through the desktop portal, by GTK 3's own test: in a Flatpak
   sandbox, or with GTK_USE_PORTAL=1. */
static int portal_chooser(void) {
    const char *asked = getenv("GTK_USE_PORTAL");
    gchar *sandbox = g_build_filename(g_get_user_runtime_dir(), "flatpak-info", NULL);
    int portal = (asked != NULL && asked[0] == '1') || g_file_test(sandbox, G_FILE_TEST_EXISTS);
    g_free(sandbox);
    return portal;
}

/* The parent GTK 3 hands the portal can only be a shown GtkWindow of its own (its X window's id,
   "x11:<id>"), never another client's window: a window of one pixel, transient for the
   program's window and at its centre, stands in for it, so that the portal's chooser belongs to
   the program's window through it and the desktop centres it there. Null without a parent or a
   portal. */
static GtkWidget *portal_parent(const struct vantorel_x_window *parent) {
    if (parent == NULL || !portal_chooser())
        return NULL;
    GtkWidget *stand_in = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *window = GTK_WINDOW(stand_in);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_default_size(window, 1, 1);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    belong_to(stand_in, g_memdup2(parent, sizeof *parent));
    gtk_widget_show(stand_in);
    return stand_in;
}

static void run_chooser(void *data) {
    struct chooser *request = data;
    char *title = one_line(request->title);
    GList *before = gtk_window_list_toplevels();
    GtkFileChooserNative *native =
        gtk_file_chooser_native_new(title, NULL, request->action, NULL, NULL);
    g_free(title);
    GtkWidget *dialog = new_chooser_dialog(before);
    g_list_free(before);
    struct vantorel_x_window *parent = find_parent();
    GtkWidget *stand_in = portal_parent(parent);
    if (stand_in != NULL)
        gtk_native_dialog_set_transient_for(GTK_NATIVE_DIALOG(native), GTK_WINDOW(stand_in));
    if (dialog != NULL)
        belong_to(dialog, parent);
    else
        g_free(parent);
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    if (request->action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request->action == GTK_FILE_CHOOSER_ACTION_OPEN)
        gtk_file_chooser_set_select_multiple(chooser, TRUE);
    if (request->initial_folder != NULL && request->initial_folder[0] != '\0')
        set_start(chooser, request->initial_folder);
    add_filters(chooser, request->filters);
    LOOP_BEGINS();
    gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(native));
    LOOP_ENDS();
    if (response == GTK_RESPONSE_ACCEPT) {
        if (request->chosen != NULL) {
            copy_chosen(chooser, request->chosen);
        } else {
            gchar *path = gtk_file_chooser_get_filename(chooser);
            request->path = host_path(path);
            g_free(path);
        }
    }
    g_object_unref(native);
    if (stand_in != NULL)
        gtk_widget_destroy(stand_in);
}

/* Asks for a name to save under, starting as include/dialogs.h says for initial_folder,
   showing the filters' files; GTK asks before an existing file is replaced. The path is the one
   chosen, as typed: no file type is added to it. */
char *vantorel_dialogs_save_file(const char *title, const char *message, const char *initial_folder,
                                 const struct dialog_filters *filters) {
    (void)message; /* a file chooser has no place for it */
    struct chooser request = {
        GTK_FILE_CHOOSER_ACTION_SAVE, title, initial_folder, filters, NULL, NULL};
    vantorel_gtk_run(run_chooser, &request);
    return request.path;
}

/* Asks for one or more files to open, restricted by the filters. */
void vantorel_dialogs_open_file(const char *title, const char *message,
                                const struct dialog_filters *filters, struct dialog_paths *chosen) {
    (void)message; /* a file chooser has no place for it */
    chosen->count = 0;
    struct chooser request = {GTK_FILE_CHOOSER_ACTION_OPEN, title, NULL, filters, NULL, chosen};
    vantorel_gtk_run(run_chooser, &request);
}

/* Asks for one folder. */
char *vantorel_dialogs_folder(const char *title, const char *message) {
    (void)message; /* a file chooser has no place for it */
    struct chooser request = {GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, NULL, NULL, NULL, NULL};
    vantorel_gtk_run(run_chooser, &request);
    return request.path;
}
