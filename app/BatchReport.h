#pragma once

#include <QString>

class UnfollowBatch;

// What a batch did, in the words its notice, its record and its console report use. Each account
// is named "name（UID n）", so that it can be found again.

// "取消关注失败，请检查cookie是否正确": a refused unfollow, or an unfollow action that failed.
QString unfollowFailedNotice();
// The notice that ends a batch: its success, or what ended it early, the counts and, for a
// refusal, a request not taken on or an unknown outcome, which account and why.
QString batchNotice(const UnfollowBatch& batch);
// The notice's details: the accounts unfollowed, one per line, and apart from them the account
// whose outcome is unknown.
QString batchRecord(const UnfollowBatch& batch);
// For standard error when a signal ends the program during a batch: the counts, the refused,
// not taken or unknown account with its reason, then each account unfollowed.
QString consoleRecord(const UnfollowBatch& batch);
