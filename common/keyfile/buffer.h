/* Text being made, grown as it is written. An append that finds no memory marks the buffer
   failed and appends nothing after it, so that a writer checks once, when the text is done. */
#ifndef VANTOREL_KEYFILE_BUFFER_H
#define VANTOREL_KEYFILE_BUFFER_H

#include <stddef.h>

struct text_buffer {
    char *bytes; /* length bytes and a terminator, while not failed */
    size_t length, room;
    int failed;
};

/* An empty buffer with room for at least room bytes (a hint: no memory only fails it). */
void vantorel_buffer_start(struct text_buffer *buffer, size_t room);
void vantorel_buffer_append(struct text_buffer *buffer, const char *bytes, size_t length);
void vantorel_buffer_append_text(struct text_buffer *buffer, const char *text);
void vantorel_buffer_append_char(struct text_buffer *buffer, char c);
/* The text made, a heap string the caller frees (its length stays in buffer->length), or null
   when the buffer failed. The buffer no longer holds it. */
char *vantorel_buffer_finish(struct text_buffer *buffer);

#endif
