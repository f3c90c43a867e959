/* Plain text on the CLIPBOARD selection, the one that copy and paste use. The text the program
   sets is served by the GTK thread for as long as the program owns the clipboard, and handed to
   a clipboard manager when the program ends, where one runs. */
#include "clipboard.h"
#include "common.h"

#include <stdlib.h>

/* The text the program has put on the clipboard, while it owns it; only the GTK thread uses it. */
static char *owned_text;

struct set_request {
    const char *text;
    int status;
};

/* Gives a program that asks for the clipboard the text the program set. */
static void serve_text(GtkClipboard *clipboard, GtkSelectionData *selection, guint info,
                       gpointer unused) {
    (void)clipboard;
    (void)info;
    (void)unused;
    if (owned_text != NULL)
        gtk_selection_data_set_text(selection, owned_text, -1);
}

/* The program no longer owns the clipboard: its text is not needed any more. */
static void forget_text(GtkClipboard *clipboard, gpointer unused) {
    (void)clipboard;
    (void)unused;
    g_free(owned_text);
    owned_text = NULL;
}

static GtkClipboard *clipboard(void) {
    return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

static void set_text(void *data) {
    struct set_request *request = data;
    GtkClipboard *board = clipboard();
    GtkTargetList *list = gtk_target_list_new(NULL, 0);
    gtk_target_list_add_text_targets(list, 0);
    int count;
    GtkTargetEntry *targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    /* Taking the clipboard first releases an earlier text of ours (forget_text). */
    if (gtk_clipboard_set_with_data(board, targets, count, serve_text, forget_text, NULL)) {
        owned_text = g_strdup(request->text);
        /* Every text target may be kept by a clipboard manager when the program ends. */
        gtk_clipboard_set_can_store(board, NULL, 0);
        request->status = 0;
    }
    gtk_target_table_free(targets, count);
}

/* Takes the clipboard with text; 0 when the program holds it afterwards, -1 when it could not
   (no display, or the display refused the selection). */
int vantorel_clipboard_set_text(const char *text) {
    struct set_request request = {text, -1};
    vantorel_gtk_run(set_text, &request);
    return request.status;
}

static void get_text(void *data) {
    char **text = data;
    /* The program's own text comes back exactly as it was set. Whether the program still owns
       the clipboard is asked of the display: another program may have taken it a moment ago. */
    if (owned_text != NULL &&
        gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD)) {
        *text = vantorel_heap_copy(owned_text);
        return;
    }
    /* Another program's UTF-8 text is taken as it is, its stray bytes repaired here: GTK's own
       conversion would warn on stderr about them. Asking waits, in a loop of GTK's own, for
       the other program's answer. */
    GtkSelectionData *selection =
        gtk_clipboard_wait_for_contents(clipboard(), gdk_atom_intern_static_string("UTF8_STRING"));
    if (selection != NULL && gtk_selection_data_get_length(selection) >= 0) {
        int length = gtk_selection_data_get_length(selection);
        char *bytes = g_strndup((const char *)gtk_selection_data_get_data(selection), length);
        *text = vantorel_heap_utf8(bytes);
        g_free(bytes);
    } else {
        /* Older text types (Latin-1 STRING, COMPOUND_TEXT), converted by GTK. */
        gchar *converted = gtk_clipboard_wait_for_text(clipboard());
        *text = vantorel_heap_utf8(converted);
        g_free(converted);
    }
    if (selection != NULL)
        gtk_selection_data_free(selection);
}

/* The clipboard's text as a heap string, or null when it holds none. Text another program gave
   that is not valid UTF-8 has its stray bytes read as Latin-1; a NUL in it ends it. */
char *vantorel_clipboard_get_text(void) {
    char *text = NULL;
    vantorel_gtk_run(get_text, &text);
    return text;
}

static void clear(void *unused) {
    (void)unused;
    GtkClipboard *board = clipboard();
    gtk_clipboard_clear(board);
    /* The clipboard may belong to another program: it is emptied all the same. */
    gtk_selection_owner_set_for_display(gdk_display_get_default(), NULL, GDK_SELECTION_CLIPBOARD,
                                        GDK_CURRENT_TIME);
}

/* Empties the clipboard, whichever program holds it. */
void vantorel_clipboard_clear(void) {
    vantorel_gtk_run(clear, NULL);
}

void vantorel_gtk_clipboard_at_exit(void) {
    /* Only the program's own text is stored; GTK asks the clipboard manager to keep it, and does
       nothing when no manager runs. */
    if (owned_text != NULL)
        gtk_clipboard_store(clipboard());
}
