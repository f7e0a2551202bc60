#include "conversationdata.h"

namespace conversationdata {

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
    "before the build step, or switch the crate to `rustls`. See https://example.com/docs/linking for details.",
    "这个 PR 做了三件事：拆分了 `Session`、加了生命周期守卫、把轮询间隔改成可注入。Nothing else changed; the diff is mostly moves.",
};

const char *const code[] = {
    "```ts\nexport async function fetchUser(id: string): Promise<User> {\n  const res = await api.get(`/users/${id}`);\n  return res.data as User;\n}\n```",
    "```cpp\nQCoro::Task<Item> Session::api(QString path, QJsonObject body) {\n    co_return co_await post(path, body);\n}\n```",
    "```yaml\nsteps:\n  - run: sudo apt-get install -y libssl-dev\n  - run: cargo build --release\n```",
};

} // namespace

QJsonObject turn(int index)
{
    QString reply = QString::fromUtf8(replies[index % 5]);
    if (index % 3 == 0)
        reply += QStringLiteral("\n\n") + QString::fromUtf8(code[index % 3 == 0 ? (index / 3) % 3 : 0]);
    QJsonArray files;
    if (index % 7 == 0)
        files.append(QJsonObject{{"id", QStringLiteral("f%1").arg(index)}, {"name", "screenshot.png"},
                                 {"type", "image/png"}, {"size", 48213}});
    QJsonArray artifacts;
    if (index % 11 == 0)
        artifacts.append(QJsonObject{{"id", QStringLiteral("a%1").arg(index)}, {"name", "patch.diff"},
                                     {"type", "text/plain"}, {"size", 1834}});
    return {{"id", QStringLiteral("m%1").arg(index)},
            {"u", "u1"},
            {"state", "done"},
            {"created", 1700000000 + index * 60},
            {"agent", "codex"},
            {"model", "gpt-5-codex"},
            {"q", QString::fromUtf8(questions[index % 5])},
            {"reply", reply},
            {"files", files},
            {"artifacts", artifacts}};
}

QJsonArray turns(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(turn(i));
    return out;
}

QJsonObject document(const QJsonArray &messages, const QString &revision, const QString &chat)
{
    return {{"s", "s1"},
            {"t", chat},
            {"revision", revision},
            {"owner", true},
            {"user", QJsonObject{{"id", "u1"}, {"email", "demo@lumvark.dev"}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"name", ""}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio Mac"}, {"online", true}}}},
            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "lumvark-web"}, {"d", "d1"}}}},
            {"threads", QJsonArray{QJsonObject{{"id", "c1"}, {"title", "Fix the login redirect loop"}, {"p", "p1"},
                                               {"status", "done"}, {"agent", "codex"}, {"model", "gpt-5-codex"},
                                               {"u", "u1"}},
                                   QJsonObject{{"id", "c2"}, {"title", "Another chat"}, {"p", "p1"},
                                               {"status", "done"}, {"agent", "opencode"}, {"model", "m"},
                                               {"u", "u1"}}}},
            {"messages", messages},
            {"alerts", QJsonArray()},
            {"requests", QJsonArray()},
            {"invites", QJsonArray()},
            {"members", QJsonArray()}};
}

} // namespace conversationdata
