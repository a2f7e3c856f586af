#include "platform/ui/ScreenAlertHost.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TouchSinkView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

constexpr double kMargin = 16;
constexpr double kTitleHeight = 24;
constexpr double kLineHeight = 18;
constexpr double kCharsPerLine = 18;  // wide characters that fit a line of the message

// A button of an alert: pressed when a touch that began on it ends on it.
class AlertButton : public Label {
  public:
    AlertButton(const Rect& frame, std::weak_ptr<AlertView> alert, int index)
        : Label(frame), alert_(std::move(alert)), index_(index) {}
    void touchesBegan(const Touch&) override { setBackgroundColor({0.85, 0.85, 0.85, 1}); }
    void touchesMoved(const Touch&) override {}
    void touchesCancelled(const Touch&) override { setBackgroundColor(Color::clear()); }
    void touchesEnded(const Touch& touch) override {
        setBackgroundColor(Color::clear());
        if (!bounds().contains(touch.locationInView(this))) return;
        // Held for the call: pressing takes the alert, and this button, away.
        if (auto alert = alert_.lock()) alert->click(index_);
    }

  private:
    std::weak_ptr<AlertView> alert_;
    int index_;
};

// The dimmed screen takes every touch that misses the panel.
using Shade = TouchSinkView;

// How many message lines the text takes: wide characters count whole, others half.
double messageLines(const std::string& text) {
    double units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // inside a character
        units += byte >= 0xE0 ? 1.0 : 0.5;
    }
    return units == 0 ? 0 : std::ceil(units / kCharsPerLine);
}

std::shared_ptr<Label> textLabel(const Rect& frame, const std::string& text, double size) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFontSize(size);
    label->setTextColor(Color::black());
    return label;
}

}  // namespace

ScreenAlertHost::~ScreenAlertHost() {
    for (Shown& shown : shown_)
        shown.window->setHidden(true);
}

void ScreenAlertHost::present(std::shared_ptr<AlertView> alert) {
    if (!alert) return;
    auto window = std::make_shared<Window>(screen_);
    window->setWindowLevel(kWindowLevelAlert);
    auto shade = std::make_shared<Shade>(Rect(0, 0, screen_.width(), screen_.height()));
    shade->setBackgroundColor({0, 0, 0, 0.4});
    window->setRootView(shade);

    // Longer messages get a taller panel.
    const double lines = messageLines(alert->message());
    const double messageHeight = lines * kLineHeight;
    const double panelHeight =
        kMargin + kTitleHeight + (lines > 0 ? messageHeight + 8 : 0) + kMargin + kButtonHeight;
    const Rect panelFrame((screen_.width() - kPanelWidth) / 2, (screen_.height() - panelHeight) / 2,
                          kPanelWidth, panelHeight);
    auto panel = std::make_shared<View>(panelFrame);
    panel->setBackgroundColor({0.97, 0.97, 0.97, 1});
    panel->addSubview(
        textLabel(Rect(kMargin, kMargin, kPanelWidth - 2 * kMargin, kTitleHeight), alert->title(), 17));
    if (lines > 0) {
        panel->addSubview(
            textLabel(Rect(kMargin, kMargin + kTitleHeight + 4, kPanelWidth - 2 * kMargin, messageHeight),
                      alert->message(), 13));
    }
    const int buttons = std::max(1, alert->numberOfButtons());
    const double buttonWidth = kPanelWidth / buttons;
    const double buttonTop = panelHeight - kButtonHeight;
    if (alert->numberOfButtons() > 0) {  // the rule above the buttons
        auto rule = std::make_shared<View>(Rect(0, buttonTop - 1, kPanelWidth, 1));
        rule->setBackgroundColor({0.75, 0.75, 0.75, 1});
        panel->addSubview(rule);
    }
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        auto button = std::make_shared<AlertButton>(
            Rect(i * buttonWidth, buttonTop, buttonWidth, kButtonHeight), alert, i);
        button->setText(alert->buttonTitles()[static_cast<std::size_t>(i)]);
        button->setFontSize(17);
        button->setTextColor({0.0, 0.48, 1.0, 1});
        panel->addSubview(button);
    }
    // Under the texts and buttons, so that they keep their touches.
    const std::shared_ptr<View>& content = alert->contentView();
    content->setFrame(Rect(0, 0, kPanelWidth, panelHeight));
    panel->insertSubview(content, 0);
    shade->addSubview(panel);
    window->makeKeyAndVisible();
    shown_.push_back({std::move(alert), std::move(window)});
}

void ScreenAlertHost::remove(const AlertView& alert) {
    auto found =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.alert.get() == &alert; });
    if (found == shown_.end()) return;
    // Kept alive until the end of this call: the alert may be removing itself from a click.
    const Shown going = *found;
    shown_.erase(found);
    going.window->setHidden(true);
}

}  // namespace platform::ui
