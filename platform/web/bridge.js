// The bridge's page side, run at document start in the top frame before the page's own
// scripts. Pages call
//   window.stageBridge.exec(service, action, args, callback)
// and the callback gets the native side's answer once. Native code answers by evaluating
//   window.stageBridge.onResult(callbackId, ok, message)
// with every value JSON-encoded.
(function () {
  'use strict';
  if (window.stageBridge) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.stageBridge;
  if (!handler) return;
  // Taken now, so later page code replacing the handler cannot see the bridge's messages.
  var post = handler.postMessage.bind(handler);
  var callbacks = Object.create(null);
  var sequence = 0;

  function exec(service, action, args, callback) {
    sequence += 1;
    var callbackId = String(service) + sequence;
    if (typeof callback === 'function') callbacks[callbackId] = callback;
    var list = null;
    if (Array.isArray(args)) list = args;
    else if (args !== undefined && args !== null) list = [args];
    post({ callbackId: callbackId, service: String(service), action: String(action), arguments: list });
  }

  function onResult(callbackId, ok, message) {
    var callback = callbacks[callbackId];
    if (!callback) return;
    delete callbacks[callbackId];
    if (!ok && window.console) console.error('stageBridge: ' + callbackId + ' failed');
    try {
      callback(message);
    } catch (error) {
      if (window.console) console.error('stageBridge callback ' + callbackId + ': ' + error);
    }
  }

  Object.defineProperty(window, 'stageBridge', {
    value: Object.freeze({ exec: exec, onResult: onResult }),
    writable: false,
    configurable: false,
    enumerable: true
  });
})();
