/* The gtk/ dialogs against GTK's real widgets, with their modal loops scripted: this program
   defines gtk_dialog_run and gtk_native_dialog_run (and the chooser's answers), so the backend's
   calls land here. Each records what the backend configured on the real dialog and answers as
   the case scripts it; the dialog itself is never shown.

   Usage: modal_test [host-gtk | no-display]
     (none)      the library runs GTK on a thread of its own
     host-gtk    the program initialises GTK first, as a host that uses GTK itself would
     no-display  run without a display: every dialog gives its empty answer at once */
#define _GNU_SOURCE
#include "check.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "dispositions.h"
#include "threading.h"

#include <dlfcn.h>
#include <errno.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* What the last dialog was made of, read from the real widget when its loop was to run. */
struct seen {
    int runs;
    pthread_t thread;
    /* message dialogs */
    char *window_title, *text, *secondary;
    int use_markup, modal, message_type, buttons;
    char *labels[4];
    int responses[4];
    int ok_is_default;
    /* file choosers */
    GtkFileChooserAction action;
    char *chooser_title;
    int multiple, overwrite_confirmation, chooser_modal;
    int folder_calls;
    char *folder;
    int filters, filter_count; /* those recorded below (8 at most), and all of them */
    char *filter_names[8];
    char *filter_patterns[8]; /* a filter's glob patterns joined by '|' */
    char *filter_matches[8];  /* the sample names a filter shows, joined by '|' */
    char *current_name;       /* the name the chooser suggests */
};

/* File names to try each filter on. */
static const char *const samples[] = {"a.png", "B.PNG", "c.Jpg", "d.txt", "Makefile", "e.png.bak"};

static struct seen seen;
/* The last dialog the backend ran, until it is finalized: each call must let go of its own. */
static gpointer alive;
static gint answer = GTK_RESPONSE_NONE;
static const char *answer_paths[4];
static int answer_count;
/* The chooser whose files the backend may ask for: the one just answered. */
static GtkFileChooser *answered;
/* Called in the scripted loop before it answers (the threads case). */
static void (*while_up)(void);

static void forget(void) {
    g_free(seen.window_title);
    g_free(seen.text);
    g_free(seen.secondary);
    g_free(seen.chooser_title);
    g_free(seen.folder);
    for (int i = 0; i < 4; i++)
        g_free(seen.labels[i]);
    for (int i = 0; i < 8; i++) {
        g_free(seen.filter_names[i]);
        g_free(seen.filter_patterns[i]);
        g_free(seen.filter_matches[i]);
    }
    g_free(seen.current_name);
    memset(&seen, 0, sizeof seen);
    answered = NULL;
    while_up = NULL;
}

static void watch(gpointer dialog) {
    alive = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), &alive);
}

gint gtk_dialog_run(GtkDialog *dialog) {
    watch(dialog);
    seen.runs++;
    seen.thread = pthread_self();
    g_object_get(dialog, "text", &seen.text, "secondary-text", &seen.secondary, "use-markup",
                 &seen.use_markup, "message-type", &seen.message_type, NULL);
    seen.window_title = g_strdup(gtk_window_get_title(GTK_WINDOW(dialog)));
    seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GList *buttons = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(dialog)));
#pragma GCC diagnostic pop
    for (GList *each = buttons; each != NULL && seen.buttons < 4; each = each->next) {
        seen.labels[seen.buttons] = g_strdup(gtk_button_get_label(each->data));
        seen.responses[seen.buttons] = gtk_dialog_get_response_for_widget(dialog, each->data);
        seen.buttons++;
    }
    g_list_free(buttons);
    GtkWidget *ok = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK);
    seen.ok_is_default = ok != NULL && gtk_widget_has_default(ok);
    if (while_up != NULL)
        while_up();
    return answer;
}

