/* The set-up hook and keyboard state: neither needs anything from the system here. */
#include "misc.h"

/* Nothing has to be set up before the other services are used. */
void vantorel_misc_initialize(void) {}

/* No keyboard state is read: every key answers 0. */
int vantorel_misc_get_key_state(int key_code) {
    (void)key_code;
    return 0;
}
