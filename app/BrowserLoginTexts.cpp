#include "BrowserLoginTexts.h"

#include <QDateTime>

#include <chrono>

namespace {

QString reasonText(BrowserMiss::Why why)
{
    switch (why) {
    case BrowserMiss::Why::NotInstalled:
        return QStringLiteral("未安装");
    case BrowserMiss::Why::NoLogin:
        return QStringLiteral("没有登录 Tavo");
    case BrowserMiss::Why::Expired:
        return QStringLiteral("登录已过期");
    case BrowserMiss::Why::Locked:
        return QStringLiteral("cookie 文件被锁定或已损坏，无法读取");
    case BrowserMiss::Why::Sealed:
        return QStringLiteral("cookie 被浏览器加密封存，无法读取");
    case BrowserMiss::Why::KeyringRefused:
        return QStringLiteral("系统密钥环拒绝提供密钥");
    case BrowserMiss::Why::KeyringNoItem:
        return QStringLiteral("系统密钥环里没有该浏览器的密钥");
    case BrowserMiss::Why::KeyringLocked:
        return QStringLiteral("系统密钥环已锁定：先打开该浏览器一次（它会请求解锁），再重试");
    case BrowserMiss::Why::KeyringSilent:
        return QStringLiteral("系统密钥环没有回应");
    case BrowserMiss::Why::Busy:
        return QStringLiteral("浏览器正在写入 cookie，请稍后再试");
    case BrowserMiss::Why::OutOfTime:
        return QStringLiteral("读取超时，没来得及读取它的 cookie，请再试一次");
    case BrowserMiss::Why::TooLarge:
        return QStringLiteral("cookie 文件大于 256 MiB，不像是浏览器的 cookie 文件，没有读取");
    case BrowserMiss::Why::BadValue:
        return QStringLiteral("cookie 中有无效的值");
    }
    return QString();
}

QString lastUsedText(const std::optional<std::chrono::system_clock::time_point>& lastUsed)
{
    if (!lastUsed)
        return QStringLiteral("未知");
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(lastUsed->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count()).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

QString browserEntryText()
{
    return QStringLiteral("从浏览器读取 cookie");
}

QString cookieFieldToolTip()
{
    return QStringLiteral("右键菜单可从浏览器读取 cookie");
}

QString chooserTitle()
{
    return QStringLiteral("选择登录");
}

QString chooserPrompt()
{
    return QStringLiteral("在浏览器中找到多个 Tavo 登录，请选择一个：");
}

QString chooserListName()
{
    return QStringLiteral("登录列表");
}

QStringList chooserColumns()
{
    return {QStringLiteral("浏览器"), QStringLiteral("配置"), QStringLiteral("用户 ID"), QStringLiteral("上次使用")};
}

QString chooserAcceptText()
{
    return QStringLiteral("确定");
}

QString chooserCancelText()
{
    return QStringLiteral("取消");
}

QStringList chooserRow(const BrowserLogin& login)
{
    return {QString::fromStdString(login.browser), QString::fromStdString(login.profile),
            QString::fromStdString(login.userId), lastUsedText(login.lastUsed)};
}

QString noBrowserLoginNotice(const std::vector<BrowserMiss>& misses)
{
    QStringList lines{QStringLiteral("没有在浏览器中找到 Tavo 的登录：")};
    QStringList notInstalled;
    bool sealed = false;
    for (const BrowserMiss& miss : misses) {
        const QString browser = QString::fromStdString(miss.browser);
        if (miss.why == BrowserMiss::Why::NotInstalled)
            notInstalled << browser;
        else
            lines << browser + QStringLiteral("：") + reasonText(miss.why);
        sealed = sealed || miss.why == BrowserMiss::Why::Sealed;
    }
    if (!notInstalled.isEmpty())
        lines << reasonText(BrowserMiss::Why::NotInstalled) + QStringLiteral("：") + notInstalled.join(QStringLiteral("、"));
    lines << QString();
    if (sealed)
        lines << QStringLiteral("新版 Chrome 和 Edge 把 cookie 加密封存在浏览器自身，其他程序无法读取，本工具也不会尝试；"
                                "请改用 Firefox 登录 Tavo。");
    lines << QStringLiteral("仍可按 README 中的说明手动复制 cookie。");
    return lines.join(QLatin1Char('\n'));
}