gint gtk_native_dialog_run(GtkNativeDialog *dialog) {
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    watch(dialog);
    seen.runs++;
    seen.thread = pthread_self();
    seen.chooser_title = g_strdup(gtk_native_dialog_get_title(dialog));
    seen.chooser_modal = gtk_native_dialog_get_modal(dialog);
    seen.action = gtk_file_chooser_get_action(chooser);
    seen.multiple = gtk_file_chooser_get_select_multiple(chooser);
    seen.overwrite_confirmation = gtk_file_chooser_get_do_overwrite_confirmation(chooser);
    GSList *filters = gtk_file_chooser_list_filters(chooser);
    seen.filter_count = g_slist_length(filters);
    for (GSList *each = filters; each != NULL && seen.filters < 8; each = each->next) {
        /* (name, [(kind, rule)]): kind 0 is a glob pattern. */
        GVariant *description = gtk_file_filter_to_gvariant(each->data);
        const char *name;
        GVariantIter *rules;
        g_variant_get(description, "(&sa(us))", &name, &rules);
        GString *patterns = g_string_new(NULL);
        guint32 kind;
        const char *rule;
        while (g_variant_iter_next(rules, "(u&s)", &kind, &rule))
            g_string_append_printf(patterns, "%s%s%s", patterns->len ? "|" : "",
                                   kind == 0 ? "" : "mime:", rule);
        g_variant_iter_free(rules);
        seen.filter_names[seen.filters] = g_strdup(name);
        seen.filter_patterns[seen.filters] = g_string_free(patterns, FALSE);
        GString *matches = g_string_new(NULL);
        for (size_t i = 0; i < sizeof samples / sizeof *samples; i++) {
            GtkFileFilterInfo info = {GTK_FILE_FILTER_DISPLAY_NAME, NULL, NULL, samples[i], NULL};
            if (gtk_file_filter_filter(each->data, &info))
                g_string_append_printf(matches, "%s%s", matches->len ? "|" : "", samples[i]);
        }
        seen.filter_matches[seen.filters] = g_string_free(matches, FALSE);
        seen.filters++;
        g_variant_unref(description);
    }
    g_slist_free(filters);
    /* A real chooser's loop handles what its set-up left pending (loading the folder, selecting
       the suggested name) before anyone can answer it. */
    while (g_main_context_iteration(NULL, FALSE)) {
    }
    answered = chooser;
    return answer;
}

/* The chooser's answer is the script's; any other chooser is GTK's own business. */
GSList *gtk_file_chooser_get_filenames(GtkFileChooser *chooser) {
    if (chooser != answered) {
        GSList *(*real)(GtkFileChooser *) = dlsym(RTLD_NEXT, "gtk_file_chooser_get_filenames");
        return real(chooser);
    }
    GSList *names = NULL;
    for (int i = answer_count - 1; i >= 0; i--)
        names = g_slist_prepend(names, g_strdup(answer_paths[i]));
    return names;
}

gchar *gtk_file_chooser_get_filename(GtkFileChooser *chooser) {
    if (chooser != answered) {
        gchar *(*real)(GtkFileChooser *) = dlsym(RTLD_NEXT, "gtk_file_chooser_get_filename");
        return real(chooser);
    }
    return answer_count > 0 ? g_strdup(answer_paths[0]) : NULL;
}

/* Records the name the backend suggests in a chooser of its own, then lets GTK set it. */
void gtk_file_chooser_set_current_name(GtkFileChooser *chooser, const gchar *name) {
    if (GTK_IS_FILE_CHOOSER_NATIVE(chooser)) {
        g_free(seen.current_name);
        seen.current_name = g_strdup(name);
    }
    void (*real)(GtkFileChooser *, const gchar *) =
        dlsym(RTLD_NEXT, "gtk_file_chooser_set_current_name");
    real(chooser, name);
}

/* Records the folder the backend starts a chooser of its own in, then lets GTK set it. */
gboolean gtk_file_chooser_set_current_folder(GtkFileChooser *chooser, const gchar *folder) {
    if (GTK_IS_FILE_CHOOSER_NATIVE(chooser)) {
        seen.folder_calls++;
        g_free(seen.folder);
        seen.folder = g_strdup(folder);
    }
    gboolean (*real)(GtkFileChooser *, const gchar *) =
        dlsym(RTLD_NEXT, "gtk_file_chooser_set_current_folder");
    return real(chooser, folder);
}

static void script(gint response, int count, const char *path0, const char *path1,
                   const char *path2) {
    /* The dialog of the call before is gone by now. */
    CHECK(alive == NULL, "a dialog of an earlier call still lives: %s",
          alive != NULL ? G_OBJECT_TYPE_NAME(alive) : "");
    forget();
    answer = response;
    answer_count = count;
    answer_paths[0] = path0;
    answer_paths[1] = path1;
    answer_paths[2] = path2;
}

/* The message box and the question: texts shown as plain text, the buttons and their answers;
   the kind of message is a warning for a true flag, else information (the box) or a question. */
