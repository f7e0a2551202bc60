// Run by the app for every render: `change` is the whole info ({full: true, info}) or what
// changed since the last one; `generation` tells this page load's bridge calls apart.
(function (change, generation) {
  try {
    let info;
    if (change.full) info = change.info;
    else if (window.lvLastInfo) info = window.LumvarkTranscript.patch(window.lvLastInfo, change);
    else return { ok: false, full: true };
    window.lvLastInfo = info;
    if (!window.surface) {
      const waiting = new Map();
      let next = 0;
      const transport = qt.webChannelTransport;
      const channel = new Promise((resolve) => {
        new QWebChannel(transport, (c) => {
          const bridgeObject = c.objects.lumvark;
          bridgeObject.replied.connect((from, id, value, error) => {
            const call = from === generation ? waiting.get(id) : undefined;
            if (!call) return;
            waiting.delete(id);
            if (error) call.reject(error);
            else call.resolve(value);
          });
          resolve(bridgeObject);
        });
      });
      const bridge = (action, payload) => new Promise((resolve, reject) => {
        const id = String(++next);
        waiting.set(id, { resolve, reject });
        channel.then((b) => b.post(generation, id, { action, payload }));
      });
      bridge.mac = true;
      window.surface = window.LumvarkTranscript.mount(document.getElementById("timeline"), bridge);
    }
    document.documentElement.lang = info.lang;
    document.body.classList.toggle("light", info.light === true);
    document.documentElement.style.setProperty("--a", info.accent);
    window.surface.update(info);
    return { ok: true };
  } catch (e) {
    return { ok: false };
  }
})
