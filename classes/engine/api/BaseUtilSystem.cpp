// BaseUtil's screen, time, calendar and device operations.
#include <ctime>

#include "classes/engine/api/BaseUtil.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "platform/ui/DesktopUrlOpener.h"
#include "platform/ui/UrlOpener.h"

int32_t BaseUtil::getScreenW() {
    return SysDef::getScreenW();
}

int32_t BaseUtil::getScreenH() {
    return SysDef::getScreenH();
}

int64_t BaseUtil::getCurTime() {
    return OrvelAPI::getCurTime();
}

// Takes milliseconds since the epoch and reads them in local time. Division truncates toward zero,
// so -1500 ms becomes -1 s. Field 1 gives the year (tm_year 124 becomes 2024), field 2 the month
// from 1, field 5 the day, and fields 11 to 13 the hour, minute and second. Any other field, and a
// failed conversion, give 0.
int32_t BaseUtil::getField(int64_t millis, int32_t field) {
    const auto seconds = static_cast<time_t>(millis / 1000);
    std::tm parts{};
    if (!localtime_r(&seconds, &parts)) return 0;
    switch (field) {
        case 1:
            return parts.tm_year + 1900;
        case 2:
            return parts.tm_mon + 1;
        case 5:
            return parts.tm_mday;
        case 11:
            return parts.tm_hour;
        case 12:
            return parts.tm_min;
        case 13:
            return parts.tm_sec;
        default:
            return 0;
    }
}

// Sends nothing, and getSmsResult below always answers 0.
void BaseUtil::sendSms(ScriptString* /*text*/, ScriptString* /*port*/, int32_t /*smsNum*/) {}

int32_t BaseUtil::getSmsResult() {
    return 0;
}

void BaseUtil::browseURL(ScriptString* url) {
    if (!url) return;
    const std::string address = url->utf8();
    // Only text that DesktopUrlOpener accepts as a web address is opened; anything else is ignored
    // without a message.
    if (platform::ui::DesktopUrlOpener::isWebAddress(address)) platform::ui::UrlOpener::openURL(address);
}

void BaseUtil::exit() {
    BaseView::exit();
}

int32_t BaseUtil::inField(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                          int32_t h2) {
    return OrvelAPI::inField(x1, y1, w1, h1, x2, y2, w2, h2);
}

bool BaseUtil::inField(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Both edges count as inside, so point (10,5) is in the rectangle at (0,0) with size 10x5. The
    // sums are taken in 64 bits so that x + w cannot overflow.
    return px >= x && px <= int64_t{x} + w && py >= y && py <= int64_t{y} + h;
}