static void alerts(void) {
    const int flags[] = {0, 1};
    for (int i = 0; i < 2; i++) {
        script(GTK_RESPONSE_OK, 0, NULL, NULL, NULL);
        vantorel_dialogs_message_box("Saved <b>&amp;</b>", "The report ✓ was saved.", flags[i]);
        CHECK(seen.runs == 1, "runs %d", seen.runs);
        CHECK(same_text(seen.text, "Saved <b>&amp;</b>") && !seen.use_markup, "text %s",
              shown(seen.text));
        CHECK(same_text(seen.secondary, "The report ✓ was saved."), "secondary %s",
              shown(seen.secondary));
        CHECK(same_text(seen.window_title, "Saved <b>&amp;</b>"), "title %s",
              shown(seen.window_title));
        GtkMessageType type = flags[i] ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
        CHECK(seen.modal && seen.message_type == (int)type, "flag %d: modal %d type %d", flags[i],
              seen.modal, seen.message_type);
        CHECK(seen.buttons == 1 && same_text(seen.labels[0], "_OK") &&
                  seen.responses[0] == GTK_RESPONSE_OK && seen.ok_is_default,
              "flag %d: %d buttons, first %s", flags[i], seen.buttons, shown(seen.labels[0]));
    }

    /* What the question answers for each way of closing it. */
    const struct {
        gint response;
        int confirmed;
    } answers[] = {{GTK_RESPONSE_OK, 1},
                   {GTK_RESPONSE_CANCEL, 0},
                   {GTK_RESPONSE_DELETE_EVENT, 0},
                   {GTK_RESPONSE_NONE, 0}};
    for (size_t i = 0; i < sizeof answers / sizeof answers[0]; i++) {
        int flag = (int)(i % 2);
        script(answers[i].response, 0, NULL, NULL, NULL);
        int confirmed =
            vantorel_dialogs_dialog_box("Delete the draft?", "It cannot come back.", flag);
        CHECK(confirmed == answers[i].confirmed, "response %d gave %d", answers[i].response,
              confirmed);
        GtkMessageType type = flag ? GTK_MESSAGE_WARNING : GTK_MESSAGE_QUESTION;
        CHECK(seen.message_type == (int)type && seen.modal, "flag %d: type %d", flag,
              seen.message_type);
        /* GTK's order: Cancel on the left, OK on the right and the default. */
        CHECK(seen.buttons == 2 && same_text(seen.labels[0], "_Cancel") &&
                  seen.responses[0] == GTK_RESPONSE_CANCEL && same_text(seen.labels[1], "_OK") &&
                  seen.responses[1] == GTK_RESPONSE_OK && seen.ok_is_default,
              "%d buttons: %s, %s", seen.buttons, shown(seen.labels[0]), shown(seen.labels[1]));
        CHECK(same_text(seen.text, "Delete the draft?") &&
                  same_text(seen.secondary, "It cannot come back."),
              "texts %s / %s", shown(seen.text), shown(seen.secondary));
    }
}

/* Whether shown is the beginning of text, cut where it ends in "…". */
static int cut_from(const char *shown, const char *text) {
    size_t length = shown != NULL ? strlen(shown) : 0;
    const char *ellipsis = "…";
    size_t kept = length - strlen(ellipsis);
    return length > strlen(ellipsis) && strcmp(shown + kept, ellipsis) == 0 &&
           strncmp(shown, text, kept) == 0 && kept < strlen(text);
}

/* Whether shown is the first count characters of text. */
static int first_characters(const char *shown, const char *text, long count) {
    return shown != NULL && g_utf8_strlen(shown, -1) == count &&
           strncmp(shown, text, strlen(shown)) == 0;
}

/* Texts far longer than a screen shows: what is laid out is cut to about what the screen can
   show (GTK lays a label out many times over, at a cost that grows faster than its text), the
   window's title to a thousand characters; a text the screen shows whole is not cut. */
static void long_texts(void) {
    GString *lines = g_string_new(NULL), *run = g_string_new(NULL), *fits = g_string_new(NULL);
    for (int i = 0; lines->len < 1000000; i++)
        g_string_append_printf(lines, "Line %d of a message of a megabyte, ✓\n", i);
    for (int i = 0; i < 1000000; i++)
        g_string_append_c(run, 'x');
    for (int i = 0; i < 20; i++)
        g_string_append_printf(fits, "Line %d of a message the screen shows whole\n", i);
    const struct {
        const char *title, *message;
        int message_cut;
    } cases[] = {{"Lines", lines->str, 1}, {run->str, run->str, 1}, {"Fits", fits->str, 0}};
    for (size_t i = 0; i < G_N_ELEMENTS(cases); i++) {
        script(GTK_RESPONSE_OK, 0, NULL, NULL, NULL);
        vantorel_dialogs_message_box(cases[i].title, cases[i].message, 0);
        /* A screen of 1280 by 1024 shows far less than 20,000 bytes of a message at any font,
           and a heading of three lines far less than 1,000. */
        if (cases[i].message_cut)
            CHECK(cut_from(seen.secondary, cases[i].message) && strlen(seen.secondary) < 20000,
                  "case %zu: a message of %zu bytes shown as %zu bytes", i,
                  strlen(cases[i].message), seen.secondary ? strlen(seen.secondary) : 0);
        else
            CHECK(same_text(seen.secondary, cases[i].message), "case %zu: shown as %s", i,
                  shown(seen.secondary));
        if (strlen(cases[i].title) > 1000)
            CHECK(cut_from(seen.text, cases[i].title), "case %zu: a heading of %zu bytes", i,
                  seen.text ? strlen(seen.text) : 0);
        else
            CHECK(same_text(seen.text, cases[i].title), "case %zu: heading %s", i,
                  shown(seen.text));
        if (strlen(cases[i].title) > 4000)
            CHECK(first_characters(seen.window_title, cases[i].title, 1000),
                  "case %zu: a window title of %zu bytes", i,
                  seen.window_title ? strlen(seen.window_title) : 0);
        else
            CHECK(same_text(seen.window_title, cases[i].title), "case %zu: the window title cut",
                  i);
    }
    g_string_free(lines, TRUE);
    g_string_free(run, TRUE);
    g_string_free(fits, TRUE);
}

