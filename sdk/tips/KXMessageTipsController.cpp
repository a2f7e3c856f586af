/*
 * Shows the top operator message as a banner. How the banner ends decides the fate of its row. An
 * automatic end or a tap deletes a once-only message and marks any other as shown; the close
 * button always deletes it.
 */
#include "sdk/tips/KXMessageTipsController.h"

#include "sdk/core/KXLogController.h"

namespace {
constexpr const char* kMessageTipsControllerName = "KXMessageTipsController";
}

void KXMessageTipsController::show() {
    const std::optional<KXTipsModel> model = getTipsModel(KXTipsModel::kOperator);
    if (!model) {
        KXLogController::debugLog(kMessageTipsControllerName, "show", "无运营Tips, Tips显示结束");
        return;
    }
    makeBanner(*model, KXTipsModel::kOperator, true);
    tipsViewFadeIn();
    writeStat("tips_promo_t", "显示运营Tips");
}

void KXMessageTipsController::deleteOrMark(const KXTipsView& view) {
    if (!view.tipsModel()) return;
    // msgRate 1 deletes the row. Any other rate only marks it as shown, so it stays stored.
    if (view.tipsModel()->msgRate == 1) deleteCurrentTipsById(view.tipsModel()->incrementId);
    else updateTipsHaveDisplayById(view.tipsModel()->incrementId);
}

void KXMessageTipsController::onAutoFadeOut(KXTipsView& view) {
    deleteOrMark(view);
    // The row is settled before the base class ends the banner.
    KXTipsController::onAutoFadeOut(view);
}

void KXMessageTipsController::onButtonTap(KXTipsView& view) {
    // Closing deletes the row whatever its msgRate, then ends this controller's step.
    if (view.tipsModel()) deleteCurrentTipsById(view.tipsModel()->incrementId);
    writeStat("tips_close_b", "关闭Tips");
    didShowTipsFinish();
}

void KXMessageTipsController::onTap(KXTipsView& view) {
    writeStat("tips_link_l", "点击Tips");
    deleteOrMark(view);
    // A strong reference keeps the view alive from opening the link until onShowFinished.
    auto keep = std::static_pointer_cast<KXTipsView>(view.shared_from_this());
    openLinkAndWait(view.tipsModel() ? view.tipsModel()->contentUrl : std::string(), "运营 Tips 链接合法,跳转到链接页面",
                    "运营Tips 无链接显示, 准备显示下一条");
    onShowFinished(*keep);
}
