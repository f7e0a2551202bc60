/*
 * Drives one small form of the sheet, from its key to the request it posts. The key's action picks
 * a row of a constant table, and the getters work out the texts, limit and scope flag from that
 * row on every read, so changed() is all a view needs to read them again. submit() passes a valid
 * form to send(), which posts it, lets the session catch up, and then closes the sheet or leaves
 * the form open with a code. A shown code blocks further submits and turns the return key into a
 * copy.
 */
#include "sheetform.h"

#include "conversation/clipboard.h"
#include "core/session.h"

#include <QPointer>

namespace {

// One text in both languages. An omitted one ({}) has null pointers, and the getters test only zh
// for that, so both strings must be set together.
struct Text
{
    const char *zh;
    const char *en;
};

// What differs between the forms. An action missing here gets a form without input or
// scope, titled by the router's table.
struct Spec
{
    const char *action;
    const char *symbol;
    Text input;   // no input field when empty
    Text hint;
    int limit;
    bool scope;
    Text button;  // the title when empty
    const char *path;
};

const Spec specs[] = {
    {"create", "person.2", {"团队名称", "Team name"}, {"输入团队名称", "Enter a team name"}, 48, false, {}, "team"},
    {"join", "person.badge.plus", {"邀请码", "Invite code"}, {"粘贴邀请码", "Paste the invite code"}, 120, false, {}, "join"},
    {"invite", "person.badge.plus", {"成员邮箱", "Email address"}, {"输入成员邮箱", "Enter an email address"}, 200, true,
     {"生成邀请码", "Create code"}, "invite"},
    {"request", "lock", {"所需设备或项目", "Project or device"}, {}, 300, false, {}, "request"},
    {"decide", "lock", {}, {}, 120, true, {}, "decide"},
    {"grant", "lock", {}, {}, 120, true, {}, "grant"},
};

// Null for an action outside the table, which includes the empty action of a form without a key;
// every caller has its own fallback for that.
const Spec *specOf(const QString &action)
{
    for (const Spec &spec : specs)
        if (action == QLatin1String(spec.action))
            return &spec;
    return nullptr;
}

} // namespace

SheetForm::SheetForm(QObject *parent) : SheetForm(nullptr, parent) {}

SheetForm::SheetForm(Session *session, QObject *parent) : Controller(session, parent)
{
    follow(&SheetForm::changed, {&Session::langChanged});
    if (Session *s = this->session()) {
        // The flag stays set once raised. If the sheet goes from "join" to "" and back to "join",
        // the key matches again but belongs to a newer sheet, which a late answer to this form
        // must not close.
        connect(s, &Session::sheetChanged, this, [this] {
            const Session *s = this->session();
            if (s && s->sheet() != m_key)
                m_sheetLeft = true;
        });
    }
}

void SheetForm::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    // Key and parsed parts change together before the signal, so its handlers read texts that fit
    // the new key.
    m_parsed = SheetKey::parse(key);
    emit changed();
}

QString SheetForm::title() const
{
    const Session *s = session();
    return sheetTitle(m_parsed, s && s->lang() == QLatin1String("zh"));
}

QString SheetForm::symbol() const
{
    const Spec *spec = specOf(m_parsed.action);
    return QString::fromLatin1(spec ? spec->symbol : "lock");
}

QString SheetForm::input() const
{
    const Spec *spec = specOf(m_parsed.action);
    return spec && spec->input.zh ? l(spec->input.zh, spec->input.en) : QString();
}

QString SheetForm::hint() const
{
    const Spec *spec = specOf(m_parsed.action);
    if (spec && spec->hint.zh)
        return l(spec->hint.zh, spec->hint.en);
    // Reached by "request", whose row has an input but no hint, and by the actions without input.
    return l("描述你需要的访问权限", "Describe the access you need");
}

int SheetForm::limit() const
{
    const Spec *spec = specOf(m_parsed.action);
    return spec ? spec->limit : 120;
}

QString SheetForm::limitText() const
{
    const QString n = QString::number(limit());
    return l("最多 ", "Use up to ") + n + l(" 个字符", " characters");
}

bool SheetForm::hasScope() const
{
    const Spec *spec = specOf(m_parsed.action);
    return spec && spec->scope;
}

