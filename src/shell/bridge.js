// Injected by the shell before any page script: the page's one way to the native side.
(function () {
  'use strict';
  if (window.quarnell || typeof QWebChannel !== 'function' || !window.qt || !qt.webChannelTransport) return;
  var pending = new Map();
  var waiting = [];
  var nativeSide = null;
  var nextId = 1;

  function send(message) {
    if (!nativeSide) waiting.push(message);
    else if (message.window) nativeSide.window(message.window);
    else nativeSide.call(message.id, message.cmd, message.args);
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    nativeSide = channel.objects.quarnellNative;
    nativeSide.answer.connect(function (text) {
      var reply = JSON.parse(text);
      var call = pending.get(reply.id);
      if (!call) return;
      pending.delete(reply.id);
      if (reply.ok) call.resolve(reply.value);
      else call.reject(reply.error);
    });
    var queued = waiting;
    waiting = [];
    queued.forEach(send);
  });

  function invoke(name, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var payload;
      try {
        payload = JSON.stringify(args === undefined ? {} : args);
        if (payload === undefined) payload = 'null';
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      send({ id: id, cmd: String(name), args: payload });
    });
  }

  function windowOperation(name) {
    return function () {
      send({ window: name });
      return Promise.resolve();
    };
  }

  Object.defineProperty(window, 'quarnell', {
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke }),
      window: Object.freeze({
        startDragging: windowOperation('startDragging'),
        toggleMaximize: windowOperation('toggleMaximize'),
        minimize: windowOperation('minimize'),
        close: windowOperation('close'),
      }),
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
