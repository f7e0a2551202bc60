/*
 * Keeps one notice text and a single-shot timer that clears it. Both a flash and the timer's end
 * go through setText, which stops the timer and emits the signal. An exception becomes a notice in
 * two steps: problem reduces it to a key, and faultText turns the key into a sentence in the
 * wanted language.
 */
#include "notices.h"

#include "fault.h"

Notices::Notices(std::chrono::milliseconds life, QObject *parent) : QObject(parent)
{
    m_life.setSingleShot(true);
    m_life.setTimerType(Qt::PreciseTimer);
    m_life.setInterval(life);
    connect(&m_life, &QTimer::timeout, this, [this] { setText(QString()); });
}

void Notices::setText(const QString &text)
{
    // Without the stop, a timer still running from an earlier flash would clear the text set here.
    m_life.stop();
    m_text = text;
    emit changed();
}

void Notices::flash(const QString &text)
{
    setText(text);
    // Must follow setText, which stops the timer: started earlier, the notice would never expire.
    m_life.start();
}

void Notices::problem(std::exception_ptr error, bool zh)
{
    QString key;
    try {
        // Rethrowing lets the handlers sort the error by type, so `error` must not be null.
        // TransportError and ParseError end in the last handler.
        std::rethrow_exception(error);
    } catch (const Cancelled &) {
        return;
    } catch (const Fault &fault) {
        key = fault.key;
    } catch (...) {
        key = QStringLiteral("network");
    }
    flash(faultText(key, zh));
}

QString Notices::faultText(const QString &key, bool zh)
{
    struct Row
    {
        const char *key;
        const char *zh;
        const char *en;
    };
    static const Row rows[] = {
        {"auth", "请重新登录", "Sign in again"},
        {"email", "请检查邮箱地址", "Check the email address"},
        {"beta", "内测期间仅限受邀邮箱", "Private beta · Invited email only"},
        {"credentials", "邮箱、密码不匹配或邮箱已使用", "Check your credentials or sign in instead"},
        {"password", "密码需 10 至 256 个字符", "Use 10 to 256 characters"},
        {"code", "验证码有误或已过期", "Invalid or expired code"},
        {"mail", "邮件服务暂不可用", "Email service unavailable"},
        {"invite", "邀请码无效或邮箱不匹配", "Check the invite and email"},
        {"offline", "设备离线", "Mac offline"},
        {"busy", "请等待上次回复", "Wait for the last reply"},
        {"file", "支持图片与文本，最多 5 份，共 6 MB", "Up to 5 images or text files • 6 MB total"},
        {"slow", "操作频繁，稍后重试", "Try again in a moment"},
        {"denied", "无权访问", "Access denied"},
        {"model", "请重新选择模型", "Select another model"},
        {"network", "暂时无法连接", "Connection unavailable"},
        {"host", "请在已接入的 Mac 上管理", "Manage this on the connected Mac"},
        {"duplicate", "这台设备上已有同名项目", "A project with that name already exists"},
        {"material", "项目目录暂不可用", "Folder unavailable"},
    };
    // The first row with the key wins: "offline" gives "Mac offline" in English, and a key with no
    // row falls through to the general text.
    for (const Row &row : rows)
        if (key == QLatin1String(row.key))
            return QString::fromUtf8(zh ? row.zh : row.en);
    return zh ? QStringLiteral("操作失败，请重试") : QStringLiteral("Please try again");
}