QString SheetForm::buttonLabel() const
{
    const Spec *spec = specOf(m_parsed.action);
    // Only "invite" names its button; the others repeat the title, so "join" reads "Join team" on
    // both.
    return spec && spec->button.zh ? l(spec->button.zh, spec->button.en) : title();
}

void SheetForm::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

void SheetForm::setScope(const QString &scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit changed();
}

void SheetForm::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    emit changed();
}

void SheetForm::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit changed();
}

bool SheetForm::tooLong() const
{
    // Counts code points, not UTF-16 units: 48 emoji of two units each fit the limit of 48 for
    // "create", although QString::size() would give 96.
    return trimmed().toUcs4().size() > limit();
}

bool SheetForm::valid() const
{
    // Tested first so that a running request also blocks the forms without input, which are
    // otherwise valid whatever value they hold.
    if (m_working)
        return false;
    if (input().isEmpty())
        return true;
    return !trimmed().isEmpty() && !tooLong();
}

QString SheetForm::path() const
{
    const Spec *spec = specOf(m_parsed.action);
    return spec ? QString::fromLatin1(spec->path) : m_parsed.action;
}

QJsonObject SheetForm::body() const
{
    // One text goes out under four names, whatever the action. A form without input sends it empty
    // even if a value was set: "grant:u7" posts the scope, "u7" as "u" and four empty texts.
    const QString text = input().isEmpty() ? QString() : trimmed();
    return {
        {QStringLiteral("name"), text},
        {QStringLiteral("note"), text},
        {QStringLiteral("email"), text},
        {QStringLiteral("code"), text},
        {QStringLiteral("scope"), m_scope},
        {QStringLiteral("u"), m_parsed.target},
        {QStringLiteral("allow"), true},
    };
}

void SheetForm::submit()
{
    Session *s = session();
    if (!s || !valid() || !m_code.isEmpty())
        return;
    // Raised before the request starts, so a second submit() in the meantime fails in valid().
    setWorking(true);
    s->work(send(path(), body()));
}

void SheetForm::returnKey()
{
    if (!m_code.isEmpty())
        copyCode();
    else
        submit();
}

void SheetForm::copyCode()
{
    if (m_code.isEmpty())
        return;
    copyText(m_code);
    if (Session *s = session())
        s->flash(l("已复制", "Copied"));
}

void SheetForm::closeOwnSheet()
{
    Session *s = session();
    if (s && !m_sheetLeft && s->sheet() == m_key)
        s->setSheet(QString());
}

// Takes path and body by value because the coroutine outlives the call in submit(); references to
// those temporaries would dangle after the first suspension.
QCoro::Task<> SheetForm::send(QString path, QJsonObject body)
{
    // Every exit clears `working`, unless the form is gone by then.
    struct Working
    {
        // A guarded pointer, since the coroutine's frame may be destroyed after the form.
        QPointer<SheetForm> form;
        ~Working()
        {
            if (form)
                form->setWorking(false);
        }
    } working{this};

    // Fetches the session anew for each step, as it may have gone during a suspension; Cancelled
    // then ends the task.
    const auto live = [this]() -> Session & {
        Session *s = session();
        if (!s)
            throw Cancelled();
        return *s;
    };

    const Item answer = co_await lifetime()(live().api(path, body, lifetime().token()));
    // The answer is read before any follow-up: once the request went through, a failed
    // refresh or space switch must neither lose a created invite's code nor lead to a
    // second request.
    const QString space = answer[QStringLiteral("s")];
    const QString code = answer[QStringLiteral("code")];
    std::exception_ptr followUp;
    try {
        if (!space.isEmpty())
            co_await lifetime()(live().switchSpace(space));
        else
            co_await lifetime()(live().refresh(lifetime().token()));
    } catch (const Cancelled &) {
        // Leaves at once, so a cancelled task neither closes the sheet nor shows a code.
        throw;
    } catch (...) {
        // Held back until the outcome is shown, then thrown again at the end so that the failure
        // is still reported.
        followUp = std::current_exception();
    }
    // Only an answer with a code and no space keeps the form open. An answer with neither, or with
    // both, closes it.
    if (!space.isEmpty() || code.isEmpty())
        closeOwnSheet(); // the space switch closed it already unless it failed
    else
        setCode(code);
    if (followUp)
        std::rethrow_exception(followUp);
}
