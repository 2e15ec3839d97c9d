#include "App.h"

#include "Cutting.h"
#include "Record.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QCheckBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>

#include <stdexcept>

namespace {

const char* const iconPath = ":/images/image.ico";
const char* const faceFirstMarker = "\"face\":\"";
const char* const faceSecondMarker = "\",\"";

QString noticeTitle() { return QStringLiteral("提示"); }
QString emptyCookieNotice() { return QStringLiteral("请先输入cookie"); }
QString tagsFailedNotice() { return QStringLiteral("获取分组失败，请检查cookie是否正确"); }
QString loadFailedNotice() { return QStringLiteral("获取数据失败，请检查cookie是否正确"); }
QString noGroupNotice() { return QStringLiteral("请先选择分组"); }
QString lastPageNotice() { return QStringLiteral("已经是最后一页了"); }
QString firstPageNotice() { return QStringLiteral("已经是第一页了"); }
QString nothingTickedNotice() { return QStringLiteral("请选择要取消关注的UP"); }
QString confirmUnfollowQuestion() { return QStringLiteral("是否确认取消关注？"); }
QString unfollowDoneNotice() { return QStringLiteral("一键取消关注成功！"); }
QString unfollowFailedNotice() { return QStringLiteral("取消关注失败，请检查cookie是否正确"); }

}  // namespace

Main::Main(ServiceSettings settings, std::unique_ptr<Dialogs> dialogs)
    : QMainWindow(nullptr), client_(std::move(settings)), dialogs_(std::move(dialogs))
{
    setupUi(this);
    setWindowIcon(QIcon(QString::fromUtf8(iconPath)));
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    connectActions();
}

void Main::connectActions()
{
    // Pointer-to-member connections drop the signals' arguments; every action runs to its end
    // inside the emission.
    connect(pushButton, &QPushButton::clicked, this, &Main::unFollow, Qt::DirectConnection);
    connect(pushButton_2, &QPushButton::clicked, this, &Main::getUPsCaught, Qt::DirectConnection);
    connect(pushButton_3, &QPushButton::clicked, this, &Main::getTags, Qt::DirectConnection);
    connect(pushButton_4, &QPushButton::clicked, this, &Main::allCheck, Qt::DirectConnection);
    connect(pushButton_5, &QPushButton::clicked, this, &Main::allNotCheck, Qt::DirectConnection);
    connect(pushButton_6, &QPushButton::clicked, this, &Main::nextPage, Qt::DirectConnection);
    connect(pushButton_7, &QPushButton::clicked, this, &Main::prePage, Qt::DirectConnection);
    connect(treeWidget, &QTreeWidget::itemDoubleClicked, this, &Main::getUPsCaught, Qt::DirectConnection);
}

void Main::showNotice(const QString& text)
{
    dialogs_->information(this, noticeTitle(), text);
}

void Main::getTags()
{
    treeWidget->clear();
    try {
        session_.cookie = lineEdit->text().toStdString();
        if (session_.cookie.empty()) {
            showNotice(emptyCookieNotice());
            return;
        }
        session_.userid = cookieUserId(session_.cookie);
        const std::string reply = client_.fetchTags(session_.cookie, session_.userid);
        session_.tagData = parseRecordArray(extractReplyBetween(reply, "[", "]"));
        for (const TagRecord& record : session_.tagData) {
            auto item = std::make_unique<QTreeWidgetItem>(QStringList{QString::fromStdString(recordText(record, "name"))});
            treeWidget->addTopLevelItem(item.release());
        }
        getFace();
    } catch (...) {
        showNotice(tagsFailedNotice());
    }
}

void Main::getFace()
{
    const std::string info = client_.fetchMyInfo(session_.cookie, session_.userid);
    const std::string url = extractReplyBetween(info, faceFirstMarker, faceSecondMarker);
    const QImage image = QImage::fromData(QByteArray::fromStdString(client_.fetchImage(url)));
    label_5->setPixmap(QPixmap::fromImage(image.scaled(label_5->width(), label_5->height())));
}

void Main::getUPsCaught()
{
    try {
        getUPs();
    } catch (...) {
        showNotice(loadFailedNotice());
    }
}

