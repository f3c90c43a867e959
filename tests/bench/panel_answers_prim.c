/* The Neko primitives of panel_answers.m: panel_answer(count) and panel_floor(patterns). */
#include <neko.h>

#include <stdlib.h>

void panel_answers_choose(int count);
void panel_answers_floor(const char *const *patterns, int count);

static value panel_answer(value count) {
    if (!val_is_int(count))
        neko_error();
    panel_answers_choose(val_int(count));
    return val_null;
}
DEFINE_PRIM(panel_answer, 1);

/* patterns: a Haxe Array of Strings (its __a field holds the Neko array), or null for none. */
static value panel_floor(value patterns) {
    int count = 0;
    const char **texts = NULL;
    if (!val_is_null(patterns)) {
        value array = val_field(patterns, val_id("__a"));
        value length = val_field(patterns, val_id("length"));
        if (!val_is_array(array) || !val_is_int(length))
            neko_error();
        count = val_int(length);
        texts = malloc(sizeof *texts * (count > 0 ? count : 1));
        for (int i = 0; i < count; i++) {
            value text = val_field(val_array_ptr(array)[i], val_id("__s"));
            texts[i] = val_is_string(text) ? val_string(text) : "";
        }
    }
    panel_answers_floor(texts, count);
    free(texts);
    return val_null;
}
DEFINE_PRIM(panel_floor, 1);
