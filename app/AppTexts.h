#pragma once

#include <QString>

// The window's own notices and captions, shared by its actions.

inline QString noticeTitle() { return QStringLiteral("提示"); }
inline QString emptyCookieNotice() { return QStringLiteral("请先输入cookie"); }
inline QString cookieTooLongNotice() { return QStringLiteral("cookie过长，未能填入，请检查cookie是否正确"); }
inline QString tagsFailedNotice() { return QStringLiteral("获取分组失败，请检查cookie是否正确"); }
inline QString loadFailedNotice() { return QStringLiteral("获取数据失败，请检查cookie是否正确"); }
inline QString noGroupNotice() { return QStringLiteral("请先选择分组"); }
inline QString lastPageNotice() { return QStringLiteral("已经是最后一页了"); }
inline QString firstPageNotice() { return QStringLiteral("已经是第一页了"); }
inline QString nothingTickedNotice() { return QStringLiteral("请选择要取消关注的UP"); }
inline QString otherAccountPageNotice() { return QStringLiteral("当前列表属于另一个账号，请重新打开分组后再取关"); }
inline QString confirmUnfollowQuestion() { return QStringLiteral("是否确认取消关注？"); }
inline QString batchNotStartedNotice() { return QStringLiteral("取消关注失败：系统资源不足，无法开始批量取关"); }
inline QString unknownOutcomeTip() { return QStringLiteral("结果未知"); }
inline QString unfollowedOutcome() { return QStringLiteral("已取关"); }
