/*
 * Builds the demo data in one pass, top down: accounts, then devices, projects, chats with their
 * messages, and usage runs. Each step needs ids returned by the one before, so the order of the
 * calls is fixed by the data. Small builders fill in agents and files, and Seeder adds rows to the
 * store with times counted back from one shared moment. Password hashes go to Auth, everything
 * else to the Store. Apart from ids, salts and that moment, the values written here are fixed, so
 * two runs with the same options give the same picture.
 */
#include "demoseed.h"

#include <QJsonArray>

#include <future>
#include <vector>

namespace devrelay {

namespace {
// Row times and these units are in seconds; seedDemo() converts its millisecond argument once, at
// the top.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

// Mixes two units: `mins` is the window's length in minutes (300 is five hours, 10080 is seven
// days), while `resetIn` is in seconds and is stored as an absolute time.
QuotaWindow window(qint64 now, int mins, double used, qint64 resetIn)
{
    return QuotaWindow{used, now + resetIn, mins};
}

// Callers vary only the two usage figures. The short window resets 2 h 13 min after the seeding
// moment and the weekly one 3 days 5 h after it, whatever the device.
Agent codex(qint64 now, double used5h, double usedWeek)
{
    Agent a;
    a.id = QStringLiteral("codex");
    a.enabled = true;
    a.status = QStringLiteral("ready");
    a.edit = true;
    a.skills = {QStringLiteral("plan"), QStringLiteral("review"), QStringLiteral("tests"), QStringLiteral("refactor")};
    a.models = {
        {QStringLiteral("gpt-5-codex"), QStringLiteral("GPT-5 Codex"), {QStringLiteral("text"), QStringLiteral("image")},
         {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}, true, false},
        {QStringLiteral("gpt-5-mini"), QStringLiteral("GPT-5 mini"), {QStringLiteral("text")}, {}, false, false},
    };
    a.windows = {window(now, 300, used5h, 2 * kHour + 13 * kMinute), window(now, 10080, usedWeek, 3 * kDay + 5 * kHour)};
    return a;
}

// The counterpart of codex() with `edit` false and later resets, so a device holding both shows
// agents with and without editing.
Agent opencode(qint64 now, double used5h, double usedWeek)
{
    Agent a;
    a.id = QStringLiteral("opencode");
    a.enabled = true;
    a.status = QStringLiteral("ready");
    a.edit = false;
    a.skills = {QStringLiteral("explain"), QStringLiteral("docs")};
    a.models = {
        {QStringLiteral("qwen3-coder"), QStringLiteral("Qwen3 Coder"), {QStringLiteral("text")}, {}, false, true},
        {QStringLiteral("kimi-k2"), QStringLiteral("Kimi K2"), {QStringLiteral("text"), QStringLiteral("image")},
         {QStringLiteral("low"), QStringLiteral("high")}, false, false},
    };
    a.windows = {window(now, 300, used5h, 4 * kHour + 2 * kMinute), window(now, 10080, usedWeek, 6 * kDay)};
    return a;
}

// Sets only the id and the status; all other fields keep Agent's defaults, so it offers no models,
// skills or windows of its own here.
Agent codebuddyNeedsLogin()
{
    Agent a;
    a.id = QStringLiteral("codebuddy");
    a.status = QStringLiteral("needs_login");
    return a;
}

// One question with its answer, before chat() turns it into a Message. The brace lists below
// depend on this field order, and the defaults let a finished turn be written as just a question
// and a reply. To reach `error` or the files, the fields before them must be spelled out.
struct Turn {
    QString q;
    QString reply;
    QString state = QStringLiteral("done");
    QString error = {};
    QList<StoredFile> files = {};
    QList<StoredFile> artifacts = {};
};

StoredFile textFile(const QString &name, const QString &text)
{
    return {QString(), name, QStringLiteral("text/plain"), text.toUtf8()};
}

// A 96 × 64 PNG: a coral square on two bands.
StoredFile screenshot()
{
    return {QString(), QStringLiteral("screenshot.png"), QStringLiteral("image/png"),
            QByteArray::fromBase64(
                "iVBORw0KGgoAAAANSUhEUgAAAGAAAABACAIAAABqVuVZAAAAgElEQVR42u3QsQ0AEAAAQdOorWQKMZMhaVUqIuGSX+AvxJi0KC"
                "AABAgQIECAAAESIECAAAECBAiQDgP1mq8ECBAgQIAAAQIECBAgQIAA/QFUWt/eLaATL4AAAQIECBAgQIAAAQIECNAfQC8FCBAg"
                "QIAAAQIESIAAAQIECBAgQJoaX2i74N6MfJEAAAAASUVORK5CYII=")};
}

// Ties the store to one moment, so that all rows agree on what "now" is. It is created as {store,
// now}, which relies on the member order, and it keeps a reference, so the store must outlive it.
struct Seeder {
    Store &store;
    qint64 now;   // seconds

