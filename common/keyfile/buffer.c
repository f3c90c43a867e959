/* Text being made, in a heap block that doubles as it fills. */
#include "keyfile/buffer.h"

#include <stdlib.h>
#include <string.h>

static void fail(struct text_buffer *buffer) {
    free(buffer->bytes);
    buffer->bytes = NULL;
    buffer->length = buffer->room = 0;
    buffer->failed = 1;
}

/* Makes room for more bytes and the terminator; 0 when the buffer has failed. */
static int make_room(struct text_buffer *buffer, size_t more) {
    if (buffer->failed)
        return 0;
    if (more < buffer->room - buffer->length)
        return 1;
    size_t room = buffer->room > 0 ? buffer->room : 64;
    while (room - buffer->length <= more) {
        if (room > (size_t)-1 / 2) {
            fail(buffer);
            return 0;
        }
        room *= 2;
    }
    char *bytes = realloc(buffer->bytes, room);
    if (bytes == NULL) {
        fail(buffer);
        return 0;
    }
    buffer->bytes = bytes;
    buffer->room = room;
    return 1;
}

void vantorel_buffer_start(struct text_buffer *buffer, size_t room) {
    buffer->bytes = NULL;
    buffer->length = buffer->room = 0;
    buffer->failed = 0;
    if (make_room(buffer, room))
        buffer->bytes[0] = '\0';
}

void vantorel_buffer_append(struct text_buffer *buffer, const char *bytes, size_t length) {
    if (!make_room(buffer, length))
        return;
    memcpy(buffer->bytes + buffer->length, bytes, length);
    buffer->length += length;
    buffer->bytes[buffer->length] = '\0';
}

void vantorel_buffer_append_text(struct text_buffer *buffer, const char *text) {
    vantorel_buffer_append(buffer, text, strlen(text));
}

void vantorel_buffer_append_char(struct text_buffer *buffer, char c) {
    vantorel_buffer_append(buffer, &c, 1);
}

char *vantorel_buffer_finish(struct text_buffer *buffer) {
    char *text = buffer->failed ? NULL : buffer->bytes;
    buffer->bytes = NULL;
    buffer->room = 0;
    return text;
}
