// Texts as the stand-in hosts hold them and their tests write them: UTF-8 as a host decodes it,
// UTF-16 both ways, and bytes quoted as the scripted platform's log quotes them. Header only.
#ifndef VANTOREL_TEST_UTF_H
#define VANTOREL_TEST_UTF_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace utf {

// The length of the valid UTF-8 sequence at bytes[at], 0 when none starts there (a stray byte, a
// cut or overlong sequence, a surrogate, past U+10FFFF); its code point in *code.
inline size_t sequence(const std::string &bytes, size_t at, uint32_t *code = nullptr) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length;
    uint32_t c;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        c = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        c = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        unsigned char next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        c = c << 6 | (next & 0x3f);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000}; // below: an overlong form
    if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;
    if (code)
        *code = c;
    return length;
}

inline bool valid(const std::string &bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t length = sequence(bytes, i);
        if (!length)
            return false;
        i += length;
    }
    return true;
}

// The UTF-16 units of the bytes, a byte outside valid UTF-8 taken as the Latin-1 character of
// that byte.
inline std::u16string utf16_of(const std::string &bytes) {
    std::u16string units;
    for (size_t i = 0; i < bytes.size();) {
        uint32_t code;
        size_t length = sequence(bytes, i, &code);
        if (!length)
            code = static_cast<unsigned char>(bytes[i]);
        i += length ? length : 1;
        if (code >= 0x10000) {
            units += static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return units;
}

// The Haxe length of a string of these bytes: bytes for ASCII, else UTF-16 code units, as
// utf16_of counts them.
inline size_t haxe_length(const std::string &bytes) {
    size_t units = 0;
    for (size_t i = 0; i < bytes.size(); units++) {
        size_t length = sequence(bytes, i);
        if (length == 4)
            units++; // a surrogate pair
        i += length ? length : 1;
    }
    return units;
}

inline void append(std::string &out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The UTF-8 of the units; a surrogate without its partner as the three bytes of its unit.
inline std::string utf8_of(const std::u16string &units) {
    std::string out;
    for (size_t i = 0; i < units.size(); i++) {
        uint32_t code = units[i];
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
            units[i + 1] <= 0xdfff)
            code = 0x10000 + ((code - 0xd800) << 10) + (units[++i] - 0xdc00);
        append(out, code);
    }
    return out;
}

// The bytes with each byte outside valid UTF-8 replaced by the Latin-1 character of that byte.
inline std::string latin1_repaired(const std::string &bytes) {
    return utf8_of(utf16_of(bytes));
}

// Bytes quoted as the scripted platform's log quotes them: printable ASCII as it is, '"' and '\'
// escaped, every other byte as \xHH.
inline std::string logged(const std::string &bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "\"";
}

} // namespace utf

#endif
