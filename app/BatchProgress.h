#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class UnfollowBatch;

// The modal dialog over the window while a batch runs: "k/n", the account being unfollowed, a bar
// and "停止". "停止", Escape and closing the dialog all stop the batch; the dialog then says it is
// stopping and stays until the request in flight is answered or given up, a second at most. It
// closes itself, accepted, when the batch has ended, and deletes itself once closed.
class BatchProgress : public QDialog {
    Q_OBJECT
public:
    BatchProgress(QWidget* parent, UnfollowBatch& batch);

    QString countText() const;
    QString accountText() const;
    QPushButton* stopButton() const { return stopButton_; }

public slots:
    void reject() override;

signals:
    // The dialog has just shown that the request for the batch's account `index` is going out.
    void shown(int index);

private:
    void showSending(int index);

    UnfollowBatch& batch_;
    QLabel* count_;
    QLabel* account_;
    QProgressBar* bar_;
    QPushButton* stopButton_;
};
