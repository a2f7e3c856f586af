/*
 * Builds script strings over a shared UTF-16 buffer and gives them copy-on-write appends. make and
 * makeBuilder differ only in the builder flag. snapshot wraps the same buffer as a non-builder.
 * append and appendAscii copy the buffer first whenever another holder shares it, so every earlier
 * snapshot keeps the text it had.
 */
#include "classes/engine/vm/ScriptString.h"

#include "platform/foundation/Utf16.h"

ScriptString::ScriptString(std::shared_ptr<std::u16string> buffer, bool builder)
    : ScriptObject(Kind::String), buffer_(std::move(buffer)), builder_(builder) {}

Ref<ScriptString> ScriptString::make(std::u16string text) {
    return Ref<ScriptString>(new ScriptString(std::make_shared<std::u16string>(std::move(text)), false));
}

Ref<ScriptString> ScriptString::fromUtf8(std::string_view utf8) {
    return make(platform::utf16FromUtf8Lossy(utf8));
}

Ref<ScriptString> ScriptString::makeBuilder(std::u16string text) {
    return Ref<ScriptString>(new ScriptString(std::make_shared<std::u16string>(std::move(text)), true));
}

std::string ScriptString::utf8() const {
    return platform::utf8FromUtf16(*buffer_);
}

Ref<ScriptString> ScriptString::snapshot() const {
    return Ref<ScriptString>(new ScriptString(buffer_, false));
}

void ScriptString::append(std::u16string_view more) {
    // A snapshot or another holder shares the buffer: copy before writing.
    if (buffer_.use_count() > 1) buffer_ = std::make_shared<std::u16string>(*buffer_);
    buffer_->append(more);
}

void ScriptString::appendAscii(std::string_view ascii) {
    // The same sharing check as append; without it, the appended bytes would also show in every
    // snapshot taken from this buffer.
    if (buffer_.use_count() > 1) buffer_ = std::make_shared<std::u16string>(*buffer_);
    buffer_->reserve(buffer_->size() + ascii.size());
    for (char c : ascii)
        buffer_->push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}
