// A label: one text in a colour and a point size. The renderer lays it out and draws it.
#pragma once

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

  private:
    std::string text_;
    Color textColor_ = Color::black();
    double fontSize_ = 17;
};

}  // namespace platform::ui
