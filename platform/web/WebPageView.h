// The view of an engine's web page: it shows the page's last frame, hands its touches to the
// page as the pointer (a touch also gives the page the keyboard), passes typed text and keys
// on, and tells the page its new size when its bounds change. It is opaque white under the
// page's frames, as a web view is, so that nothing behind it shows before the page's first
// frame, nor through a page or a frame that leaves parts clear.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/BitmapView.h"
#include "platform/ui/KeyboardFocus.h"

namespace platform::web {

class WebView;

class WebPageView : public ui::BitmapView, public ui::KeyInput {
  public:
    // What the view tells its page: its size in points, after every change.
    using SizeChanged = std::function<void(int width, int height)>;

    // The page is not owned; it detaches itself before it goes.
    WebPageView(WebView* page, SizeChanged sizeChanged);
    void detach();

    void touchesBegan(const ui::Touch& touch) override;
    void touchesMoved(const ui::Touch& touch) override;
    void touchesEnded(const ui::Touch& touch) override;
    void touchesCancelled(const ui::Touch& touch) override;

    void insertText(const std::string& text) override;
    void pressKey(ui::Key key, ui::KeyModifiers modifiers) override;

  protected:
    void didChangeBoundsSize() override;

  private:
    WebView* page_;
    SizeChanged sizeChanged_;
};

}  // namespace platform::web
