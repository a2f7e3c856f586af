/*
 * Presents the platform's text-message composer from the page's controller and answers the page as
 * soon as it is presented, not when the message is sent or cancelled.
 */
#include "sdk/web/KXPhoneService.h"

#include "platform/ui/MessageComposeViewController.h"

using platform::ui::MessageComposeViewController;

KXPhoneService::KXPhoneService() {
    addAction("smsSendMessage", [this](const BridgeCommand& c) { smsSendMessage(c); });
}

void KXPhoneService::smsSendMessage(const BridgeCommand& command) {
    const std::shared_ptr<platform::ui::ViewController> page = viewController();
    // Checked before any composer is made, so a missing page or no text support gives the SMS
    // failure without showing anything.
    if (!MessageComposeViewController::canSendText() || !page) {
        sendResultWithResponse(KXResponseModel::failSendSmsResponse(), command.callbackId);
        return;
    }
    auto composer = std::make_shared<MessageComposeViewController>();
    composer->recipients = {textArgument(command, "dstAddr")};
    composer->body = textArgument(command, "text");
    std::weak_ptr<platform::ui::ViewController> weakPage = page;
    // The page is held weakly so the composer does not keep it alive, and it dismisses only while
    // this composer is still what the page presents.
    composer->completion = [weakPage](MessageComposeViewController& done, MessageComposeViewController::Result) {
        const std::shared_ptr<platform::ui::ViewController> presenter = weakPage.lock();
        if (presenter && presenter->presentedViewController() == &done) presenter->dismissViewController();
    };
    // Kept in the service so the composer outlives this call; the field holds only the latest one.
    m_viewControllerMessage = composer;
    page->presentViewController(composer);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}
