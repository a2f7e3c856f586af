/*
 * Encodes bytes as standard base64 with '=' padding, and optionally breaks lines with CRLF after
 * every kBase64LineLength characters.
 */
#include "platform/foundation/Base64.h"

namespace platform {

std::string base64Encode(const uint8_t* bytes, size_t length, bool lineBreaks) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters per started group of three bytes: 4 bytes give 8 characters.
    const size_t characters = (length + 2) / 3 * 4;
    std::string text;
    text.reserve(characters + (lineBreaks ? characters / kBase64LineLength * 2 : 0));
    size_t onLine = 0;
    for (size_t i = 0; i < length; i += 3) {
        // The break comes before a group, so the text never ends in CRLF.
        if (lineBreaks && onLine == kBase64LineLength) {
            text += "\r\n";
            onLine = 0;
        }
        const size_t left = length - i;
        // Packs up to three bytes into 24 bits, with missing bytes as zero.
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (left > 2) group |= bytes[i + 2];
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        // One byte 0x4D gives "TQ==", and two bytes give one '='.
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
        onLine += 4;
    }
    return text;
}

}  // namespace platform
