/* mac/'s declarations of Foundation and AppKit (mac/apple/include), which mac/ is compiled
   against on GNUstep as on a Mac, against what GNUstep answers: every method they declare is one
   that GNUstep's class (or what gnustep_compat/ adds to it) answers, as a class or an instance
   method as declared, with the same types, whatever the runtime and GNUstep call their
   structures; and every constant and type size they declare is GNUstep's. The tables come from
   clang's reading of the declarations (declarations.py). */
#include "declarations.h"

#include <objc/runtime.h>
#include <stdio.h>
#include <string.h>

#include "check.h"

/* An encoding without what does not make a type: offsets, qualifiers (const, oneway, in, out),
   structure names; long as the 64-bit integer it is on LP64, however a compiler spells it. */
static void normalised(const char *encoding, char *out, size_t size) {
    size_t o = 0;
    for (const char *c = encoding; *c && o + 1 < size; c++) {
        if ((*c >= '0' && *c <= '9') || strchr("rnNoORV", *c))
            continue;
        if (*c == '{' || *c == '(') {
            out[o++] = *c;
            const char *equals = c;
            while (*equals && *equals != '=' && *equals != '}' && *equals != ')')
                equals++;
            if (*equals == '=')
                c = equals;
            continue;
        }
        char k = *c;
        if (sizeof(long) == 8 && k == 'l')
            k = 'q';
        if (sizeof(long) == 8 && k == 'L')
            k = 'Q';
        out[o++] = k;
    }
    out[o] = '\0';
}

static void check_methods(void) {
    int count = 0;
    for (const struct declared_method *m = declared_methods; m->class_name; m++, count++) {
        Class class = objc_getClass(m->class_name);
        CHECK(class != Nil, "%s: no class %s", m->where, m->class_name);
        if (class == Nil)
            continue;
        SEL selector = sel_registerName(m->selector);
        Method method = m->class_method ? class_getClassMethod(class, selector)
                                        : class_getInstanceMethod(class, selector);
        CHECK(method != NULL, "%s: %s does not answer %c%s", m->where, m->class_name,
              m->class_method ? '+' : '-', m->selector);
        if (method == NULL)
            continue;
        char declared[256] = "", answered[256];
        strncat(declared, m->types[0], sizeof declared - 1);
        strncat(declared, "@:", sizeof declared - strlen(declared) - 1);
        for (const char *const *type = m->types + 1; *type; type++)
            strncat(declared, *type, sizeof declared - strlen(declared) - 1);
        char want[256];
        normalised(declared, want, sizeof want);
        normalised(method_getTypeEncoding(method), answered, sizeof answered);
        CHECK(strcmp(want, answered) == 0, "%s: %c[%s %s] declared %s, GNUstep's is %s", m->where,
              m->class_method ? '+' : '-', m->class_name, m->selector, want, answered);
    }
    printf("%d methods as declared\n", count);
}

static void check_values(void) {
    int count = 0;
    for (int i = 0; declared_values_ours[i].name; i++, count++) {
        const struct declared_value *ours = &declared_values_ours[i];
        const struct declared_value *theirs = &declared_values_gnustep[i];
        CHECK(strcmp(ours->name, theirs->name) == 0 && ours->value == theirs->value,
              "%s is %lld, GNUstep's %s %lld", ours->name, ours->value, theirs->name,
              theirs->value);
    }
    printf("%d constants and sizes as GNUstep's\n", count);
}

int main(void) {
    check_methods();
    check_values();
    return report("declarations");
}
