/* The Neko primitive of panel_answers.m: panel_answer(count). */
#include <neko.h>

void panel_answers_choose(int count);

static value panel_answer(value count) {
    if (!val_is_int(count))
        neko_error();
    panel_answers_choose(val_int(count));
    return val_null;
}
DEFINE_PRIM(panel_answer, 1);