/* Far more filters, or patterns, than a chooser's list can show: GTK's chooser takes time that
   grows with the square of either, so it is given the first 256 filters, of 4,096 patterns in
   all, in their order; and names longer than a line shows. */
static void many_filters(void) {
    enum { MANY = 10000 };
    const char **descriptions = calloc(MANY, sizeof *descriptions);
    const char **extensions = calloc(MANY, sizeof *extensions);
    GString *all = g_string_new(NULL);
    for (int i = 0; i < MANY; i++) {
        descriptions[i] = g_strdup_printf("Type %d", i);
        extensions[i] = g_strdup_printf("*.e%d", i);
        g_string_append_printf(all, "%s*.e%d", i ? ";" : "", i);
    }
    struct dialog_filters filters = {MANY, descriptions, extensions};
    struct dialog_paths chosen;
    script(GTK_RESPONSE_CANCEL, 0, NULL, NULL, NULL);
    vantorel_dialogs_open_file("Open", "", &filters, &chosen);
    CHECK(seen.filter_count == 256, "%d of %d filters given to GTK", seen.filter_count, MANY);
    CHECK(same_text(seen.filter_names[0], "Type 0") && same_text(seen.filter_names[7], "Type 7"),
          "the filters begin with %s, ..., %s", shown(seen.filter_names[0]),
          shown(seen.filter_names[7]));

    /* One filter of them all: its first 4,096 patterns. */
    const char *one_description[] = {"Everything"}, *one_extension[] = {all->str};
    struct dialog_filters one = {1, one_description, one_extension};
    script(GTK_RESPONSE_CANCEL, 0, NULL, NULL, NULL);
    vantorel_dialogs_open_file("Open", "", &one, &chosen);
    int patterns = 0;
    for (const char *c = seen.filter_patterns[0]; c != NULL && *c != '\0'; c++)
        patterns += *c == '|';
    CHECK(seen.filters == 1 && patterns + 1 == 4096, "one filter of %d patterns given %d", MANY,
          patterns + 1);

    /* A chooser's title and a filter's name of a megabyte: their first thousand characters. */
    one_description[0] = all->str;
    script(GTK_RESPONSE_CANCEL, 0, NULL, NULL, NULL);
    vantorel_dialogs_open_file(all->str, "", &one, &chosen);
    CHECK(first_characters(seen.chooser_title, all->str, 1000), "a chooser title of %zu bytes",
          seen.chooser_title ? strlen(seen.chooser_title) : 0);
    CHECK(first_characters(seen.filter_names[0], all->str, 1000), "a filter name of %zu bytes",
          seen.filter_names[0] ? strlen(seen.filter_names[0]) : 0);
    for (int i = 0; i < MANY; i++) {
        g_free((char *)descriptions[i]);
        g_free((char *)extensions[i]);
    }
    free(descriptions);
    free(extensions);
    g_string_free(all, TRUE);
}

