// The page-side bridge script with a stand-in for the engine's message handler.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const vm = require('node:vm');

const source = fs.readFileSync(process.env.STAGE_BRIDGE_JS, 'utf8');

function page(withHandler = true) {
  const posted = [];
  const errors = [];
  const window = { console: { error: (m) => errors.push(m) } };
  if (withHandler) window.webkit = { messageHandlers: { stageBridge: { postMessage: (m) => posted.push(m) } } };
  window.window = window;
  const context = vm.createContext(window);
  vm.runInContext(source, context);
  return { window, context, posted, errors };
}

test('exec posts the command with a callback id per call', () => {
  const { window, posted } = page();
  assert.strictEqual(window.stageBridge.exec('KXCommonService', 'getSdkInfo', [{ a: 1 }], () => {}), undefined);
  window.stageBridge.exec('KXCommonService', 'toast');
  window.stageBridge.exec('app', 'x', { b: 2 });
  assert.deepStrictEqual(JSON.parse(JSON.stringify(posted)), [
    { callbackId: 'KXCommonService1', service: 'KXCommonService', action: 'getSdkInfo', arguments: [{ a: 1 }] },
    { callbackId: 'KXCommonService2', service: 'KXCommonService', action: 'toast', arguments: null },
    { callbackId: 'app3', service: 'app', action: 'x', arguments: [{ b: 2 }] },
  ]);
});

test('onResult hands the message to its callback once', () => {
  const { window, context } = page();
  const got = [];
  window.stageBridge.exec('s', 'a', [], (m) => got.push(m));
  // As native code answers: every value JSON-encoded.
  vm.runInContext('window.stageBridge.onResult("s1",true,{"success":true,"code":1,"data":{"q":"\\"<"}});', context);
  vm.runInContext('window.stageBridge.onResult("s1",true,{"success":false});', context);
  assert.strictEqual(got.length, 1);
  assert.deepStrictEqual(JSON.parse(JSON.stringify(got[0])), { success: true, code: 1, data: { q: '"<' } });
});

test('a throwing callback or an unknown id breaks nothing', () => {
  const { window, errors } = page();
  window.stageBridge.exec('s', 'a', [], () => { throw new Error('boom'); });
  window.stageBridge.onResult('s1', true, {});
  window.stageBridge.onResult('nope', true, {});
  assert.strictEqual(errors.length, 1);
  assert.match(errors[0], /boom/);
});

test('the page cannot replace the bridge', () => {
  const { window, context } = page();
  const bridge = window.stageBridge;
  vm.runInContext('try { window.stageBridge = {}; } catch (e) {} try { window.stageBridge.exec = null; } catch (e) {}', context);
  assert.strictEqual(window.stageBridge, bridge);
  assert.strictEqual(typeof window.stageBridge.exec, 'function');
});

test('without the engine handler nothing is defined', () => {
  const { window } = page(false);
  assert.strictEqual(window.stageBridge, undefined);
});