    // Covers the ordinary case only. A project that is missing or temporary needs fields this has
    // no parameter for, so seedDemo() fills in those two by hand.
    QString project(const QString &space, const QString &name, const QString &device, bool edit,
                    QStringList files, QStringList skills)
    {
        Project p;
        p.space = space;
        p.name = name;
        p.d = device;
        p.edit = edit;
        p.files = std::move(files);
        p.skills = std::move(skills);
        return store.addProject(p);
    }

    // Adds a chat with its turns; returns the id of its last message.
    QString chat(const Chat &base, const QList<Turn> &turns, QString *chatId = nullptr)
    {
        // The chat goes in first because each of its messages carries the id that addChat()
        // returns.
        const QString t = store.addChat(base);
        if (chatId)
            *chatId = t;
        // Stays empty if there are no turns; callers that schedule a reply must pass at least one.
        QString last;
        // Messages are four minutes apart and the last is created four minutes before the chat's
        // `updated`. With two turns and a chat updated 5 minutes ago, they are created 13 and 9
        // minutes ago.
        qint64 created = base.updated - qint64(turns.size()) * 4 * kMinute;
        for (const Turn &turn : turns) {
            Message m;
            m.t = t;
            m.u = base.u;
            m.state = turn.state;
            m.created = created;
            m.agent = base.agent;
            m.model = base.model;
            m.q = turn.q;
            m.reply = turn.reply;
            m.mode = QStringLiteral("read");
            m.error = turn.error;
            m.files = turn.files;
            m.artifacts = turn.artifacts;
            last = store.addMessage(m);
            created += 4 * kMinute;
        }
        return last;
    }

    // Only fills in a Chat; nothing is stored until the result is passed on. `ago` is in seconds
    // before the shared moment, so a larger value means an older chat.
    Chat base(const QString &space, const QString &p, const QString &u, const QString &title,
              const QString &agent, const QString &model, const QString &status, qint64 ago, bool shared = false)
    {
        Chat c;
        c.space = space;
        c.p = p;
        c.u = u;
        c.title = title;
        c.agent = agent;
        c.model = model;
        c.status = status;
        c.updated = now - ago;
        c.shared = shared;
        return c;
    }

