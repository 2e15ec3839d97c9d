#include "BatchProgress.h"

#include "AccessibleNames.h"
#include "DialogPlacement.h"
#include "UnfollowBatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int dialogWidth = 320;

QString countOf(int done, int total)
{
    return QStringLiteral("%1/%2").arg(done).arg(total);
}

}  // namespace

BatchProgress::BatchProgress(QWidget* parent, UnfollowBatch& batch)
    : QDialog(parent),
      batch_(batch),
      count_(new QLabel(countOf(0, batch.total()), this)),
      account_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      stopButton_(new QPushButton(QStringLiteral("停止"), this))
{
    setWindowTitle(QStringLiteral("正在取消关注"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(dialogWidth);
    account_->setTextFormat(Qt::PlainText);
    account_->setWordWrap(true);
    bar_->setRange(0, batch.total());
    bar_->setValue(0);
    bar_->setTextVisible(false);
    nameProgressBar(*bar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count_);
    layout->addWidget(account_);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stopButton_);
    layout->addLayout(buttons);

    connect(stopButton_, &QPushButton::clicked, this, &BatchProgress::reject);
    // The batch emits from its own thread: its news is handled here, on the UI thread.
    connect(&batch_, &UnfollowBatch::sending, this, &BatchProgress::showSending, Qt::QueuedConnection);
    connect(&batch_, &UnfollowBatch::finished, this, &QDialog::accept, Qt::QueuedConnection);
    centreOver(*this, *parent->window());
}

QString BatchProgress::countText() const
{
    return count_->text();
}

QString BatchProgress::accountText() const
{
    return account_->text();
}

void BatchProgress::reject()
{
    batch_.stop();
    stopButton_->setEnabled(false);
    account_->setText(QStringLiteral("正在停止，最多再等当前请求 1 秒…"));
}

void BatchProgress::showSending(int index)
{
    count_->setText(countOf(index, batch_.total()));
    bar_->setValue(index);
    if (stopButton_->isEnabled())
        account_->setText(QStringLiteral("正在取消关注：")
                          + QString::fromStdString(batch_.accounts().at(static_cast<std::size_t>(index)).name));
    emit shown(index);
}