/* The save chooser: its set-up, the filters made of descriptions and patterns, the answers. */
static void save(void) {
    const char *descriptions[] = {"Pictures", "Nothing", "Text"};
    const char *patterns[] = {"*.png; *.jpg;", " ; ", "*.txt"};
    struct dialog_filters filters = {3, descriptions, patterns};
    char folder[] = "/tmp/vantorel-modal-XXXXXX";
    CHECK(mkdtemp(folder) != NULL, "no temporary folder");

    script(GTK_RESPONSE_ACCEPT, 1, "/home/ann/q3 notes.txt", NULL, NULL);
    char *path = vantorel_dialogs_save_file("Save the report", "Choose a name", folder, &filters);
    CHECK(same_text(path, "/home/ann/q3 notes.txt"), "path %s", shown(path));
    free(path);
    CHECK(seen.action == GTK_FILE_CHOOSER_ACTION_SAVE && seen.chooser_modal &&
              seen.overwrite_confirmation && !seen.multiple,
          "action %d modal %d overwrite %d", seen.action, seen.chooser_modal,
          seen.overwrite_confirmation);
    CHECK(same_text(seen.chooser_title, "Save the report"), "title %s", shown(seen.chooser_title));
    CHECK(seen.folder_calls == 1 && same_text(seen.folder, folder) && seen.current_name == NULL,
          "folder %s (%d calls), name %s", shown(seen.folder), seen.folder_calls,
          shown(seen.current_name));
    /* A filter without a pattern is left out; several patterns make one filter. */
    CHECK(seen.filters == 2, "%d filters", seen.filters);
    CHECK(same_text(seen.filter_names[0], "Pictures") &&
              same_text(seen.filter_matches[0], "a.png|B.PNG|c.Jpg"),
          "filter 0: %s shows %s", shown(seen.filter_names[0]), shown(seen.filter_matches[0]));
    CHECK(same_text(seen.filter_names[1], "Text") && same_text(seen.filter_matches[1], "d.txt"),
          "filter 1: %s shows %s", shown(seen.filter_names[1]), shown(seen.filter_matches[1]));

    /* No initial folder and no filters: GTK starts where it would and shows every file. */
    script(GTK_RESPONSE_ACCEPT, 1, "/tmp/x", NULL, NULL);
    path = vantorel_dialogs_save_file("Save", "", "", NULL);
    CHECK(same_text(path, "/tmp/x") && seen.folder_calls == 0 && seen.filters == 0,
          "path %s, %d folder calls, %d filters", shown(path), seen.folder_calls, seen.filters);
    free(path);

    /* Cancelling, and a chosen name that is not UTF-8, give no path. */
    const struct {
        gint response;
        const char *chosen;
    } empty[] = {{GTK_RESPONSE_CANCEL, "/tmp/x"},
                 {GTK_RESPONSE_DELETE_EVENT, "/tmp/x"},
                 {GTK_RESPONSE_ACCEPT, "/tmp/caf\xe9.txt"},
                 {GTK_RESPONSE_ACCEPT, NULL}};
    for (size_t i = 0; i < sizeof empty / sizeof empty[0]; i++) {
        script(empty[i].response, empty[i].chosen != NULL, empty[i].chosen, NULL, NULL);
        path = vantorel_dialogs_save_file("Save", "", folder, &filters);
        CHECK(path == NULL && seen.runs == 1, "case %zu gave %s", i, shown(path));
        free(path);
    }
    rmdir(folder);
}

/* The patterns of a filter and the files it shows: the forms every backend honours alike, and
   GTK's own globs. */
static void patterns(void) {
    static const struct {
        const char *entry, *shows; /* shows null: the filter is left out */
    } cases[] = {
        {"*.png", "a.png|B.PNG"},
        {" *.png ;*.JPG; ", "a.png|B.PNG|c.Jpg"},
        {"*", "a.png|B.PNG|c.Jpg|d.txt|Makefile|e.png.bak"},
        {"*.*", "a.png|B.PNG|c.Jpg|d.txt|Makefile|e.png.bak"},
        {"*.txt;*", "a.png|B.PNG|c.Jpg|d.txt|Makefile|e.png.bak"},
        {"Make*", "Makefile"},
        {"*.png.*", "e.png.bak"},
        {" ; ;", NULL},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
        const char *descriptions[] = {"Files"}, *entries[] = {cases[i].entry};
        struct dialog_filters filters = {1, descriptions, entries};
        script(GTK_RESPONSE_CANCEL, 0, NULL, NULL, NULL);
        struct dialog_paths chosen;
        vantorel_dialogs_open_file("Open", "", &filters, &chosen);
        if (cases[i].shows == NULL)
            CHECK(seen.filters == 0, "\"%s\": %d filters", cases[i].entry, seen.filters);
        else
            CHECK(seen.filters == 1 && same_text(seen.filter_matches[0], cases[i].shows),
                  "\"%s\" shows %s", cases[i].entry,
                  seen.filters ? shown(seen.filter_matches[0]) : "no filter");
    }
}

/* Where the save chooser starts for each kind of initial folder, and the name it suggests. */
static void start_folders(void) {
    char folder[] = "/tmp/vantorel-start-XXXXXX";
    CHECK(mkdtemp(folder) != NULL, "no temporary folder");
    char document[64], missing[64], below_file[64];
    snprintf(document, sizeof document, "%s/draft ✓.txt", folder);
    snprintf(missing, sizeof missing, "%s/gone/deeper/", folder);
    snprintf(below_file, sizeof below_file, "%s/draft ✓.txt/x", folder);
    FILE *file = fopen(document, "w");
    CHECK(file != NULL, "cannot make %s", document);
    if (file != NULL)
        fclose(file);
    char *here = g_get_current_dir();
    const struct {
        const char *initial, *folder, *name;
    } cases[] = {
        {folder, folder, NULL},
        {document, folder, "draft ✓.txt"},
        {missing, folder, NULL},
        {below_file, folder, NULL},
        {"vantorel-nothing-here/at all", here, NULL},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
        script(GTK_RESPONSE_CANCEL, 0, NULL, NULL, NULL);
        free(vantorel_dialogs_save_file("Save", "", cases[i].initial, NULL));
        CHECK(seen.folder_calls == 1 && same_text(seen.folder, cases[i].folder),
              "%s: starts in %s (%d calls)", cases[i].initial, shown(seen.folder),
              seen.folder_calls);
        CHECK(cases[i].name ? same_text(seen.current_name, cases[i].name)
                            : seen.current_name == NULL,
              "%s: suggests %s", cases[i].initial, shown(seen.current_name));
    }
    g_free(here);
    remove(document);
    rmdir(folder);
}

