#include "BatchReport.h"

#include "DisplayName.h"
#include "UnfollowBatch.h"

#include <QStringList>

#include <cstddef>

namespace {

using Ending = UnfollowBatch::Ending;

QString accountLine(const BatchAccount& account)
{
    return QStringLiteral("%1（UID %2）").arg(QString::fromStdString(account.name), QString::fromStdString(account.mid));
}

QString endingAccountLine(const UnfollowBatch& batch)
{
    return accountLine(batch.accounts().at(static_cast<std::size_t>(batch.doneCount())));
}

bool endsOnAnAccount(const UnfollowBatch& batch)
{
    return batch.ending() == Ending::Refused || batch.ending() == Ending::Busy || batch.ending() == Ending::Unknown;
}

QString headline(const UnfollowBatch& batch)
{
    if (batch.ending() == Ending::Whole)
        return QStringLiteral("一键取消关注成功！");
    if (batch.ending() == Ending::Refused)
        return unfollowFailedNotice();
    // The service only asked to be left alone for a while: no fault of the cookie either.
    if (batch.ending() == Ending::Busy)
        return QStringLiteral("取消关注中断：服务暂时不受理请求");
    if (batch.endedByStop())
        return QStringLiteral("已停止批量取关");
    // A network fault is no fault of the cookie.
    return batch.ending() == Ending::Unknown ? QStringLiteral("取消关注中断：没有收到完整的回复")
                                              : QStringLiteral("取消关注中断：网络连接出错");
}

QString countsLine(const UnfollowBatch& batch)
{
    const int done = batch.doneCount();
    const int notSent = batch.total() - done - (endsOnAnAccount(batch) ? 1 : 0);
    if (batch.ending() == Ending::Unknown)
        return QStringLiteral("已取关 %1 个，结果未知 1 个，未发送 %2 个。").arg(done).arg(notSent);
    return QStringLiteral("已取关 %1 个，未发送 %2 个。").arg(done).arg(notSent);
}

// The counts, then the account the batch ended on and why, or why it could not go on.
QStringList outcomeLines(const UnfollowBatch& batch)
{
    QStringList lines{countsLine(batch)};
    if (batch.ending() == Ending::Refused)
        lines << QStringLiteral("取关失败：") + endingAccountLine(batch);
    if (batch.ending() == Ending::Busy)
        lines << QStringLiteral("未受理：") + endingAccountLine(batch);
    if (batch.ending() == Ending::Unknown)
        lines << QStringLiteral("结果未知：") + endingAccountLine(batch);
    if (!batch.reason().empty())
        lines << QStringLiteral("原因：") + displayMessage(batch.reason());
    return lines;
}

QStringList unfollowedLines(const UnfollowBatch& batch)
{
    QStringList lines;
    for (int i = 0; i < batch.doneCount(); ++i)
        lines << accountLine(batch.accounts().at(static_cast<std::size_t>(i)));
    return lines;
}

}  // namespace

QString unfollowFailedNotice()
{
    return QStringLiteral("取消关注失败，请检查cookie是否正确");
}

QString batchNotice(const UnfollowBatch& batch)
{
    if (batch.ending() == Ending::Whole)
        return headline(batch);
    return (QStringList{headline(batch)} + outcomeLines(batch)).join(QLatin1Char('\n'));
}

QString batchRecord(const UnfollowBatch& batch)
{
    QStringList parts;
    if (batch.doneCount() > 0)
        parts << unfollowedLines(batch).join(QLatin1Char('\n'));
    if (batch.ending() == Ending::Unknown)
        parts << QStringLiteral("结果未知：") + endingAccountLine(batch);
    return parts.join(QStringLiteral("\n\n"));
}

QString consoleRecord(const UnfollowBatch& batch)
{
    return (outcomeLines(batch) + unfollowedLines(batch)).join(QLatin1Char('\n'));
}