void Main::getUPs()
{
    const QTreeWidgetItem* current = treeWidget->currentItem();
    if (!current) {
        showNotice(noGroupNotice());
        return;
    }
    session_.tagid = 0;
    session_.page = 1;
    const std::string name = current->text(0).toStdString();
    for (const TagRecord& record : session_.tagData) {
        if (recordText(record, "name") == name) {
            session_.tagid = recordInteger(record, "tagid");
            break;
        }
    }
    fillPage(loadPageRows(":[", "]}"));
    for (QPushButton* button : {pushButton, pushButton_4, pushButton_5, pushButton_6, pushButton_7})
        button->setEnabled(true);
}

void Main::nextPage()
{
    if (tableWidget->rowCount() < ServiceClient::pageSize) {
        showNotice(lastPageNotice());
        return;
    }
    loadNeighbourPage(+1);
}

void Main::prePage()
{
    if (session_.page == 1) {
        showNotice(firstPageNotice());
        return;
    }
    loadNeighbourPage(-1);
}

void Main::loadNeighbourPage(int step)
{
    try {
        session_.page += step;
        fillPage(loadPageRows("[", "]"));
    } catch (...) {
        showNotice(loadFailedNotice());
    }
}

void Main::allCheck()
{
    setEveryTick(Qt::Checked);
}

void Main::allNotCheck()
{
    setEveryTick(Qt::Unchecked);
}

void Main::setEveryTick(Qt::CheckState state)
{
    for (int row = 0; row < tableWidget->rowCount(); ++row)
        rowCheckBox(row).setCheckState(state);
}

QCheckBox& Main::rowCheckBox(int row) const
{
    auto* box = qobject_cast<QCheckBox*>(tableWidget->cellWidget(row, 0));
    if (!box)
        throw std::logic_error("account table row " + std::to_string(row) + " has no check box");
    return *box;
}

std::vector<UpRow> Main::loadPageRows(const std::string& first, const std::string& second) const
{
    const std::string reply = client_.fetchTagPage(session_.cookie, session_.userid, session_.tagid, session_.page);
    std::vector<UpRow> rows;
    for (const Record& record : parseRecordArray(extractReplyBetween(reply, first, second)))
        rows.push_back(UpRow::fromRecord(record));
    return rows;
}

void Main::fillPage(const std::vector<UpRow>& rows)
{
    const int count = static_cast<int>(rows.size());
    tableWidget->setRowCount(count);
    tableWidget->setColumnCount(3);
    tableWidget->setColumnWidth(0, 30);
    tableWidget->setColumnWidth(1, 90);
    tableWidget->setColumnWidth(2, 82);
    tableWidget->setHorizontalHeaderLabels({QString(), QStringLiteral("用户名"), QStringLiteral("UID")});
    tableWidget->verticalHeader()->hide();
    for (int row = 0; row < count; ++row) {
        tableWidget->setItem(row, 0, std::make_unique<QTableWidgetItem>().release());
        tableWidget->setItem(row, 1, std::make_unique<QTableWidgetItem>(QString::fromStdString(rows[row].uname)).release());
        tableWidget->setItem(row, 2, std::make_unique<QTableWidgetItem>(QString::fromStdString(rows[row].mid)).release());
    }
    // Placed into a shown view, every box relays the view out; hidden, it is laid out once, which
    // keeps a page of thousands of rows from a misbehaving service from freezing the window.
    tableWidget->viewport()->hide();
    for (int row = 0; row < count; ++row) {
        auto box = std::make_unique<QCheckBox>();
        box->setStyleSheet(QStringLiteral("margin-left: 10px;"));
        box->setCheckState(Qt::Unchecked);
        tableWidget->setCellWidget(row, 0, box.release());
    }
    tableWidget->viewport()->show();
}

std::vector<std::string> Main::tickedIds() const
{
    std::vector<std::string> ids;
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        if (rowCheckBox(row).checkState() != Qt::Checked)
            continue;
        const QTableWidgetItem* idItem = tableWidget->item(row, 2);
        if (!idItem)
            throw std::logic_error("account table row " + std::to_string(row) + " has no id");
        ids.push_back(idItem->text().toStdString());
    }
    return ids;
}

void Main::unFollow()
{
    try {
        const std::string csrf = cookieCsrf(session_.cookie);
        const std::vector<std::string> checkList = tickedIds();
        if (checkList.empty()) {
            showNotice(nothingTickedNotice());
            return;
        }
        const auto answer = dialogs_->question(this, noticeTitle(), confirmUnfollowQuestion(),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        for (const std::string& mid : checkList)
            client_.postModify(session_.cookie, mid, csrf);
        showNotice(unfollowDoneNotice());
        getUPs();
    } catch (...) {
        showNotice(unfollowFailedNotice());
    }
}
