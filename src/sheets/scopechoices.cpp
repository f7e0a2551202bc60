/*
 * Lists the choices of scope, the entire space, then devices, then projects, and keeps the label
 * of the chosen one. New session data or a new language rebuilds the rows and then the label;
 * setScope touches the label alone. labelOf and rebuild share the project label helper, so a row
 * and the chosen label read alike.
 */
#include "scopechoices.h"

#include "core/session.h"

#include <QHash>

namespace {
const QString kKey = QStringLiteral("key");
const QString kValue = QStringLiteral("value");
const QString kLabel = QStringLiteral("label");
const QString kAll = QStringLiteral("*");

Item row(const QString &key, const QString &value, const QString &label)
{
    return Item(QJsonObject{{kKey, key}, {kValue, value}, {kLabel, label}});
}

QString projectLabel(const Item &project, const QHash<QString, QString> &deviceTitles)
{
    return deviceTitles.value(project[QStringLiteral("d")]) + QStringLiteral(" · ") + project.title();
}

// One hash for all rows saves a search through the devices for each project.
QHash<QString, QString> titlesOf(const Items &devices)
{
    QHash<QString, QString> titles;
    titles.reserve(devices.size());
    for (const Item &d : devices)
        if (!titles.contains(d.id())) // the first device of an id wins, as at() finds it
            titles.insert(d.id(), d.title());
    return titles;
}
} // namespace

ScopeChoices::ScopeChoices(QObject *parent) : ScopeChoices(nullptr, parent) {}

ScopeChoices::ScopeChoices(Session *session, QObject *parent)
    : Controller(session, parent), m_model(new ItemListModel(this))
{
    m_model->setKeyField(kKey);
    if (Session *s = this->session()) {
        connect(s, &Session::derivedChanged, this, &ScopeChoices::rebuild);
        connect(s, &Session::langChanged, this, &ScopeChoices::rebuild);
    }
    rebuild();
}

void ScopeChoices::setScope(const QString &scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    relabel();
}

QString ScopeChoices::labelOf(const QString &scope) const
{
    if (scope == kAll)
        return l("整个空间", "Entire space");
    const Session *s = session();
    if (!s)
        return {};
    const Items devices = s->devices();
    // Projects are tried first, so an id held by both a project and a device gets the project's
    // label.
    const Item project = at(s->projects(), scope);
    if (!project.isEmpty())
        return projectLabel(project, titlesOf(devices));
    return at(devices, scope).title();
}

void ScopeChoices::rebuild()
{
    Items rows{row(kAll, kAll, l("整个空间", "Entire space"))};
    if (const Session *s = session()) {
        const Items devices = s->devices();
        const Items projects = s->projects();
        const QHash<QString, QString> titles = titlesOf(devices);
        rows.reserve(1 + devices.size() + projects.size());
        // The prefixes keep row keys apart when a device and a project share an id; the value
        // stays the bare id that labelOf looks up.
        for (const Item &d : devices)
            rows.append(row(QStringLiteral("d/") + d.id(), d.id(), d.title()));
        for (const Item &p : projects)
            rows.append(row(QStringLiteral("p/") + p.id(), p.id(), projectLabel(p, titles)));
    }
    m_model->setItems(rows);
    // The label may differ now although m_scope did not change, as after a rename.
    relabel();
}

void ScopeChoices::relabel()
{
    const QString label = labelOf(m_scope);
    if (label == m_label)
        return;
    m_label = label;
    emit labelChanged();
}
