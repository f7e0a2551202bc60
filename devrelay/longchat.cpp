// The chat of --seed-messages: a long conversation for benchmarks and demos.
#include "demoseed.h"

namespace devrelay {

namespace {

const char *const questions[] = {
    "帮我看看登录页为什么会在 Safari 上无限重定向？🙏",
    "Can you refactor the session store so it survives a reload?",
    "把这个函数改成异步的，并补上测试 ✅",
    "Why does `cargo build` fail with a linker error on CI?",
    "请总结一下这个 PR 的改动，English is fine too.",
};

const char *const replies[] = {
    "找到了：回调里读取的 cookie 名称与设置时不同，所以每次都被判定为未登录。我改成统一使用 `lv_session`，并加了一条回归测试。\n\n"
    "- 修改 `auth/callback.ts`\n- 新增 `auth/callback.test.ts`\n\nAll tests pass locally 🎉",
    "The store now writes a snapshot to `sessionStorage` on every change and restores it on start. "
    "I kept the public API unchanged, so no caller needs to move.\n\n| step | time |\n|:--|--:|\n| restore | 3 ms |\n| save | 1 ms |",
    "已完成，主要变化如下：\n\n1. `fetchUser` 返回 `Promise<User>`\n2. 调用处改为 `await`\n3. 新增两条测试，覆盖超时与取消",
    "The linker cannot find `libssl`: the CI image lacks the development package. Install `libssl-dev` "
    "before the build step, or switch the crate to `rustls`.",
    "这个 PR 做了三件事：拆分了 `Session`、加了生命周期守卫、把轮询间隔改成可注入。Nothing else changed; the diff is mostly moves.",
};

const char *const code =
    "\n\n```ts\nexport async function fetchUser(id: string): Promise<User> {\n"
    "  const res = await api.get(`/users/${id}`);\n  return res.data as User;\n}\n```";

} // namespace

void seedLongChat(Store &store, const Chat &base, int turns)
{
    const QString t = store.addChat(base);
    qint64 created = base.updated - qint64(turns) * 60;
    for (int i = 0; i < turns; ++i) {
        Message m;
        m.t = t;
        m.u = base.u;
        m.state = QStringLiteral("done");
        m.created = created + qint64(i) * 60;
        m.agent = base.agent;
        m.model = base.model;
        m.mode = QStringLiteral("read");
        m.q = QString::fromUtf8(questions[i % 5]);
        m.reply = QString::fromUtf8(replies[i % 5]);
        if (i % 3 == 0)
            m.reply += QString::fromUtf8(code);
        if (i % 37 == 0)
            m.artifacts.append({QString(), QStringLiteral("notes-%1.md").arg(i), QStringLiteral("text/plain"),
                                QStringLiteral("# Turn %1\n\nNothing else changed.\n").arg(i).toUtf8()});
        store.addMessage(m);
    }
}

} // namespace devrelay
