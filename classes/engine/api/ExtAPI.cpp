/*
 * Binds the script's ext text tools to native code. Wrapping by width runs wrapLines with a
 * measurer built on the process-wide measuring font. Cutting at a separator runs OrvelAPI::Split
 * and can drop the empty parts. Both paths end in stringArray, which copies each UTF-16 part into
 * a new script string array. Until setFont runs, the font pointer is null and every character
 * measures 0 pixels.
 */
#include "classes/engine/api/ExtAPI.h"

#include <string>
#include <vector>

#include "classes/engine/api/LineWrapper.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Utf16.h"

namespace {

// The one font that every width split measures with; empty until setFont stores one.
std::shared_ptr<Font>& measuringFont() {
    static std::shared_ptr<Font> font;
    return font;
}

// One unit through the font's own per-unit width; a surrogate pair as the text it spells.
class FontMeasurer final : public TextMeasurer {
  public:
    explicit FontMeasurer(Font* font) : font_(font) {}
    int32_t charWidth(std::u16string_view character) override {
        if (!font_) return 0;
        // A single unit is measured with unicharWidth; a two-unit surrogate pair is converted to
        // UTF-8 and measured as text.
        if (character.size() == 1) return font_->unicharWidth(character[0]);
        return font_->charWidth(platform::utf8FromUtf16(character));
    }

  private:
    Font* font_;
};

Ref<NSBaseArray> stringArray(const std::vector<std::u16string>& parts) {
    Ref<NSBaseArray> array =
        NSBaseArray::initWithInfo(NSBaseArray::String, static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
        Ref<ScriptString> part = ScriptString::make(parts[i]);
        array->setStringValue(static_cast<int32_t>(i), part.get());
    }
    return array;
}

}  // namespace

void ExtAPI::setFont(std::shared_ptr<Font> font) {
    measuringFont() = std::move(font);
}

Ref<NSBaseArray> ExtAPI::split(ScriptString* text, int32_t splitWidth, int32_t startX) {
    if (!text) return nullptr;
    // The measurer holds the raw pointer only for this call. With a null font every width is 0, so
    // the wrap limit becomes max(splitWidth, 0).
    FontMeasurer measurer(measuringFont().get());
    return stringArray(wrapLines(text->view(), splitWidth, startX, measurer));
}

Ref<NSBaseArray> ExtAPI::split(ScriptString* text, ScriptString* keyChar) {
    return split(text, keyChar, true);
}

Ref<NSBaseArray> ExtAPI::split(ScriptString* text, ScriptString* keyChar, bool isRemoveNullString) {
    if (!text) return stringArray({});
    std::vector<std::u16string> parts;
    if (!keyChar || keyChar->length() == 0)
        parts.emplace_back(text->view());
    else
        parts = OrvelAPI::Split(text->view(), keyChar->view());
    // Empty parts are erased after the split, so the remaining parts keep their order.
    if (isRemoveNullString) std::erase_if(parts, [](const std::u16string& part) { return part.empty(); });
    return stringArray(parts);
}

NativeClassBindings ExtAPI::nativeBindings() {
    using native::bind;
    using native::overload;
    using Text = ScriptString*;
    // Each row maps an ext code to one split overload, picked by its explicit parameter list
    // because the name alone is ambiguous.
    static const NativeBinding rows[] = {
        bind(1001, overload<Text, int32_t, int32_t>(&split)),
        bind(1002, overload<Text, Text>(&split)),
        bind(1003, overload<Text, Text, bool>(&split)),
    };
    return {rows};
}
