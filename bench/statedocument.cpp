/*
 * Builds a synthetic state document as compact JSON, its size set by a StateShape. Devices,
 * projects, chats and statistics refer to one another through ids computed from their index, so
 * the references hold without any lookup. Titles and reply texts come from one Dice that is seeded
 * afresh in each call and drawn from in a fixed sequence: chats first, then messages. An extra or
 * missing draw therefore changes all the text after it. A positive `streamed` turns the last
 * message into a reply in progress and marks the open chat as running.
 */
#include "statedocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <array>

namespace {

// The number is written in hexadecimal: id("c", 50) gives "c32", so a chat named by its id
// elsewhere must be converted before it is compared with an index.
QString id(const char *prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n, 16); }

// Deterministic choices, so every run builds the same documents.
struct Dice
{
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The low bits of
    // such a generator repeat after short periods, so next() drops the lowest eight and returns a
    // value below 2^24.
    quint32 state;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // The list must not be empty, as its size is the divisor. The result refers into the list and
    // is valid as long as the list is.
    template <typename List> const auto &pick(const List &list) { return list[next() % list.size()]; }
};

const std::array<const char *, 12> kChinese = {
    "修复登录页面的布局问题", "为什么构建在 CI 上失败了？", "重构会话列表的排序逻辑", "把设置页翻译成英文",
    "检查内存泄漏并给出报告", "优化首页加载速度", "数据库迁移脚本", "请解释这段代码的作用",
    "添加单元测试覆盖边界情况", "侧栏拖动排序偶尔失效", "周报：本周完成的工作", "用户反馈：搜索结果不准确"};
const std::array<const char *, 12> kEnglish = {
    "Refactor the sidebar model so rows are keyed", "Why does the release build crash on start?",
    "Add dark mode to the settings page", "Review the pull request for the parser", "Fix flaky network test",
    "Write a migration for the users table", "Explain the lifetime guard in plain words",
    "Port the build to CMake presets", "Benchmark the JSON parser against the old one",
    "Summarise yesterday's incident", "Draft release notes for 2.4", "Speed up cold start"};
// Several of these are sequences of more than one code point (skin tone, flag, joined figures), so
// text length and cursor steps differ from the number of visible symbols.
const std::array<const char *, 10> kEmoji = {"🚀", "✅", "🐛", "👍🏽", "🇨🇳", "👩‍💻", "🔥", "📦", "⚠️", "🎉"};
// Quotes, backslashes, tabs, line breaks and control characters have to be escaped in JSON, so
// these strings exercise the slower path of a string parser; the last one looks like HTML but is
// plain text.
const std::array<const char *, 6> kEscapes = {"\"quoted\"", "C:\\Users\\dev\\repo", "tab\there", "line\nbreak",
                                              "ctrl\x01char", "</script><b>not markup</b>"};
const std::array<const char *, 4> kCode = {
    "```cpp\nint main(int argc, char **argv) {\n    std::cout << \"hello, \" << argv[0] << \"\\n\";\n    return 0;\n}\n```\n",
    "```python\ndef fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)  # 递归版本，慢但清楚\n```\n",
    "```json\n{\"name\": \"lumvark\", \"version\": \"1.0.0\", \"scripts\": {\"test\": \"ctest --output-on-failure\"}}\n```\n",
    "```sh\nfind . -name '*.cpp' -print0 | xargs -0 clang-format -i && git diff --stat | tail -n 1\n```\n"};

QString phrase(Dice &dice)
{
    // Out of five equally likely values, two give Chinese, two English and one Chinese with an
    // emoji, which takes one draw more than the others.
    switch (dice.next() % 5) {
    case 0:
    case 1:
        return QString::fromUtf8(dice.pick(kChinese));
    case 2:
    case 3:
        return QString::fromUtf8(dice.pick(kEnglish));
    default:
        return QString::fromUtf8(dice.pick(kChinese)) + QLatin1Char(' ') + QString::fromUtf8(dice.pick(kEmoji));
    }
}

QString title(Dice &dice, int n)
{
    QString t = phrase(dice);
    // The extras depend on the index, not on the dice: 7 gets an emoji, 11 an escape string, and 0
    // and 77 get both. A title can therefore contain a tab or a line break.
    if (n % 7 == 0)
        t += QLatin1Char(' ') + QString::fromUtf8(dice.pick(kEmoji));
    if (n % 11 == 0)
        t += QLatin1Char(' ') + QString::fromUtf8(dice.pick(kEscapes));
    return t;
}

