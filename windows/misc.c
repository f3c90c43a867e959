/* The set-up hook and keyboard state. */
#include "misc.h"
#include "common.h"

/* Nothing to set up: every call stands alone. */
void vantorel_misc_initialize(void) {}

/* The library loads no file beside it: no install lacks one. */
const char *vantorel_misc_install_fault(int primitive) {
    (void)primitive;
    return NULL;
}

/* 1 when the key whose Windows virtual-key code is key_code (VK_SHIFT 16, 'A' 65, VK_F1 112,
   ...) is down at the moment of the call, else 0; 0 for a code outside 1..254. The state is
   the keyboard's, whichever window has the focus, as GetAsyncKeyState reports it. */
int vantorel_misc_get_key_state(int key_code) {
    if (key_code < 1 || key_code > 254)
        return 0;
    return (GetAsyncKeyState(key_code) & 0x8000) != 0;
}