    // Finished runs over the last ten days, so the usage page and its 7-day trend have data.
    void runs(const QString &space, const QList<Run> &kinds, const QList<int> &perDay)
    {
        // Counts across all days and is not reset, so the kinds keep rotating. With four kinds and
        // three runs on day 0, day 1 begins with the fourth kind.
        int k = 0;
        for (int day = 0; day < perDay.size(); ++day) {
            for (int i = 0; i < perDay[day]; ++i, ++k) {
                Run run = kinds[k % kinds.size()];
                run.space = space;
                // Varied but repeatable, from 1800 to 10799: k = 0 gives 1800, k = 1 gives 2777,
                // and k = 10 wraps round to 2570.
                run.tokens = 1800 + (k * 977) % 9000;
                // Days are 24-hour steps back from now, not calendar days. Runs within one lie 47
                // minutes apart, the first 47 minutes before its end, so up to 30 runs fit before
                // they reach into the next step.
                run.at = now - day * kDay - (i + 1) * 47 * kMinute;
                store.addRun(run);
            }
        }
    }
};
} // namespace

// The account list and the seeded alert both take the address from here, which keeps the two in
// agreement.
QString demoMemberEmail()
{
    return QStringLiteral("sam@lumvark.dev");
}

// This account files a request to the team space but gets no membership there.
QString demoRequesterEmail()
{
    return QStringLiteral("kai@lumvark.dev");
}

void seedDemo(Store &store, Auth &auth, const Options &options, qint64 nowMs)
{
    const qint64 now = nowMs / 1000;
    Seeder seed{store, now};

    // Hashing is deliberately slow; do the three accounts side by side.
    const QStringList emails{options.demoEmail, demoMemberEmail(), demoRequesterEmail()};
    std::vector<std::future<QByteArray>> hashes;
    // The explicit launch policy matters: the default one may put the work off until get(), which
    // would run the hashes one after another. Each call draws its own salt, so the three records
    // differ although the password is the same.
    for (qsizetype i = 0; i < emails.size(); ++i)
        hashes.push_back(std::async(std::launch::async, passwords::hash, options.demoPassword));
    QStringList ids;
    for (qsizetype i = 0; i < emails.size(); ++i) {
        QString id;
        if (const User *existing = store.userByEmail(emails[i]))
            id = existing->id;   // --demo-email named a teammate's address
        else
            id = store.addUser(emails[i]);
        // Waits for that account's hash. If an address occurs twice, the second record replaces
        // the first under the same id, and the password still verifies because both were made from
        // it.
        auth.credentials.insert(id, hashes[size_t(i)].get());
        // Appended in both cases, so `ids` has three entries in the order of `emails`, possibly
        // with a repeat. The lookups by position below rely on this.
        ids.append(id);
    }
    const QString demo = ids[0], sam = ids[1], kai = ids[2];
    // The personal space belongs to the stored user, so it can be read only after the accounts are
    // in.
    const QString personal = store.user(demo)->personal;

    // --- personal space: an online and an offline Mac ---
    Device studio;
    studio.space = personal;
    studio.name = QStringLiteral("Studio Mac");
    studio.online = true;
    // One device with three agent conditions: ready with editing, ready without editing, and
    // waiting for a login.
    studio.agents = {codex(now, 23.5, 41), opencode(now, 8, 17.25), codebuddyNeedsLogin()};
    const QString dvStudio = store.addDevice(studio);

    Device travel;
    travel.space = personal;
    travel.name = QStringLiteral("Travel MacBook");
    travel.online = false;
    travel.agents = {codex(now, 61, 72)};
    const QString dvTravel = store.addDevice(travel);

    const QString site = seed.project(personal, QStringLiteral("lumvark-site"), dvStudio, true,
        {QStringLiteral("README.md"), QStringLiteral("package.json"), QStringLiteral("src/main.ts"),
         QStringLiteral("src/theme.css"), QStringLiteral("tests/signin.spec.ts")},
        {QStringLiteral(".skills/review/SKILL.md"), QStringLiteral("notes.md")});
    const QString gateway = seed.project(personal, QStringLiteral("api-gateway"), dvStudio, false,
        {QStringLiteral("go.mod"), QStringLiteral("cmd/gateway/main.go"), QStringLiteral("internal/limit/limiter.go"),
         QStringLiteral("CHANGELOG.md")},
        {QStringLiteral(".skills/deploy/SKILL.md")});
    // Its id is still needed afterwards, because a finished chat is attached to it below; this
    // gives a chat whose project is missing.
    Project gone;
    gone.space = personal;
    gone.name = QStringLiteral("old-prototype");
    gone.d = dvStudio;
    gone.missing = true;   // the folder was moved away on the Mac
    const QString prototype = store.addProject(gone);
    Project temp;
    temp.space = personal;
    temp.name = QStringLiteral("Temporary chat");
    temp.d = dvStudio;
    // The only project seeded with a creator.
    temp.creator = demo;
    temp.temporary = true;
    const QString scratch = store.addProject(temp);
    const QString notes = seed.project(personal, QStringLiteral("field-notes"), dvTravel, true,
        {QStringLiteral("2024/lisbon.md"), QStringLiteral("2024/porto.md")}, {});

    const QString codexModel = QStringLiteral("gpt-5-codex");
    const QString openModel = QStringLiteral("qwen3-coder");
    // Receives the first chat's id through chat()'s out parameter and is read at the very end, for
    // the pins preference.
    QString pinned;
    seed.chat(seed.base(personal, site, demo, QStringLiteral("Fix the flaky sign-in test"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 5 * kMinute),
              {{QStringLiteral("The sign-in test fails about one run in five. Why? The log and a screenshot are attached."),
                QStringLiteral("The test types before the form is attached. It now waits for the field to be ready:\n\n"
                               "```ts\nawait page.waitForSelector('#email', { state: 'attached' });\n"
                               "await page.fill('#email', user.email);\n```\n\nThe patch is attached."),
                QStringLiteral("done"), QString(),
                {screenshot(), textFile(QStringLiteral("ci-log.txt"),
                                        QStringLiteral("FAIL signin.spec.ts\n  expected #email to be visible\n  at 2.31s\n"))},
                {textFile(QStringLiteral("wait-for-form.diff"),
                          QStringLiteral("--- a/tests/signin.spec.ts\n+++ b/tests/signin.spec.ts\n@@ -12,3 +12,4 @@\n"
                                         "+  await page.waitForSelector('#email', { state: 'attached' });\n"
                                         "   await page.fill('#email', user.email);\n"))}},
               {QStringLiteral("Run it 50 times to be sure."), QStringLiteral("50 of 50 runs passed.")}},
              &pinned);
    QString dark;
    // The chat's status and its last turn's state are given separately and nothing here checks
    // them against each other, so keep them equal: both are "running". The reply is empty because
    // its text is scheduled below.
    const QString darkReply = seed.chat(
        seed.base(personal, site, demo, QStringLiteral("Add a dark mode toggle"), QStringLiteral("codex"),
                  codexModel, QStringLiteral("running"), 2 * kMinute),
        {{QStringLiteral("Where is the theme chosen?"), QStringLiteral("In src/theme.css, through two custom properties.")},
         {QStringLiteral("Add a toggle to the header that switches between light and dark."), QString(),
          QStringLiteral("running")}},
        &dark);
    // Needs both ids: `dark` is the chat, and `darkReply` is its second message, since chat()
    // returns the last one added.
    store.scheduleReply(dark, darkReply,
        QStringLiteral("I added a toggle button to the header. It flips a data-theme attribute on the root "
                       "element, and theme.css now defines both palettes:\n\n```css\n:root[data-theme=\"dark\"] {\n"
                       "  --bg: #0e0e12;\n  --fg: #ffffff;\n}\n```\n\nThe choice is kept in local storage."),
        {textFile(QStringLiteral("theme-toggle.diff"),
                  QStringLiteral("+<button id=\"theme\" aria-label=\"Theme\"></button>\n"))});
    QString release;
    // The same pairing for a chat that has not started. With a single turn, the returned id is
    // that of its only message.
    const QString releaseReply = seed.chat(
        seed.base(personal, gateway, demo, QStringLiteral("Write the release notes for 2.4"), QStringLiteral("opencode"),
                  openModel, QStringLiteral("queued"), 1 * kMinute),
        {{QStringLiteral("Write release notes for 2.4 from CHANGELOG.md."), QString(), QStringLiteral("queued")}},
        &release);
    store.scheduleReply(release, releaseReply,
        QStringLiteral("Release 2.4 brings per-route rate limits, faster cold starts and clearer error pages. "
                       "Upgrading needs no configuration change."),
        {textFile(QStringLiteral("RELEASE-2.4.md"),
                  QStringLiteral("# 2.4\n\n- Per-route rate limits\n- Faster cold starts\n- Clearer error pages\n"))});
    // A cancelled turn keeps the part of the reply that had arrived, whereas the failed turn below
    // has an error text and no reply.
    seed.chat(seed.base(personal, gateway, demo, QStringLiteral("Refactor the rate limiter"), QStringLiteral("opencode"),
                        openModel, QStringLiteral("cancelled"), 50 * kMinute),
              {{QStringLiteral("Split limiter.go into a token bucket and a store."),
                QStringLiteral("Starting with the bucket type"), QStringLiteral("cancelled")}});
    seed.chat(seed.base(personal, gateway, demo, QStringLiteral("Why does the build fail on CI?"), QStringLiteral("codex"),
                        QStringLiteral("gpt-5-mini"), QStringLiteral("failed"), 3 * kHour),
              {{QStringLiteral("The CI build fails since this morning."), QString(), QStringLiteral("failed"),
                QStringLiteral("The agent stopped: usage limit reached.")}});
    // Placed in the temporary project, which gives that project its one chat.
    seed.chat(seed.base(personal, scratch, demo, QStringLiteral("Quick regex question"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 2 * kHour),
              {{QStringLiteral("A regex for a semantic version?"),
                QStringLiteral("^\\d+\\.\\d+\\.\\d+(-[0-9A-Za-z.-]+)?$")}});
    // Belongs to the project on the offline Mac, so there is finished work to show for a device
    // that is not connected.
    seed.chat(seed.base(personal, notes, demo, QStringLiteral("Summarise the trip notes"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 1 * kDay + 2 * kHour),
              {{QStringLiteral("Summarise the Lisbon notes in five bullets."),
                QStringLiteral("Trams, tiles, the river walk, a rainy Tuesday and the best custard tart.")}});
    seed.chat(seed.base(personal, prototype, demo, QStringLiteral("Sketch the onboarding flow"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 3 * kDay),
              {{QStringLiteral("Sketch a three-step onboarding."),
                QStringLiteral("Welcome, connect a Mac, pick a project.")}});
    // The oldest seeded chat, at ten days.
    seed.chat(seed.base(personal, site, demo, QStringLiteral("Upgrade the build to Node 22"), QStringLiteral("opencode"),
                        openModel, QStringLiteral("done"), 10 * kDay),
              {{QStringLiteral("Upgrade to Node 22."), QStringLiteral("Done; two dependencies needed a bump.")}});

    // Space, tokens and time are left blank in the kinds because runs() sets them on each copy.
    // The counts start with the most recent day: 35 runs over ten days, 24 of them in the first
    // seven entries and 11 in the older three.
    seed.runs(personal,
              {{{}, demo, QStringLiteral("codex"), codexModel, dvStudio, site, 0, 0},
               {{}, demo, QStringLiteral("opencode"), openModel, dvStudio, gateway, 0, 0},
               {{}, demo, QStringLiteral("codex"), QStringLiteral("gpt-5-mini"), dvStudio, gateway, 0, 0},
               {{}, demo, QStringLiteral("codex"), codexModel, dvTravel, notes, 0, 0}},
              {3, 5, 2, 4, 6, 1, 3, 2, 4, 5});

    // --- a team space the demo account owns ---
    const QString team = store.addSpace(QStringLiteral("Studio"), demo);
    Device mini;
    mini.space = team;
    mini.name = QStringLiteral("Build Mac mini");
    mini.online = true;
    // The same two agents as on the first Mac with lower usage figures; only the numbers passed in
    // differ.
    mini.agents = {codex(now, 12.5, 33), opencode(now, 2, 9.5)};
    const QString dvMini = store.addDevice(mini);
    const QString mobile = seed.project(team, QStringLiteral("mobile-app"), dvMini, true,
        {QStringLiteral("README.md"), QStringLiteral("App/AppDelegate.swift"), QStringLiteral("App/Navigation.swift")},
        {QStringLiteral(".skills/release/SKILL.md")});
    const QString design = seed.project(team, QStringLiteral("design-system"), dvMini, true,
        {QStringLiteral("tokens/colors.json"), QStringLiteral("tokens/spacing.json")},
        {QStringLiteral("guidelines.md")});

    // The membership names one project, and both of this member's chats below are in that project.
    // Seeding one in the other project would not match it.
    store.addMember({team, sam, mobile});
    // The invite names a device where the membership above names a project, so the team's lists
    // show access of both sorts.
    store.addInvite({{}, team, QStringLiteral("lee@lumvark.dev"), dvMini});
    store.addRequest({{}, team, kai, QStringLiteral("I need the design-system project to review the new tokens.")});
    // Comes from an account that was made a member just above: a request can exist beside a
    // membership.
    store.addRequest({{}, team, sam, QStringLiteral("Could I run release builds on the Build Mac mini?")});
    // Uses the seconds value `now`, like the other rows, and not `nowMs`.
    store.addAlert({{}, team, demoMemberEmail(), now - 40 * kMinute});

    // The last argument marks the chat as shared. The four team chats cover each pairing: one
    // shared and one unshared chat for each of the two accounts.
    seed.chat(seed.base(team, mobile, sam, QStringLiteral("Crash on launch on iOS 17"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 30 * kMinute, true),
              {{QStringLiteral("The app crashes at launch on iOS 17."),
                QStringLiteral("A force unwrap in AppDelegate ran before the window existed. Fixed.")}});
    seed.chat(seed.base(team, mobile, demo, QStringLiteral("Plan the 3.0 navigation"), QStringLiteral("opencode"),
                        openModel, QStringLiteral("done"), 1 * kHour, true),
              {{QStringLiteral("Propose a tab structure for 3.0."), QStringLiteral("Home, Projects, Activity, Settings.")}});
    seed.chat(seed.base(team, design, demo, QStringLiteral("Token naming cleanup"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 4 * kHour),
              {{QStringLiteral("Find colour tokens that are never used."), QStringLiteral("Seven, listed in the diff.")}});
    seed.chat(seed.base(team, mobile, sam, QStringLiteral("Try a faster build script"), QStringLiteral("codex"),
                        codexModel, QStringLiteral("done"), 6 * kHour),
              {{QStringLiteral("Can the build skip unchanged targets?"), QStringLiteral("Yes; see build.sh.")}});

    // Seven counts give 15 runs, so the rotation through three kinds yields exactly five of each.
    seed.runs(team,
              {{{}, sam, QStringLiteral("codex"), codexModel, dvMini, mobile, 0, 0},
               {{}, demo, QStringLiteral("opencode"), openModel, dvMini, mobile, 0, 0},
               {{}, demo, QStringLiteral("codex"), codexModel, dvMini, design, 0, 0}},
              {2, 3, 1, 2, 4, 2, 1});

    // Has to follow the chats, since the pins list holds an id that exists only once the first
    // chat is stored.
    store.setPrefs(demo, {{QStringLiteral("alerts"), true},
                          {QStringLiteral("theme"), QStringLiteral("dark")},
                          {QStringLiteral("color"), 0},
                          {QStringLiteral("pins"), QJsonArray{pinned}}});

    // Zero or a negative count adds no long chat at all, not an empty one.
    if (options.seedMessages > 0) {
        Chat longChat = seed.base(personal, site, demo, QStringLiteral("Long conversation"), QStringLiteral("codex"),
                                  codexModel, QStringLiteral("done"), 30 * kMinute);
        // Takes the unsaved Chat and adds it together with its turns, so it must not go through
        // Seeder::chat() as well, or it would be stored twice.
        seedLongChat(store, longChat, options.seedMessages);
    }
}

} // namespace devrelay
