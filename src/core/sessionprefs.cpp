// Preferences, manual orders and pins. (Filled in by the preferences work.)
#include "session.h"

void Session::pref(const QString &, const QVariant &) {}
void Session::changeLanguage(const QString &language) { setLang(language); }
Items Session::orderedChats(const QString &) const { return chats(); }
bool Session::canMove(const QString &, const QString &, const QString &) const { return false; }
bool Session::reorder(const QString &, const QString &, bool, const QString &) { return false; }
void Session::pin(const QString &) {}
QCoro::Task<> Session::savePrefs(QString, QJsonObject, QUuid, std::shared_ptr<QCoro::Task<>>) { co_return; }
