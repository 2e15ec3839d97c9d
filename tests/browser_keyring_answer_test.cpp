// A keyring's answer leaves no trace of its password in the memory it held, whatever the
// password's length: a short one lies in the string's own inline buffer, a long one on the heap.

#include "KeyringAnswer.h"
#include "support/FreedBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace {

// Whether `bytes` hold any four characters of `text` in a row: a move may overwrite the first of
// a short string's characters and leave the rest.
bool holds(const unsigned char* bytes, std::size_t size, const std::string& text)
{
    constexpr std::size_t run = 4;
    for (std::size_t at = 0; at + run <= text.size(); ++at) {
        if (std::search(bytes, bytes + size, text.begin() + at, text.begin() + at + run) != bytes + size)
            return true;
    }
    return false;
}

// While a test watches for a text, every block freed is looked through for it before it goes.
std::atomic<const std::string*> watched{nullptr};
std::atomic<int> freedHolding{0};

void lookInto(const unsigned char* block, std::size_t size)
{
    const std::string* text = watched;
    if (text && holds(block, size, *text))
        ++freedHolding;
}

class FreedBlocks {
public:
    explicit FreedBlocks(const std::string& text) : watch_(lookInto) { watched = &text; }
    ~FreedBlocks() { watched = nullptr; }
    FreedBlocks(const FreedBlocks&) = delete;
    FreedBlocks& operator=(const FreedBlocks&) = delete;

    int holding() const { return freedHolding.exchange(0); }

private:
    FreedBlockWatch watch_;
};

// Where an answer lives: its bytes can be looked at once it has gone.
class Place {
public:
    KeyringAnswer& hold(KeyringAnswer&& answer) { return *new (bytes_) KeyringAnswer(std::move(answer)); }
    bool holds(const std::string& text) const { return ::holds(bytes_, sizeof bytes_, text); }

private:
    alignas(KeyringAnswer) unsigned char bytes_[sizeof(KeyringAnswer)];
};

KeyringAnswer answerOf(const std::string& password)
{
    return KeyringAnswer::of(password.data(), password.size());
}

class KeyringAnswerWipe : public testing::TestWithParam<std::string> {};

TEST_P(KeyringAnswerWipe, LeavesNoPasswordWhereItWasMovedFromOverOrGone)
{
    const std::string password = GetParam();
    const std::string older(password.size() + 5, 'o');  // longer: the new password may leave its tail
    const FreedBlocks freed(password);
    Place from;
    Place to;
    Place over;

    KeyringAnswer& first = from.hold(answerOf(password));
    KeyringAnswer& moved = to.hold(std::move(first));
    first.~KeyringAnswer();
    EXPECT_FALSE(from.holds(password)) << "moved from";
    EXPECT_EQ(moved.password(), password);

    KeyringAnswer& replaced = over.hold(answerOf(older));
    replaced = std::move(moved);
    EXPECT_FALSE(over.holds(older)) << "moved over";
    EXPECT_EQ(replaced.password(), password);

    moved.~KeyringAnswer();
    replaced.~KeyringAnswer();
    EXPECT_FALSE(to.holds(password));
    EXPECT_FALSE(over.holds(password)) << "gone";
    EXPECT_EQ(freed.holding(), 0) << "blocks freed with the password in them";
}

INSTANTIATE_TEST_SUITE_P(Length, KeyringAnswerWipe, testing::Values(std::string("short0pw"), std::string(40, 'p')),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param.size() < 16 ? "Inline" : "OnTheHeap";
                         });

}  // namespace
