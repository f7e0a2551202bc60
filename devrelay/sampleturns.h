#pragma once

// Texts of a long conversation (mixed Chinese, English, emoji, Markdown and code), shared by
// the --seed-messages chat and the transcript's tests and benchmarks.
namespace sampleturns {

inline const char *const questions[] = {
    "帮我看看登录页为什么会在 Safari 上无限重定向？🙏",
    "Can you refactor the session store so it survives a reload?",
    "把这个函数改成异步的，并补上测试 ✅",
    "Why does `cargo build` fail with a linker error on CI?",
    "请总结一下这个 PR 的改动，English is fine too.",
};

inline const char *const replies[] = {
    "找到了：回调里读取的 cookie 名称与设置时不同，所以每次都被判定为未登录。我改成统一使用 `lv_session`，并加了一条回归测试。\n\n"
    "- 修改 `auth/callback.ts`\n- 新增 `auth/callback.test.ts`\n\nAll tests pass locally 🎉",
    "The store now writes a snapshot to `sessionStorage` on every change and restores it on start. "
    "I kept the public API unchanged, so no caller needs to move.\n\n| step | time |\n|:--|--:|\n| restore | 3 ms |\n| save | 1 ms |",
    "已完成，主要变化如下：\n\n1. `fetchUser` 返回 `Promise<User>`\n2. 调用处改为 `await`\n3. 新增两条测试，覆盖超时与取消",
    "The linker cannot find `libssl`: the CI image lacks the development package. Install `libssl-dev` "
    "before the build step, or switch the crate to `rustls`. See https://example.com/docs/linking for details.",
    "这个 PR 做了三件事：拆分了 `Session`、加了生命周期守卫、把轮询间隔改成可注入。Nothing else changed; the diff is mostly moves.",
};

inline const char *const code[] = {
    "```ts\nexport async function fetchUser(id: string): Promise<User> {\n  const res = await api.get(`/users/${id}`);\n  return res.data as User;\n}\n```",
    "```cpp\nQCoro::Task<Item> Session::api(QString path, QJsonObject body) {\n    co_return co_await post(path, body);\n}\n```",
    "```yaml\nsteps:\n  - run: sudo apt-get install -y libssl-dev\n  - run: cargo build --release\n```",
};

// Turn `index`'s question, and its reply with a code block every third turn.
inline const char *question(int index) { return questions[index % 5]; }
inline const char *reply(int index) { return replies[index % 5]; }
inline const char *codeBlock(int index) { return index % 3 == 0 ? code[(index / 3) % 3] : nullptr; }

} // namespace sampleturns
