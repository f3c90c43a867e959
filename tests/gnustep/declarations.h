/* The tables declarations.py makes of mac/'s declarations (mac/apple/include), which
   declarations_test.m checks against GNUstep. */
#ifndef VANTOREL_TESTS_DECLARATIONS_H
#define VANTOREL_TESTS_DECLARATIONS_H

/* A method as mac/ declares it: its class, selector and kind, where it is declared, and the
   encodings of its result and then of each argument type, ending in a null. */
struct declared_method {
    const char *class_name, *selector;
    int class_method;
    const char *where;
    const char *const *types;
};

/* A constant's value, or a type's size ("sizeof(NSInteger)"), by name; a null name ends a table. */
struct declared_value {
    const char *name;
    long long value;
};

/* As mac/ declares them. */
extern const struct declared_method declared_methods[];
extern const struct declared_value declared_values_ours[];
/* The same names, as GNUstep's own headers declare them. */
extern const struct declared_value declared_values_gnustep[];

#endif
