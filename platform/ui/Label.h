// A label: one text in a colour, a point size and a weight (the system font or its bold), with
// at most one run of it in a colour of its own. The renderer lays it out and draws it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class Label : public View {
  public:
    using View::View;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    bool isBold() const { return bold_; }
    void setBold(bool bold) { bold_ = bold; }

    // A run of the text (code points from start) drawn in its own colour, underlined or not.
    struct Highlight {
        std::size_t start = 0;
        std::size_t length = 0;
        Color color;
        bool underline = false;
    };
    // None for a plain label; kinds of label with a marked run answer it.
    virtual std::optional<Highlight> textHighlight() const { return std::nullopt; }

  private:
    std::string text_;
    Color textColor_ = Color::black();
    double fontSize_ = 17;
    bool bold_ = false;
};

}  // namespace platform::ui