// About `chars` characters of prose, code and escapes.
QString text(Dice &dice, int chars)
{
    QString out;
    out.reserve(chars + 200);
    // Pieces are added whole until the length is reached, so the result can run past `chars` by
    // part of a piece but never cuts a code block or an emoji in half. The length counts UTF-16
    // units, and zero gives an empty string.
    while (out.size() < chars) {
        switch (dice.next() % 8) {
        case 0:
            out += QString::fromUtf8(dice.pick(kCode));
            break;
        case 1:
            out += QString::fromUtf8(dice.pick(kEscapes)) + QLatin1Char(' ');
            break;
        case 2:
            out += QString::fromUtf8(dice.pick(kEmoji));
            break;
        default:
            out += phrase(dice) + QStringLiteral(u"。 ");
        }
    }
    return out;
}

QJsonObject agent(const QString &name, int n)
{
    QJsonArray models;
    // The ids run from "codex-model-0" to "codex-model-3" for "codex"; chats and messages name
    // their models in this form, so the two must change together. Only the first model is the
    // default.
    for (int m = 0; m < 4; ++m)
        models.append(QJsonObject{{"id", QStringLiteral("%1-model-%2").arg(name).arg(m)},
                                  {"name", QStringLiteral("Model %1").arg(m)},
                                  {"modalities", QJsonArray{"text", "image"}},
                                  {"efforts", QJsonArray{"low", "medium", "high"}},
                                  {"default", m == 0}});
    return {{"id", name},
            {"enabled", true},
            {"status", "ready"},
            {"edit", n % 2 == 0},
            {"skills", QJsonArray{"plan", "review", "test"}},
            {"models", models},
            {"windows", QJsonArray{QJsonObject{{"usedPercent", 12.5}, {"resetsAt", 1767225600}, {"windowDurationMins", 300}},
                                   QJsonObject{{"usedPercent", 40}, {"resetsAt", 1767600000}, {"windowDurationMins", 10080}}}}};
}

} // namespace