/* The open chooser: several files, their order, entries without a UTF-8 path, cancel. */
static void open_files(void) {
    const char *descriptions[] = {"Text"};
    const char *patterns[] = {"*.txt"};
    struct dialog_filters filters = {1, descriptions, patterns};

    script(GTK_RESPONSE_ACCEPT, 3, "/data/b.txt", "/data/caf\xe9.txt", "/data/a ✓.txt");
    struct dialog_paths chosen;
    vantorel_dialogs_open_file("Open notes", "Text only", &filters, &chosen);
    CHECK(seen.action == GTK_FILE_CHOOSER_ACTION_OPEN && seen.multiple && seen.chooser_modal &&
              seen.folder_calls == 0,
          "action %d multiple %d folder calls %d", seen.action, seen.multiple, seen.folder_calls);
    CHECK(seen.filters == 1 && same_text(seen.filter_matches[0], "d.txt"), "%d filters",
          seen.filters);
    CHECK(chosen.count == 3, "count %d", chosen.count);
    if (chosen.count == 3) {
        CHECK(same_text(chosen.paths[0], "/data/b.txt") && chosen.paths[1] == NULL &&
                  same_text(chosen.paths[2], "/data/a ✓.txt"),
              "paths %s, %s, %s", shown(chosen.paths[0]), shown(chosen.paths[1]),
              shown(chosen.paths[2]));
        for (int i = 0; i < chosen.count; i++)
            free(chosen.paths[i]);
        free(chosen.paths);
    }

    /* Cancel, or a confirmed empty choice: count 0 and the caller's paths untouched. */
    const gint responses[] = {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT};
    for (int i = 0; i < 2; i++) {
        script(responses[i], 0, NULL, NULL, NULL);
        char *untouched[1];
        chosen.count = 7;
        chosen.paths = untouched;
        vantorel_dialogs_open_file("Open", "", NULL, &chosen);
        CHECK(chosen.count == 0 && chosen.paths == untouched && seen.filters == 0,
              "response %d: count %d", responses[i], chosen.count);
    }
}

static void folder(void) {
    script(GTK_RESPONSE_ACCEPT, 1, "/data/exports", NULL, NULL);
    char *path = vantorel_dialogs_folder("Choose a folder", "For the exports");
    CHECK(same_text(path, "/data/exports"), "path %s", shown(path));
    CHECK(seen.action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER && !seen.multiple &&
              seen.filters == 0 && seen.folder_calls == 0 &&
              same_text(seen.chooser_title, "Choose a folder"),
          "action %d title %s", seen.action, shown(seen.chooser_title));
    free(path);
    script(GTK_RESPONSE_CANCEL, 1, "/data/exports", NULL, NULL);
    path = vantorel_dialogs_folder("Choose a folder", "");
    CHECK(path == NULL, "cancel gave %s", shown(path));
}

/* While a dialog is up, another thread's clipboard and screen calls are answered. */
static pthread_mutex_t worker_lock = PTHREAD_MUTEX_INITIALIZER;
static int worker_finished;
static struct screen_size worker_size;
static char *worker_text;

static void *worker(void *unused) {
    (void)unused;
    vantorel_clipboard_set_text("from the worker ✓");
    worker_text = vantorel_clipboard_get_text();
    vantorel_display_get_screen_size(&worker_size);
    pthread_mutex_lock(&worker_lock);
    worker_finished = 1;
    pthread_mutex_unlock(&worker_lock);
    return NULL;
}

/* Runs in the scripted loop: the dialog stays "up" until the worker is done (ten seconds at
   most), serving the jobs of the GTK thread meanwhile as the loop of a real dialog would. */
static pthread_t worker_thread;
static void wait_for_worker(void) {
    pthread_create(&worker_thread, NULL, worker, NULL);
    for (int i = 0; i < 10000; i++) {
        pthread_mutex_lock(&worker_lock);
        int finished = worker_finished;
        pthread_mutex_unlock(&worker_lock);
        if (finished)
            break;
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        g_usleep(1000);
    }
}

