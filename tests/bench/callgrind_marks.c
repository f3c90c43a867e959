/* Two primitives that let a Neko program mark what callgrind counts: zero the counters before a
   measured stretch, dump them under a name after it. Outside valgrind they do nothing. */
#include <neko.h>
#include <valgrind/callgrind.h>

static value marks_zero(void) {
    CALLGRIND_ZERO_STATS;
    return val_null;
}
DEFINE_PRIM(marks_zero, 0);

static value marks_dump(value name) {
    if (val_is_object(name))
        name = val_field(name, val_id("__s"));
    if (!val_is_string(name))
        neko_error();
    CALLGRIND_DUMP_STATS_AT(val_string(name));
    return val_null;
}
DEFINE_PRIM(marks_dump, 1);
