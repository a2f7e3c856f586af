// The account pages' access to native code: one call per action, answered with the envelope
// {"success", "code", "msg", "data"}; a missing "data" means nothing (an empty list or record).
(function () {
    "use strict";

    function call(service, action, args) {
        return new Promise(function (resolve) {
            if (!window.stageBridge) {
                resolve({ success: false, code: -1, msg: "no bridge" });
                return;
            }
            window.stageBridge.exec(service, action, args === undefined ? [] : [args], function (envelope) {
                resolve(envelope || { success: false, code: -1 });
            });
        });
    }

    function show(text) {
        var message = document.getElementById("message");
        if (message) message.textContent = text || "";
    }

    function value(id) {
        var field = document.getElementById(id);
        return field ? field.value : "";
    }

    // The login succeeded: the game hears it and the SDK window closes.
    function finishLogin(msg) {
        return call("KXLoginService", "loginNotifyCp", { code: 1, msg: msg || "登录成功" }).then(function () {
            return call("KXLoginService", "exitSdk");
        });
    }

    window.sdk = { call: call, show: show, value: value, finishLogin: finishLogin };
})();
