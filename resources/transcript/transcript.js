"use strict";

// The transcript page: draws the open chat's turns from `info` and talks to the app only
// through `bridge`. Messages are grouped in blocks that render near the viewport only,
// and each turn re-renders only the parts of it that changed.
window.LumvarkTranscript = (function () {
  const BLOCK = 16;          // messages per block
  const KEEP_BLOCKS = 20;    // rendered blocks kept before far ones are dropped
  const NEAR = "1600px";     // how far beyond the viewport blocks render
  const READER_MIN = 1200;   // replies at least this long offer the reader

  const TEXT = {
    copy: ["复制", "Copy"],
    copied: ["已复制", "Copied"],
    read: ["阅读", "Read"],
    reader: ["阅读", "Reader"],
    close: ["关闭", "Close"],
    save: ["保存", "Save"],
    zoom: ["放大", "Zoom"],
    unzoom: ["还原", "Restore"],
    queued: ["排队中…", "Queued…"],
    running: ["正在处理…", "Working…"],
    stopped: ["已停止", "Stopped"],
    failed: ["回复失败", "Reply failed"],
    loading: ["正在加载…", "Loading…"],
    newChat: ["新会话", "New chat"],
    noMessages: ["暂无消息", "No messages yet"],
    artifact: ["产物", "Artifact"],
  };
  const AGENTS = { codex: "Codex", codebuddy: "WorkBuddy", opencode: "OpenCode" };

  let lang = "en";
  const t = (key) => TEXT[key][lang === "zh" ? 0 : 1];
  const agentName = (id) => AGENTS[id] || id || "";

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function button(className, text, action) {
    const node = element("button", className, text);
    node.type = "button";
    node.addEventListener("click", action);
    return node;
  }

  // Markdown with raw HTML off, highlighted fences with a copy button, table alignment as
  // classes (the page allows no inline styles) and no images (nothing is fetched by URL).
  function makeMarkdown() {
    const md = window.markdownit({ html: false, linkify: true, breaks: false, typographer: false });
    md.disable("image");
    const escape = md.utils.escapeHtml;
    for (const rule of ["th_open", "td_open"]) {
      md.renderer.rules[rule] = (tokens, idx, options, env, self) => {
        const token = tokens[idx];
        const style = token.attrGet("style");
        if (style) {
          token.attrs = token.attrs.filter((a) => a[0] !== "style");
          const align = /text-align:(left|center|right)/.exec(style);
          if (align) token.attrJoin("class", "al-" + align[1]);
        }
        return self.renderToken(tokens, idx, options);
      };
    }
    const block = (content, language) => {
      let body = null;
      if (language && window.hljs.getLanguage(language)) {
        try {
          body = window.hljs.highlight(content, { language, ignoreIllegals: true }).value;
        } catch (e) {
          body = null;
        }
      }
      if (body === null) body = escape(content);
      return '<div class="code"><div class="code-head"><span>' + escape(language) +
        '</span><button type="button" class="small-button copy-code">' + escape(t("copy")) +
        '</button></div><pre><code class="hljs">' + body + "</code></pre></div>";
    };
    md.renderer.rules.fence = (tokens, idx) => {
      const token = tokens[idx];
      return block(token.content, (token.info || "").trim().split(/\s+/)[0] || "");
    };
    md.renderer.rules.code_block = (tokens, idx) => block(tokens[idx].content, "");
    return md;
  }

  let md = null;
  const PURIFY = {
    FORBID_TAGS: ["style", "img", "iframe", "form", "input", "textarea", "select", "video", "audio", "svg", "math"],
    FORBID_ATTR: ["style", "srcset", "src"],
    ALLOW_DATA_ATTR: false,
  };
  function markdown(text) {
    if (!md) md = makeMarkdown();
    return window.DOMPurify.sanitize(md.render(text), PURIFY);
  }

  // Where a reply that is still streaming may be cut: after a blank line outside a fence.
  // Everything before the last cut is stable and rendered once; only the tail re-renders.
  function stableCut(text) {
    let fence = null;
    let cut = 0;
    let at = 0;
    let blank = false;
    while (at <= text.length) {
      let end = text.indexOf("\n", at);
      if (end < 0) end = text.length;
      const line = text.slice(at, end);
      const marker = /^\s{0,3}(`{3,}|~{3,})/.exec(line);
      if (marker) {
        if (fence === null) fence = marker[1][0];
        else if (marker[1][0] === fence) fence = null;
      }
      const isBlank = line.trim() === "";
      if (isBlank && !blank && fence === null && end < text.length) cut = end + 1;
      blank = isBlank;
      at = end + 1;
    }
    return cut;
  }

  function kindOf(file) {
    const type = String(file.type || "");
    if (type === "text/plain") {
      const name = String(file.name || "");
      const dot = name.lastIndexOf(".");
      const ext = dot > 0 ? name.slice(dot + 1) : "";
      return (ext && ext.length <= 7 ? ext : "TXT").toUpperCase();
    }
    return (type.indexOf("/") >= 0 ? type.slice(type.indexOf("/") + 1) : type || "FILE").toUpperCase();
  }

  function sizeText(n) {
    n = Math.trunc(Number(n) || 0);
    if (n < 1024) return n + " B";
    if (n >= 1048576) return (n / 1048576).toFixed(1) + " MB";
    return Math.floor((n + 1023) / 1024) + " KB";
  }

  function base64Bytes(data) {
    const raw = atob(data);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // One question and its reply, updated part by part.
  class Turn {
    constructor(view, message) {
      this.view = view;
      this.id = message.id;
      this.message = null;
      this.el = element("article", "turn");
      this.el.dataset.id = String(message.id);
      this.question = element("div", "question");
      this.answer = element("div", "answer");
      this.meta = element("div", "meta");
      this.reply = element("div", "reply");
      this.status = element("div");
      this.files = element("div", "chips reply-files");
      this.actions = element("div", "actions");
      this.answer.append(this.meta, this.reply, this.status, this.files, this.actions);
      this.el.append(this.question, this.answer);
      this.chunks = [];        // streaming: [{text, node}]
      this.replyText = null;
      this.replyDone = false;
      this.keys = {};
      this.update(message);
    }

    changed(key, value) {
      const text = typeof value === "string" ? value : JSON.stringify(value === undefined ? null : value);
      if (this.keys[key] === text) return false;
      this.keys[key] = text;
      return true;
    }

    update(message) {
      if (message === this.message && lang === this.lang) return;
      const relabel = lang !== this.lang;
      this.message = message;
      this.lang = lang;
      const state = String(message.state || "");
      const files = Array.isArray(message.files) ? message.files : [];
      const artifacts = Array.isArray(message.artifacts) ? message.artifacts : [];
      if (this.changed("q", [message.q, files, lang])) this.drawQuestion(String(message.q || ""), files);
      if (this.changed("meta", [message.agent, message.model])) {
        this.meta.replaceChildren(element("span", "dot"), element("span", "", agentName(message.agent)));
        if (message.model) this.meta.append(element("span", "", String(message.model)));
      }
      const reply = typeof message.reply === "string" ? message.reply : "";
      if (relabel) this.replyText = null; // code blocks carry labels in the language
      this.drawReply(reply, state === "streaming" || state === "running");
      if (this.changed("status", [state, message.error, reply === "", lang])) this.drawStatus(state, reply, message.error);
      if (this.changed("artifacts", [artifacts, lang])) {
        this.files.replaceChildren(...artifacts.map((a) => this.view.chip("artifact", a)));
      }
      if (this.changed("actions", [reply.length >= READER_MIN, reply === "", state, lang])) this.drawActions(reply, state);
    }

    drawQuestion(q, files) {
      this.question.replaceChildren();
      if (q) this.question.append(element("div", "bubble", q));
      if (files.length) {
        const chips = element("div", "chips");
        chips.append(...files.map((f) => this.view.chip("attachment", f)));
        this.question.append(chips);
      }
      this.question.hidden = !q && !files.length;
    }

    drawReply(reply, live) {
      if (reply === this.replyText && this.replyDone === !live) return;
      this.replyText = reply;
      this.replyDone = !live;
      this.reply.classList.toggle("caret", live && reply !== "");
      if (!live) {
        this.chunks = [];
        this.reply.innerHTML = reply ? markdown(reply) : "";
        return;
      }
      // Streaming: stable paragraphs keep their nodes; only what follows the last cut renders.
      const cut = stableCut(reply);
      const pieces = cut > 0 ? [reply.slice(0, cut), reply.slice(cut)] : [reply];
      const stable = pieces.length > 1 ? pieces[0] : "";
      if (!this.chunks.length || this.chunks[0].text !== stable) {
        const head = element("div", "chunk");
        if (stable) head.innerHTML = markdown(stable);
        this.chunks = [{ text: stable, node: head }, { text: null, node: element("div", "chunk") }];
        this.reply.replaceChildren(head, this.chunks[1].node);
      }
      const tail = pieces[pieces.length - 1];
      if (this.chunks[1].text !== tail) {
        this.chunks[1].text = tail;
        this.chunks[1].node.innerHTML = tail ? markdown(tail) : "";
      }
    }

    drawStatus(state, reply, error) {
      this.status.replaceChildren();
      this.status.className = "";
      if ((state === "queued" || state === "running") && !reply) {
        this.status.className = "status";
        this.status.append(element("span", "pulse"), element("span", "", t(state)));
      } else if (state === "failed" || (error && typeof error === "string")) {
        this.status.className = "error-line";
        this.status.textContent = typeof error === "string" && error ? error : t("failed");
      } else if (state === "cancelled") {
        this.status.className = "stopped-line";
        this.status.textContent = t("stopped");
      }
    }

    drawActions(reply, state) {
      this.actions.replaceChildren();
      const live = state === "streaming" || state === "running" || state === "queued";
      if (!reply || live) return;
      this.actions.append(button("small-button copy-reply", t("copy"), (e) => {
        this.view.copy(this.message.reply || "", e.currentTarget);
      }));
      if (reply.length >= READER_MIN) {
        this.actions.append(button("small-button open-reader", t("read"), () => this.view.openReader(this.id)));
      }
    }
  }

  class View {
    constructor(root, bridge) {
      this.root = root;
      this.bridge = bridge;
      this.info = null;
      this.chat = null;
      this.messages = [];
      this.blocks = [];
      this.turns = new Map();
      this.rendered = new Set();
      this.following = true;
      this.userInput = 0;
      this.zoomed = false;
      this.readerId = null;
      this.thumbs = new Map();

      this.column = element("div", "column");
      root.append(this.column);
      this.empty = element("div", "empty");
      this.empty.hidden = true;
      this.zoomButton = button("small-button zoom-toggle", "", () => this.toggleZoom());
      this.reader = element("aside", "reader");
      this.reader.hidden = true;
      this.readerTitle = element("span");
      this.readerBody = element("div", "reply reader-body");
      const readerHead = element("div", "reader-head");
      this.readerClose = button("small-button close-reader", "", () => this.send("reader", { open: false }));
      readerHead.append(this.readerTitle, this.readerClose);
      this.reader.append(readerHead, this.readerBody);
      this.overlay = element("div", "overlay");
      this.overlay.hidden = true;
      root.append(this.empty);
      document.body.append(this.zoomButton, this.reader, this.overlay);
      this.byElement = new WeakMap();

      this.observer = new IntersectionObserver((entries) => this.onVisible(entries), { root, rootMargin: NEAR });

      // Only the user's own input stops the view from following the bottom; scroll
      // anchoring moves the view too, and must not.
      const mark = () => { this.userInput = performance.now(); };
      root.addEventListener("wheel", mark, { passive: true });
      root.addEventListener("pointerdown", mark);
      root.addEventListener("touchstart", mark, { passive: true });
      document.addEventListener("keydown", (e) => {
        mark();
        if (e.key === "Escape" && !this.overlay.hidden) this.closeOverlay();
      });
      root.addEventListener("scroll", () => {
        if (performance.now() - this.userInput < 800) this.following = this.atBottom();
      }, { passive: true });
      document.addEventListener("click", (e) => this.onClick(e));
    }

    send(action, payload) {
      return Promise.resolve().then(() => this.bridge(action, payload));
    }

    atBottom() {
      return this.root.scrollHeight - this.root.scrollTop - this.root.clientHeight < 48;
    }

    toBottom() {
      this.root.scrollTop = this.root.scrollHeight;
    }

    onClick(e) {
      const target = e.target instanceof Element ? e.target : null;
      if (!target) return;
      const link = target.closest("a[href]");
      if (link) {
        e.preventDefault();
        this.send("link", { url: link.getAttribute("href") }).catch(() => {});
        return;
      }
      const copy = target.closest(".copy-code");
      if (copy) {
        const code = copy.closest(".code").querySelector("code");
        this.copy(code ? code.textContent : "", copy);
      }
      if (target === this.overlay) this.closeOverlay();
    }

    copy(text, source) {
      this.send("copy", { text }).then(() => {
        if (!source) return;
        const label = source.textContent;
        source.textContent = t("copied");
        setTimeout(() => { source.textContent = label; }, 1200);
      }).catch(() => {});
    }

    toggleZoom() {
      const open = !this.zoomed;
      this.send("zoom", { open }).then(() => {
        this.zoomed = open;
        document.body.classList.toggle("zoomed", open);
        this.zoomButton.textContent = t(open ? "unzoom" : "zoom");
      }).catch(() => {});
    }

    openReader(id) {
      this.readerId = id;
      this.drawReader();
      this.send("reader", { open: true }).catch(() => {});
    }

    drawReader() {
      const open = !!(this.info && this.info.reader);
      document.body.classList.toggle("reading", open);
      this.reader.hidden = !open;
      if (!open) return;
      let message = this.messages.find((m) => m && m.id === this.readerId);
      if (!message) {
        for (let i = this.messages.length - 1; i >= 0 && !message; i--) {
          if (this.messages[i] && this.messages[i].reply) message = this.messages[i];
        }
      }
      const reply = message && typeof message.reply === "string" ? message.reply : "";
      if (this.readerShown !== reply) {
        this.readerShown = reply;
        this.readerBody.innerHTML = reply ? markdown(reply) : "";
      }
    }

    chip(kind, file) {
      const chip = button("chip " + kind, "", () => this.openFile(kind, file));
      chip.dataset.id = String(file.id || "");
      const thumb = element("span", "thumb", kind === "artifact" ? "◆" : kindOf(file).slice(0, 4));
      const label = element("span", "label");
      label.append(element("span", "name", String(file.name || "")),
        element("span", "kind", kindOf(file) + " · " + sizeText(file.size)));
      chip.append(thumb, label);
      chip.title = String(file.name || "");
      if (kind === "attachment" && String(file.type || "").startsWith("image/")) this.thumbnail(file, thumb);
      return chip;
    }

    // Images are fetched through the bridge, never by URL, and shown from blob: URLs.
    thumbnail(file, thumb) {
      const key = this.chat + "/" + file.id;
      const show = (url) => {
        const img = element("img");
        img.alt = "";
        img.src = url;
        thumb.replaceChildren(img);
      };
      const known = this.thumbs.get(key);
      if (known) return known.then((url) => url && show(url));
      const pending = this.fetch("attachment", file).then((answer) => {
        if (!String(answer.type || "").startsWith("image/")) return null;
        return URL.createObjectURL(new Blob([base64Bytes(answer.data)], { type: answer.type }));
      }).catch(() => null);
      this.thumbs.set(key, pending);
      if (this.thumbs.size > 64) {
        const [oldest, url] = this.thumbs.entries().next().value;
        this.thumbs.delete(oldest);
        url.then((u) => u && URL.revokeObjectURL(u));
      }
      pending.then((url) => url && show(url));
    }

    fetch(kind, file) {
      return this.send(kind, { t: this.chat, id: String(file.id || "") }).then((answer) => {
        if (!answer || typeof answer !== "object" || typeof answer.data !== "string") throw new Error("answer");
        return answer;
      });
    }

    openFile(kind, file) {
      this.fetch(kind, file).then((answer) => {
        const type = String(answer.type || file.type || "");
        const name = String(answer.name || file.name || "");
        if (type.startsWith("image/")) {
          const url = URL.createObjectURL(new Blob([base64Bytes(answer.data)], { type }));
          const img = element("img");
          img.alt = name;
          img.src = url;
          this.showOverlay(name, img, answer, () => URL.revokeObjectURL(url));
        } else if (type.startsWith("text/") || type === "application/json") {
          const text = new TextDecoder("utf-8").decode(base64Bytes(answer.data));
          this.showOverlay(name, element("pre", "", text), answer);
        } else {
          return this.send("save", { data: answer.data, name });
        }
        return true;
      }).catch((error) => {
        if (error !== "save" && error !== "invalid") this.send("error", {}).catch(() => {});
      });
    }

    showOverlay(name, content, answer, release) {
      this.closeOverlay();
      const sheet = element("div", "sheet");
      const head = element("div", "sheet-head");
      const buttons = element("span");
      buttons.append(
        button("small-button save-file", t("save"), () => {
          this.send("save", { data: answer.data, name }).catch(() => {});
        }),
        button("small-button close-file", t("close"), () => this.closeOverlay()));
      head.append(element("span", "", name), buttons);
      const body = element("div", "sheet-body");
      body.append(content);
      sheet.append(head, body);
      this.overlay.replaceChildren(sheet);
      this.overlay.hidden = false;
      this.release = release || null;
    }

    closeOverlay() {
      this.overlay.hidden = true;
      this.overlay.replaceChildren();
      if (this.release) this.release();
      this.release = null;
    }

    reset() {
      for (const block of this.blocks) this.observer.unobserve(block.el);
      this.column.replaceChildren();
      this.blocks = [];
      this.turns.clear();
      this.rendered.clear();
      this.messages = [];
      this.following = true;
      this.readerId = null;
      this.readerShown = null;
      this.closeOverlay();
      for (const url of this.thumbs.values()) url.then((u) => u && URL.revokeObjectURL(u));
      this.thumbs.clear();
    }

    estimate(from, to) {
      let height = 0;
      for (let i = from; i < to; i++) {
        const m = this.messages[i] || {};
        const chars = (typeof m.q === "string" ? m.q.length : 0) + (typeof m.reply === "string" ? m.reply.length : 0);
        height += 110 + Math.ceil(chars / 85) * 23;
      }
      return height;
    }

    update(info) {
      const previousLang = lang;
      lang = info.lang === "zh" ? "zh" : "en";
      if (lang !== previousLang) md = null;
      const chat = String(info.t || "");
      if (chat !== this.chat) {
        this.reset();
        this.chat = chat;
      }
      this.info = info;
      const messages = Array.isArray(info.messages) ? info.messages : [];
      const old = this.messages;
      this.messages = messages;

      // Blocks whose messages changed (by identity: the adapter keeps unchanged objects).
      const count = Math.ceil(messages.length / BLOCK);
      const dirty = new Set();
      const relabel = lang !== previousLang;
      for (let i = 0; i < messages.length; i++) {
        if (relabel || old[i] !== messages[i]) dirty.add((i / BLOCK) | 0);
      }
      if (old.length > messages.length) dirty.add(count - 1);
      while (this.blocks.length > count) {
        const block = this.blocks.pop();
        this.observer.unobserve(block.el);
        this.dropTurns(block);
        this.rendered.delete(block);
        block.el.remove();
      }
      const fresh = [];
      while (this.blocks.length < count) {
        const block = { index: this.blocks.length, el: element("section", "block placeholder"), ids: [], live: false };
        this.blocks.push(block);
        this.byElement.set(block.el, block);
        this.column.append(block.el);
        fresh.push(block);
      }
      for (const index of dirty) {
        const block = this.blocks[index];
        if (!block) continue;
        if (block.live) this.fill(block);
        else block.el.style.height = this.estimate(index * BLOCK, Math.min(messages.length, (index + 1) * BLOCK)) + "px";
      }
      for (const block of fresh) this.observer.observe(block.el);

      // The bottom screens render now, so the first paint already shows the latest turns.
      if (this.following) {
        let height = 0;
        for (let b = this.blocks.length - 1; b >= 0 && height < this.root.clientHeight * 1.5; b--) {
          const block = this.blocks[b];
          if (!block.live) this.fill(block);
          height += block.el.offsetHeight;
        }
        this.toBottom();
      }

      this.drawChrome();
      this.drawReader();
    }

    drawChrome() {
      const info = this.info;
      this.zoomButton.textContent = t(this.zoomed ? "unzoom" : "zoom");
      this.readerTitle.textContent = t("reader");
      this.readerClose.textContent = t("close");
      this.zoomButton.hidden = !this.chat || info.loading === true;
      let text = "";
      let sub = "";
      if (info.loading === true) text = t("loading");
      else if (!this.chat) {
        text = t("newChat");
        sub = String(info.project || "");
      } else if (!this.messages.length) text = t("noMessages");
      this.empty.hidden = !text;
      this.empty.replaceChildren();
      if (text) {
        const box = element("div", "", text);
        if (sub) box.append(element("div", "project", sub));
        this.empty.append(box);
      }
    }

    fill(block) {
      const from = block.index * BLOCK;
      const to = Math.min(this.messages.length, from + BLOCK);
      const ids = [];
      const nodes = [];
      for (let i = from; i < to; i++) {
        const message = this.messages[i];
        if (!message || typeof message !== "object") continue;
        const id = String(message.id);
        let turn = this.turns.get(id);
        if (turn) turn.update(message);
        else {
          turn = new Turn(this, message);
          this.turns.set(id, turn);
        }
        ids.push(id);
        nodes.push(turn.el);
      }
      for (const id of block.ids) {
        if (!ids.includes(id)) this.turns.delete(id);
      }
      block.ids = ids;
      const children = block.el.children;
      let same = children.length === nodes.length;
      for (let i = 0; same && i < nodes.length; i++) same = children[i] === nodes[i];
      if (!same) block.el.replaceChildren(...nodes);
      if (!block.live) {
        block.live = true;
        block.el.className = "block";
        block.el.style.height = "";
        this.rendered.add(block);
      }
    }

    dropTurns(block) {
      for (const id of block.ids) this.turns.delete(id);
      block.ids = [];
    }

    park(block) {
      block.el.style.height = block.el.offsetHeight + "px";
      block.el.className = "block placeholder";
      block.el.replaceChildren();
      this.dropTurns(block);
      block.live = false;
      this.rendered.delete(block);
    }

    onVisible(entries) {
      const far = [];
      for (const entry of entries) {
        const block = this.byElement.get(entry.target);
        if (!block) continue;
        if (entry.isIntersecting && !block.live) this.fill(block);
        else if (!entry.isIntersecting && block.live) far.push(block);
      }
      if (this.following) this.toBottom();
      for (const block of far) {
        if (this.rendered.size <= KEEP_BLOCKS) break;
        this.park(block);
      }
    }
  }

  // Highlighting compiles a language on its first use: do that for the common ones while the
  // page waits for its first conversation, not during it.
  setTimeout(() => {
    try {
      markdown(["ts", "js", "cpp", "python", "yaml", "json", "bash", "css", "go", "rust"]
        .map((l) => "```" + l + "\nconst x = 1;\n```").join("\n\n"));
    } catch (e) {
      md = null;
    }
  }, 0);

  return {
    mount(element, bridge) {
      const view = new View(element, bridge);
      return { update: (info) => view.update(info) };
    },
    // Merges a change set from the app into the last info: the first `keep` messages stay
    // the same objects, `tail` follows them, and the other keys are replaced.
    patch(last, change) {
      const info = Object.assign({}, change.fields);
      info.messages = last.messages.slice(0, change.keep).concat(change.tail);
      return info;
    },
  };
})();
