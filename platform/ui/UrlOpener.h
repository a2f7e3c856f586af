// Opening a URL outside the application (a store page, a web address), as the phone hands it
// to another application. A desktop or test installs the handler; with none installed the
// request is reported by scheme only (the rest may carry ids) and refused.
#pragma once

#include <functional>
#include <string>

namespace platform::ui {

class UrlOpener {
  public:
    // Answers whether the URL was taken.
    using Handler = std::function<bool(const std::string& url)>;

    static bool openURL(const std::string& url);
    // Installs the handler; an empty one removes it.
    static void setHandler(Handler handler);
};

}  // namespace platform::ui