// The shape needs at least one device and one project, because both counts are used as divisors
// even when there are no chats. With messages, `replyChars` must be positive too. `revision` and
// `openChat` are written as given.
QByteArray makeStateDocument(const StateShape &shape, const QString &revision, const QString &openChat, int streamed)
{
    // The fixed seed gives calls with the same shape the same titles, whatever the revision.
    // Outside streaming the revision only moves the chats' update times, all by the same 0 to 599
    // seconds, so their order stays.
    Dice dice{20261217};
    // While a reply streams, only its chat moves: the others stay as the last poll had them.
    const qint64 shift = streamed > 0 ? 0 : qHash(revision) % 600;
    QJsonArray devices;
    for (int d = 0; d < shape.devices; ++d)
        devices.append(QJsonObject{{"id", id("dv", d)},
                                   {"name", d % 2 ? QStringLiteral("Mac %1").arg(d) : QStringLiteral("工作站 %1 💻").arg(d)},
                                   {"online", d % 3 != 2},
                                   {"canCreate", d % 2 == 0},
                                   {"agents", QJsonArray{agent("codex", d), agent("opencode", d)}}});
    QJsonArray projects;
    // Projects are dealt to the devices in turn: with 4 devices, project 6 belongs to device 2.
    // Project 0 is both temporary and missing, since 0 is a multiple of 17 and of 23.
    for (int p = 0; p < shape.projects; ++p)
        projects.append(QJsonObject{
            {"id", id("pj", p)},
            {"name", p % 3 ? QStringLiteral("project-%1").arg(p) : QStringLiteral("项目 %1 · 前端").arg(p)},
            {"d", id("dv", p % shape.devices)},
            {"temporary", p % 17 == 0},
            {"meta", QJsonObject{{"missing", p % 23 == 0},
                                 {"edit", true},
                                 {"skills", QJsonArray{".skills/review/SKILL.md", "notes.md"}},
                                 {"files", QJsonArray{"README.md", "src/main.cpp", "src/app.cpp", "CMakeLists.txt"}}}}});
    QJsonArray threads;
    for (int c = 0; c < shape.chats; ++c) {
        const QString chatId = id("c", c);
        // `openChat` must have the form id() produces and lie within the chat count; otherwise no
        // chat is marked as streaming, though the last message still is.
        const bool streaming = streamed > 0 && chatId == openChat;
        // Testing `runningEvery` first keeps zero from becoming a divisor and lets it mean no
        // periodic running chats. Chats lie 60 s apart, newest first, and the streaming one gains
        // a second per streamed character: chat 50 starts 3,000 s behind chat 0 and passes it once
        // `streamed` exceeds 3,000.
        threads.append(QJsonObject{{"id", chatId},
                                   {"title", title(dice, c)},
                                   {"status", streaming || (shape.runningEvery > 0 && c % shape.runningEvery == 0) ? "running" : "done"},
                                   {"p", id("pj", c % shape.projects)},
                                   {"agent", c % 3 ? "codex" : "opencode"},
                                   {"model", c % 3 ? "codex-model-0" : "opencode-model-1"},
                                   {"shared", c % 5 == 0},
                                   {"u", "u1"},
                                   {"updated", 1767190000 + shift - c * 60 + (streaming ? streamed : 0)}});
    }
    QJsonArray messages;
    for (int m = 0; m < shape.messages; ++m) {
        const bool last = m == shape.messages - 1;
        // A finished reply aims at half to one and a half times `replyChars`: 1,000 gives 500 to
        // 1,499. The streamed reply takes its length as given and skips this draw, so the dice
        // stand at the same point for every `streamed` value.
        const int chars = last && streamed > 0 ? streamed : shape.replyChars / 2 + int(dice.next() % shape.replyChars);
        // Braced initialisers are evaluated left to right, so the title is drawn before the reply.
        // A larger `streamed` then repeats the same pieces and adds more, which makes each reply a
        // continuation of the shorter one.
        messages.append(QJsonObject{{"id", id("m", m)},
                                    {"u", "u1"},
                                    {"state", last && streamed > 0 ? "streaming" : "done"},
                                    {"created", 1767190000 + m},
                                    {"agent", "codex"},
                                    {"model", "codex-model-0"},
                                    {"q", title(dice, m)},
                                    {"reply", text(dice, chars)},
                                    {"files", QJsonArray{}},
                                    {"artifacts", QJsonArray{}}});
    }
    QJsonArray stats;
    // The number of rows is fixed at 200 whatever the shape, so small documents carry them as
    // well.
    for (int r = 0; r < 200; ++r)
        stats.append(QJsonObject{{"agent", "codex"}, {"model", "codex-model-0"}, {"d", id("dv", r % shape.devices)},
                                 {"p", id("pj", r % shape.projects)}, {"n", r}, {"tokens", r * 1000}, {"today", r % 4}});
    // These ids are fixed, so they all name existing rows only in a shape with at least 10 chats
    // and 6 projects.
    const QJsonObject prefs{{"alerts", true},
                            {"theme", "dark"},
                            {"color", 2},
                            {"lang", "en"},
                            {"pins", QJsonArray{id("c", 3), id("c", 7)}},
                            {"projectOrder", QJsonArray{id("pj", 5), id("pj", 2)}},
                            {"threadOrder", QJsonArray{id("c", 9), id("c", 1)}}};
    // The messages carry no chat id of their own; `t` is the only place that names the open chat.
    // User "u1" matches the `u` of every chat and message.
    const QJsonObject doc{
        {"s", "sp1"},
        {"t", openChat},
        {"revision", revision},
        {"owner", true},
        {"user", QJsonObject{{"id", "u1"}, {"email", "dev@example.com"}, {"prefs", prefs}}},
        {"spaces", QJsonArray{QJsonObject{{"id", "sp1"}, {"name", ""}, {"personal", true}},
                              QJsonObject{{"id", "sp2"}, {"name", "Studio 工作室"}, {"personal", false}}}},
        {"devices", devices},
        {"projects", projects},
        {"threads", threads},
        {"messages", messages},
        {"alerts", QJsonArray{}},
        {"requests", QJsonArray{}},
        {"invites", QJsonArray{}},
        {"members", QJsonArray{}},
        {"stats", stats},
        {"daily", QJsonArray{QJsonObject{{"age", 0}, {"n", 3}}, QJsonObject{{"age", 1}, {"n", 5}}}},
    };
    // Without the slack of its growth: a benchmark that holds documents of 100,000 chats
    // would count half as much again of its own in the process's memory.
    QByteArray text = QJsonDocument(doc).toJson(QJsonDocument::Compact);
    text.squeeze();
    return text;
}