static void threads(int host_gtk) {
    script(GTK_RESPONSE_OK, 0, NULL, NULL, NULL);
    while_up = wait_for_worker;
    vantorel_dialogs_message_box("Busy", "A worker is at work", 0);
    pthread_join(worker_thread, NULL);
    CHECK(worker_finished, "the worker's calls were not answered while the dialog was up");
    CHECK(same_text(worker_text, "from the worker ✓"), "worker read %s", shown(worker_text));
    CHECK(worker_size.width == 1280 && worker_size.height == 1024, "worker saw %dx%d",
          worker_size.width, worker_size.height);
    free(worker_text);
    /* GTK runs on one thread: the library's own, or the host's main thread that set it up. */
    int on_main = pthread_equal(seen.thread, pthread_self());
    CHECK(on_main == host_gtk, "the dialog ran on the %s thread", on_main ? "main" : "other");
}

/* A dialog asked for on a worker: it runs on the GTK thread (the library's own, or the host's
   main thread, whose loop runs it meanwhile), and the worker gets its answer. */
static int worker_confirmed = -1, worker_asked;

static void *asking_worker(void *unused) {
    (void)unused;
    worker_confirmed = vantorel_dialogs_dialog_box("From a worker", "Asked off the main thread", 0);
    __atomic_store_n(&worker_asked, 1, __ATOMIC_RELEASE);
    return NULL;
}

static void dialog_on_worker(int host_gtk) {
    script(GTK_RESPONSE_OK, 0, NULL, NULL, NULL);
    int runs = seen.runs;
    pthread_t thread;
    pthread_create(&thread, NULL, asking_worker, NULL);
    /* The host's loop, for as long as the worker waits (ten seconds at most). */
    for (int i = 0; host_gtk && i < 10000 && !__atomic_load_n(&worker_asked, __ATOMIC_ACQUIRE);
         i++) {
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        g_usleep(1000);
    }
    pthread_join(thread, NULL);
    CHECK(worker_confirmed == 1, "the worker's question gave %d", worker_confirmed);
    CHECK(seen.runs == runs + 1, "%d dialogs ran for the worker", seen.runs - runs);
    CHECK(!pthread_equal(seen.thread, thread), "the dialog ran on the worker");
    int on_main = pthread_equal(seen.thread, pthread_self());
    CHECK(on_main == host_gtk, "the worker's dialog ran on the %s thread",
          on_main ? "main" : "library's");
}

/* A host that owns GTK asks for a dialog from a callback of its main loop while a worker's
   dialog runs its modal loop on that same thread, each in the dialogs' turn as the primitive
   layer takes it: the host's comes up over the worker's, and both are answered. Waiting for the
   worker's turn there would hold the loop the worker's dialog needs, for good: a watchdog ends
   the program then, with the failure told. */
static pthread_mutex_t nested_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t nested_changed = PTHREAD_COND_INITIALIZER;
static int nested_done, host_asked;
static int host_confirmed = -1, host_runs;
static pthread_t host_seen_thread;
static char *worker_title;

static int dialog_box_in_turn(const char *title) {
    vantorel_dialog_turn_take();
    int confirmed = vantorel_dialogs_dialog_box(title, "Asked while another is up", 0);
    vantorel_dialog_turn_give();
    return confirmed;
}

static void *turn_worker(void *unused) {
    (void)unused;
    worker_confirmed = dialog_box_in_turn("From a worker");
    __atomic_store_n(&worker_asked, 1, __ATOMIC_RELEASE);
    return NULL;
}

static gboolean host_callback(gpointer unused) {
    (void)unused;
    /* What the worker's dialog was made of, before the host's takes its place in the record. */
    worker_title = g_strdup(seen.window_title);
    forget();
    host_confirmed = dialog_box_in_turn("From the host's callback");
    host_runs = seen.runs;
    host_seen_thread = seen.thread;
    __atomic_store_n(&host_asked, 1, __ATOMIC_RELEASE);
    return G_SOURCE_REMOVE;
}

/* The worker's dialog's scripted loop, on the host's main thread: it runs the host's callback,
   and stays up until that has had its answer (ten seconds at most). */
static void host_asks_meanwhile(void) {
    g_idle_add(host_callback, NULL);
    for (int i = 0; i < 10000 && !__atomic_load_n(&host_asked, __ATOMIC_ACQUIRE); i++) {
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        g_usleep(1000);
    }
}

static void *watchdog(void *unused) {
    (void)unused;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 60;
    pthread_mutex_lock(&nested_lock);
    int timed_out = 0;
    while (!nested_done && !timed_out)
        timed_out = pthread_cond_timedwait(&nested_changed, &nested_lock, &deadline) == ETIMEDOUT;
    pthread_mutex_unlock(&nested_lock);
    if (timed_out) {
        fprintf(stderr, "modal_test: the host's dialog waited for the worker's turn: a hang\n");
        _exit(1);
    }
    return NULL;
}

static void host_dialog_over_workers(void) {
    script(GTK_RESPONSE_OK, 0, NULL, NULL, NULL);
    worker_asked = 0;
    worker_confirmed = -1;
    while_up = host_asks_meanwhile;
    pthread_t guard, thread;
    pthread_create(&guard, NULL, watchdog, NULL);
    pthread_create(&thread, NULL, turn_worker, NULL);
    /* The host's loop, for as long as the worker waits (ten seconds at most). */
    for (int i = 0; i < 10000 && !__atomic_load_n(&worker_asked, __ATOMIC_ACQUIRE); i++) {
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        g_usleep(1000);
    }
    pthread_join(thread, NULL);
    /* The turn is free again, for a dialog of the main thread's own. */
    vantorel_dialog_turn_take();
    vantorel_dialog_turn_give();
    pthread_mutex_lock(&nested_lock);
    nested_done = 1;
    pthread_cond_signal(&nested_changed);
    pthread_mutex_unlock(&nested_lock);
    pthread_join(guard, NULL);
    CHECK(same_text(worker_title, "From a worker"), "the first dialog was %s", shown(worker_title));
    CHECK(worker_confirmed == 1, "the worker's question gave %d", worker_confirmed);
    CHECK(host_confirmed == 1, "the host's question gave %d", host_confirmed);
    CHECK(host_runs == 1 && same_text(seen.window_title, "From the host's callback"),
          "%d dialogs ran for the host, the last %s", host_runs, shown(seen.window_title));
    CHECK(pthread_equal(host_seen_thread, pthread_self()), "the host's dialog ran off its thread");
    g_free(worker_title);
}

/* A host that set GTK up but runs no main loop just now: a worker's call is given up, with the
   empty answer (a clipboard store after a second or two, a dialog after a few seconds), and
   nothing runs later. The screen size needs no loop: it is kept by the one that ran before. */
static int blocked_status, blocked_runs;
static void *blocked_worker(void *data) {
    struct screen_size *size = data;
    vantorel_display_get_screen_size(size);
    blocked_status = vantorel_clipboard_set_text("given up");
    vantorel_dialogs_message_box("given up", "never shown", 0);
    blocked_runs = seen.runs;
    return NULL;
}

static void host_blocked(void) {
    struct screen_size size = {-1, -1};
    int runs = seen.runs;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pthread_t thread;
    pthread_create(&thread, NULL, blocked_worker, &size);
    pthread_join(thread, NULL);
    clock_gettime(CLOCK_MONOTONIC, &end);
    double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    CHECK(size.width == 1280 && size.height == 1024, "size %dx%d", size.width, size.height);
    CHECK(blocked_status == -1 && blocked_runs == runs, "a call ran: status %d, %d dialogs",
          blocked_status, blocked_runs - runs);
    CHECK(seconds > 5 && seconds < 15, "gave up after %.1f s", seconds);
    /* The given-up calls are gone: the loop has nothing of them left to run. */
    while (g_main_context_iteration(NULL, FALSE)) {
    }
    CHECK(seen.runs == runs, "the given-up dialog ran later");
    char *text = vantorel_clipboard_get_text();
    CHECK(!same_text(text, "given up"), "the given-up store was made later");
    free(text);
}

/* Without a display: empty answers at once, no dialog built, nothing printed. */
static void no_display(void) {
    script(GTK_RESPONSE_OK, 1, "/tmp/x", NULL, NULL);
    CHECK(vantorel_dialogs_dialog_box("t", "m", 0) == 0, "question confirmed");
    vantorel_dialogs_message_box("t", "m", 0);
    CHECK(vantorel_dialogs_save_file("t", "m", "/tmp", NULL) == NULL, "save gave a path");
    CHECK(vantorel_dialogs_folder("t", "m") == NULL, "folder gave a path");
    struct dialog_paths chosen;
    vantorel_dialogs_open_file("t", "m", NULL, &chosen);
    CHECK(chosen.count == 0, "open gave %d paths", chosen.count);
    CHECK(seen.runs == 0, "%d dialogs ran", seen.runs);
}

int main(int argc, char **argv) {
    const char *mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "no-display") == 0) {
        no_display();
        return report("modal_test no-display");
    }
    int host_gtk = strcmp(mode, "host-gtk") == 0;
    if (host_gtk && !gtk_init_check(NULL, NULL)) {
        fprintf(stderr, "modal_test: no display\n");
        return 1;
    }
    /* The host's signals as the host had them (after its own GTK set them, for host-gtk). */
    struct dispositions host;
    note_dispositions(&host);
    alerts();
    check_dispositions(&host, "the first dialog");
    long_texts();
    many_filters();
    save();
    patterns();
    start_folders();
    open_files();
    folder();
    threads(host_gtk);
    dialog_on_worker(host_gtk);
    if (host_gtk) {
        host_dialog_over_workers();
        host_blocked();
    }
    check_dispositions(&host, "the dialogs");
    CHECK(alive == NULL, "the last dialog still lives");
    forget();
    return report(host_gtk ? "modal_test host-gtk" : "modal_test");
}
